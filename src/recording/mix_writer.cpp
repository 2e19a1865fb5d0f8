/*
 * Carries audio blocks from the audio thread to a WAV file through a ring buffer, so that the
 * audio thread never touches the file. onBlock() converts samples to 16 bits and puts them into
 * the ring; a writer thread, started by open() and joined by close(), empties it with drain() and
 * refreshes the header from time to time. prepare(), open() and close() belong to one controlling
 * thread. The `accepting` and `inTap` flags let close() shut out the audio thread without a lock.
 */
#include "recording/mix_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace recording
{
MixWriter::~MixWriter()
{
    close();
}

void MixWriter::prepare (int sampleRate, int blockFrames, double seconds)
{
    // The ring must not be reallocated while the tap and the writer thread use it.
    if (opened)
        return;
    const double frames = std::max (1.0, seconds) * std::max (sampleRate, 1000);
    // Takes the larger of the time asked for and four blocks. At 44100 Hz, 2 seconds and blocks of
    // 2048 frames, that is 88200 frames against 8192, so 88200. The ring grows but does not
    // shrink.
    const std::size_t samples = std::max<std::size_t> (static_cast<std::size_t> (std::ceil (frames)) * wav::channels,
                                                       static_cast<std::size_t> (std::max (blockFrames, 1)) * wav::channels * 4);
    if (samples > ring.capacity())
        ring.allocate (samples);
}

bool MixWriter::open (const std::filesystem::path& path, int sampleRate, std::string& error)
{
    if (opened)
    {
        error = "a recording is already open";
        return false;
    }
    if (ring.capacity() == 0)
        prepare (sampleRate, 0);
    if (! file.create (path, static_cast<std::uint32_t> (sampleRate), error))
        return false;
    // The ring and the counters can be reset without a lock: no writer thread runs yet, and the
    // tap stays out while `accepting` is false.
    ring.reset();
    dropped.store (0, std::memory_order_relaxed);
    written.store (0, std::memory_order_relaxed);
    failedFlag.store (false, std::memory_order_relaxed);
    failure.clear();
    {
        std::lock_guard<std::mutex> g (wakeLock);
        // Left true by the previous close(); the new thread would otherwise end after its first
        // drain.
        finishRequested = false;
    }
    writer = std::thread ([this] { writerLoop(); });
    opened = true;
    // Raised last, when the ring is empty and the thread that drains it exists.
    accepting.store (true, std::memory_order_seq_cst);
    return true;
}

void MixWriter::onBlock (std::span<const float> in, int channels) noexcept
{
    // Raised before `accepting` is read, while close() lowers `accepting` before it reads this
    // flag. With sequentially consistent order at least one side sees the other, so close() cannot
    // miss a block in progress.
    inTap.store (true, std::memory_order_seq_cst);
    if (accepting.load (std::memory_order_seq_cst) && recOutput.load (std::memory_order_seq_cst) && channels > 0)
    {
        // Whole frames only: 7 stereo samples count as 3 frames.
        const std::size_t frames = in.size() / static_cast<std::size_t> (channels);
        const std::size_t count = frames * wav::channels;
        auto room = ring.reserve (count);
        // A block that does not fit is dropped whole, so left and right cannot change places in
        // the file.
        if (! room.ok())
        {
            if (count > 0)
                dropped.fetch_add (1, std::memory_order_relaxed);
        }
        else
        {
            // Output sample k of the block, for frame k/2 and side k%2, read from the input.
            const std::size_t stride = static_cast<std::size_t> (channels);
            // Mono input feeds both sides from its one channel; of more than two channels the
            // first two are used. With 6 channels, k = 5 is frame 2, right side, and reads in[13].
            const std::size_t right = channels > 1 ? 1 : 0;
            auto fill = [&] (std::span<std::int16_t> out, std::size_t firstSample) {
                std::size_t k = firstSample;
                if (channels == 2)
                {
                    const float* src = in.data() + k;
                    for (auto& s : out)
                        s = wav::toPcm16 (*src++);
                    return;
                }
                for (auto& s : out)
                {
                    const std::size_t frame = k >> 1;
                    s = wav::toPcm16 (in[frame * stride + ((k & 1) != 0 ? right : 0)]);
                    ++k;
                }
            };
            fill (room.first, 0);
            // The reserved room comes in two parts, and the second continues at the sample where
            // the first ended.
            fill (room.second, room.first.size());
            ring.commit (count);
        }
    }
    inTap.store (false, std::memory_order_seq_cst);
}

// Empties the ring and tells whether it held anything. Runs on the writer thread.
bool MixWriter::drain()
{
    bool any = false;
    for (;;)
    {
        auto filled = ring.peek();
        if (! filled.ok())
            return any;
        any = true;
        const std::size_t count = filled.first.size() + filled.second.size();
        for (auto part : { filled.first, filled.second })
        {
            if (part.empty() || file.failed())
                continue;
            const std::uint8_t* bytes = nullptr;
            if constexpr (std::endian::native == std::endian::little)
                bytes = reinterpret_cast<const std::uint8_t*> (part.data());
            else
            {
                // WAV samples are little-endian, so other machines swap the bytes into `scratch`
                // first: 0x1234 is stored as 0x34, 0x12.
                scratch.resize (part.size() * 2);
                for (std::size_t i = 0; i < part.size(); ++i)
                {
                    const auto v = static_cast<std::uint16_t> (part[i]);
                    scratch[2 * i] = static_cast<std::uint8_t> (v & 0xff);
                    scratch[2 * i + 1] = static_cast<std::uint8_t> (v >> 8);
                }
                bytes = scratch.data();
            }
            if (! file.append (bytes, part.size() * sizeof (std::int16_t)))
            {
                // The text is set before the flag is released, so a thread that sees the flag in
                // writeError() can read the whole text.
                failure = file.error();
                failedFlag.store (true, std::memory_order_release);
            }
            written.store (file.dataBytes() / wav::bytesPerFrame, std::memory_order_relaxed);
        }
        // After a failure the ring is still emptied, so the tap does not report a full ring.
        ring.release (count);
    }
}

void MixWriter::writerLoop()
{
    auto lastHeader = std::chrono::steady_clock::now();
    // Stays true until a refresh has covered the new data. In its update below drain() has to be
    // the left operand, or a true flag would skip the drain.
    bool headerBehind = false;
    for (;;)
    {
        bool finishing = false;
        {
            std::unique_lock<std::mutex> g (wakeLock);
            // Wakes after `idleWait` even without a signal, because onBlock() does not notify;
            // only close() does.
            wake.wait_for (g, idleWait, [this] { return finishRequested; });
            finishing = finishRequested;
        }
        // `finishing` was read before this drain, and the close raised it only after the tap
        // could no longer fill the ring: this drain takes the last block.
        headerBehind = drain() || headerBehind;
        if (finishing)
            break;
        const auto now = std::chrono::steady_clock::now();
        // Nothing is refreshed in a silent or paused stretch that added no data, nor after a write
        // error.
        if (headerBehind && now - lastHeader >= headerEvery && ! file.failed())
        {
            file.refreshHeader();
            lastHeader = now;
            headerBehind = false;
        }
    }
}

MixWriter::Result MixWriter::close()
{
    Result r;
    // Closing twice, or without an open file, counts as success; the destructor relies on this.
    if (! opened)
    {
        r.ok = true;
        return r;
    }
    accepting.store (false, std::memory_order_seq_cst);
    recOutput.store (false, std::memory_order_seq_cst);
    // The wait is short, as the tap only copies one block. Once it ends, no further sample can
    // enter the ring.
    while (inTap.load (std::memory_order_seq_cst))
        std::this_thread::yield();
    {
        std::lock_guard<std::mutex> g (wakeLock);
        finishRequested = true;
    }
    wake.notify_one();
    // After the join this thread alone uses `file`, so it can be closed and read without a lock.
    writer.join();
    const bool closedCleanly = file.close();
    opened = false;
    r.frames = file.dataBytes() / wav::bytesPerFrame;
    r.ok = closedCleanly;
    if (! closedCleanly)
    {
        r.error = file.error();
        // An error from the writer thread is kept as the first cause; only a failure of the close
        // itself is recorded here.
        if (! failedFlag.load (std::memory_order_relaxed))
        {
            failure = r.error;
            failedFlag.store (true, std::memory_order_release);
        }
    }
    return r;
}

std::string MixWriter::writeError() const
{
    return failedFlag.load (std::memory_order_acquire) ? failure : std::string();
}
} // namespace recording
