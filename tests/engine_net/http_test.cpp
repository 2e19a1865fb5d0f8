// The HTTP client against a server this test process starts on 127.0.0.1: plain HTTP and HTTPS
// with a CA made for the run.
#include "engine/net/net.h"
#include "test_server.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::net::Failure;
using engine::net::Request;

namespace
{
std::string pattern (std::size_t n)
{
    std::string s (n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char> (i & 255);
    return s;
}

std::string readFile (const fs::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> filesIn (const fs::path& dir)
{
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator (dir))
        out.push_back (e.path().filename().string());
    std::sort (out.begin(), out.end());
    return out;
}

class Http : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = fs::temp_directory_path() / ("traxelo-net-" + std::to_string (::getpid()));
        fs::create_directories (folder / "tls");
        server = new nettest::TestServer (folder / "tls");
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
        std::error_code ec;
        fs::remove_all (folder, ec);
    }
    void SetUp() override
    {
        downloads = folder / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories (downloads);
    }

    static Request get (std::string url)
    {
        Request r;
        r.url = std::move (url);
        r.caFile = server->caFile();
        return r;
    }

    static inline nettest::TestServer* server = nullptr;
    static inline fs::path folder;
    fs::path downloads;
};

struct Case
{
    const char* path;
    bool follow;
    std::uint64_t maxBytes;
    Failure failure;
    int status;
    std::string body;
};

TEST_F (Http, AnswersOverHttpAndHttps)
{
    const std::vector<Case> cases {
        { "/hello", false, 1 << 20, Failure::none, 200, "hello" },
        { "/missing", false, 1 << 20, Failure::httpStatus, 404, "not here" },
        { "/redirect", false, 1 << 20, Failure::none, 302, "moved" },       // not followed unless asked
        { "/redirect", true, 1 << 20, Failure::none, 200, "hello" },
        { "/redirect-ftp", true, 1 << 20, Failure::badUrl, 302, "" },       // only http and https are followed
        { "/bytes?n=1000", false, 1000, Failure::none, 200, pattern (1000) },
        { "/bytes?n=1001", false, 1000, Failure::tooLarge, 200, "" },       // announced length
        { "/stream?n=1001", false, 1000, Failure::tooLarge, 200, "" },      // no length: cut while reading
    };
    for (const bool secure : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (secure ? "https " : "http ") + c.path + (c.follow ? " following" : ""));
            auto r = get (secure ? server->https (c.path) : server->http (c.path));
            r.followRedirects = c.follow;
            r.maxBytes = c.maxBytes;
            const auto a = engine::net::send (r);
            EXPECT_EQ (a.failure, c.failure) << a.error;
            EXPECT_EQ (a.status, c.status);
            if (c.failure == Failure::none || c.failure == Failure::httpStatus)
            {
                EXPECT_EQ (a.body, c.body);
            }
            EXPECT_LE (a.body.size(), c.maxBytes);
            EXPECT_EQ (a.ok(), c.failure == Failure::none);
        }
}

TEST_F (Http, RedirectIsReturnedWithItsLocation)
{
    const auto a = engine::net::send (get (server->http ("/redirect")));
    EXPECT_TRUE (a.ok());
    EXPECT_EQ (a.header ("location"), "/hello");
    EXPECT_EQ (a.header ("Location"), "/hello");
}

TEST_F (Http, RefusesWhatItMustNotFetch)
{
    const std::string closed = "http://127.0.0.1:" + std::to_string (nettest::closedPort()) + "/hello";
    const std::vector<std::pair<std::string, Failure>> cases {
        { closed, Failure::transport },
        { "", Failure::badUrl },
        { "not a url", Failure::badUrl },
        { "ftp://127.0.0.1/file", Failure::badUrl },
        { "file:///etc/hostname", Failure::badUrl },
        { "FILE:///etc/hostname", Failure::badUrl },
        { "gopher://127.0.0.1:70/", Failure::badUrl },
    };
    for (const auto& [url, failure] : cases)
    {
        SCOPED_TRACE (url);
        const auto a = engine::net::send (get (url));
        EXPECT_EQ (a.failure, failure) << a.error;
        EXPECT_EQ (a.status, 0);
        EXPECT_TRUE (a.body.empty());
        EXPECT_FALSE (a.error.empty());
    }
}

