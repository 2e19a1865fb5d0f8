#pragma once
// The engine's HTTP client: synchronous GET and POST into memory, downloads into a file, and a
// request run on a worker thread for callers that must not block (a step-wise task waits for it).
//
// Every request is bounded: a total time limit, a cap on the bytes of the answer, and an atomic
// stop flag another thread may set. Only http:// and https:// are spoken; redirects are followed
// only when the request asks for it; HTTPS certificates and host names are always verified
// against the system's store, or against `caFile` when one is given (tests bring their own CA).
// There is no switch that turns verification off.
//
// The client logs nothing itself: URLs may carry tokens and bodies may carry logins, so callers
// decide what to log and use `redactUrl` for it.
//
// Any thread: a request owns its own transfer handle, nothing is shared between calls.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::net
{
struct Header
{
    std::string name, value;
};

struct Request
{
    enum class Method { get, post };

    Method method = Method::get;
    std::string url;                        // http:// or https:// only
    std::vector<Header> headers;            // extra request headers, sent in order
    std::string userAgent;                  // the User-Agent header (none when empty)
    std::string cookies;                    // the Cookie header (none when empty)
    std::string body;                       // POST: sent as is (see formEncode)

    long timeoutMs = 10000;                 // total time limit of the transfer; <= 0 gives 60 s
    long connectTimeoutMs = 10000;          // limit of the connection phase (never above the total)
    std::uint64_t maxBytes = 16u << 20;     // cap of the answer's body; a longer answer fails
    bool followRedirects = false;           // otherwise a 3xx answer is returned as it is
    int maxRedirects = 5;
    std::filesystem::path caFile;           // trust these CAs instead of the system's (tests)

    // Set by any thread to abandon the transfer (checked while data flows and while waiting).
    const std::atomic<bool>* stop = nullptr;
    // Called on the transferring thread with the body bytes received so far.
    // Called on the transferring thread with the body bytes received so far; an exception it
    // throws ends the transfer and is rethrown by send or download.
    std::function<void (std::uint64_t received)> progress;
};

enum class Failure
{
    none,
    badUrl,         // empty, malformed, or a scheme other than http and https
    transport,      // no connection, name not resolved, connection broken …
    certificate,    // the server's certificate or host name did not verify
    timeout,        // the total time limit ran out
    tooLarge,       // the answer passed maxBytes
    stopped,        // the stop flag was set
    httpStatus,     // an answer came, with a status of 400 or more
    file,           // a download's temporary file could not be written or renamed
};
const char* toString (Failure failure) noexcept;

struct Response
{
    Failure failure = Failure::none;
    std::string error;                      // what went wrong, for logs; never holds the URL
    int status = 0;                         // the HTTP status of the answer (0 when none came)
    std::vector<Header> headers;            // the answer's headers in order
    std::string body;                       // the answer's body (empty for downloads)
    std::uint64_t received = 0;             // body bytes received

    bool ok() const noexcept { return failure == Failure::none; }
    // The first value of a header, name compared without case; empty when absent.
    std::string header (std::string_view name) const;
    // Every value of a header, in order (several "Set-Cookie" lines).
    std::vector<std::string> headerValues (std::string_view name) const;
};

// Runs the request on the calling thread and blocks until it ends.
Response send (const Request& request);

// GET (or POST) whose body goes into a temporary file beside `target`, renamed over `target` only
// when the whole answer arrived with a status below 400. A failed, stopped or refused download
// leaves no temporary file and leaves an existing `target` as it was. `target` must be a regular
// file or not exist; its folder must exist.
Response download (const Request& request, const std::filesystem::path& target);

// A request running on its own thread. The destructor sets the stop flag and waits for the thread.
class PendingRequest final
{
public:
    // Starts the transfer at once. The request's own `stop` pointer is replaced by the pending
    // request's flag (see `stop`).
    explicit PendingRequest (Request request);
    ~PendingRequest();
    PendingRequest (const PendingRequest&) = delete;
    PendingRequest& operator= (const PendingRequest&) = delete;

    bool done() const noexcept;
    // Asks the transfer to end early; it then finishes with Failure::stopped.
    void stop() noexcept;
    // Blocks until the transfer ends, then gives its result (once done, at no cost).
    const Response& result();

private:
    struct State;
    std::shared_ptr<State> state;
};

// Percent-encodes every byte except unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string urlEncode (std::string_view text);
// "a=1&b=2" with each name and value percent-encoded, in the given order.
std::string formEncode (const std::vector<std::pair<std::string, std::string>>& fields);
// The URL for a log line: scheme, host, port and path, without user, password, query or fragment.
std::string redactUrl (std::string_view url);

// Whether the device has a network interface up other than loopback (it may still not reach the
// internet). Any thread.
bool networkAvailable();
} // namespace engine::net
