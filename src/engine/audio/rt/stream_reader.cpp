/*
 * Plays long clips from disk without the audio waiting for a decoder. A StreamReader keeps the
 * first part of its clip in memory for good and moves a ring of decoded frames along behind a
 * wanted position. fetch() copies frames out and stores where it will read next; one shared worker
 * thread calls service() on the registered readers, which decodes towards that position. The two
 * sides meet only in atomics, so fetch() takes no lock and gives silence for frames that are not
 * there yet. The worker's mutex guards just the reader list and the servicing.
 */
#include "engine/audio/rt/stream_reader.h"

#include "engine/audio/decode.h"
#include "engine/audio/rt/alarm.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::audio::rt
{
namespace
{
constexpr int decodeChunk = 4096;
// A jump back by less than this can usually be served from the ring, with no seek in the decoder.
constexpr std::int64_t keepBehind = 8192;   // frames kept behind the read position

// One thread decodes ahead for every streamed reader.
class StreamWorker final
{
public:
    static StreamWorker& get()
    {
        // Never destroyed: readers may still unregister while the process exits.
        static auto* worker = new StreamWorker();
        return *worker;
    }
    // The thread starts with the first reader. run() takes the mutex first, so it sees the list
    // only after this call has left it.
    void add (StreamReader* r)
    {
        std::lock_guard lock (mutex);
        readers.push_back (r);
        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
        alarm.ring();
    }
    // True for an empty list. Holding the mutex keeps readers from being unregistered during the
    // walk, but also makes the caller wait for a round of decoding under way.
    bool allReady (std::int64_t ahead)
    {
        std::lock_guard lock (mutex);
        for (auto* r : readers)
            if (! r->hasAhead (ahead))
                return false;
        return true;
    }
    // Once this returns the worker holds no pointer to the reader and is not inside its service(),
    // so the reader's buffers may go.
    void remove (StreamReader* r)
    {
        std::lock_guard lock (mutex);     // the worker holds it while it serves a reader
        readers.erase (std::remove (readers.begin(), readers.end(), r), readers.end());
    }
    // A voice may soon read somewhere new: a dozing worker looks again at once.
    void nudge() noexcept
    {
        // The count goes up before the flag is looked at, the mirror image of run(), which sets
        // the flag and then reads the count. With either order swapped a nudge could fall between
        // the two and be slept through. The exchange lets only one of several nudges ring for the
        // same doze.
        nudges.fetch_add (1);
        if (dozing.exchange (false))
            alarm.ring();
    }
    ~StreamWorker()
    {
        {
            std::lock_guard lock (mutex);
            quit = true;
        }
        alarm.ring();
        if (thread.joinable())
            thread.join();
    }

private:
    using clock = std::chrono::steady_clock;
    // While voices read (their positions move), a seek was asked for or there was work, the
    // worker looks every few milliseconds; after a while without any of these it dozes, woken by
    // a nudge (a command to the audio engine, an offline render waiting) or a slow check.
    static constexpr auto lookInterval = std::chrono::milliseconds (3);
    static constexpr auto dozeInterval = std::chrono::milliseconds (250);
    static constexpr auto awakeFor = std::chrono::milliseconds (300);

    void run()
    {
        std::unique_lock lock (mutex);
        std::int64_t lastWanted = -1;
        auto awakeUntil = clock::now() + awakeFor;
        while (! quit)
        {
            // Read before the readers are served, so that a nudge arriving during the round still
            // differs from this value below.
            const auto seen = nudges.load();
            bool busy = false;
            std::int64_t wanted = 0;
            for (auto* r : readers)
            {
                busy = r->service() || busy;
                wanted += r->wantedFrame();
            }
            const auto now = clock::now();
            if (busy || wanted != lastWanted)
                awakeUntil = now + awakeFor;
            lastWanted = wanted;
            if (busy && ! readers.empty())
            {
                // Let the main thread in between two rounds.
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
                continue;
            }
            const bool none = readers.empty();
            const bool doze = none || now >= awakeUntil;
            if (doze)
            {
                // Dozing is said before the last look at the nudges: a nudge either comes before
                // that look and is seen, or finds the worker dozing and wakes it.
                dozing.store (true);
                if (nudges.load() != seen)
                {
                    dozing.store (false);
                    awakeUntil = now + awakeFor;
                    continue;
                }
            }
            // The mutex is free during the sleep; otherwise add(), remove() and allReady() would
            // block for as long as it lasts.
            lock.unlock();
            bool woken = true;
            // With no readers there is nothing to check on a timer, so the sleep has no end time;
            // add() rings the alarm.
            if (none)
                alarm.sleep();
            else
                woken = alarm.sleepUntil (clock::now() + (doze ? dozeInterval : lookInterval));
            lock.lock();
            dozing.store (false);
            // A sleep that simply ran out does not extend the waking time, so a dozing worker
            // makes one round and dozes again unless that round found work or movement.
            if (woken)
                awakeUntil = clock::now() + awakeFor;
        }
    }

    std::mutex mutex;
    Alarm alarm;
    std::atomic<bool> dozing { false };
    std::atomic<std::uint64_t> nudges { 0 };
    std::vector<StreamReader*> readers;
    std::thread thread;
    bool quit = false;
};
} // namespace

void registerStreamReader (StreamReader* reader) { StreamWorker::get().add (reader); }
void nudgeStreamWorker() noexcept { StreamWorker::get().nudge(); }
void unregisterStreamReader (StreamReader* reader) { StreamWorker::get().remove (reader); }

// Blocks by polling and gives up quietly after timeoutMs; the caller is not told which of the two
// happened. The nudge comes first because a dozing worker might otherwise not look for up to 250
// ms.
void waitForStreams (std::int64_t framesAhead, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    StreamWorker::get().nudge();
    while (! StreamWorker::get().allReady (framesAhead) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::microseconds (100));
}

bool StreamReader::hasAhead (std::int64_t ahead) const noexcept
{
    // A failed reader will never get further, so it counts as ready; otherwise it would hold up
    // every wait until the timeout.
    if (failed.load (std::memory_order_acquire))
        return true;
    if (! headReady.load (std::memory_order_acquire))
        return false;
    if (exhaustedFlag.load (std::memory_order_acquire))
        return true;
    const auto want = wanted.load (std::memory_order_acquire);
    // The request is capped at what service() is sure to decode. It stops filling when less than a
    // quarter chunk of room is left, so an uncapped large `ahead` might never be met.
    const auto need = std::min (length, std::min (want + ahead, want + ringFrames - keepBehind - decodeChunk));
    if (need <= headLength)
        return true;
    const auto from = std::max (want, headLength);
    return ringStart.load (std::memory_order_acquire) <= from && ringEnd.load (std::memory_order_acquire) >= need;
}

StreamReader::StreamReader (std::shared_ptr<const detail::StreamSource> src) : source (std::move (src))
{
    sourceChannels = source->channels();
    // Channels past the second are dropped when samples are stored, but scratch must still hold
    // all of them, since the decoder delivers whole interleaved frames.
    channels = std::min (sourceChannels, 2);
    length = source->frames();
    headLength = std::min<std::int64_t> (length, (std::int64_t) (headSeconds * source->rate()));
    head = std::make_unique<std::atomic<float>[]> ((std::size_t) std::max<std::int64_t> (1, headLength * channels));
    ring = std::make_unique<std::atomic<float>[]> ((std::size_t) (ringFrames * channels));
    scratch = std::make_unique<float[]> ((std::size_t) (decodeChunk * sourceChannels));
    // Must stay last: the worker may call service() as soon as the reader is in the list, and that
    // uses the buffers above.
    registerStreamReader (this);
}

StreamReader::~StreamReader() { unregisterStreamReader (this); }

// Expects f within the clip. For frames past the head it does not check that the ring holds them;
// fetch() does that beforehand.
float StreamReader::readFrame (std::int64_t f, int ch, bool& ok) const noexcept
{
    if (f < headLength)
    {
        if (! headReady.load (std::memory_order_acquire))
        {
            ok = false;
            return 0.0f;
        }
        return head[(std::size_t) (f * channels + ch)].load (std::memory_order_relaxed);
    }
    return ring[(std::size_t) ((f & (ringFrames - 1)) * channels + ch)].load (std::memory_order_relaxed);
}

// Frames outside the clip are plain silence, while frames not decoded yet are silence and count as
// a miss, one per call however many are lacking.
void StreamReader::fetch (std::int64_t first, int count, bool loop, float* dst) noexcept
{
    const auto e0 = epoch.load (std::memory_order_acquire);
    const auto start = ringStart.load (std::memory_order_acquire);
    const auto end = ringEnd.load (std::memory_order_acquire);
    std::int64_t lowestRingFrame = -1;
    bool missing = false;
    for (int k = 0; k < count; ++k)
    {
        auto f = first + k;
        if (loop && length > 0)
        {
            // The remainder keeps the sign of f: with a length of 1000, frame -3 stays -3 and
            // becomes 997 by the addition.
            f %= length;
            if (f < 0) f += length;
        }
        float* out = dst + k * channels;
        if (f < 0 || f >= length)
        {
            for (int ch = 0; ch < channels; ++ch) out[ch] = 0.0f;
            continue;
        }
        bool ok = true;
        if (f >= headLength && (f < start || f >= end))
            ok = false;
        for (int ch = 0; ch < channels && ok; ++ch)
            out[ch] = readFrame (f, ch, ok);
        if (! ok)
        {
            missing = true;
            for (int ch = 0; ch < channels; ++ch) out[ch] = 0.0f;
        }
        else if (f >= headLength && (lowestRingFrame < 0 || f < lowestRingFrame))
            lowestRingFrame = f;
    }
    // The worker moves ringStart up before it overwrites old frames: if it passed what we read,
    // or restarted the ring, the copy may be torn and is dropped.
    if (lowestRingFrame >= 0
        && (epoch.load (std::memory_order_acquire) != e0 || ringStart.load (std::memory_order_acquire) > lowestRingFrame))
    {
        missing = true;
        for (int k = 0; k < count * channels; ++k) dst[k] = 0.0f;
    }
    if (missing)
        misses.fetch_add (1, std::memory_order_relaxed);
    auto next = first + count;
    if (loop && length > 0)
    {
        next %= length;
        if (next < 0) next += length;
    }
    // Four frames of overlap stay wanted, so the next fetch may begin slightly before the end of
    // this one. Just after a loop wrap the result would be negative and is held at 0.
    wanted.store (std::max<std::int64_t> (0, next - 4), std::memory_order_release);
}

// Runs on the worker with its mutex held. Returns true when it did something and should be called
// again soon, false when there is nothing to do or the reader failed. After the head, each call
// decodes at most one chunk, so readers take turns.
bool StreamReader::service()
{
    if (failed.load (std::memory_order_relaxed))
        return false;
    if (decoder == nullptr)
    {
        std::string error;
        decoder = detail::openDecoder (source->path(), error);
        // The buffers and the sample indexing were laid out for sourceChannels, so a decoder that
        // reports another count cannot be used.
        if (decoder == nullptr || decoder->info().channels != sourceChannels)
        {
            failed.store (true);
            return false;
        }
        // The head: the first seconds, decoded once.
        std::int64_t done = 0;
        while (done < headLength)
        {
            const auto got = decoder->read (scratch.get(), std::min<std::int64_t> (decodeChunk, headLength - done));
            if (got <= 0)
                break;
            for (std::int64_t i = 0; i < got; ++i)
                for (int ch = 0; ch < channels; ++ch)
                    head[(std::size_t) ((done + i) * channels + ch)].store (scratch[(std::size_t) (i * sourceChannels + ch)], std::memory_order_relaxed);
            done += got;
        }
        decoderPos = done;
        ringStart.store (headLength);
        ringEnd.store (done);
        // Stored after the samples with release order: whoever sees it true also sees the finished
        // head.
        headReady.store (true, std::memory_order_release);
        return true;
    }

    auto want = wanted.load (std::memory_order_acquire);
    want = std::max (want, headLength);        // the head serves the rest
    if (exhaustedAt >= 0 && want >= exhaustedAt)
        return false;
    const auto start = ringStart.load (std::memory_order_relaxed);
    const auto end = ringEnd.load (std::memory_order_relaxed);
    if (want < start || want > end)
    {
        // A seek: restart the ring at the wanted frame.
        epoch.fetch_add (1, std::memory_order_acq_rel);
        ringStart.store (want, std::memory_order_release);
        ringEnd.store (want, std::memory_order_release);
        if (! decoder->seek (want))
        {
            failed.store (true);
            return false;
        }
        decoderPos = want;
        return true;
    }
    if (end >= length)
        return false;
    // Room for new frames after setting aside keepBehind. If ringFrames were 65536, with 50000
    // frames decoded ahead, room would be 65536 - 8192 - 50000 = 7344, and a full chunk of 4096
    // fits. Below 1024 it waits instead of decoding in tiny pieces.
    const auto room = ringFrames - keepBehind - (end - want);
    if (room < decodeChunk / 4)
        return false;
    const auto chunk = std::min<std::int64_t> ({ (std::int64_t) decodeChunk, room, length - end });
    if (decoderPos != end && ! decoder->seek (end))
    {
        failed.store (true);
        return false;
    }
    decoderPos = end;
    const auto got = decoder->read (scratch.get(), chunk);
    if (got <= 0)
    {
        // The stream ended early (a short or damaged file): nothing more to decode.
        exhaustedAt = end;
        exhaustedFlag.store (true, std::memory_order_release);
        return false;
    }
    // Free the slots we are about to overwrite before writing them.
    const auto newStart = std::max (start, end + got - ringFrames);
    if (newStart != start)
        ringStart.store (newStart, std::memory_order_release);
    for (std::int64_t i = 0; i < got; ++i)
        for (int ch = 0; ch < channels; ++ch)
            ring[(std::size_t) (((end + i) & (ringFrames - 1)) * channels + ch)].store (scratch[(std::size_t) (i * sourceChannels + ch)], std::memory_order_relaxed);
    decoderPos = end + got;
    // Published after the samples, so a fetch that reads the new end finds the frames below it
    // written.
    ringEnd.store (end + got, std::memory_order_release);
    return true;
}
} // namespace engine::audio::rt
