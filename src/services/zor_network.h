#pragma once
// Web requests for the service layer: GET as text, GET into a file, form POSTs (blocking, or as a
// step-wise task that does not block the frame) and whether the device is online. One live
// component survives screen changes; the operations are static.
//
// Requests go through the engine's HTTP client: certificates are verified, a status of 400 or more
// is a failure, every request has a time limit and a size cap, and URLs and answers, which may
// carry tokens, are logged without their query.
//
// The blocking operations run on the calling thread (the main thread blocks for as long as the
// request takes, up to its limit); `StopDownload` may be called from any thread.
#include "services/zor_logger.h"

#include "engine/core/object.h"
#include "engine/core/task.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace services
{
class ZorNetwork final : public engine::Component
{
public:
    struct UrlParam
    {
        std::string name, value;
    };

    static constexpr const char* userAgent = "User-Agent=Mozilla/5.0 Firefox/1.0.7";
    static constexpr long getTimeoutMs = 10000;
    static constexpr long fileTimeoutMs = 300000;
    static constexpr long postTimeoutMs = 30000;
    static constexpr std::uint64_t maxTextBytes = 16u << 20;
    static constexpr std::uint64_t maxFileBytes = std::uint64_t (1) << 30;

    static inline ZorNetwork* Instance = nullptr;
    static inline bool printDebug = false;
    static inline std::atomic<bool> stopDownload { false };
    static inline std::string postRequestResult;
    // Raised (on the calling thread) when a GET fails.
    static inline std::vector<std::function<void()>> ErrorWebDownload;
    // CAs to trust instead of the system's (tests bring their own); empty: the system's.
    static inline std::filesystem::path caFile;

    static const ZorLogger& zorLogger();

    // True when a network interface other than loopback is up (mobile data or local network).
    static bool IsConnected();
    // The body of url + urlParams (appended unchanged, e.g. "?a=1"), or "" on any failure, which
    // also raises ErrorWebDownload.
    static std::string GetRequest (const std::string& url, const std::string& urlParams);
    // Downloads url + urlParams into `filePathToDownload` (through a temporary file that replaces
    // it only when the whole answer arrived). "Downloaded file : " + path, or "" when stopped.
    // Other failures throw std::runtime_error. `stopDownload` is cleared at the end either way.
    static std::string FileGetRequest (const std::string& url, const std::string& urlParams,
                                       const std::string& filePathToDownload);
    // Abandons the running file download. Any thread.
    static void StopDownload();
    // A form POST with one field per parameter, in order; the answer's text (also kept in
    // postRequestResult), or "" on failure.
    static std::string PostRequest (const std::string& url, const std::vector<UrlParam>& urlParams);
    // The same POST as a step-wise task: the frame goes on while it runs; the text goes to
    // postRequestResult.
    static engine::Task PostRequestCoroutine (std::string url, std::vector<UrlParam> urlParams);

private:
    void awake() override;
    void onDestroy() override;
};
} // namespace services
