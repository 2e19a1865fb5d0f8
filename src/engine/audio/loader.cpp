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

} // namespace

namespace detail
{
// The reading budget of a paced load. The worker asks before every read; the main thread (the
// offline renderer, once per virtual frame) grants bytes and then waits until the worker is
// blocked on its budget again or finished, so that between two grants the load stands still and
// what the main thread sees of it is the same on every run.
class Pace final
{
public:
    explicit Pace (double perSecond) : bytesPerSecond (perSecond) {}

    // Worker: blocks until the first grant, then until `n` more bytes fit the budget.
    void acquire (std::size_t n)
    {
        std::unique_lock lock (mutex);
        pending = n;
        waiting = true;
        changed.notify_all();
        changed.wait (lock, [&] { return unlimited || (begun && consumed + (double) n <= allowed); });
        waiting = false;
        consumed += (double) n;
    }
    void begin()
    {
        std::unique_lock lock (mutex);
        waiting = true;
        changed.notify_all();
        changed.wait (lock, [&] { return unlimited || begun; });
        waiting = false;
    }
    void finish()
    {
        std::lock_guard lock (mutex);
        finished = true;
        changed.notify_all();
    }
    // Main thread: grants what `seconds` of virtual time read, and waits for the worker to use it.
    void advance (double seconds)
    {
        std::unique_lock lock (mutex);
        begun = true;
        allowed += bytesPerSecond * seconds;
        changed.notify_all();
        changed.wait (lock, [&] {
            return finished || unlimited || (waiting && consumed + (double) pending > allowed && begun);
        });
    }
    // No more budget: the load runs at full speed (it is waited for, or cancelled).
    void release()
    {
        std::lock_guard lock (mutex);
        unlimited = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    const double bytesPerSecond;
    double allowed = 0.0, consumed = 0.0;
    std::size_t pending = 0;
    bool begun = false, waiting = false, finished = false, unlimited = false;
};

namespace
{
std::mutex pacedMutex;
std::vector<std::weak_ptr<Pace>>& pacedLoads()
{
    static std::vector<std::weak_ptr<Pace>> list;
    return list;
}
} // namespace

void advancePacedLoads (double seconds)
{
    std::vector<std::shared_ptr<Pace>> live;
    {
        std::lock_guard lock (pacedMutex);
        auto& list = pacedLoads();
        std::erase_if (list, [] (const std::weak_ptr<Pace>& w) { return w.expired(); });
        for (auto& w : list)
            if (auto p = w.lock())
                live.push_back (std::move (p));
    }
    for (auto& p : live)
        p->advance (seconds);
}
} // namespace detail

namespace
{
// Reads of the file that count towards a load's progress (streamed loads: the decoder reads the
// whole file once to index it) and, for a paced load, wait for the budget.
class ReadingSource final : public detail::ByteSource
{
public:
    ReadingSource (std::unique_ptr<detail::ByteSource> s, detail::Pace* p, std::function<void (float)> progress,
                   const std::atomic<bool>* cancelled)
        : inner (std::move (s)), pace (p), report (std::move (progress)), cancel (cancelled) {}
    std::int64_t size() const noexcept override { return inner->size(); }
    std::size_t readAt (std::int64_t offset, void* dst, std::size_t n) noexcept override
    {
        const auto size = inner->size();
        if (offset < 0 || offset >= size || n == 0)
            return 0;
        n = (std::size_t) std::min<std::int64_t> ((std::int64_t) n, size - offset);
        if (pace != nullptr)
            pace->acquire (n);
        // A load nobody waits for any more reads nothing: the decoder ends at once.
        if (cancel != nullptr && cancel->load())
            return 0;
        const auto got = inner->readAt (offset, dst, n);
        // Progress is how far the reading has come through the file; a look at its end (the tag
        // check) does not count.
        if (offset <= frontier + gap)
            frontier = std::max (frontier, offset + (std::int64_t) got);
        if (report)
            report (std::min (0.999f, (float) ((double) frontier / (double) std::max<std::int64_t> (1, size))));
        return got;
    }

private:
    std::unique_ptr<detail::ByteSource> inner;
    detail::Pace* pace;
    std::function<void (float)> report;
    const std::atomic<bool>* cancel;
    static constexpr std::int64_t gap = 1 << 16;
    std::int64_t frontier = 0;
};

LoadResult load (const std::string& address, LoadMode mode, const std::function<void (float)>& progress,
                 const std::atomic<bool>* cancel, detail::Pace* pace = nullptr)
{
    LoadResult result;
    const auto path = detail::pathFromAddress (address, result.error);
    if (path.empty())
        return result;
    auto file = detail::openFileSource (path, result.error);
    if (file == nullptr)
        return result;
    // Streamed, the time goes into reading the file through once; whole, into decoding it.
    std::function<void (float)> byBytes;
    if (mode == LoadMode::streamed)
        byBytes = progress;
    auto decoder = detail::openDecoder (std::make_unique<ReadingSource> (std::move (file), pace, std::move (byBytes), cancel), result.error);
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
    // With a pace, the worker reads only as the pace grants (see Pace).
    LoadTask (std::string address, LoadMode mode, bool inlineLoad, std::shared_ptr<Pace> readingPace = nullptr)
        : pace (std::move (readingPace))
    {
        if (pace != nullptr)
        {
            thread = std::thread ([this, address = std::move (address), mode] {
                pace->begin();
                auto r = load (address, mode, [this] (float p) { progressValue.store (p); }, &cancel, pace.get());
                {
                    std::lock_guard lock (mutex);
                    result = std::move (r);
                    progressValue.store (1.0f);
                    finished.store (true, std::memory_order_release);
                }
                pace->finish();
                doneSignal.notify_all();
            });
            return;
        }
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
        if (pace != nullptr)
            pace->release();
        if (thread.joinable())
            thread.join();
    }

    std::atomic<float> progressValue { 0.0f };
    std::atomic<bool> finished { false }, cancel { false };
    mutable std::mutex mutex;
    std::condition_variable doneSignal;
    LoadResult result;
    std::shared_ptr<Pace> pace;
    std::thread thread;
};
} // namespace detail

LoadJob::LoadJob (std::shared_ptr<detail::LoadTask> t) : task (std::move (t)) {}
LoadJob::~LoadJob() = default;

float LoadJob::progress() const noexcept { return task->progressValue.load(); }
bool LoadJob::done() const noexcept { return task->finished.load (std::memory_order_acquire); }

void LoadJob::wait() const
{
    if (task->pace != nullptr)
        task->pace->release();          // nobody else may grant it anything while we wait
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

namespace engine::audio
{
std::shared_ptr<LoadJob> loadClipPaced (std::string pathOrUrl, LoadMode mode, double offlineBytesPerSecond)
{
    if (! AudioSystem::instance().isOffline() || ! (offlineBytesPerSecond > 0.0))
        return loadClip (std::move (pathOrUrl), mode);
    auto pace = std::make_shared<detail::Pace> (offlineBytesPerSecond);
    {
        std::lock_guard lock (detail::pacedMutex);
        detail::pacedLoads().push_back (pace);
    }
    return std::make_shared<LoadJob> (std::make_shared<detail::LoadTask> (std::move (pathOrUrl), mode, false, std::move (pace)));
}
} // namespace engine::audio
