// The SoundCloud client against a local HTTPS server this test starts (a CA made at test time),
// serving recorded-style answers (answers.json beside this file). The server's request log shows
// what the client sent: paths, query keys, headers and the form's order.
#include "engine_audio/sound_files.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/scratch_dir.h"
#include "test_server.h"

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "soundcloud/soundcloud_cli.h"
#include "soundcloud/soundcloud_client.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace SoundCloud;
using engine::LogLevel;
using nlohmann::json;

namespace
{
const std::string clientId = "test-client-id";
const std::string defaultToken = "0-000000-000000000-0123456789abc";
const std::string redirect = "https://app.example/callback";

class SoundCloudTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = std::make_unique<testsupport::ScratchDir> ("traxelo-soundcloud-test");
        fs::create_directories (dir->path / "tls");
        fs::copy_file (TRAXELO_SOUNDCLOUD_ANSWERS, dir->path / "answers.json");
        // One second of a stereo tone as the track's audio.
        ASSERT_TRUE (audiotest::canWriteMp3());
        ASSERT_TRUE (audiotest::writeSound (dir->path / "101.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2,
                                            audiotest::testTone (44100, 2, 1.0)));
        server = std::make_unique<nettest::TestServer> (dir->path / "tls", std::vector<std::string> {
            "--answers", (dir->path / "answers.json").string(), "--log", logFile().string() });
    }
    static void TearDownTestSuite()
    {
        server.reset();
        dir.reset();
    }
    void SetUp() override
    {
        std::ofstream (logFile(), std::ios::trunc);
        engine::log().setStderr (false);
        SoundCloudClient::Init (settings());
    }
    void TearDown() override { engine::log().setStderr (true); }

    static fs::path logFile() { return dir->path / "requests.log"; }
    static std::string host() { return "127.0.0.1:" + std::to_string (server->httpsPort()); }

    static SoundCloudSettings settings (const std::string& apiHost = host())
    {
        SoundCloudSettings s;
        s.clientId = clientId;
        s.clientSecret = "test-secret";
        s.redirectUri = redirect;
        s.defaultToken = defaultToken;
        s.apiHost = apiHost;
        s.webHost = host();
        s.caFile = server->caFile();
        s.testLogin = "alice";
        s.testUserId = 3207;
        s.testTrackId = 101;
        s.testPlaylistId = 55;
        return s;
    }

    // Every request the server saw since the test began, in order.
    static std::vector<json> requests()
    {
        std::vector<json> out;
        std::ifstream in (logFile());
        for (std::string line; std::getline (in, line);)
            out.push_back (json::parse (line));
        return out;
    }
    static std::string header (const json& request, const std::string& name)
    {
        for (const auto& h : request["headers"])
            if (h[0].get<std::string>() == name)
                return h[1];
        return "(none)";
    }
    static std::string https (const std::string& path) { return server->https (path); }

    static inline std::unique_ptr<testsupport::ScratchDir> dir;
    static inline std::unique_ptr<nettest::TestServer> server;
};

