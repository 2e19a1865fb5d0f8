#pragma once
// A streamed clip as one voice reads it: the first seconds decoded once (so a loop or a restart
// never waits) and a ring of the frames ahead of the read position, filled by the stream worker
// thread. The audio thread only copies out of memory that is already decoded; a frame that is not
// there yet reads as silence and makes the worker seek to it. Memory is bounded per reader.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace engine::audio::detail
{
class Decoder;

// What a streamed clip is: its file and format. Shared by the clip and its readers.
class StreamSource final
{
public:
    StreamSource (std::string path, int channels, int rate, std::int64_t frames)
        : file (std::move (path)), numChannels (channels), frequency (rate), length (frames) {}
    const std::string& path() const noexcept { return file; }
    int channels() const noexcept { return numChannels; }
    int rate() const noexcept { return frequency; }
    std::int64_t frames() const noexcept { return length; }

private:
    std::string file;
    int numChannels, frequency;
    std::int64_t length;
};
} // namespace engine::audio::detail

namespace engine::audio::rt
{
class StreamReader final
{
public:
    static constexpr double headSeconds = 2.0;
    static constexpr std::int64_t ringFrames = 1 << 17;

    // Main thread: registers with the stream worker, which opens the file.
    explicit StreamReader (std::shared_ptr<const detail::StreamSource> source);
    // Main thread: unregisters (waits for the worker to leave this reader).
    ~StreamReader();

    int outChannels() const noexcept { return channels; }
    std::int64_t frames() const noexcept { return length; }

    // Audio thread: copies count frames from `first` (wrapped when looping, silent outside the
    // clip) into dst, min(channels, 2) floats per frame. Missing frames read as zero.
    void fetch (std::int64_t first, int count, bool loop, float* dst) noexcept;

    // Worker thread: does one piece of work; false when there was nothing to do.
    bool service();

    // Main thread: the voice will read from this frame next (a seek), so decoding can start now.
    void prefetch (std::int64_t frame) noexcept { wanted.store (std::max<std::int64_t> (0, frame), std::memory_order_release); }
    // True when the frames the next `frames` reads need are decoded (or never will be).
    bool hasAhead (std::int64_t frames) const noexcept;

    // Where the voice reads next, as far as the worker knows.
    std::int64_t wantedFrame() const noexcept { return wanted.load (std::memory_order_relaxed); }

    std::uint64_t underruns() const noexcept { return misses.load (std::memory_order_relaxed); }
    bool ready() const noexcept { return headReady.load (std::memory_order_acquire); }

private:
    float readFrame (std::int64_t f, int ch, bool& ok) const noexcept;

    std::shared_ptr<const detail::StreamSource> source;
    int channels = 1, sourceChannels = 1;
    std::int64_t length = 0, headLength = 0;
    std::unique_ptr<std::atomic<float>[]> head, ring;
    std::atomic<bool> headReady { false }, failed { false };
    std::atomic<std::int64_t> ringStart { 0 }, ringEnd { 0 };
    std::atomic<std::uint32_t> epoch { 0 };
    std::atomic<std::int64_t> wanted { 0 };
    std::atomic<std::uint64_t> misses { 0 };
    std::atomic<bool> exhaustedFlag { false };

    // Worker only.
    std::unique_ptr<detail::Decoder> decoder;
    std::unique_ptr<float[]> scratch;
    std::int64_t decoderPos = 0;
    std::int64_t exhaustedAt = -1;     // where the stream ended short of its length
};

// Starts the worker on first use; readers register themselves.
void registerStreamReader (StreamReader* reader);
// Offline rendering: waits (up to timeoutMs) until every streamed reader has the frames ahead of
// it decoded, so an offline render does not depend on how fast the worker runs.
void waitForStreams (std::int64_t framesAhead, int timeoutMs);
void unregisterStreamReader (StreamReader* reader);
// Main thread: the audio engine got commands (a voice may start or seek), so a worker that dozes
// while no voice reads looks at its readers again at once.
void nudgeStreamWorker() noexcept;
} // namespace engine::audio::rt
