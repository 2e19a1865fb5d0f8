#pragma once
// A small client for the SoundCloud web API: resolves page addresses, reads users (with their
// tracks and playlists), tracks and playlists, logs a user in for an access token, and loads a
// track's audio as a streamed clip.
//
// Requests are synchronous: each call blocks its caller until the answer arrives or the request's
// time limit (10 s for the whole transfer) passes. Answers are not parsed as JSON: field values are
// cut out of the answer text between fixed delimiters (see Substring and the record parsers).
//
// Nothing secret is built in. The client id and secret, the redirect address, the default token,
// the API and web hosts and the diagnostics' test account are settings (SoundCloudSettings), read
// from a file in the private data folder that only the user may read, or from the environment.
// Without a client id the client logs that it is not configured and sends nothing.
//
// Every request goes over HTTPS with certificate checks to the configured hosts only; the client
// id and token are never sent elsewhere, and tokens, passwords and addresses that carry them are
// never logged.
//
// Main thread (or any one thread at a time): the shared request object, the access token and the
// response fields are process-wide, as the service's own client keeps them.
#include "engine/audio/audio.h"
#include "engine/core/object.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SoundCloud
{
//==================================================================================================
// The client's settings. None has a built-in value.
struct SoundCloudSettings
{
    std::string clientId, clientSecret;
    std::string redirectUri;            // the redirect address of the login dialog
    std::string defaultToken;           // the access token the `Me` requests start with
    std::string apiHost = "api.soundcloud.com";     // host[:port] of the API (HTTPS)
    std::string webHost = "soundcloud.com";         // host[:port] of the login dialog (HTTPS)
    std::filesystem::path caFile;       // trust these CAs instead of the system's (a private CA)
    // The diagnostics' fixed test account and ids.
    std::string testLogin;
    std::int64_t testUserId = 0, testTrackId = 0, testPlaylistId = 0;

    // The settings file's name in the private data folder.
    static constexpr const char* fileName = "soundcloud.json";

    // Reads DATA_DIR/soundcloud.json (a JSON object: "client_id", "client_secret",
    // "redirect_uri", "access_token", "api_host", "web_host", "ca_file", "test_login",
    // "test_user_id", "test_track_id", "test_playlist_id"), then the environment variables
    // TRAXELO_SOUNDCLOUD_ + the same names in upper case, which win over the file. A file that
    // is not a regular file owned by the user, or that others may read or write, is not read.
    // Problems (an unreadable file, a bad value) are appended to `problems`; the rest is kept.
    static SoundCloudSettings load (const std::filesystem::path& dataDir, std::vector<std::string>& problems);
};

// Whether `host` is a plain host name or address with an optional port (no scheme, path, user
// or blanks), as the settings require.
bool isValidHost (std::string_view host);

//==================================================================================================
// The shared request object: GET, POST and the stream address lookup with the client's fixed
// user agent, a 10 s limit for the whole transfer, no redirects followed, and an answer cap.
class SoundCloudRequest final
{
public:
    SoundCloudRequest (std::string clientId, std::string clientSecret);

    std::string ResponseCookies;        // the cookies of the last GET answer ("a=1; b=2")
    std::string ResponseLocation;       // the "Location" header of the last GET or POST answer
    static inline std::string clientId, clientSecret;   // only clientId is ever sent

    static constexpr const char* userAgent = "Mozilla/5.0 Firefox/1.0.7";
    static constexpr long timeoutMs = 10000;
    static constexpr std::uint64_t maxAnswerBytes = 8u << 20;

    // Where requests may go and whom to trust (set by the client's start).
    std::string apiHost, webHost;
    std::filesystem::path caFile;
    std::string referer;                // the "Referer" of POSTs (the login dialog's address)

    // url + "?" + the parameters, each value percent-encoded. A network failure or an HTTP error
    // status logs a warning (without the query) and gives an empty text; the response fields then
    // keep their values.
    std::string GetRequest (const std::string& url, const std::vector<std::pair<std::string, std::string>>& urlParams);
    // A form POST with the referer and `cookies`. `failed` tells a network failure or an error
    // status apart from an empty answer; nothing is logged. ResponseLocation is this answer's
    // (empty when it failed or had none), so a failed login never sees an older one.
    std::string PostRequest (const std::string& url, const std::string& postData, const std::string& cookies, bool& failed);
    // The playable address of a track's stream address: its "Location" answer. The client id is
    // added only when the address is on the API host over HTTPS; any other address is refused.
    std::string GetStreamUrl (const std::string& streamUrl);
    // The "Location" of the last GET that came back (empty when it failed).
    const std::string& lastGetLocation() const noexcept { return getLocation; }
    void Print() const;

private:
    std::string getLocation;
};

class SoundCloudTrack;
class SoundCloudPlaylist;

//==================================================================================================
// The downloaded audio of a track: a temporary file in the system's temporary folder, removed
// when the last copy of the clip made from it is gone.
struct AudioStream final
{
    std::filesystem::path file;
    engine::audio::ClipPtr clip;        // streamed from `file`
    std::string error;                  // why there is no clip
    ~AudioStream();
};

class SoundCloudTrack final
{
public:
    std::map<std::string, std::string> rawHashtable;   // not filled by this client
    bool _isLoaded = false;
    std::shared_ptr<AudioStream> www;   // the last audio stream
    int _id = 0;
    int _length = 0;
    bool _isStreamable = false, _isDownloadable = false;
    std::string _name, _genre, _streamUrl, _downloadUrl, _likes = "0", _waveformUrl;

    int Id() const noexcept                     { return _id; }
    int Length() const noexcept                 { return _length; }
    bool IsStreamable() const noexcept          { return _isStreamable; }
    bool IsDownloadable() const noexcept        { return _isDownloadable; }
    const std::string& Name() const noexcept    { return _name; }
    const std::string& Genre() const noexcept   { return _genre; }
    const std::string& Likes() const noexcept   { return _likes; }
    const std::string& GetDownloadUrl() const noexcept { return _downloadUrl; }
    const std::string& GetWaveformUrl() const noexcept { return _waveformUrl; }
    // Asks the service for the playable address each time (one request).
    std::string GetStreamUrl() const;
    // The raw data table is never filled by this client.
    std::optional<std::map<std::string, std::string>> GetRawTrackInfo() const { return std::nullopt; }

    // "Song does not exist" (and an empty track) when the answer is empty.
    static SoundCloudTrack GetTrack (std::int64_t id);
    // Fetches the playable address, downloads the audio into a temporary file of at most
    // maxStreamBytes and loads it as a streamed clip named after the track. Null on failure (the
    // reason is logged and kept in www->error).
    engine::audio::ClipPtr GetAudioStream();
    static constexpr std::uint64_t maxStreamBytes = 38000000;
    static constexpr long streamTimeoutMs = 120000;

    // The fields of one track's text; a missing or malformed number or truth value logs
    // "song parsing error" and gives an empty track.
    static SoundCloudTrack Parse (std::string_view raw);
    static bool TryParse (std::string_view raw, SoundCloudTrack& out);
    // Every track object of a list answer.
    static std::vector<SoundCloudTrack> ParseTracks (std::string_view rawTracks);
};

class SoundCloudPlaylist final
{
public:
    std::vector<SoundCloudTrack> _tracks;
    std::string _title;

    const std::string& Title() const noexcept               { return _title; }
    const std::vector<SoundCloudTrack>& Tracks() const noexcept { return _tracks; }
    int Length() const noexcept                             { return (int) _tracks.size(); }

    // "Playlist does not exist" (and an empty playlist) when the answer is empty.
    static SoundCloudPlaylist GetPlaylist (std::int64_t id);
    // "playlist parsing error" and an empty playlist when the text has no title or track list.
    static SoundCloudPlaylist Parse (std::string_view raw);
    static std::vector<SoundCloudPlaylist> ParsePlaylists (std::string_view rawPlaylists);
};

class SoundCloudUser final
{
public:
    int _followers = 0, _followings = 0;
    std::string _profileUri, _avatarUri, _fullName, _country, _city, _description;
    std::vector<SoundCloudTrack> _tracks;
    std::vector<SoundCloudPlaylist> _playlists;

    const std::string& FullName() const noexcept     { return _fullName; }
    const std::string& Country() const noexcept      { return _country; }
    const std::string& City() const noexcept         { return _city; }
    const std::string& Description() const noexcept  { return _description; }
    int FollowersCount() const noexcept              { return _followers; }
    int FollowingsCount() const noexcept             { return _followings; }
    const std::string& AvatarUrl() const noexcept    { return _avatarUri; }
    const std::string& ProfileUrl() const noexcept   { return _profileUri; }
    const std::vector<SoundCloudTrack>& Tracks() const noexcept       { return _tracks; }
    const std::vector<SoundCloudPlaylist>& Playlists() const noexcept { return _playlists; }

    // The logged-in user (three requests with the access token).
    static SoundCloudUser Me();
    // A user with their tracks and playlists (three requests).
    static SoundCloudUser GetUser (std::int64_t id);
    // raw = the user's answer, the tracks answer and the playlists answer; "user parsing error"
    // and an empty user on any failure.
    static SoundCloudUser Parse (const std::vector<std::string>& raw);
};

//==================================================================================================
// A multipart form for uploading a track: the field "title" and the file's bytes as
// "asset_data". Nothing is sent.
struct UploadForm
{
    std::string boundary, contentType, body;
};

class SoundCloudUploader final
{
public:
    // Empty when the file cannot be read or is larger than maxBytes (logged).
    static std::optional<UploadForm> Upload (const std::filesystem::path& filePath, const std::string& trackName);
    static constexpr std::uintmax_t maxBytes = 38000000;
};

//==================================================================================================
// The client component. Its start reads the settings from the engine's private data folder and
// sets up the shared request; Init does the same for callers without an engine (the command line).
class SoundCloudClient final : public engine::Component
{
public:
    using SoundCloudUser = SoundCloud::SoundCloudUser;
    using SoundCloudTrack = SoundCloud::SoundCloudTrack;
    using SoundCloudPlaylist = SoundCloud::SoundCloudPlaylist;

    std::string ClientId, ClientSecret;             // filled from the settings at start

    static inline std::unique_ptr<SoundCloudRequest> Request;
    static inline std::string AccessToken;
    static inline SoundCloudSettings Settings;
    static constexpr const char* stateValue = "SoundCloud_Dialog_e9b27";

    // The start routine: logs "ClientId empty" / "ClientSecret empty" for missing values, creates
    // the shared request and logs "SoundCloud Client Inited". AccessToken = the default token.
    static void Init (const SoundCloudSettings& settings);
    // Whether a request may be sent (a client id and valid hosts); otherwise logs why, once per call.
    static bool configured();

    // The address the service redirects the page address `url` to (empty on failure).
    static std::string Resolve (const std::string& url);
    // Logs in for an access token; the old token stays unless the answer carries a new one.
    static bool Login (const std::string& login, const std::string& password);

    // Text cutters: the text between `left` (searched from startIndex) and the next `right`
    // after it; empty when either is missing. Substrings gives every such piece in order.
    static std::string Substring (std::string_view str, std::string_view left, std::string_view right, std::size_t startIndex = 0);
    static std::vector<std::string> Substrings (std::string_view str, std::string_view left, std::string_view right, std::size_t startIndex = 0);

    // Diagnostics: log-only routines for the test account and ids of the settings.
    static void TestAuth();
    static void TestUser();
    static void TestTrack();
    static void TestPlaylist();

    // The lines the diagnostics log for a track (each with `indent` in front); reading
    // "Stream Url" costs one request.
    static std::vector<std::string> trackLines (const SoundCloudTrack& track, const std::string& indent = {});
    static std::vector<std::string> playlistLines (const SoundCloudPlaylist& playlist);
    static std::vector<std::string> userLines (const SoundCloudUser& user);

private:
    void start() override;
};

//==================================================================================================
// The panel component: opens the SoundCloud panel and fetches the logged-in user's tracks.
class SoundClouder final : public engine::Component
{
public:
    engine::SceneObject* SoundCloudPanel = nullptr;     // not owned
    void Open();
    void Login();
};
} // namespace SoundCloud