//==================================================================================================
TEST (SoundCloudSettings, ComeFromAPrivateFileOrTheEnvironment)
{
    testsupport::ScratchDir data ("traxelo-soundcloud-settings");
    const auto file = data / SoundCloudSettings::fileName;
    const std::string text = R"({"client_id":"file-id","client_secret":"file-secret","access_token":"1-2-3-4",
                                 "api_host":"api.test:8443","test_user_id":"3207","test_track_id":101})";
    struct Case
    {
        const char* what;
        mode_t mode;            // 0: no file
        const char* envId;      // TRAXELO_SOUNDCLOUD_CLIENT_ID, or null
        const char* envHost;    // TRAXELO_SOUNDCLOUD_API_HOST, or null
        std::string id, secret, apiHost;
        std::int64_t userId;
        const char* problem;    // a text the problems must hold, or ""
    };
    const std::vector<Case> cases {
        { "private file", 0600, nullptr, nullptr, "file-id", "file-secret", "api.test:8443", 3207, "" },
        { "owner read only", 0400, nullptr, nullptr, "file-id", "file-secret", "api.test:8443", 3207, "" },
        { "others may read", 0644, nullptr, nullptr, "", "", "api.soundcloud.com", 0, "may be read or written by others" },
        { "group may write", 0620, nullptr, nullptr, "", "", "api.soundcloud.com", 0, "may be read or written by others" },
        { "environment wins", 0600, "env-id", nullptr, "env-id", "file-secret", "api.test:8443", 3207, "" },
        { "environment alone", 0, "env-id", nullptr, "env-id", "", "api.soundcloud.com", 0, "" },
        { "nothing set", 0, nullptr, nullptr, "", "", "api.soundcloud.com", 0, "" },
        { "a host with a path", 0, nullptr, "evil.example/x?", "", "", "", 0, "api_host is not a host name" },
        { "a host with a scheme", 0, nullptr, "https://api.test", "", "", "", 0, "api_host is not a host name" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fs::remove (file);
        if (c.mode != 0)
        {
            std::ofstream (file) << text;
            ::chmod (file.c_str(), c.mode);
        }
        testsupport::ScopedEnv id ("TRAXELO_SOUNDCLOUD_CLIENT_ID", c.envId ? std::optional<std::string> (c.envId) : std::nullopt);
        testsupport::ScopedEnv apiHost ("TRAXELO_SOUNDCLOUD_API_HOST", c.envHost ? std::optional<std::string> (c.envHost) : std::nullopt);
        testsupport::ScopedEnv secret ("TRAXELO_SOUNDCLOUD_CLIENT_SECRET", std::nullopt);
        std::vector<std::string> problems;
        const auto s = SoundCloudSettings::load (data.path, problems);
        EXPECT_EQ (s.clientId, c.id);
        EXPECT_EQ (s.clientSecret, c.secret);
        EXPECT_EQ (s.apiHost, c.apiHost);
        EXPECT_EQ (s.testUserId, c.userId);
        std::string all;
        for (const auto& p : problems)
            all += p + "\n";
        if (*c.problem)
            EXPECT_NE (all.find (c.problem), std::string::npos) << all;
        else
            EXPECT_TRUE (problems.empty()) << all;
    }
    // A link in the file's place is not followed.
    fs::remove (file);
    std::ofstream (data / "elsewhere.json") << text;
    ::chmod ((data / "elsewhere.json").c_str(), 0600);
    fs::create_symlink (data / "elsewhere.json", file);
    std::vector<std::string> problems;
    EXPECT_EQ (SoundCloudSettings::load (data.path, problems).clientId, "");
    ASSERT_EQ (problems.size(), 1u);
    EXPECT_NE (problems[0].find ("not a regular file"), std::string::npos);
}

