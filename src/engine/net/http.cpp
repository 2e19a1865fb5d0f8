// The HTTP client over libcurl: one easy handle per request, set up by one function, with the
// size cap and the stop flag enforced in the callbacks.
#include "engine/net/net.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::net
{
namespace
{
// libcurl's global setup has to finish before other threads use the library; call_once makes
// simultaneous first requests wait for the one that runs it.
void globalInit()
{
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

// Folds only A to Z, so the result does not depend on the locale.
bool equalsIgnoringCase (std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; };
        if (lower (a[i]) != lower (b[i]))
            return false;
    }
    return true;
}

// Owners of the curl objects.
struct EasyDeleter { void operator() (CURL* c) const noexcept { curl_easy_cleanup (c); } };
using Easy = std::unique_ptr<CURL, EasyDeleter>;
struct ListDeleter { void operator() (curl_slist* l) const noexcept { curl_slist_free_all (l); } };
using List = std::unique_ptr<curl_slist, ListDeleter>;
struct UrlDeleter { void operator() (CURLU* u) const noexcept { curl_url_cleanup (u); } };
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// Gives an empty string for a part the URL lacks, which redactUrl relies on to leave out the port.
// libcurl allocates the text, so it is copied and then released with curl_free.
std::string urlPart (CURLU* u, CURLUPart part)
{
    char* text = nullptr;
    if (curl_url_get (u, part, &text, 0) != CURLUE_OK || text == nullptr)
        return {};
    std::string out (text);
    curl_free (text);
    return out;
}

// The scheme of a parseable absolute URL, in lower case; empty when it does not parse.
std::string schemeOf (std::string_view url)
{
    // c_str() below ends at the first zero byte, so a URL holding one would be checked only up to
    // there; it counts as invalid instead.
    if (url.empty() || url.find ('\0') != std::string_view::npos)
        return {};
    Url u (curl_url());
    // The flag lets schemes unknown to libcurl parse as well, so perform() can name the scheme in
    // its error rather than call the URL invalid.
    if (! u || curl_url_set (u.get(), CURLUPART_URL, std::string (url).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {};
    auto scheme = urlPart (u.get(), CURLUPART_SCHEME);
    for (auto& c : scheme)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char> (c - 'A' + 'a');
    return scheme;
}

// What a transfer's callbacks share with the code that set them up.
struct Transfer
{
    // Borrowed, as are response, memory and file: all of them must outlive the transfer.
    const Request* request = nullptr;
    Response* response = nullptr;
    std::string* memory = nullptr;      // body into memory …
    std::FILE* file = nullptr;          // … or into a file
    // Set before a callback returns its abort value, because libcurl's own code then says only
    // that a write failed or a callback aborted.
    Failure reason = Failure::none;     // why a callback aborted the transfer
    std::string reasonText;
    std::exception_ptr failure;         // an exception from the progress callback, rethrown later

    bool stopRequested() const noexcept
    {
        // Relaxed order is enough: the flag only asks for an end and publishes no other data.
        return request->stop != nullptr && request->stop->load (std::memory_order_relaxed);
    }
};

// Takes the body piece by piece. Returning fewer bytes than were offered makes libcurl abort, so
// each refusal first records a reason or the exception. The catch-all keeps exceptions from
// crossing libcurl's C frames.
std::size_t onBody (char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto& t = *static_cast<Transfer*> (user);
    const std::size_t bytes = size * count;
    if (t.stopRequested())
    {
        t.reason = Failure::stopped;
        return 0;
    }
    // Tested before the piece is stored, so the body never grows past the cap. With maxBytes 1000
    // and 900 received, a piece of 100 passes, while one of 200 would make 1100 and is refused
    // whole.
    if (t.response->received + bytes > t.request->maxBytes)
    {
        t.reason = Failure::tooLarge;
        return 0;
    }
    try
    {
        if (t.file != nullptr)
        {
            if (std::fwrite (data, 1, bytes, t.file) != bytes)
            {
                t.reason = Failure::file;
                t.reasonText = std::string ("cannot write the download: ") + std::strerror (errno);
                return 0;
            }
        }
        else if (t.memory != nullptr)
            t.memory->append (data, bytes);
        // Counted only once the piece is stored, so the progress callback sees a total that
        // includes it.
        t.response->received += bytes;
        if (t.request->progress)
            t.request->progress (t.response->received);
    }
    catch (...)
    {
        t.failure = std::current_exception();
        return 0;
    }
    return bytes;
}

// libcurl passes one complete header line per call. "Content-Type: text/html" is stored as the
// name "Content-Type" and the value "text/html"; the blank line that ends the headers has no colon
// and is skipped. Repeated names stay separate entries in the order they arrived.
std::size_t onHeader (char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto& t = *static_cast<Transfer*> (user);
    const std::size_t bytes = size * count;
    try
    {
        std::string_view line (data, bytes);
        while (! line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix (1);
        if (line.rfind ("HTTP/", 0) == 0)
            t.response->headers.clear();        // a new answer (after 100 Continue or a redirect)
        else if (const auto colon = line.find (':'); colon != std::string_view::npos && colon > 0)
        {
            auto value = line.substr (colon + 1);
            while (! value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix (1);
            t.response->headers.push_back ({ std::string (line.substr (0, colon)), std::string (value) });
        }
    }
    catch (...)
    {
        t.failure = std::current_exception();
        return 0;
    }
    return bytes;
}

// libcurl calls this even while no data moves, so a stop takes effect during connecting or a
// silent wait, when onBody does not run. A nonzero return aborts the transfer.
int onProgress (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    auto& t = *static_cast<Transfer*> (user);
    if (t.stopRequested())
    {
        t.reason = Failure::stopped;
        return 1;
    }
    return 0;
}

Failure failureOf (CURLcode code, const Transfer& t) noexcept
{
    // The callback's reason goes first: a body over the cap reaches libcurl as a mere write error,
    // which the switch would turn into transport.
    if (t.reason != Failure::none)
        return t.reason;
    switch (code)
    {
        case CURLE_OK:                      return Failure::none;
        case CURLE_URL_MALFORMAT:
        // Also the result when a redirect leads to a scheme other than http or https, since
        // libcurl refuses it with this code.
        case CURLE_UNSUPPORTED_PROTOCOL:    return Failure::badUrl;
        case CURLE_OPERATION_TIMEDOUT:      return Failure::timeout;
        case CURLE_FILESIZE_EXCEEDED:       return Failure::tooLarge;
        case CURLE_ABORTED_BY_CALLBACK:     return Failure::stopped;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:        return Failure::certificate;
        // Everything else, such as a failed name lookup or a refused connection.
        default:                            return Failure::transport;
    }
}

// Runs one transfer with the body going to `t.memory` or `t.file`.
void perform (const Request& r, Transfer& t)
{
    Response& out = *t.response;
    const auto scheme = schemeOf (r.url);
    // A URL without a scheme ends here too: schemeOf() does not ask the parser to guess one, so it
    // returns an empty string.
    if (scheme != "http" && scheme != "https")
    {
        out.failure = Failure::badUrl;
        out.error = scheme.empty() ? "not a valid URL" : "the scheme " + scheme + " is not allowed (only http and https)";
        return;
    }

    globalInit();
    Easy easy (curl_easy_init());
    if (! easy)
    {
        out.failure = Failure::transport;
        out.error = "cannot create a transfer";
        return;
    }
    CURL* c = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};
    // Zero or negative values mean the defaults: 60 seconds in total, and a connect limit equal to
    // the total. The connect limit is also held to the total, so 5000 with a connect limit of
    // 10000 gives 5000 for both.
    const long total = r.timeoutMs > 0 ? r.timeoutMs : 60000;
    const long connect = r.connectTimeoutMs > 0 ? std::min (r.connectTimeoutMs, total) : total;

    curl_easy_setopt (c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt (c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt (c, CURLOPT_PROTOCOLS_STR, "http,https");
    // The scheme check above sees only the first URL; this applies the same limit to each
    // redirect.
    curl_easy_setopt (c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (c, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt (c, CURLOPT_MAXREDIRS, static_cast<long> (r.maxRedirects));
    // Keeps libcurl from using signals for its timeouts, which does not suit a process with
    // several threads; PendingRequest runs transfers on its own.
    curl_easy_setopt (c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (c, CURLOPT_TIMEOUT_MS, total);
    curl_easy_setopt (c, CURLOPT_CONNECTTIMEOUT_MS, connect);
    curl_easy_setopt (c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host; VERIFYPEER alone checks only who
    // issued it.
    curl_easy_setopt (c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (! r.caFile.empty())
        curl_easy_setopt (c, CURLOPT_CAINFO, r.caFile.c_str());
    // The cap also stops an answer that announces its length early; answers without a length are
    // cut in the body callback.
    curl_easy_setopt (c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t> (r.maxBytes));
    // Header lines are built from the caller's texts; a line break in one would start a header
    // of its own, so breaks are dropped.
    auto oneLine = [] (std::string text) {
        // Zero bytes go as well, since c_str() would end the line at the first one.
        std::erase_if (text, [] (char ch) { return ch == '\r' || ch == '\n' || ch == '\0'; });
        return text;
    };
    curl_slist* lines = nullptr;
    for (const auto& h : r.headers)
    {
        // libcurl takes "Name;" as a header to send with an empty value, whereas "Name:" with
        // nothing after it would remove the header.
        const std::string line = h.value.empty() ? oneLine (h.name) + ";" : oneLine (h.name) + ": " + oneLine (h.value);
        // A failed append returns null and leaves the old list as it was, so lines must not be
        // overwritten with that null.
        if (auto* appended = curl_slist_append (lines, line.c_str()))
            lines = appended;
    }
    // libcurl keeps only the pointer to this list, so it has to live until the transfer has run.
    const List headers (lines);
    const std::string userAgent = oneLine (r.userAgent), cookies = oneLine (r.cookies);
    if (headers)
        curl_easy_setopt (c, CURLOPT_HTTPHEADER, headers.get());
    if (! userAgent.empty())
        curl_easy_setopt (c, CURLOPT_USERAGENT, userAgent.c_str());
    if (! cookies.empty())
        curl_easy_setopt (c, CURLOPT_COOKIE, cookies.c_str());

    if (r.method == Request::Method::post)
    {
        curl_easy_setopt (c, CURLOPT_POST, 1L);
        // The explicit size lets a body contain zero bytes; without it libcurl would measure the
        // text with strlen.
        curl_easy_setopt (c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t> (r.body.size()));
        // The body is not copied, so the request must stay unchanged until curl_easy_perform
        // returns.
        curl_easy_setopt (c, CURLOPT_POSTFIELDS, r.body.data());
    }
    else
        curl_easy_setopt (c, CURLOPT_HTTPGET, 1L);

    curl_easy_setopt (c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt (c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt (c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt (c, CURLOPT_HEADERDATA, &t);
    // Progress calls are off by default; without this line onProgress would never run and a silent
    // transfer could not be stopped.
    curl_easy_setopt (c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt (c, CURLOPT_XFERINFODATA, &t);

    const CURLcode code = curl_easy_perform (c);
    // Rethrown only now that libcurl's frames have returned. The status and failure of the
    // response are not filled in then.
    if (t.failure)
        std::rethrow_exception (t.failure);

    long status = 0;
    curl_easy_getinfo (c, CURLINFO_RESPONSE_CODE, &status);
    out.status = static_cast<int> (status);
    out.failure = failureOf (code, t);
    // A transfer failure outranks the status: a 404 that arrives whole becomes httpStatus, but one
    // cut off by a timeout stays timeout. A 302 that is not followed keeps Failure::none.
    if (out.failure == Failure::none && out.status >= 400)
    {
        out.failure = Failure::httpStatus;
        out.error = "HTTP status " + std::to_string (out.status);
    }
    else if (out.failure != Failure::none)
    {
        // Most specific text first: the callback's own, then fixed ones for stops and the cap,
        // then libcurl's detailed message, and its general text for the code when that buffer is
        // empty.
        if (! t.reasonText.empty())
            out.error = t.reasonText;
        else if (out.failure == Failure::stopped)
            out.error = "stopped";
        else if (out.failure == Failure::tooLarge)
            out.error = "the answer is larger than " + std::to_string (r.maxBytes) + " bytes";
        else
            out.error = errorText[0] != '\0' ? std::string (errorText) : std::string (curl_easy_strerror (code));
    }
}

// Closes the file and removes it unless released.
struct TempFile
{
    // An empty path means there is nothing to remove; download() clears it once the file has its
    // final name.
    std::filesystem::path path;
    std::FILE* file = nullptr;
    ~TempFile()
    {
        if (file != nullptr)
            std::fclose (file);
        if (! path.empty())
            ::unlink (path.c_str());
    }
};
} // namespace

const char* toString (Failure failure) noexcept
{
    switch (failure)
    {
        case Failure::none:         return "none";
        case Failure::badUrl:       return "bad URL";
        case Failure::transport:    return "transport";
        case Failure::certificate:  return "certificate";
        case Failure::timeout:      return "timeout";
        case Failure::tooLarge:     return "too large";
        case Failure::stopped:      return "stopped";
        case Failure::httpStatus:   return "HTTP status";
        case Failure::file:         return "file";
    }
    // Reached only by a value outside the enumeration.
    return "none";
}

// Returns the first match in arrival order, and an empty string both for a missing header and for
// an empty one; headerValues() tells these apart.
std::string Response::header (std::string_view name) const
{
    for (const auto& h : headers)
        if (equalsIgnoringCase (h.name, name))
            return h.value;
    return {};
}

std::vector<std::string> Response::headerValues (std::string_view name) const
{
    std::vector<std::string> out;
    for (const auto& h : headers)
        if (equalsIgnoringCase (h.name, name))
            out.push_back (h.value);
    return out;
}

// The body goes straight into the response, so the text of an HTTP error, or the part received
// before a failure, is still there for the caller.
Response send (const Request& request)
{
    Response out;
    Transfer t;
    t.request = &request;
    t.response = &out;
    t.memory = &out.body;
    perform (request, t);
    return out;
}

// Writes to a temporary file beside the target and renames it at the end, so a failed transfer
// leaves an existing target as it was. Every early return, and an exception from the progress
// callback, removes the temporary file through TempFile. The response's body stays empty.
Response download (const Request& request, const std::filesystem::path& target)
{
    Response out;
    auto fail = [&out] (std::string text) {
        out.failure = Failure::file;
        out.error = std::move (text);
        return out;
    };
    std::error_code ec;
    // Does not follow links, so a symbolic link is refused even when it leads to a regular file;
    // the rename would replace the link itself.
    const auto st = std::filesystem::symlink_status (target, ec);
    const bool exists = ! ec && std::filesystem::exists (st);
    if (exists && ! std::filesystem::is_regular_file (st))
        return fail ("the target is not a regular file");
    // A bare file name has no parent path and means the current folder. Sharing the target's
    // folder keeps the later rename within one directory.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path (".");
    if (! std::filesystem::is_directory (folder, ec))
        return fail ("the target's folder does not exist");

    TempFile temp;
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX.part")).string();
    // The 5 is the length of ".part", which follows the six X characters. mkstemps writes the
    // chosen name into pattern, so temp.path can be taken only afterwards.
    const int fd = ::mkstemps (pattern.data(), 5);
    if (fd < 0)
        return fail (std::string ("cannot create a temporary file: ") + std::strerror (errno));
    temp.path = pattern;
    // mkstemp makes the file private; give it the mode the target has, or an ordinary one.
    struct stat old {};
    ::fchmod (fd, exists && ::stat (target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    // From here the stream owns the descriptor, and closing the stream closes both.
    temp.file = ::fdopen (fd, "wb");
    if (temp.file == nullptr)
    {
        ::close (fd);
        return fail (std::string ("cannot open a temporary file: ") + std::strerror (errno));
    }

    Transfer t;
    t.request = &request;
    t.response = &out;
    t.file = temp.file;
    perform (request, t);
    if (! out.ok())
        return out;

    // fflush hands the stream's buffer to the system and fsync pushes it to the disk, so the new
    // name does not appear before its contents are stored.
    const bool flushed = std::fflush (temp.file) == 0 && ::fsync (::fileno (temp.file)) == 0;
    const bool closed = std::fclose (temp.file) == 0;
    // Cleared whether or not the close succeeded, since a second fclose in ~TempFile would be
    // undefined.
    temp.file = nullptr;
    if (! flushed || ! closed)
        return fail (std::string ("cannot write the download: ") + std::strerror (errno));
    // Replaces an existing target in one step: a reader opening it finds the old file or the
    // complete new one.
    if (::rename (temp.path.c_str(), target.c_str()) != 0)
        return fail (std::string ("cannot move the download into place: ") + std::strerror (errno));
    temp.path.clear();
    return out;
}

struct PendingRequest::State
{
    Request request;
    std::atomic<bool> stopFlag { false };
    std::atomic<bool> finished { false };
    Response response;
    std::thread thread;
};

PendingRequest::PendingRequest (Request request) : state (std::make_shared<State>())
{
    state->request = std::move (request);
    // Set after the move, so it replaces a stop flag that the caller put into the request; only
    // stop() and the destructor end this one.
    state->request.stop = &state->stopFlag;
    // The thread holds a plain pointer to the state, which stays valid because the destructor
    // joins before releasing it. The request's progress callback runs on this thread.
    state->thread = std::thread ([s = state.get()] {
        // An exception leaving a thread's function would end the program, so it becomes a
        // transport failure in the response.
        try
        {
            s->response = send (s->request);
        }
        catch (const std::exception& e)
        {
            s->response.failure = Failure::transport;
            s->response.error = e.what();
        }
        catch (...)
        {
            s->response.failure = Failure::transport;
            s->response.error = "unknown failure";
        }
        // Stored last with release order, paired with the acquire in done(): whoever sees true
        // also sees the finished response.
        s->finished.store (true, std::memory_order_release);
    });
}

PendingRequest::~PendingRequest()
{
    // Asks first, then waits, so destruction lasts until a callback notices the flag and the
    // transfer unwinds. Destroying a thread that is still joinable would end the program.
    stop();
    if (state->thread.joinable())
        state->thread.join();
}

bool PendingRequest::done() const noexcept
{
    return state->finished.load (std::memory_order_acquire);
}

// Returns at once without waiting; done() turns true later.
void PendingRequest::stop() noexcept
{
    state->stopFlag.store (true, std::memory_order_relaxed);
}

// Blocks until the worker ends. After the first join the thread is no longer joinable, so later
// calls return immediately. The reference points into the shared state.
const Response& PendingRequest::result()
{
    if (state->thread.joinable())
        state->thread.join();
    return state->response;
}

// Keeps letters, digits and - . _ ~ and writes every other byte as % and two hex digits: "a b/c"
// becomes "a%20b%2Fc".
std::string urlEncode (std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve (text.size());
    for (const char ch : text)
    {
        // char may be signed; without the cast a byte above 127 could give a negative index into
        // hex.
        const auto c = static_cast<unsigned char> (ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~')
            out += ch;
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Joins the pairs in the given order, so ("a", "1 2") and ("b", "") give "a=1%202&b=". A space
// becomes %20, not +.
std::string formEncode (const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string out;
    for (const auto& [name, value] : fields)
    {
        // Works as the test for the first pair because each pair adds at least "=", even when its
        // name and value are empty.
        if (! out.empty())
            out += '&';
        out += urlEncode (name);
        out += '=';
        out += urlEncode (value);
    }
    return out;
}

// Rebuilds the URL from scheme, host, port and path only, so user name, password, query and
// fragment do not reach the result.
std::string redactUrl (std::string_view url)
{
    if (url.empty() || url.find ('\0') != std::string_view::npos)
        return "(no valid URL)";
    Url u (curl_url());
    if (! u || curl_url_set (u.get(), CURLUPART_URL, std::string (url).c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return "(no valid URL)";
    std::string out = urlPart (u.get(), CURLUPART_SCHEME) + "://" + urlPart (u.get(), CURLUPART_HOST);
    // The port is present only when the URL spells it out; no default is filled in.
    if (const auto port = urlPart (u.get(), CURLUPART_PORT); ! port.empty())
        out += ":" + port;
    out += urlPart (u.get(), CURLUPART_PATH);
    return out;
}

// Looks only at the state of the local interfaces and sends nothing, so true does not mean that a
// server can be reached.
bool networkAvailable()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs (&list) != 0)
        return false;
    bool found = false;
    for (auto* a = list; a != nullptr && ! found; a = a->ifa_next)
    {
        // getifaddrs may list an interface without an address, so the pointer is tested before
        // sa_family is read.
        if (a->ifa_addr == nullptr || (a->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_RUNNING) == 0)
            continue;
        // An interface appears once per address, and entries of other families do not count; the
        // loop ends at the first IPv4 or IPv6 one.
        found = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
    }
    ::freeifaddrs (list);
    return found;
}
} // namespace engine::net