TEST_F (Http, CertificatesAreAlwaysVerified)
{
    // Our CA signed the server's certificate for 127.0.0.1 only.
    EXPECT_TRUE (engine::net::send (get (server->https ("/hello"))).ok());

    auto untrusted = get (server->https ("/hello"));
    untrusted.caFile.clear();                       // the system's store does not know our CA
    auto a = engine::net::send (untrusted);
    EXPECT_EQ (a.failure, Failure::certificate) << a.error;
    EXPECT_TRUE (a.body.empty());

    auto wrongName = get ("https://localhost:" + std::to_string (server->httpsPort()) + "/hello");
    a = engine::net::send (wrongName);
    EXPECT_EQ (a.failure, Failure::certificate) << a.error;
    EXPECT_TRUE (a.body.empty());
}

TEST_F (Http, SlowServerIsCutOffByTheTimeLimit)
{
    for (const bool secure : { false, true })
    {
        auto r = get (secure ? server->https ("/slow") : server->http ("/slow"));
        r.timeoutMs = 400;
        const auto a = engine::net::send (r);
        EXPECT_EQ (a.failure, Failure::timeout) << a.error;
        EXPECT_EQ (a.status, 200);
        EXPECT_LT (a.received, 100u);
    }
}

TEST_F (Http, SendsHeadersCookiesAgentAndBody)
{
    auto r = get (server->https ("/echo?x=1"));
    r.method = Request::Method::post;
    r.userAgent = "Agent/1.0";
    r.cookies = "session=abc; other=2";
    r.headers = { { "Content-Type", "application/x-www-form-urlencoded" },
                  { "Referer", "https://example.invalid/connect?state=1" },
                  { "X-Test", "one\r\nX-Injected: two" } };
    r.body = engine::net::formEncode ({ { "user name", "a&b" }, { "pass", "p=w d" } });
    const auto a = engine::net::send (r);
    ASSERT_TRUE (a.ok()) << a.error;
    const auto echo = nlohmann::json::parse (a.body);
    EXPECT_EQ (echo["method"], "POST");
    EXPECT_EQ (echo["query"], "x=1");
    EXPECT_EQ (echo["user_agent"], "Agent/1.0");
    EXPECT_EQ (echo["cookie"], "session=abc; other=2");
    EXPECT_EQ (echo["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ (echo["referer"], "https://example.invalid/connect?state=1");
    EXPECT_EQ (echo["x_test"], "oneX-Injected: two");           // a line break never starts a header
    EXPECT_EQ (echo["body"], "user%20name=a%26b&pass=p%3Dw%20d");

    const auto plain = engine::net::send (get (server->http ("/echo")));
    ASSERT_TRUE (plain.ok()) << plain.error;
    const auto e2 = nlohmann::json::parse (plain.body);
    EXPECT_EQ (e2["method"], "GET");
    EXPECT_TRUE (e2["cookie"].is_null());
}

TEST_F (Http, ReadsEveryHeaderOfTheAnswer)
{
    const auto a = engine::net::send (get (server->http ("/cookies")));
    ASSERT_TRUE (a.ok());
    EXPECT_EQ (a.headerValues ("set-cookie"), (std::vector<std::string> { "a=1; Path=/", "b=2; Path=/" }));
    EXPECT_EQ (a.header ("SET-COOKIE"), "a=1; Path=/");
    EXPECT_EQ (a.header ("X-Absent"), "");
}

TEST_F (Http, DownloadReplacesTheTargetOnlyOnSuccess)
{
    const auto target = downloads / "file.bin";
    auto ok = engine::net::download (get (server->https ("/bytes?n=300000")), target);
    ASSERT_TRUE (ok.ok()) << ok.error;
    EXPECT_EQ (ok.received, 300000u);
    EXPECT_EQ (readFile (target), pattern (300000));
    EXPECT_TRUE (ok.body.empty());

    // An error page, a refused certificate, an unreachable host, a too long answer: the old file
    // stays, and no temporary file is left.
    auto untrusted = get (server->https ("/bytes?n=10"));
    untrusted.caFile.clear();
    auto tooLong = get (server->http ("/stream?n=5000"));
    tooLong.maxBytes = 4096;
    const std::vector<std::pair<Request, Failure>> failing {
        { get (server->http ("/missing")), Failure::httpStatus },
        { untrusted, Failure::certificate },
        { get ("http://127.0.0.1:" + std::to_string (nettest::closedPort()) + "/x"), Failure::transport },
        { tooLong, Failure::tooLarge },
        { get ("ftp://127.0.0.1/x"), Failure::badUrl },
    };
    for (const auto& [request, failure] : failing)
    {
        SCOPED_TRACE (request.url);
        const auto a = engine::net::download (request, target);
        EXPECT_EQ (a.failure, failure) << a.error;
        EXPECT_EQ (readFile (target), pattern (300000));
        EXPECT_EQ (filesIn (downloads), std::vector<std::string> { "file.bin" });
    }
}

TEST_F (Http, DownloadStoppedPartWayLeavesNothingAndStartsAgain)
{
    const auto target = downloads / "song.mp3";
    std::atomic<bool> stop { false };
    std::promise<void> firstBytes;
    std::once_flag once;
    auto r = get (server->http ("/stall?n=65536"));
    r.stop = &stop;
    r.progress = [&] (std::uint64_t) { std::call_once (once, [&] { firstBytes.set_value(); }); };
    auto running = std::async (std::launch::async, [&] { return engine::net::download (r, target); });
    firstBytes.get_future().wait();
    stop = true;                                    // from this thread, while the transfer runs
    const auto stopped = running.get();
    EXPECT_EQ (stopped.failure, Failure::stopped);
    EXPECT_GT (stopped.received, 0u);
    EXPECT_TRUE (filesIn (downloads).empty());

    stop = false;
    auto again = get (server->http ("/bytes?n=65536"));
    again.stop = &stop;
    const auto done = engine::net::download (again, target);
    ASSERT_TRUE (done.ok()) << done.error;
    EXPECT_EQ (readFile (target), pattern (65536));
    EXPECT_EQ (filesIn (downloads), std::vector<std::string> { "song.mp3" });
}

TEST_F (Http, DownloadOnlyReplacesARegularFile)
{
    fs::create_directories (downloads / "folder");
    {
        std::ofstream (downloads / "real") << "keep";
    }
    fs::create_symlink (downloads / "real", downloads / "link");
    for (const char* name : { "folder", "link" })
    {
        SCOPED_TRACE (name);
        const auto a = engine::net::download (get (server->http ("/hello")), downloads / name);
        EXPECT_EQ (a.failure, Failure::file);
    }
    EXPECT_TRUE (fs::is_directory (downloads / "folder"));
    EXPECT_TRUE (fs::is_symlink (downloads / "link"));
    EXPECT_EQ (readFile (downloads / "real"), "keep");
    EXPECT_EQ (engine::net::download (get (server->http ("/hello")), downloads / "none" / "x").failure, Failure::file);
    EXPECT_EQ (filesIn (downloads), (std::vector<std::string> { "folder", "link", "real" }));
}

TEST_F (Http, PendingRequestRunsOnItsOwnThreadAndStops)
{
    engine::net::PendingRequest hello (get (server->http ("/hello")));
    const auto& a = hello.result();
    EXPECT_TRUE (hello.done());
    EXPECT_EQ (a.body, "hello");

    engine::net::PendingRequest slow (get (server->http ("/slow")));
    slow.stop();
    EXPECT_EQ (slow.result().failure, Failure::stopped);

    // Destroyed while running: the destructor stops it and waits.
    auto r = get (server->http ("/stall?n=10"));
    r.timeoutMs = 120000;
    auto stalled = std::make_unique<engine::net::PendingRequest> (r);
    stalled.reset();
}

TEST (HttpText, EncodesAndRedacts)
{
    EXPECT_EQ (engine::net::urlEncode ("a b&c=d/é~-._"), "a%20b%26c%3Dd%2F%C3%A9~-._");
    EXPECT_EQ (engine::net::formEncode ({}), "");
    EXPECT_EQ (engine::net::formEncode ({ { "a", "1" }, { "b", "" } }), "a=1&b=");
    const std::vector<std::pair<std::string, std::string>> redacted {
        { "https://user:secret@api.example.com:8443/me/tracks?oauth_token=1-234&x=2#frag", "https://api.example.com:8443/me/tracks" },
        { "http://127.0.0.1/connect/login?state=1", "http://127.0.0.1/connect/login" },
        { "http://host", "http://host/" },
        { "", "(no valid URL)" },
        { "::", "(no valid URL)" },
    };
    for (const auto& [url, shown] : redacted)
        EXPECT_EQ (engine::net::redactUrl (url), shown) << url;
}
} // namespace
