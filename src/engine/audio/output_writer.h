#pragma once
// Writes the listener's output to a 16-bit stereo WAV on its own thread: the audio thread only
// copies each block into a ring (rt::OutputSink); this thread converts and writes, then completes
// the header when the output is closed. The file is written beside its target and renamed into
// place when it is closed (engine/core/files.h), so a target that is not a regular file is refused
// before anything runs. A write that fails (full disk, a file size limit) cuts the file to the whole
// frames that reached it; closing then completes a valid, shorter file and reports the error.
#include "engine/audio/rt/engine.h"
#include "engine/core/files.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine::audio::detail
{
class OutputWriter final
{
public:
    static std::unique_ptr<OutputWriter> open (const std::string& path, int sampleRate,
                                               std::shared_ptr<rt::OutputSink> sink, std::string& error);
    ~OutputWriter();
    // Drains what is left, completes the header, closes the file and puts it in place. Main
    // thread, after the audio thread has let go of the sink. Empty when every frame reached the
    // file, else the first error (the file then holds the frames written before it).
    std::string finish();
    std::uint64_t framesWritten() const noexcept { return written.load(); }
    // Any thread: true once a write failed; the render should end.
    bool failed() const noexcept { return failedFlag.load (std::memory_order_acquire); }
    std::string error() const;

private:
    OutputWriter() = default;
    void run();
    void drain();
    void fail (const std::string& what);
    engine::files::ReplacingFile file;
    int rate = 44100;
    std::shared_ptr<rt::OutputSink> sink;
    std::thread thread;
    std::atomic<bool> stop { false };
    std::atomic<std::uint64_t> written { 0 };
    std::atomic<bool> failedFlag { false };
    mutable std::mutex errorLock;
    std::string failure;                 // under errorLock
    bool finished = false;
};

// 16-bit little-endian stereo WAV header for dataBytes of samples.
void wavHeader16 (unsigned char* header44, int sampleRate, int channels, std::uint32_t dataBytes);
} // namespace engine::audio::detail
