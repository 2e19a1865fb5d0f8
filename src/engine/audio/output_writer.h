#pragma once
// Writes the listener's output to a 16-bit stereo WAV on its own thread: the audio thread only
// copies each block into a ring (rt::OutputSink); this thread converts and writes, then completes
// the header when the output is closed.
#include "engine/audio/rt/engine.h"

#include <atomic>
#include <cstdio>
#include <memory>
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
    // Drains what is left, completes the header and closes the file. Main thread, after the
    // audio thread has let go of the sink.
    void finish();
    std::uint64_t framesWritten() const noexcept { return written.load(); }

private:
    OutputWriter() = default;
    void run();
    void drain();
    std::FILE* file = nullptr;
    int rate = 44100;
    std::shared_ptr<rt::OutputSink> sink;
    std::thread thread;
    std::atomic<bool> stop { false };
    std::atomic<std::uint64_t> written { 0 };
    bool finished = false;
};

// 16-bit little-endian stereo WAV header for dataBytes of samples.
void wavHeader16 (unsigned char* header44, int sampleRate, int channels, std::uint32_t dataBytes);
} // namespace engine::audio::detail
