// ZorNetwork against a local HTTP and HTTPS server this test starts: GET text, the user agent the
// server sees, failures raising ErrorWebDownload once, downloads stopped part-way and started
// again, form POSTs blocking and as a task, and logs that never show a query.
#include "fixture.h"
#include "test_server.h"

#include "services/zor_network.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using services::ZorNetwork;

namespace
{
// Runs the requests against one server shared by the suite, while each test gets its own download
// folder, error counter and log recorder. A test calls a request function, then judges it by the
// returned text, the files left in its folder, the number of error events or the logged lines.
// ZorNetwork keeps its CA file, debug switch, stop flag, event handlers and last POST answer in
// static members. SetUp resets all of these but the last, so a test may change them without
// putting them back.
class Network : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps two runs of the test program at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("traxelo-zornet-" + std::to_string (::getpid()));
        fs::create_directories (folder / "tls");
        server = new nettest::TestServer (folder / "tls");
    }
    static void TearDownTestSuite()
    {
        // The server goes first, as it was given a folder inside the tree removed next. The
        // error_code form of remove_all does not throw, so a file that cannot be deleted does not
        // fail the suite.
        delete server;
        std::error_code ec;
        fs::remove_all (folder, ec);
    }
    void SetUp() override
    {
        ZorNetwork::caFile = server->caFile();
        ZorNetwork::printDebug = false;
        ZorNetwork::stopDownload = false;
        // The handler added by the previous test holds a pointer to that test's fixture, which is
        // gone by now. Left in the list, it would write to a dead object.
        ZorNetwork::ErrorWebDownload.clear();
        ZorNetwork::ErrorWebDownload.push_back ([this] { ++errors; });
        // A folder named after the test starts empty, which the tests that count directory entries
        // depend on.
        downloads = folder / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories (downloads);
        engine::log().setStderr (false);
    }
    void TearDown() override { engine::log().setStderr (true); }

    static std::string read (const fs::path& p)
    {
        // Binary mode keeps line ends as they are, so the size read equals the number of bytes
        // written.
        std::ifstream in (p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static inline nettest::TestServer* server = nullptr;
    static inline fs::path folder;
    fs::path downloads;
    int errors = 0;
    svctest::LogRecorder rec;
};

TEST_F (Network, GetReturnsTheBodyOrEmptyAndRaisesTheEventOnce)
{
    const std::string closed = "http://127.0.0.1:" + std::to_string (nettest::closedPort());
    struct Case { std::string url, params, body; int errors; };
    const std::vector<Case> cases {
        { server->http ("/hello"), "", "hello", 0 },
        { server->https ("/hello"), "", "hello", 0 },
        { server->http ("/echo"), "?a=1&b=2", "{json}", 0 },
        { server->http ("/missing"), "", "", 1 },       // an error page is a failure
        { closed, "/hello", "", 1 },
        { server->http ("/redirect"), "", "moved", 0 }, // not followed
        { "file:///etc/hostname", "", "", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url + c.params);
        // Counted afresh for each case: a failure must raise the event exactly once. As GetRequest
        // returns an empty string then instead of throwing, the event is what tells a failure from
        // an empty answer.
        errors = 0;
        const auto body = ZorNetwork::GetRequest (c.url, c.params);
        // "{json}" is a marker, not a body. The echo answer has other fields too, so only its
        // query is compared, and that comes without the leading question mark the caller passes.
        if (c.body == "{json}")
            EXPECT_EQ (nlohmann::json::parse (body)["query"], "a=1&b=2");    // the parameters arrive unchanged
        else
            EXPECT_EQ (body, c.body);
        EXPECT_EQ (errors, c.errors);
    }
}

TEST_F (Network, ServerSeesTheUserAgentAndContentType)
{
    EXPECT_EQ (ZorNetwork::GetRequest (server->https ("/agent"), ""), "User-Agent=Mozilla/5.0 Firefox/1.0.7");
    const auto echo = nlohmann::json::parse (ZorNetwork::GetRequest (server->http ("/echo"), ""));
    EXPECT_EQ (echo["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ (echo["method"], "GET");
}

TEST_F (Network, CertificatesAreVerified)
{
    ZorNetwork::caFile.clear();             // the system's store does not know the test's CA
    EXPECT_EQ (ZorNetwork::GetRequest (server->https ("/hello"), ""), "");
    EXPECT_EQ (errors, 1);
    ZorNetwork::caFile = server->caFile();
    // The CA is known again, but the host name counts as well: the same port addressed as
    // localhost must still fail, which takes the count from 1 to 2.
    EXPECT_EQ (ZorNetwork::GetRequest ("https://localhost:" + std::to_string (server->httpsPort()), "/hello"), "");
    EXPECT_EQ (errors, 2);
}

TEST_F (Network, DownloadWritesTheFileAndStopsPartWay)
{
    const auto target = (downloads / "track.mp3").string();
    EXPECT_EQ (ZorNetwork::FileGetRequest (server->https ("/bytes"), "?n=200000", target), "Downloaded file : " + target);
    EXPECT_EQ (read (target).size(), 200000u);

    // Stopped from another thread once the first bytes are in: no file, empty result, flag cleared.
    fs::remove (target);
    // The async policy forces a thread of its own. With a deferred launch the download would start
    // only at get(), and the wait below would never end.
    auto running = std::async (std::launch::async, [&] { return ZorNetwork::FileGetRequest (server->http ("/stall"), "?n=65536", target); });
    // The finished track.mp3 had to be removed first; it would count as an entry and end this wait
    // before the second transfer had begun.
    while (! fs::exists (downloads) || std::distance (fs::directory_iterator (downloads), fs::directory_iterator()) == 0)
        std::this_thread::yield();          // the temporary file exists: the transfer is under way
    ZorNetwork::StopDownload();
    // get() returns once the download function has, so the flag and the folder are looked at only
    // after its clean-up.
    EXPECT_EQ (running.get(), "");
    EXPECT_FALSE (ZorNetwork::stopDownload);
    EXPECT_EQ (std::distance (fs::directory_iterator (downloads), fs::directory_iterator()), 0);

    // The next download starts with the flag cleared.
    EXPECT_EQ (ZorNetwork::FileGetRequest (server->http ("/bytes"), "?n=1000", target), "Downloaded file : " + target);
    EXPECT_EQ (read (target).size(), 1000u);
}

TEST_F (Network, DownloadFailuresReachTheCallerAndKeepTheOldFile)
{
    const auto target = (downloads / "keep.bin").string();
    // The temporary stream is closed at the end of the statement, so "old" is on disk before the
    // first download tries to replace it.
    std::ofstream (target) << "old";
    EXPECT_THROW (ZorNetwork::FileGetRequest (server->http ("/missing"), "", target), std::runtime_error);
    EXPECT_THROW (ZorNetwork::FileGetRequest ("http://127.0.0.1:" + std::to_string (nettest::closedPort()), "/x", target),
                  std::runtime_error);
    // The folder "no" does not exist and is not created for the caller, so here the local file is
    // what fails, not the request.
    EXPECT_THROW (ZorNetwork::FileGetRequest (server->http ("/hello"), "", (downloads / "no" / "such").string()), std::runtime_error);
    EXPECT_EQ (read (target), "old");
    // One entry is keep.bin itself; three failed downloads have left no temporary file beside it.
    EXPECT_EQ (std::distance (fs::directory_iterator (downloads), fs::directory_iterator()), 1);
    EXPECT_EQ (errors, 0);                  // the event belongs to GetRequest
}

TEST_F (Network, PostSendsTheFormInOrder)
{
    const auto text = ZorNetwork::PostRequest (server->https ("/echo"), { { "username", "me@x" }, { "password", "p&w d" } });
    const auto echo = nlohmann::json::parse (text);
    EXPECT_EQ (echo["method"], "POST");
    // The @ becomes %40, the & inside the password %26 and its space %20, not a plus sign. Only
    // the & between the two fields stays bare, so the server can split them.
    EXPECT_EQ (echo["body"], "username=me%40x&password=p%26w%20d");
    EXPECT_EQ (echo["content_type"], "application/x-www-form-urlencoded");
    EXPECT_EQ (ZorNetwork::postRequestResult, text);
    // A failed POST also overwrites the stored result, so a reader of postRequestResult does not
    // take the previous answer for this one.
    EXPECT_EQ (ZorNetwork::PostRequest (server->http ("/missing"), {}), "");
    EXPECT_EQ (ZorNetwork::postRequestResult, "");
}

TEST_F (Network, PostTaskLetsTheFramesRun)
{
    svctest::World w;
    // A value that is not JSON: if the task ended without storing its answer, the parse below
    // would fail.
    ZorNetwork::postRequestResult = "before";
    auto& owner = w.e.createObject ("ZorNetwork");
    owner.addComponent<ZorNetwork>();
    w.e.startTask (ZorNetwork::PostRequestCoroutine (server->http ("/echo"), { { "a", "1" } }), &owner);
    // Frames run on a virtual clock, far faster than the transfer on a loaded machine: wait for
    // the task by the wall clock, with a generous bound, letting the transfer's thread run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (w.e.taskCount() > 0 && std::chrono::steady_clock::now() < deadline)
    {
        w.frame();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    // Stops the test here if the deadline passed, before the result of an unfinished transfer is
    // read.
    ASSERT_EQ (w.e.taskCount(), 0u);
    EXPECT_EQ (nlohmann::json::parse (ZorNetwork::postRequestResult)["body"], "a=1");

    // A task whose owner goes away ends with it, and its transfer stops.
    w.e.startTask (ZorNetwork::PostRequestCoroutine (server->http ("/slow"), {}), &owner);
    // The task belongs to this object. One frame after the destroy call it must be gone, without
    // waiting for the answer from /slow.
    owner.destroy();
    w.frame();
    EXPECT_EQ (w.e.taskCount(), 0u);
}

TEST_F (Network, DebugLinesNeverShowTheQueryOrTheAnswer)
{
    ZorNetwork::printDebug = true;
    // The echo server answers with the query it got, so a line that printed the answer would show
    // the word too. The calls after it cover a failed GET, a download, and a POST with the word
    // both in its address and in its form.
    ZorNetwork::GetRequest (server->http ("/echo"), "?oauth_token=1-234567-secret");
    ZorNetwork::GetRequest (server->http ("/missing"), "?oauth_token=1-234567-secret");
    ZorNetwork::FileGetRequest (server->http ("/bytes"), "?n=10&token=secret", (downloads / "f").string());
    ZorNetwork::PostRequest (server->http ("/echo?state=secret"), { { "password", "secret" } });
    const auto lines = rec.all();
    // Without this, an empty log would let the loop below pass with nothing checked.
    ASSERT_FALSE (lines.empty());
    for (const auto& e : lines)
        EXPECT_EQ (e.text.find ("secret"), std::string::npos) << e.text;
    EXPECT_TRUE (rec.contains ("ZorNetwork: Request to send : GET " + server->http ("/echo")));
    EXPECT_TRUE (rec.contains ("ZorNetwork: Request to get files : GET " + server->http ("/bytes")));
}

TEST_F (Network, OneLiveInstanceClearsTheStopFlag)
{
    svctest::World w;
    // Set by hand, so that the next check can only pass if adding the component cleared it.
    ZorNetwork::stopDownload = true;
    auto& first = w.e.createObject ("ZorNetwork").addComponent<ZorNetwork>();
    EXPECT_FALSE (ZorNetwork::stopDownload);
    auto& second = w.e.createObject ("ZorNetwork").addComponent<ZorNetwork>();
    EXPECT_EQ (ZorNetwork::Instance, &first);
    // The second component gives way and takes its object with it; Instance keeps pointing at the
    // first.
    EXPECT_TRUE (second.object().isDestroyed());
}
} // namespace
