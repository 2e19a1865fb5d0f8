#include "soundcloud/soundcloud_client.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/net/net.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace SoundCloud
{
namespace net = engine::net;

namespace
{
void info (const std::string& text)    { engine::log().info (text); }
void warning (const std::string& text) { engine::log().warning (text); }
void error (const std::string& text)   { engine::log().error (text); }

//--------------------------------------------------------------------------------------------------
// Settings.
constexpr std::uintmax_t maxSettingsBytes = 64 * 1024;

bool parseId (std::string_view text, std::int64_t& out)
{
    const auto* end = text.data() + text.size();
    auto [p, ec] = std::from_chars (text.data(), end, out);
    return ec == std::errc() && p == end && out >= 0;
}

void readSettingsFile (const std::filesystem::path& file, SoundCloudSettings& s, std::vector<std::string>& problems)
{
    struct stat st {};
    if (::lstat (file.c_str(), &st) != 0)
        return;     // no file: the environment alone
    const std::string name = file.filename().string();
    if (! S_ISREG (st.st_mode))
    {
        problems.push_back (name + " is not a regular file; not read");
        return;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    {
        // It holds the client secret and a token: only its owner may read it.
        problems.push_back (name + " may be read or written by others (chmod 600 it); not read");
        return;
    }
    if ((std::uintmax_t) st.st_size > maxSettingsBytes)
    {
        problems.push_back (name + " is larger than " + std::to_string (maxSettingsBytes) + " bytes; not read");
        return;
    }
    std::ifstream in (file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto j = nlohmann::json::parse (text.str(), nullptr, false);
    if (j.is_discarded() || ! j.is_object())
    {
        problems.push_back (name + " is not a JSON object; not read");
        return;
    }
    auto str = [&] (const char* key, std::string& field) {
        if (! j.contains (key))
            return;
        if (j[key].is_string())
            field = j[key].get<std::string>();
        else
            problems.push_back (name + ": " + key + " is not a text");
    };
    auto id = [&] (const char* key, std::int64_t& field) {
        if (! j.contains (key))
            return;
        if (j[key].is_number_unsigned())
            field = (std::int64_t) std::min<std::uint64_t> (j[key].get<std::uint64_t>(), (std::uint64_t) std::numeric_limits<std::int64_t>::max());
        else if (! (j[key].is_string() && parseId (j[key].get<std::string>(), field)))
            problems.push_back (name + ": " + key + " is not an id");
    };
    std::string ca;
    str ("client_id", s.clientId);
    str ("client_secret", s.clientSecret);
    str ("redirect_uri", s.redirectUri);
    str ("access_token", s.defaultToken);
    str ("api_host", s.apiHost);
    str ("web_host", s.webHost);
    str ("ca_file", ca);
    str ("test_login", s.testLogin);
    id ("test_user_id", s.testUserId);
    id ("test_track_id", s.testTrackId);
    id ("test_playlist_id", s.testPlaylistId);
    if (! ca.empty())
        s.caFile = ca;
}

//--------------------------------------------------------------------------------------------------
// Field extraction.
struct ParseError {};

// The value of a text field: after "key":" up to the next unescaped double quote, with the
// answer's escapes decoded. Missing: empty.
std::string textField (std::string_view raw, std::string_view key)
{
    const std::string left = "\"" + std::string (key) + "\":\"";
    const auto at = raw.find (left);
    if (at == std::string_view::npos)
        return {};
    std::string out;
    for (std::size_t i = at + left.size(); i < raw.size(); ++i)
    {
        const char c = raw[i];
        if (c == '"')
            return out;
        if (c != '\\' || i + 1 >= raw.size())
        {
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e)
        {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u':
            {
                auto hex = [&] (std::size_t from, unsigned& v) {
                    if (from + 4 > raw.size())
                        return false;
                    auto [p, ec] = std::from_chars (raw.data() + from, raw.data() + from + 4, v, 16);
                    return ec == std::errc() && p == raw.data() + from + 4;
                };
                unsigned cp = 0;
                if (! hex (i + 1, cp))
                {
                    out += "\\u";
                    break;
                }
                i += 4;
                unsigned low = 0;
                if (cp >= 0xD800 && cp < 0xDC00 && i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u'
                    && hex (i + 3, low) && low >= 0xDC00 && low < 0xE000)
                {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                else if (cp >= 0xD800 && cp < 0xE000)
                    cp = 0xFFFD;
                if (cp < 0x80)
                    out += (char) cp;
                else if (cp < 0x800)
                    out += { (char) (0xC0 | (cp >> 6)), (char) (0x80 | (cp & 0x3F)) };
                else if (cp < 0x10000)
                    out += { (char) (0xE0 | (cp >> 12)), (char) (0x80 | ((cp >> 6) & 0x3F)), (char) (0x80 | (cp & 0x3F)) };
                else
                    out += { (char) (0xF0 | (cp >> 18)), (char) (0x80 | ((cp >> 12) & 0x3F)),
                             (char) (0x80 | ((cp >> 6) & 0x3F)), (char) (0x80 | (cp & 0x3F)) };
                break;
            }
            default: out += e; break;      // \" \\ \/
        }
    }
    return {};      // no closing quote: the text is cut off
}

// The raw value of a number or truth-value field: after "key": up to the next comma (or the end
// of the object or list it sits in), blanks trimmed. Missing: throws.
std::string_view scalarField (std::string_view raw, std::string_view key)
{
    const std::string left = "\"" + std::string (key) + "\":";
    const auto at = raw.find (left);
    if (at == std::string_view::npos)
        throw ParseError {};
    const auto from = at + left.size();
    auto to = raw.find_first_of (",}]", from);
    if (to == std::string_view::npos)
        to = raw.size();
    auto v = raw.substr (from, to - from);
    while (! v.empty() && std::isspace ((unsigned char) v.front()))
        v.remove_prefix (1);
    while (! v.empty() && std::isspace ((unsigned char) v.back()))
        v.remove_suffix (1);
    return v;
}

int numberField (std::string_view raw, std::string_view key)
{
    const auto v = scalarField (raw, key);
    std::int32_t n = 0;
    const auto* end = v.data() + v.size();
    auto [p, ec] = std::from_chars (v.data(), end, n);
    if (v.empty() || ec != std::errc() || p != end)
        throw ParseError {};       // null, a fraction, text, or beyond 32 bits
    return n;
}

bool truthField (std::string_view raw, std::string_view key)
{
    const auto v = scalarField (raw, key);
    if (v == "true")
        return true;
    if (v == "false")
        return false;
    throw ParseError {};
}

//--------------------------------------------------------------------------------------------------
// Requests.
std::string apiUrl (const std::string& path)
{
    return "https://" + SoundCloudClient::Settings.apiHost + path;
}

// Scheme and host[:port] of an address, lower-cased; empty when it has none.
std::pair<std::string, std::string> schemeAndHost (std::string_view url)
{
    const auto colon = url.find ("://");
    if (colon == std::string_view::npos)
        return {};
    std::string scheme (url.substr (0, colon));
    auto rest = url.substr (colon + 3);
    std::string host (rest.substr (0, rest.find_first_of ("/?#")));
    for (auto* s : { &scheme, &host })
        for (auto& c : *s)
            c = (char) std::tolower ((unsigned char) c);
    return { scheme, host };
}

bool onApiHost (std::string_view url)
{
    auto [scheme, host] = schemeAndHost (url);
    auto api = SoundCloudClient::Settings.apiHost;
    for (auto& c : api)
        c = (char) std::tolower ((unsigned char) c);
    return scheme == "https" && ! api.empty() && host == api;
}

net::Request baseRequest (const SoundCloudRequest& r, std::string url)
{
    net::Request q;
    q.url = std::move (url);
    q.userAgent = SoundCloudRequest::userAgent;
    q.timeoutMs = SoundCloudRequest::timeoutMs;
    q.connectTimeoutMs = SoundCloudRequest::timeoutMs;
    q.maxBytes = SoundCloudRequest::maxAnswerBytes;
    q.followRedirects = false;
    q.caFile = r.caFile;
    return q;
}

std::string cookiesOf (const net::Response& a)
{
    std::string out;
    for (const auto& v : a.headerValues ("Set-Cookie"))
    {
        const auto pair = v.substr (0, v.find (';'));
        if (pair.empty())
            continue;
        if (! out.empty())
            out += "; ";
        out += pair;
    }
    return out;
}

// The id as it goes into a path, or an error for a negative one.
bool idPath (std::int64_t id, const char* what, std::string& out)
{
    if (id < 0)
    {
        error (std::string ("Invalid ") + what + " id " + std::to_string (id));
        return false;
    }
    out = std::to_string (id);
    return true;
}

std::string boolText (bool b) { return b ? "True" : "False"; }

// A playable address for the log: it may carry a signature, so without its query.
std::string shownUrl (const std::string& url)
{
    return url.empty() ? url : net::redactUrl (url);
}
} // namespace

//==================================================================================================
bool isValidHost (std::string_view host)
{
    if (host.empty() || host.size() > 255)
        return false;
    for (char c : host)
        if (! (std::isalnum ((unsigned char) c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']'))
            return false;
    return true;
}

SoundCloudSettings SoundCloudSettings::load (const std::filesystem::path& dataDir, std::vector<std::string>& problems)
{
    SoundCloudSettings s;
    if (! dataDir.empty())
        readSettingsFile (dataDir / fileName, s, problems);
    auto env = [] (const char* key, std::string& field) {
        if (const char* v = std::getenv ((std::string ("TRAXELO_SOUNDCLOUD_") + key).c_str()))
            field = v;
    };
    auto envId = [&] (const char* key, std::int64_t& field) {
        std::string v;
        env (key, v);
        if (! v.empty() && ! parseId (v, field))
            problems.push_back (std::string ("TRAXELO_SOUNDCLOUD_") + key + " is not an id");
    };
    std::string ca;
    env ("CLIENT_ID", s.clientId);
    env ("CLIENT_SECRET", s.clientSecret);
    env ("REDIRECT_URI", s.redirectUri);
    env ("ACCESS_TOKEN", s.defaultToken);
    env ("API_HOST", s.apiHost);
    env ("WEB_HOST", s.webHost);
    env ("CA_FILE", ca);
    env ("TEST_LOGIN", s.testLogin);
    envId ("TEST_USER_ID", s.testUserId);
    envId ("TEST_TRACK_ID", s.testTrackId);
    envId ("TEST_PLAYLIST_ID", s.testPlaylistId);
    if (! ca.empty())
        s.caFile = ca;
    for (auto [name, host] : { std::pair { "api_host", &s.apiHost }, std::pair { "web_host", &s.webHost } })
        if (! isValidHost (*host))
        {
            problems.push_back (std::string (name) + " is not a host name (host or host:port)");
            host->clear();
        }
    return s;
}

//==================================================================================================
SoundCloudRequest::SoundCloudRequest (std::string id, std::string secret)
{
    clientId = std::move (id);
    clientSecret = std::move (secret);
}

std::string SoundCloudRequest::GetRequest (const std::string& url, const std::vector<std::pair<std::string, std::string>>& urlParams)
{
    std::string address = url;
    if (! urlParams.empty())
        address += "?" + net::formEncode (urlParams);
    const auto a = net::send (baseRequest (*this, address));
    if (! a.ok())
    {
        warning ("GET " + net::redactUrl (url) + " failed: " + a.error);
        getLocation.clear();
        return {};
    }
    ResponseCookies = cookiesOf (a);
    ResponseLocation = a.header ("Location");
    getLocation = ResponseLocation;
    return a.body;
}

std::string SoundCloudRequest::PostRequest (const std::string& url, const std::string& postData, const std::string& cookies, bool& failed)
{
    auto q = baseRequest (*this, url);
    q.method = net::Request::Method::post;
    q.headers = { { "Content-Type", "application/x-www-form-urlencoded" }, { "Referer", referer } };
    q.cookies = cookies;
    q.body = postData;
    const auto a = net::send (q);
    failed = ! a.ok();
    ResponseLocation = failed ? std::string() : a.header ("Location");
    return failed ? std::string() : a.body;
}

std::string SoundCloudRequest::GetStreamUrl (const std::string& streamUrl)
{
    if (streamUrl.empty())
        return {};
    if (! onApiHost (streamUrl))
    {
        // The client id goes to the configured API host only.
        warning ("Stream address refused: not an HTTPS address on the API host (" + net::redactUrl (streamUrl) + ")");
        return {};
    }
    std::string url = streamUrl.substr (0, streamUrl.find ('?'));
    GetRequest (url, { { "client_id", clientId } });
    return getLocation;
}

void SoundCloudRequest::Print() const
{
    info (clientId);
}

//==================================================================================================
AudioStream::~AudioStream()
{
    std::error_code ec;
    if (! file.empty())
        std::filesystem::remove (file, ec);
}

std::string SoundCloudTrack::GetStreamUrl() const
{
    if (! SoundCloudClient::configured())
        return {};
    return SoundCloudClient::Request->GetStreamUrl (_streamUrl);
}

SoundCloudTrack SoundCloudTrack::GetTrack (std::int64_t id)
{
    std::string path;
    if (! SoundCloudClient::configured() || ! idPath (id, "track", path))
        return {};
    const auto raw = SoundCloudClient::Request->GetRequest (apiUrl ("/tracks/" + path), { { "client_id", SoundCloudRequest::clientId } });
    if (raw.empty())
    {
        error ("Song does not exist");
        return {};
    }
    return Parse (raw);
}

engine::audio::ClipPtr SoundCloudTrack::GetAudioStream()
{
    if (! _isStreamable)
        warning ("Track not streamable");
    www = std::make_shared<AudioStream>();
    auto fail = [this] (std::string why) -> engine::audio::ClipPtr {
        warning ("Audio stream of \"" + _name + "\" failed: " + why);
        www->error = std::move (why);
        return nullptr;
    };
    const auto location = GetStreamUrl();
    if (location.empty())
        return fail ("no stream address");
    const auto [scheme, host] = schemeAndHost (location);
    if (scheme != "https" && scheme != "http")
        return fail ("the stream address is not an http(s) address");    // a served file:// …

    // A fresh file of our own (0600) in the temporary folder, replaced by the download.
    std::string pattern = (std::filesystem::temp_directory_path() / "traxelo-soundcloud-XXXXXX").string();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return fail ("cannot create a temporary file");
    ::close (fd);
    www->file = pattern;

    auto q = baseRequest (*SoundCloudClient::Request, location);
    q.maxBytes = maxStreamBytes;
    q.timeoutMs = streamTimeoutMs;
    const auto a = net::download (q, www->file);
    if (! a.ok())
        return fail (a.error);
    auto loaded = engine::audio::loadClipNow (www->file.string(), engine::audio::LoadMode::streamed);
    if (loaded.clip == nullptr)
        return fail (loaded.error);
    // The clip keeps its file: the file goes when the last copy of the clip (or www) does.
    www->clip = loaded.clip->renamed (_name);
    _isLoaded = true;
    return engine::audio::ClipPtr (www, www->clip.get());
}

bool SoundCloudTrack::TryParse (std::string_view raw, SoundCloudTrack& t)
{
    try
    {
        t._id = numberField (raw, "id");
        t._length = numberField (raw, "duration");
        t._isStreamable = truthField (raw, "streamable");
        t._isDownloadable = truthField (raw, "downloadable");
        t._genre = textField (raw, "genre");
        t._name = textField (raw, "title");
        t._waveformUrl = textField (raw, "waveform_url");
        t._streamUrl = textField (raw, "stream_url");
        t._downloadUrl = textField (raw, "download_url");
        t._likes = std::to_string (numberField (raw, "favoritings_count"));
        return true;
    }
    catch (const ParseError&)
    {
        return false;
    }
}

SoundCloudTrack SoundCloudTrack::Parse (std::string_view raw)
{
    SoundCloudTrack t;
    if (TryParse (raw, t))
        return t;
    warning ("song parsing error");
    return {};
}

std::vector<SoundCloudTrack> SoundCloudTrack::ParseTracks (std::string_view rawTracks)
{
    std::vector<SoundCloudTrack> out;
    for (const auto& piece : SoundCloudClient::Substrings (rawTracks, "{\"kind\"", "monetization_model"))
        out.push_back (Parse (piece));
    return out;
}

//==================================================================================================
SoundCloudPlaylist SoundCloudPlaylist::GetPlaylist (std::int64_t id)
{
    std::string path;
    if (! SoundCloudClient::configured() || ! idPath (id, "playlist", path))
        return {};
    const auto raw = SoundCloudClient::Request->GetRequest (apiUrl ("/playlists/" + path), { { "client_id", SoundCloudRequest::clientId } });
    if (raw.empty())
    {
        error ("Playlist does not exist");
        return {};
    }
    return Parse (raw);
}

SoundCloudPlaylist SoundCloudPlaylist::Parse (std::string_view raw)
{
    const bool hasTitle = raw.find ("sets/") != std::string_view::npos;
    const auto list = raw.find ("\"tracks\":[");
    if (! hasTitle || list == std::string_view::npos || raw.find (']', list) == std::string_view::npos)
    {
        error ("playlist parsing error");
        return {};
    }
    SoundCloudPlaylist p;
    p._title = SoundCloudClient::Substring (raw, "sets/", "\"");
    for (auto& c : p._title)
        if (c == '-')
            c = ' ';
    p._tracks = SoundCloudTrack::ParseTracks (SoundCloudClient::Substring (raw, "\"tracks\":[", "]"));
    return p;
}

std::vector<SoundCloudPlaylist> SoundCloudPlaylist::ParsePlaylists (std::string_view rawPlaylists)
{
    std::vector<SoundCloudPlaylist> out;
    for (const auto& piece : SoundCloudClient::Substrings (rawPlaylists, "{\"duration", "},\"embeddable_by"))
        out.push_back (Parse (piece));
    return out;
}

//==================================================================================================
SoundCloudUser SoundCloudUser::Me()
{
    if (! SoundCloudClient::configured())
        return {};
    if (SoundCloudClient::AccessToken.empty())
    {
        error ("SoundCloud client not configured: no access token (log in, or set access_token)");
        return {};
    }
    std::vector<std::string> raw;
    for (const char* path : { "/me", "/me/tracks", "/me/playlists" })
        raw.push_back (SoundCloudClient::Request->GetRequest (apiUrl (path), { { "oauth_token", SoundCloudClient::AccessToken } }));
    return Parse (raw);
}

SoundCloudUser SoundCloudUser::GetUser (std::int64_t id)
{
    std::string path;
    if (! SoundCloudClient::configured() || ! idPath (id, "user", path))
        return {};
    const auto base = "/users/" + path;
    std::vector<std::string> raw;
    for (const char* tail : { "", "/tracks", "/playlists" })
        raw.push_back (SoundCloudClient::Request->GetRequest (apiUrl (base + tail), { { "client_id", SoundCloudRequest::clientId } }));
    return Parse (raw);
}

SoundCloudUser SoundCloudUser::Parse (const std::vector<std::string>& raw)
{
    try
    {
        if (raw.empty() || raw[0].empty())
            throw ParseError {};
        const std::string_view first = raw[0];
        SoundCloudUser u;
        u._fullName = textField (first, "username");
        u._profileUri = textField (first, "uri");
        u._avatarUri = textField (first, "avatar_url");
        u._country = textField (first, "country");
        u._description = textField (first, "description");
        u._city = textField (first, "city");
        u._followers = numberField (first, "followers_count");
        u._followings = numberField (first, "followings_count");
        const int trackCount = numberField (first, "track_count");
        const int playlistCount = numberField (first, "playlist_count");
        if (trackCount > 0 && raw.size() > 1)
            u._tracks = SoundCloudTrack::ParseTracks (raw[1]);
        if (playlistCount > 0 && raw.size() > 2)
            u._playlists = SoundCloudPlaylist::ParsePlaylists (raw[2]);
        return u;
    }
    catch (const ParseError&)
    {
        error ("user parsing error");
        return {};
    }
}

//==================================================================================================
std::optional<UploadForm> SoundCloudUploader::Upload (const std::filesystem::path& filePath, const std::string& trackName)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size (filePath, ec);
    if (ec || ! std::filesystem::is_regular_file (filePath, ec) || size > maxBytes)
    {
        warning ("Upload: cannot use " + filePath.filename().string() + (ec ? ": " + ec.message() : std::string (": not a regular file of at most 38000000 bytes")));
        return std::nullopt;
    }
    std::ifstream in (filePath, std::ios::binary);
    std::string bytes ((std::istreambuf_iterator<char> (in)), {});
    if (! in.good() && ! in.eof())
    {
        warning ("Upload: cannot read " + filePath.filename().string());
        return std::nullopt;
    }
    // A boundary that does not occur in the content.
    std::mt19937_64 rng (std::random_device {}());
    UploadForm f;
    do
        f.boundary = "----TraxeloBoundary" + std::to_string (rng());
    while (bytes.find (f.boundary) != std::string::npos || trackName.find (f.boundary) != std::string::npos);
    std::string fileName = filePath.filename().string();
    for (auto& c : fileName)
        if (c == '"' || c == '\r' || c == '\n' || c == '\\')
            c = '_';
    f.contentType = "multipart/form-data; boundary=" + f.boundary;
    f.body = "--" + f.boundary + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\n" + trackName + "\r\n"
           + "--" + f.boundary + "\r\nContent-Disposition: form-data; name=\"asset_data\"; filename=\"" + fileName + "\"\r\n"
           + "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--" + f.boundary + "--\r\n";
    return f;
}

//==================================================================================================
void SoundCloudClient::Init (const SoundCloudSettings& settings)
{
    Settings = settings;
    if (settings.clientId.empty())
        error ("ClientId empty");
    if (settings.clientSecret.empty())
        error ("ClientSecret empty");
    Request = std::make_unique<SoundCloudRequest> (settings.clientId, settings.clientSecret);
    Request->apiHost = settings.apiHost;
    Request->webHost = settings.webHost;
    Request->caFile = settings.caFile;
    Request->referer = "https://" + settings.webHost + "/connect?" + net::formEncode ({
        { "client_id", settings.clientId }, { "redirect_uri", settings.redirectUri }, { "state", stateValue },
        { "response_type", "token" }, { "scope", "non-expiring" }, { "display", "popup" } });
    AccessToken = settings.defaultToken;
    info ("SoundCloud Client Inited");
}

bool SoundCloudClient::configured()
{
    std::string why;
    if (Request == nullptr)
        why = "not started";
    else if (Settings.clientId.empty())
        why = "no client id (set client_id in " + std::string (SoundCloudSettings::fileName) + " or TRAXELO_SOUNDCLOUD_CLIENT_ID)";
    else if (! isValidHost (Settings.apiHost) || ! isValidHost (Settings.webHost))
        why = "no valid API or web host";
    if (why.empty())
        return true;
    error ("SoundCloud client not configured: " + why + "; nothing sent");
    return false;
}

void SoundCloudClient::start()
{
    std::vector<std::string> problems;
    const auto settings = SoundCloudSettings::load (engine().app().dataDir, problems);
    for (const auto& p : problems)
        warning ("SoundCloud settings: " + p);
    ClientId = settings.clientId;
    ClientSecret = settings.clientSecret;
    Init (settings);
}

std::string SoundCloudClient::Resolve (const std::string& url)
{
    if (! configured())
        return {};
    Request->GetRequest (apiUrl ("/resolve"), { { "url", url }, { "client_id", SoundCloudRequest::clientId } });
    return Request->lastGetLocation();
}

bool SoundCloudClient::Login (const std::string& login, const std::string& password)
{
    if (! configured())
        return false;
    const auto body = net::formEncode ({
        { "client_id", SoundCloudRequest::clientId }, { "redirect_uri", Settings.redirectUri }, { "state", stateValue },
        { "response_type", "code_and_token" }, { "scope", "non-expiring" }, { "display", "popup" },
        { "username", login }, { "password", password } });
    bool failed = false;
    const auto answer = Request->PostRequest ("https://" + Settings.webHost + "/connect/login?state=" + stateValue, body, "", failed);
    if (failed)
        return false;
    if (answer.empty())
    {
        warning ("Request Error");
        return false;
    }
    const auto& location = Request->ResponseLocation;
    if (location.find ("access_token") != std::string::npos)
    {
        const auto token = Substring (location, "access_token=", "&");
        if (token.empty())
        {
            warning ("Login answer carries an empty access token; the old token is kept");
            return false;
        }
        AccessToken = token;
        info ("User token received");
        return true;
    }
    warning (answer);
    return false;
}

std::string SoundCloudClient::Substring (std::string_view str, std::string_view left, std::string_view right, std::size_t startIndex)
{
    if (startIndex > str.size())
        return {};
    const auto l = str.find (left, startIndex);
    if (l == std::string_view::npos)
        return {};
    const auto from = l + left.size();
    const auto r = str.find (right, from);
    if (r == std::string_view::npos)
        return {};
    return std::string (str.substr (from, r - from));
}

std::vector<std::string> SoundCloudClient::Substrings (std::string_view str, std::string_view left, std::string_view right, std::size_t startIndex)
{
    std::vector<std::string> out;
    while (startIndex <= str.size())
    {
        const auto l = str.find (left, startIndex);
        if (l == std::string_view::npos)
            break;
        const auto from = l + left.size();
        const auto r = str.find (right, from);
        if (r == std::string_view::npos)
            break;
        out.emplace_back (str.substr (from, r - from));
        startIndex = r + right.size();
    }
    return out;
}

//==================================================================================================
std::vector<std::string> SoundCloudClient::trackLines (const SoundCloudTrack& t, const std::string& in)
{
    return { in + "Id: " + std::to_string (t.Id()), in + "Name: " + t.Name(), in + "Genre: " + t.Genre(),
             in + "Length: " + std::to_string (t.Length()), in + "IsStreamable: " + boolText (t.IsStreamable()),
             in + "IsDownloadable: " + boolText (t.IsDownloadable()),
             in + "Stream Url: " + shownUrl (t.GetStreamUrl()),
             in + "Download Url: " + t.GetDownloadUrl(), in + "WaveForm Url: " + t.GetWaveformUrl() };
}

std::vector<std::string> SoundCloudClient::playlistLines (const SoundCloudPlaylist& p)
{
    std::vector<std::string> out = { "Title: " + p.Title(), "Count: " + std::to_string (p.Length()), "--------------" };
    for (const auto& t : p.Tracks())
    {
        for (auto& l : trackLines (t))
            out.push_back (std::move (l));
        out.push_back ("--------------");
    }
    return out;
}

std::vector<std::string> SoundCloudClient::userLines (const SoundCloudUser& u)
{
    std::vector<std::string> out = {
        "TEST SC USER", "-----------------", "Name: " + u.FullName(), "Country: " + u.Country(), "City: " + u.City(),
        "Description: " + u.Description(), "Followers: " + std::to_string (u.FollowersCount()),
        "Followings: " + std::to_string (u.FollowingsCount()), "Avatar: " + u.AvatarUrl(), "Profile: " + u.ProfileUrl(),
        "-----------------", "User Playlists: ", "Playlists: " + std::to_string (u.Playlists().size()) };
    for (const auto& p : u.Playlists())
    {
        out.push_back ("\tName: " + p.Title());
        out.push_back ("\tLength: " + std::to_string (p.Length()));
        out.push_back ("\tTracks in Playlist: ");
        for (const auto& t : p.Tracks())
        {
            for (auto& l : trackLines (t, "\t\t"))
                out.push_back (std::move (l));
            out.push_back ("--------------");
        }
    }
    out.push_back ("-----------------");
    out.push_back ("Tracks Count: " + std::to_string (u.Tracks().size()));
    out.push_back ("User Tracks: ");
    for (const auto& t : u.Tracks())
    {
        for (auto& l : trackLines (t, "\t"))
            out.push_back (std::move (l));
        out.push_back ("--------------");
    }
    return out;
}

void SoundCloudClient::TestAuth()
{
    const bool ok = Login (Settings.testLogin, "");
    info ("Auth: " + boolText (ok));
}

void SoundCloudClient::TestUser()
{
    for (const auto& l : userLines (SoundCloudUser::GetUser (Settings.testUserId)))
        info (l);
}

void SoundCloudClient::TestTrack()
{
    for (const auto& l : trackLines (SoundCloudTrack::GetTrack (Settings.testTrackId)))
        info (l);
}

void SoundCloudClient::TestPlaylist()
{
    for (const auto& l : playlistLines (SoundCloudPlaylist::GetPlaylist (Settings.testPlaylistId)))
        info (l);
}

//==================================================================================================
void SoundClouder::Open()
{
    if (SoundCloudPanel != nullptr)
        SoundCloudPanel->setActive (true);
}

void SoundClouder::Login()
{
    const auto me = SoundCloudUser::Me();
    for (const auto& t : me.Tracks())
        info (t.Likes());
    Open();
}
} // namespace SoundCloud