TEST (SoundCloudText, CuttersAndFields)
{
    struct Cut { const char* str; const char* left; const char* right; std::size_t from; const char* want; };
    const std::vector<Cut> cuts {
        { "a=1&b=2", "a=", "&", 0, "1" },
        { "x access_token=tok", "access_token=", "&", 0, "" },        // right missing
        { "no left here&", "access_token=", "&", 0, "" },
        { "[a][b]", "[", "]", 1, "b" },
        { "ab", "a", "b", 5, "" },                                     // start past the end
        { "<<>>", "<", ">", 0, "<" },                                  // the first left, the next right
        { "<>", "<", ">", 0, "" },
    };
    for (const auto& c : cuts)
        EXPECT_EQ (SoundCloudClient::Substring (c.str, c.left, c.right, c.from), c.want) << c.str;
    EXPECT_EQ (SoundCloudClient::Substrings ("[a][b][c", "[", "]"), (std::vector<std::string> { "a", "b" }));

    // Track fields: a whole key only ("id" is not "user_id"), numbers range-checked, escapes read.
    struct Field { const char* what; std::string raw; bool ok; int id; std::string title, likes; };
    const std::string rest = R"(,"duration":1000,"streamable":true,"downloadable":false,"title":"T","favoritings_count":5,)";
    const std::vector<Field> fields {
        { "user_id first", R"({"user_id":99,"id":7)" + rest, true, 7, "T", "5" },
        { "count last in the object", R"({"id":7,"duration":1,"streamable":false,"downloadable":true,"favoritings_count":12})", true, 7, "", "12" },
        { "blanks", R"({"id": 7 ,"duration": 1 ,"streamable": true ,"downloadable":false,"favoritings_count":0,)", true, 7, "", "0" },
        { "largest id", R"({"id":2147483647)" + rest, true, 2147483647, "T", "5" },
        { "id beyond 32 bits", R"({"id":2147483648)" + rest, false, 0, "", "0" },
        { "null duration", R"({"id":7,"duration":null,"streamable":true,"downloadable":false,"favoritings_count":5,)", false, 0, "", "0" },
        { "fraction", R"({"id":7.5)" + rest, false, 0, "", "0" },
        { "truth as text", R"({"id":7,"duration":1,"streamable":"yes","downloadable":false,"favoritings_count":5,)", false, 0, "", "0" },
        { "no id", R"({"duration":1,"streamable":true,"downloadable":false,"favoritings_count":5,)", false, 0, "", "0" },
    };
    for (const auto& f : fields)
    {
        SCOPED_TRACE (f.what);
        testsupport::LogCapture log;
        const auto t = SoundCloudTrack::Parse (f.raw);
        EXPECT_EQ (t.Id(), f.id);
        EXPECT_EQ (t.Name(), f.title);
        EXPECT_EQ (t.Likes(), f.likes);
        EXPECT_EQ (log.contains ("song parsing error", LogLevel::warning), ! f.ok);
    }
    SoundCloudTrack t;
    ASSERT_TRUE (SoundCloudTrack::TryParse (R"({"id":7,"duration":1,"streamable":true,"downloadable":false,"title":"Say \"hi\" \u00e0 \ud83c\udfb5 a\/b","favoritings_count":5,)", t));
    EXPECT_EQ (t.Name(), "Say \"hi\" \xc3\xa0 \xf0\x9f\x8e\xb5 a/b");
}

//==================================================================================================
TEST_F (SoundCloudTest, WithoutAClientIdNothingIsSent)
{
    testsupport::LogCapture log;
    auto s = settings();
    s.clientId.clear();
    s.clientSecret.clear();
    SoundCloudClient::Init (s);
    EXPECT_TRUE (log.contains ("ClientId empty", LogLevel::error));
    EXPECT_TRUE (log.contains ("ClientSecret empty", LogLevel::error));
    EXPECT_TRUE (log.contains ("SoundCloud Client Inited", LogLevel::info));
    EXPECT_EQ (SoundCloudClient::Resolve ("https://soundcloud.example/dj-sample"), "");
    EXPECT_EQ (SoundCloudTrack::GetTrack (101).Id(), 0);
    EXPECT_EQ (SoundCloudPlaylist::GetPlaylist (55).Title(), "");
    EXPECT_EQ (SoundCloudUser::GetUser (3207).FullName(), "");
    EXPECT_EQ (SoundCloudUser::Me().FullName(), "");
    EXPECT_FALSE (SoundCloudClient::Login ("alice", "pw"));
    EXPECT_EQ (log.count ("SoundCloud client not configured: no client id", LogLevel::error), 6);
    EXPECT_TRUE (requests().empty());
}

TEST_F (SoundCloudTest, ResolvesUserTrackAndPlaylistAddresses)
{
    struct Case { std::string page, to, query; };
    const std::vector<Case> cases {
        { "https://soundcloud.example/dj-sample", https ("/users/3207?client_id=test-client-id"),
          "url=https%3A%2F%2Fsoundcloud.example%2Fdj-sample&client_id=test-client-id" },
        { "https://soundcloud.example/dj-sample/night-drive", https ("/tracks/101?client_id=test-client-id"),
          "url=https%3A%2F%2Fsoundcloud.example%2Fdj-sample%2Fnight-drive&client_id=test-client-id" },
        { "https://soundcloud.example/dj-sample/sets/my-first-set", https ("/playlists/55?client_id=test-client-id"),
          "url=https%3A%2F%2Fsoundcloud.example%2Fdj-sample%2Fsets%2Fmy-first-set&client_id=test-client-id" },
        // Not found: empty, not the previous answer's address.
        { "https://soundcloud.example/nobody here&client_id=x", "",
          "url=https%3A%2F%2Fsoundcloud.example%2Fnobody%20here%26client_id%3Dx&client_id=test-client-id" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SoundCloudClient::Resolve (c.page), c.to) << c.page;
    const auto seen = requests();
    ASSERT_EQ (seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ (seen[i]["method"], "GET");
        EXPECT_EQ (seen[i]["path"], "/resolve");
        EXPECT_EQ (seen[i]["query"], cases[i].query);
        EXPECT_TRUE (seen[i]["tls"].get<bool>());
        EXPECT_EQ (header (seen[i], "User-Agent"), "Mozilla/5.0 Firefox/1.0.7");
        EXPECT_EQ (header (seen[i], "Cookie"), "(none)");
    }
}

TEST_F (SoundCloudTest, ReadsAUserWithTracksAndPlaylists)
{
    testsupport::LogCapture log;
    const auto u = SoundCloudUser::GetUser (3207);
    EXPECT_EQ (u.FullName(), "DJ Sample");
    EXPECT_EQ (u.ProfileUrl(), https ("/users/3207"));            // "uri", not "secret_uri"
    EXPECT_EQ (u.AvatarUrl(), "https://i1.sndcdn.example/avatars-000.jpg");
    EXPECT_EQ (u.Country(), "Germany");
    EXPECT_EQ (u.City(), "Berlin");
    EXPECT_EQ (u.Description(), "Loops \"and\" live sets \xc3\xa0 Berlin\nBookings: mail");
    EXPECT_EQ (u.FollowersCount(), 2147483647);
    EXPECT_EQ (u.FollowingsCount(), 12);
    ASSERT_EQ (u.Tracks().size(), 2u);
    EXPECT_EQ (u.Tracks()[0].Id(), 101);
    EXPECT_EQ (u.Tracks()[1].Name(), "Sunrise Loop");
    EXPECT_EQ (u.Tracks()[1].Genre(), "House");
    ASSERT_EQ (u.Playlists().size(), 1u);
    EXPECT_EQ (u.Playlists()[0].Title(), "my first set");
    ASSERT_EQ (u.Playlists()[0].Length(), 2);
    EXPECT_EQ (u.Playlists()[0].Tracks()[1].Id(), 105);
    EXPECT_TRUE (log.texts (LogLevel::error).empty());
    EXPECT_TRUE (log.texts (LogLevel::warning).empty());

    const auto seen = requests();
    ASSERT_EQ (seen.size(), 3u);
    const char* paths[] = { "/users/3207", "/users/3207/tracks", "/users/3207/playlists" };
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (seen[i]["path"], paths[i]);
        EXPECT_EQ (seen[i]["query"], "client_id=test-client-id");
    }
    // The cookies of the last answer (the playlists': none); the user's answer had two.
    EXPECT_EQ (SoundCloudClient::Request->ResponseCookies, "");
    SoundCloudClient::Request->GetRequest (https ("/users/3207"), {});
    EXPECT_EQ (SoundCloudClient::Request->ResponseCookies, "sc_anonymous_id=abc-123; sclocale=en");

    // No tracks counted: the tracks answer is not read (it holds a broken track); a count beyond
    // 32 bits fails the user.
    testsupport::LogCapture more;
    const auto none = SoundCloudUser::GetUser (3300);
    EXPECT_EQ (none.FullName(), "DJ Sample");
    EXPECT_TRUE (none.Tracks().empty());
    EXPECT_TRUE (none.Playlists().empty());
    EXPECT_FALSE (more.contains ("song parsing error"));
    const auto big = SoundCloudUser::GetUser (3400);
    EXPECT_EQ (big.FullName(), "");
    EXPECT_EQ (big.FollowersCount(), 0);
    EXPECT_TRUE (more.contains ("user parsing error", LogLevel::error));
}

TEST_F (SoundCloudTest, ReadsTracksAndPlaylists)
{
    testsupport::LogCapture log;
    const auto t = SoundCloudTrack::GetTrack (101);
    EXPECT_EQ (t.Id(), 101);                    // not the "user_id" before it
    EXPECT_EQ (t.Length(), 215000);
    EXPECT_TRUE (t.IsStreamable());
    EXPECT_FALSE (t.IsDownloadable());
    EXPECT_EQ (t.Name(), "Night Drive");
    EXPECT_EQ (t.Genre(), "Electronic");
    EXPECT_EQ (t.Likes(), "2147483647");
    EXPECT_EQ (t.GetWaveformUrl(), "https://w1.sndcdn.example/101wave_m.png");
    EXPECT_EQ (t.GetDownloadUrl(), https ("/tracks/101/download"));
    EXPECT_EQ (t._streamUrl, https ("/tracks/101/stream"));
    EXPECT_FALSE (t.GetRawTrackInfo().has_value());
    EXPECT_TRUE (log.texts (LogLevel::warning).empty());

    const auto broken = SoundCloudTrack::GetTrack (106);        // "duration":null
    EXPECT_EQ (broken.Id(), 0);
    EXPECT_EQ (broken.Likes(), "0");
    EXPECT_EQ (broken.Name(), "");
    EXPECT_TRUE (log.contains ("song parsing error", LogLevel::warning));

    const auto missing = SoundCloudTrack::GetTrack (404);
    EXPECT_EQ (missing.Id(), 0);
    EXPECT_TRUE (log.contains ("Song does not exist", LogLevel::error));

    const auto p = SoundCloudPlaylist::GetPlaylist (55);
    EXPECT_EQ (p.Title(), "my first set");
    ASSERT_EQ (p.Length(), 2);
    EXPECT_EQ (p.Tracks()[0].Name(), "Night Drive");
    EXPECT_EQ (p.Tracks()[1].Likes(), "42");
    EXPECT_EQ (SoundCloudPlaylist::GetPlaylist (56).Title(), "");
    EXPECT_TRUE (log.contains ("Playlist does not exist", LogLevel::error));

    const auto seen = requests();
    ASSERT_EQ (seen.size(), 5u);
    const char* paths[] = { "/tracks/101", "/tracks/106", "/tracks/404", "/playlists/55", "/playlists/56" };
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (seen[i]["path"], paths[i]);
        EXPECT_EQ (seen[i]["query"], "client_id=test-client-id");
    }
    // A negative id goes nowhere.
    EXPECT_EQ (SoundCloudTrack::GetTrack (-1).Id(), 0);
    EXPECT_EQ (requests().size(), 5u);
}

