/*
 * Sends GET and form POST requests through the engine's HTTP client. Each request starts from
 * baseRequest, which fixes the headers and limits; postRequest adds the encoded form. The blocking
 * POST and the coroutine share postRequest and finishPost, so they differ just in how they wait.
 * Failures surface differently: GetRequest returns an empty string and calls the handlers, a POST
 * gives an empty string, and FileGetRequest throws unless it was stopped.
 */
#include "services/zor_network.h"

#include "engine/net/net.h"

#include <memory>
#include <stdexcept>

namespace services
{
namespace
{
namespace net = engine::net;

net::Request baseRequest (std::string url, long timeoutMs, std::uint64_t maxBytes)
{
    net::Request r;
    r.url = std::move (url);
    r.userAgent = ZorNetwork::userAgent;
    r.headers = { { "Content-Type", "application/x-www-form-urlencoded" } };
    r.timeoutMs = timeoutMs;
    r.maxBytes = maxBytes;
    // Read when the request is built, so a changed caFile applies to later requests.
    r.caFile = ZorNetwork::caFile;
    return r;
}

net::Request postRequest (const std::string& url, const std::vector<ZorNetwork::UrlParam>& params)
{
    auto r = baseRequest (url, ZorNetwork::postTimeoutMs, ZorNetwork::maxTextBytes);
    r.method = net::Request::Method::post;
    // A vector of pairs keeps the parameters' order and allows repeated names.
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& p : params)
        fields.emplace_back (p.name, p.value);
    r.body = net::formEncode (fields);
    return r;
}

// The text of a finished POST. The answer of a login may hold a token, so only its length is
// logged.
std::string finishPost (const std::string& url, const net::Response& a)
{
    if (! a.ok())
        ZorNetwork::zorLogger().LogWarning ("POST to " + net::redactUrl (url) + " failed: " + a.error);
    std::string text = a.ok() ? a.body : std::string();
    if (ZorNetwork::printDebug)
        ZorNetwork::zorLogger().Log ("Auth result : (" + std::to_string (text.size()) + " bytes, not shown)");
    // Stored on failure too, as an empty string, so an earlier answer is not mistaken for this
    // one.
    ZorNetwork::postRequestResult = text;
    return text;
}
} // namespace

const ZorLogger& ZorNetwork::zorLogger()
{
    static const ZorLogger logger ("ZorNetwork: ");
    return logger;
}

void ZorNetwork::awake()
{
    if (Instance != nullptr && Instance != this)
    {
        object().destroy();
        return;
    }
    Instance = this;
    object().dontDestroyOnLoad();
    // Clears a stop request left from before, which would otherwise cancel the first download.
    stopDownload = false;
}

void ZorNetwork::onDestroy()
{
    if (Instance == this)
        Instance = nullptr;
}

bool ZorNetwork::IsConnected()
{
    return net::networkAvailable();
}

std::string ZorNetwork::GetRequest (const std::string& url, const std::string& urlParams)
{
    const std::string full = url + urlParams;
    if (printDebug)
        zorLogger().LogWarning ("Request to send : GET " + net::redactUrl (full));
    const auto a = net::send (baseRequest (full, getTimeoutMs, maxTextBytes));
    if (a.ok())
        return a.body;
    zorLogger().LogWarning ("GET " + net::redactUrl (full) + " failed: " + a.error);
    // Loops over a copy, so a handler may add or remove handlers while it runs. Empty functions
    // are skipped because calling one throws.
    for (const auto& handler : std::vector (ErrorWebDownload))
        if (handler)
            handler();
    return {};
}

std::string ZorNetwork::FileGetRequest (const std::string& url, const std::string& urlParams, const std::string& filePathToDownload)
{
    const std::string full = url + urlParams;
    if (printDebug)
        zorLogger().LogWarning ("Request to get files : GET " + net::redactUrl (full));
    auto r = baseRequest (full, fileTimeoutMs, maxFileBytes);
    // The flag is static and outlives the request, so its address stays valid. GetRequest and the
    // POSTs set no stop flag and are not affected by StopDownload.
    r.stop = &stopDownload;
    const auto a = net::download (r, filePathToDownload);
    // Reset before the result is examined, so the throwing path clears it as well.
    stopDownload = false;
    // Must come before the general check, which would report a requested stop as an error.
    if (a.failure == net::Failure::stopped)
        return {};
    if (! a.ok())
        throw std::runtime_error ("download of " + net::redactUrl (full) + " failed: " + a.error);
    return "Downloaded file : " + filePathToDownload;
}

void ZorNetwork::StopDownload()
{
    stopDownload = true;
}

std::string ZorNetwork::PostRequest (const std::string& url, const std::vector<UrlParam>& urlParams)
{
    return finishPost (url, net::send (postRequest (url, urlParams)));
}

// The parameters are taken by value because the task outlives the call; references could dangle
// after the first suspension.
engine::Task ZorNetwork::PostRequestCoroutine (std::string url, std::vector<UrlParam> urlParams)
{
    // The transfer runs on its own thread; the task looks at it once per frame. If the task ends
    // early (its owner is destroyed), the pending request stops and is waited for.
    auto pending = std::make_shared<net::PendingRequest> (postRequest (url, urlParams));
    // A plain pointer is enough: pending lives in the coroutine's frame across the wait.
    auto finished = [p = pending.get()] { return p->done(); };
    co_await engine::until (finished);
    // Reached once done() was true, so the result is complete.
    finishPost (url, pending->result());
}
} // namespace services
