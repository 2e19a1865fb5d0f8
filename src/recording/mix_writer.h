#pragma once
// The real-time half of the mix recorder and its writer thread, independent of the scene.
//
// The listener's tap calls `onBlock` on the audio thread. While `recOutput` is true and a file is
// open, the block is converted to 16-bit samples straight into a lock-free ring; a writer thread
// appends what the ring holds to the WAV file and refreshes the header's size fields at least
// once a second, so the file on disk is a playable WAV at every moment. The audio thread never
// locks, allocates, logs or touches the file; a block that does not fit the ring is dropped and
// counted.
//
// Ordering at `close`: the tap may be in the middle of a block when the main thread closes. The
// tap raises `inTap` before it looks at the flags and lowers it when the block is in the ring; the
// main thread clears the flags and then waits for `inTap` to fall. Both sides use sequentially
// consistent store-then-load, so either the tap sees the cleared flags and drops the block, or the
// main thread sees it busy and waits for it. After that wait no block can enter the ring; the
// writer drains everything that did, writes the final header and closes. Every block the tap
// accepted before the close is in the file, none after.
#include "recording/sample_ring.h"
#include "recording/wav.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace recording
{
class MixWriter final
{
public:
    MixWriter() = default;
    ~MixWriter();
    MixWriter (const MixWriter&) = delete;
    MixWriter& operator= (const MixWriter&) = delete;

    // True while blocks are appended. Set and read by the main thread (the recorder, the pause
    // control), read by the audio thread at the start of each block.
    std::atomic<bool> recOutput { false };

    // Main thread, while no file is open: sizes the ring for `seconds` of stereo audio at
    // `sampleRate` (at least four blocks of `blockFrames`).
    void prepare (int sampleRate, int blockFrames, double seconds = 4.0);
    std::size_t ringCapacity() const noexcept { return ring.capacity(); }

    // Main thread. Creates a new file (never replacing one) with a valid empty header and starts
    // the writer thread. recOutput is left as it is. False with the reason when the file cannot
    // be created.
    bool open (const std::filesystem::path& path, int sampleRate, std::string& error);
    bool isOpen() const noexcept { return opened; }

    // Audio thread. Interleaved samples; two channels are taken as they are, one channel goes to
    // both sides, of more channels the first two are kept.
    void onBlock (std::span<const float> interleaved, int channels) noexcept;

    struct Result
    {
        bool ok = false;                // every block reached the disk
        std::uint64_t frames = 0;       // frames in the finished file
        std::string error;
    };
    // Main thread. Stops accepting blocks, writes what the tap handed over, the final header, and
    // closes the file. Does nothing (ok) when no file is open.
    Result close();

    // Any thread. Blocks dropped because the ring was full since the file was opened.
    std::uint64_t droppedBlocks() const noexcept { return dropped.load (std::memory_order_relaxed); }
    // Main thread. True once the writer could not write (full disk, file size limit, folder gone);
    // the file then holds the whole frames written until then, with a matching header.
    bool writeFailed() const noexcept { return failedFlag.load (std::memory_order_acquire); }
    std::string writeError() const;
    // Any thread. Frames the writer has appended to the file so far.
    std::uint64_t framesWritten() const noexcept { return written.load (std::memory_order_relaxed); }

    // Tests: how often the writer refreshes the header and how long it sleeps when idle.
    void setTimings (std::chrono::milliseconds headerInterval, std::chrono::milliseconds idle)
    {
        headerEvery = headerInterval;
        idleWait = idle;
    }

private:
    void writerLoop();
    bool drain();

    SampleRing ring;
    wav::File file;
    std::thread writer;
    std::mutex wakeLock;                    // writer and main thread only, never the audio thread
    std::condition_variable wake;
    bool finishRequested = false;           // under wakeLock
    bool opened = false;                    // main thread

    std::atomic<bool> accepting { false };  // a file is open and its writer runs
    std::atomic<bool> inTap { false };      // the audio thread is inside onBlock
    std::atomic<std::uint64_t> dropped { 0 };
    std::atomic<std::uint64_t> written { 0 };
    std::atomic<bool> failedFlag { false };
    std::string failure;                    // written by the writer before failedFlag is raised

    std::chrono::milliseconds headerEvery { 250 };
    std::chrono::milliseconds idleWait { 10 };
    std::vector<std::uint8_t> scratch;      // byte order conversion on big-endian machines
};
} // namespace recording