TEST_F (SoundCloudTest, LogsInAndKeepsTheOldTokenWhenTheAnswerHasNone)
{
    const std::string aliceToken = "1-123456-123456789-0123456789abc";
    struct Case { const char* what; const char* login; bool ok; std::string token; const char* logged; LogLevel level; };
    const std::vector<Case> cases {
        { "success", "alice", true, aliceToken, "User token received", LogLevel::info },
        { "token last in the address", "tokenlast", false, aliceToken, "empty access token", LogLevel::warning },
        { "no token", "notoken", false, aliceToken, "The password you entered is wrong.", LogLevel::warning },
        { "empty body", "emptybody", false, aliceToken, "Request Error", LogLevel::warning },
        { "refused", "nobody", false, aliceToken, nullptr, LogLevel::info },
    };
    const std::string password = "p@ss word&more";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::ofstream (logFile(), std::ios::trunc);
        testsupport::LogCapture log;
        EXPECT_EQ (SoundCloudClient::Login (c.login, password), c.ok);
        EXPECT_EQ (SoundCloudClient::AccessToken, c.token);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE (log.contains (c.logged, c.level));
        }
        else
        {
            EXPECT_TRUE (log.entries().empty());          // a refused login logs nothing
            EXPECT_EQ (SoundCloudClient::Request->ResponseLocation, "");    // not the previous answer's
        }
        for (const auto& e : log.entries())
        {
            EXPECT_EQ (e.text.find ("p@ss"), std::string::npos);
            EXPECT_EQ (e.text.find ("123456789-"), std::string::npos);
        }

        const auto seen = requests();
        ASSERT_EQ (seen.size(), 1u);
        const auto& r = seen[0];
        EXPECT_EQ (r["method"], "POST");
        EXPECT_EQ (r["path"], "/connect/login");
        EXPECT_EQ (r["query"], "state=SoundCloud_Dialog_e9b27");
        EXPECT_TRUE (r["tls"].get<bool>());
        EXPECT_EQ (r["body"], "client_id=test-client-id&redirect_uri=https%3A%2F%2Fapp.example%2Fcallback"
                              "&state=SoundCloud_Dialog_e9b27&response_type=code_and_token&scope=non-expiring"
                              "&display=popup&username=" + std::string (c.login) + "&password=p%40ss%20word%26more");
        EXPECT_EQ (header (r, "Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ (header (r, "User-Agent"), "Mozilla/5.0 Firefox/1.0.7");
        EXPECT_EQ (header (r, "Content-Length"), std::to_string (r["body"].get<std::string>().size()));
        EXPECT_EQ (header (r, "Referer"), "https://" + host() + "/connect?client_id=test-client-id"
                   "&redirect_uri=https%3A%2F%2Fapp.example%2Fcallback&state=SoundCloud_Dialog_e9b27"
                   "&response_type=token&scope=non-expiring&display=popup");
        EXPECT_EQ (header (r, "Cookie"), "(none)");
    }

    // The token obtained is what "Me" sends; the default token before any login.
    std::ofstream (logFile(), std::ios::trunc);
    const auto me = SoundCloudUser::Me();
    EXPECT_EQ (me.FullName(), "DJ Sample");
    ASSERT_EQ (me.Tracks().size(), 2u);
    EXPECT_EQ (me.Tracks()[0].Id(), 101);
    EXPECT_EQ (me.Tracks()[1].Id(), 0);         // the broken one is an empty track
    const auto seen = requests();
    ASSERT_EQ (seen.size(), 3u);
    const char* paths[] = { "/me", "/me/tracks", "/me/playlists" };
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (seen[i]["path"], paths[i]);
        EXPECT_EQ (seen[i]["query"], "oauth_token=" + aliceToken);
        EXPECT_TRUE (seen[i]["tls"].get<bool>());
    }
    SoundCloudClient::Init (settings());
    EXPECT_EQ (SoundCloudClient::AccessToken, defaultToken);
}

