// File loading: checks and decodes WAV and MP3 into whole or streamed clips, on a worker thread.
#include "engine/audio/audio.h"
#include "engine/audio/decode.h"
#include "engine/audio/rt/stream_reader.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace engine::audio
{
namespace
{
// A whole clip larger than this is refused (load it streamed instead): memory stays bounded.
constexpr std::int64_t maxWholeBytes = std::int64_t (1) << 30;

struct Cancelled {};

LoadResult load (const std::string& address, LoadMode mode, const std::function<void (float)>& progress,
                 const std::atomic<bool>* cancel)
{
    LoadResult result;
    const auto path = detail::pathFromAddress (address, result.error);
    if (path.empty())
        return result;
    auto decoder = detail::openDecoder (path, result.error);
    if (decoder == nullptr)
    {
        if (result.error.empty())
            result.error = "cannot read " + path;
        return result;
    }
    const auto info = decoder->info();
    result.format = info.description;
    const auto name = std::filesystem::path (path).stem().string();

    if (mode == LoadMode::streamed)
    {
        // Decode the start once, so a file that only looks right is refused now, not while it plays.
        std::vector<float> probe ((std::size_t) 4096 * (std::size_t) info.channels);
        if (decoder->read (probe.data(), 4096) <= 0)
        {
            result.error = decoder->error().empty() ? "no audio data" : decoder->error();
            return result;
        }
        auto source = std::make_shared<const detail::StreamSource> (path, info.channels, info.rate, info.frames);
        result.clip = std::make_shared<const Clip> (nullptr, info.channels, info.rate, info.frames, name, source);
        if (progress)
            progress (1.0f);
        return result;
    }

    if (info.frames * info.channels * (std::int64_t) sizeof (float) > maxWholeBytes)
    {
        result.error = "too long to load whole (" + std::to_string (info.frames / std::max (1, info.rate)) + " s); load it streamed";
        return result;
    }
    std::vector<float> samples;
    samples.reserve ((std::size_t) std::min<std::int64_t> (info.frames, (std::int64_t) info.rate * 600) * (std::size_t) info.channels);
    constexpr std::int64_t chunk = 1 << 15;
    std::vector<float> buf ((std::size_t) (chunk * info.channels));
    std::int64_t done = 0;
    for (;;)
    {
        if (cancel != nullptr && cancel->load())
        {
            result.error = "cancelled";
            return result;
        }
        const auto got = decoder->read (buf.data(), chunk);
        if (got < 0)
        {
            result.error = decoder->error();
            return result;
        }
        if (got == 0)
            break;
        samples.insert (samples.end(), buf.begin(), buf.begin() + (std::ptrdiff_t) (got * info.channels));
        done += got;
        if (progress)
            progress (std::min (0.999f, (float) done / (float) std::max<std::int64_t> (1, info.frames)));
    }
    if (done == 0)
    {
        result.error = "no audio data";
        return result;
    }
    samples.shrink_to_fit();
    result.clip = Clip::fromSamples (std::move (samples), info.channels, info.rate, name);
    if (progress)
        progress (1.0f);
    return result;
}
} // namespace

LoadResult loadClipNow (const std::string& pathOrUrl, LoadMode mode, const std::function<void (float)>& progress)
{
    return load (pathOrUrl, mode, progress, nullptr);
}

namespace detail
{
class LoadTask final
{
public:
    // `inline` loads on the calling thread before returning (the job is then done at once).
    LoadTask (std::string address, LoadMode mode, bool inlineLoad)
    {
        if (inlineLoad)
        {
            result = load (address, mode, [this] (float p) { progressValue.store (p); }, &cancel);
            progressValue.store (1.0f);
            finished.store (true, std::memory_order_release);
            return;
        }
        thread = std::thread ([this, address = std::move (address), mode] {
            auto r = load (address, mode, [this] (float p) { progressValue.store (p); }, &cancel);
            {
                std::lock_guard lock (mutex);
                result = std::move (r);
                progressValue.store (1.0f);
                finished.store (true, std::memory_order_release);
            }
            doneSignal.notify_all();
        });
    }
    ~LoadTask()
    {
        cancel = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<float> progressValue { 0.0f };
    std::atomic<bool> finished { false }, cancel { false };
    mutable std::mutex mutex;
    std::condition_variable doneSignal;
    LoadResult result;
    std::thread thread;
};
} // namespace detail

LoadJob::LoadJob (std::shared_ptr<detail::LoadTask> t) : task (std::move (t)) {}
LoadJob::~LoadJob() = default;

float LoadJob::progress() const noexcept { return task->progressValue.load(); }
bool LoadJob::done() const noexcept { return task->finished.load (std::memory_order_acquire); }

void LoadJob::wait() const
{
    std::unique_lock lock (task->mutex);
    task->doneSignal.wait (lock, [this] { return task->finished.load(); });
}

std::string LoadJob::error() const
{
    std::lock_guard lock (task->mutex);
    return task->result.error;
}

ClipPtr LoadJob::clip() const
{
    std::lock_guard lock (task->mutex);
    return task->result.clip;
}

std::shared_ptr<LoadJob> loadClip (std::string pathOrUrl, LoadMode mode)
{
    // Offline, the headless host's virtual clock waits for nobody: a load on a worker thread would
    // finish after a number of virtual frames that depends on the machine's load, and the same
    // script would give different results. So offline a load takes no virtual time: it runs here.
    const bool inlineLoad = AudioSystem::instance().isOffline();
    return std::make_shared<LoadJob> (std::make_shared<detail::LoadTask> (std::move (pathOrUrl), mode, inlineLoad));
}
} // namespace engine::audio
