// The process that the crash test kills: the mix recorder on a small engine, fed by an audio
// thread at real-time pace (48 kHz, 256-frame blocks), making recordings one after another of
// random lengths until it is killed.
//
//   recording_crash_child DATA_DIR STORAGE_ROOT PROGRESS_FILE SEED
#include "crash_progress.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "recording/audio_listener_recorder.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr int rate = 48000;
constexpr int blockFrames = 256;

std::int64_t monotonicNs()
{
    timespec ts {};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t> (ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf (stderr, "usage: recording_crash_child DATA_DIR STORAGE_ROOT PROGRESS_FILE SEED\n");
        return 2;
    }
    const int fd = ::open (argv[3], O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate (fd, sizeof (rectest::CrashProgress)) != 0)
        return 3;
    void* mem = ::mmap (nullptr, sizeof (rectest::CrashProgress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED)
        return 3;
    auto* progress = static_cast<rectest::CrashProgress*> (mem);
    progress->count.store (0);

    engine::log().setStderr (false);
    engine::EngineConfig config;
    config.dataDir = argv[1];
    config.storageRoots = { argv[2] };
    config.logToFile = false;
    engine::Engine eng (config);

    recording::AudioTap::Block block;
    std::atomic<bool> subscribed { false };
    recording::AudioTap tap;
    tap.subscribe = [&] (recording::AudioTap::Block b) { block = std::move (b); subscribed = true; return std::uint64_t { 1 }; };
    tap.unsubscribe = [] (std::uint64_t) {};
    tap.sampleRate = [] { return rate; };
    tap.blockSize = [] { return blockFrames; };

    auto& cam = eng.createObject ("Main Camera");
    auto& rec = cam.addComponent<recording::AudioListenerRecorder>();
    rec.tap = tap;
    eng.tick (1.0 / 60.0);
    if (! subscribed)
        return 4;

    // The audio thread: a block every 256/48000 s of the wall clock, each frame numbered.
    std::atomic<bool> quit { false };
    std::thread audio ([&] {
        std::vector<float> buf (2 * blockFrames);
        std::uint64_t frame = 0;
        const auto t0 = std::chrono::steady_clock::now();
        while (! quit.load())
        {
            for (int f = 0; f < blockFrames; ++f)
            {
                const std::uint64_t n = frame + static_cast<std::uint64_t> (f);
                buf[2 * static_cast<std::size_t> (f)] = rectest::frameCode (n % 16384);
                buf[2 * static_cast<std::size_t> (f) + 1] = rectest::frameCode (n / 16384);
            }
            block (buf, 2);
            frame += blockFrames;
            const std::uint64_t i = progress->count.load (std::memory_order_relaxed);
            progress->entry[i % rectest::CrashProgress::entries] = { monotonicNs(), frame };
            progress->count.store (i + 1, std::memory_order_release);
            std::this_thread::sleep_until (t0 + std::chrono::microseconds (frame * 1000000 / rate));
        }
    });

    // The main thread: frames at 60 per second; recordings of 0.05 to 1.5 s, with pauses of up to
    // a few frames between them.
    std::mt19937 rng (static_cast<unsigned> (std::atoi (argv[4])));
    auto next = std::chrono::steady_clock::now();
    double stopAt = 0.0;
    int gap = 0;
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds (60))
    {
        const double now = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        if (! rec.fileOpen())
        {
            if (gap-- <= 0)
            {
                rec.localTime = [&] {
                    std::tm t {};
                    t.tm_year = 121;
                    t.tm_mon = 4;
                    t.tm_mday = 17;
                    return t;                   // one name for all: every file after the first gets a number
                };
                rec.StartRecording();
                stopAt = now + 0.05 + (rng() % 1450) / 1000.0;
            }
        }
        else if (now >= stopAt)
        {
            rec.StopRecording();
            gap = static_cast<int> (rng() % 4);
        }
        eng.tick (1.0 / 60.0);
        next += std::chrono::microseconds (16667);
        std::this_thread::sleep_until (next);
    }
    quit = true;
    audio.join();
    return 0;
}