TEST_F (SoundCloudTest, StreamsATrackIntoABoundedFileAndPlaysIt)
{
    testsupport::LogCapture log;
    auto t = SoundCloudTrack::GetTrack (101);
    fs::path file;
    {
        const auto clip = t.GetAudioStream();
        ASSERT_NE (clip, nullptr) << (t.www ? t.www->error : "");
        EXPECT_TRUE (clip->isStreamed());
        EXPECT_EQ (clip->name(), "Night Drive");
        EXPECT_EQ (clip->channels(), 2);
        EXPECT_EQ (clip->frequency(), 44100);
        EXPECT_NEAR (clip->lengthSeconds(), 1.0, 0.1);
        file = t.www->file;
        EXPECT_TRUE (fs::is_regular_file (file));
        EXPECT_EQ (fs::status (file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
        t.www.reset();
        EXPECT_TRUE (fs::is_regular_file (file));       // the clip still plays from it
    }
    EXPECT_FALSE (fs::exists (file));                   // gone with the last copy of the clip

    auto seen = requests();
    ASSERT_EQ (seen.size(), 3u);
    EXPECT_EQ (seen[1]["path"], "/tracks/101/stream");
    EXPECT_EQ (seen[1]["query"], "client_id=test-client-id");
    EXPECT_EQ (seen[2]["path"], "/media/101.mp3");
    EXPECT_EQ (seen[2]["query"], "Policy=sig-abc");    // no client id for the media host
    EXPECT_TRUE (seen[2]["tls"].get<bool>());           // HTTPS stays HTTPS
    for (const auto& e : log.entries())
        EXPECT_EQ (e.text.find ("sig-abc"), std::string::npos) << e.text;

    // Refused stream addresses; a plain-HTTP media address as served is followed as it is; a
    // track that is not streamable is tried anyway.
    struct Case { std::int64_t id; bool plays; const char* logged; std::vector<std::string> paths; };
    const std::vector<Case> cases {
        { 102, false, "Stream address refused", { "/tracks/102" } },
        { 103, false, "not an http(s) address", { "/tracks/103", "/tracks/103/stream" } },
        { 104, true, "", { "/tracks/104", "/tracks/104/stream", "/media/101.mp3" } },
        { 108, true, "Track not streamable", { "/tracks/108", "/tracks/108/stream", "/media/101.mp3" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        std::ofstream (logFile(), std::ios::trunc);
        testsupport::LogCapture caseLog;
        auto track = SoundCloudTrack::GetTrack (c.id);
        EXPECT_EQ (track.GetAudioStream() != nullptr, c.plays);
        if (*c.logged)
        {
            EXPECT_TRUE (caseLog.contains (c.logged, LogLevel::warning));
        }
        seen = requests();
        ASSERT_EQ (seen.size(), c.paths.size());
        for (std::size_t i = 0; i < seen.size(); ++i)
            EXPECT_EQ (seen[i]["path"], c.paths[i]);
        if (c.id == 104)
        {
            EXPECT_FALSE (seen[2]["tls"].get<bool>());
        }
    }
}

TEST_F (SoundCloudTest, CommandLinePlaysTheStreamAndChecksItsArguments)
{
    // The command line reads its settings from the environment here.
    testsupport::ScratchDir data ("traxelo-soundcloud-cli");
    testsupport::ScopedEnv id ("TRAXELO_SOUNDCLOUD_CLIENT_ID", clientId);
    testsupport::ScopedEnv secret ("TRAXELO_SOUNDCLOUD_CLIENT_SECRET", std::string ("s"));
    testsupport::ScopedEnv api ("TRAXELO_SOUNDCLOUD_API_HOST", host());
    testsupport::ScopedEnv web ("TRAXELO_SOUNDCLOUD_WEB_HOST", host());
    testsupport::ScopedEnv ca ("TRAXELO_SOUNDCLOUD_CA_FILE", server->caFile().string());
    const auto wav = data / "played.wav";
    auto run = [&] (std::vector<std::string> args) {
        args.insert (args.begin(), { "soundcloud", "--data-dir", data.path.string() });
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        return soundcloudMain ((int) argv.size(), argv.data());
    };
    EXPECT_EQ (run ({ "track", "101", "stream", "101", "--render-to", wav.string() }), 0);
    const auto played = engine::audio::loadClipNow (wav.string());
    ASSERT_NE (played.clip, nullptr) << played.error;
    float peak = 0.0f;
    for (float s : played.clip->samples())
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.3f);                 // the tone at 0.5, through the mixer
    EXPECT_NEAR (played.clip->lengthSeconds(), 1.0, 0.15);

    struct Case { std::vector<std::string> args; int status; };
    const std::vector<Case> cases {
        { { "track", "404" }, 1 },
        { { "track", "12x" }, 2 },
        { { "track" }, 2 },
        { { "fetch", "1" }, 2 },
        { { "test", "everything" }, 2 },
        { {}, 2 },
    };
    std::ofstream (logFile(), std::ios::trunc);
    for (const auto& c : cases)
        EXPECT_EQ (run (c.args), c.status) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ (requests().size(), 1u);      // only the well-formed one was sent
}

TEST_F (SoundCloudTest, UnreachableWrongNameAndSlowServersFailWithinTheLimit)
{
    struct Case { const char* what; std::string apiHost; std::int64_t id; const char* warning; };
    const std::vector<Case> cases {
        { "unreachable port", "127.0.0.1:" + std::to_string (nettest::closedPort()), 101, "GET https://127.0.0.1:" },
        { "wrong-name certificate", "localhost:" + std::to_string (server->httpsPort()), 101, "GET https://localhost:" },
        { "slow server", host(), 7, "GET https://127.0.0.1:" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SoundCloudClient::Init (settings (c.apiHost));
        testsupport::LogCapture log;
        const auto t = SoundCloudTrack::GetTrack (c.id);
        EXPECT_EQ (t.Id(), 0);
        EXPECT_EQ (t.Likes(), "0");
        const auto warnings = log.texts (LogLevel::warning);
        ASSERT_EQ (warnings.size(), 1u);
        EXPECT_EQ (warnings[0].rfind (c.warning, 0), 0u) << warnings[0];
        EXPECT_EQ (warnings[0].find ("client_id"), std::string::npos);
        EXPECT_TRUE (log.contains ("Song does not exist", LogLevel::error));
    }
}

TEST_F (SoundCloudTest, DiagnosticsLogTheirRecords)
{
    testsupport::LogCapture log;
    SoundCloudClient::TestTrack();
    SoundCloudClient::TestPlaylist();
    SoundCloudClient::TestAuth();      // the test account with an empty password
    const auto lines = log.texts (LogLevel::info);
    const std::vector<std::string> track {
        "Id: 101", "Name: Night Drive", "Genre: Electronic", "Length: 215000", "IsStreamable: True",
        "IsDownloadable: False", "Stream Url: " + https ("/media/101.mp3"), "Download Url: " + https ("/tracks/101/download"),
        "WaveForm Url: https://w1.sndcdn.example/101wave_m.png" };
    ASSERT_GE (lines.size(), track.size());
    EXPECT_EQ (std::vector<std::string> (lines.begin(), lines.begin() + (long) track.size()), track);
    EXPECT_NE (std::find (lines.begin(), lines.end(), "Title: my first set"), lines.end());
    EXPECT_NE (std::find (lines.begin(), lines.end(), "Count: 2"), lines.end());
    EXPECT_NE (std::find (lines.begin(), lines.end(), "Auth: True"), lines.end());
    const auto seen = requests();
    ASSERT_FALSE (seen.empty());
    EXPECT_EQ (seen.back()["body"].get<std::string>().find ("&username=alice&password="), seen.back()["body"].get<std::string>().size() - 25);
}

TEST (SoundCloudUploader, BuildsAFormAndSendsNothing)
{
    testsupport::ScratchDir d ("traxelo-soundcloud-upload");
    std::ofstream (d / "take.wav", std::ios::binary) << std::string ("RIFF\0\x01\x02", 7);
    const auto form = SoundCloudUploader::Upload (d / "take.wav", "My Take");
    ASSERT_TRUE (form.has_value());
    EXPECT_EQ (form->contentType, "multipart/form-data; boundary=" + form->boundary);
    EXPECT_NE (form->body.find ("name=\"title\"\r\n\r\nMy Take\r\n"), std::string::npos);
    EXPECT_NE (form->body.find ("name=\"asset_data\"; filename=\"take.wav\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                                + std::string ("RIFF\0\x01\x02", 7) + "\r\n--" + form->boundary + "--\r\n"), std::string::npos);
    EXPECT_FALSE (SoundCloudUploader::Upload (d / "missing.wav", "x").has_value());
    EXPECT_FALSE (SoundCloudUploader::Upload (d.path, "x").has_value());
}
} // namespace
