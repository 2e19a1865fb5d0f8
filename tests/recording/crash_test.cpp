// Kills the recording process with SIGKILL at random moments, a number of times. Every file it
// leaves is a valid WAV at once, holding every frame from its start without a gap and at least
// the audio up to one second before the kill; the next start repairs the unfinished one and lists
// it.
#include "crash_progress.h"
#include "recording/slots.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace
{
std::int64_t monotonicNs()
{
    timespec ts {};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t> (ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Frames handed to the tap by `whenNs` (0 when no block had been handed by then).
std::uint64_t handedBy (const rectest::CrashProgress& p, std::int64_t whenNs)
{
    const std::uint64_t n = p.count.load();
    std::uint64_t best = 0;
    const std::uint64_t first = n > rectest::CrashProgress::entries ? n - rectest::CrashProgress::entries : 0;
    for (std::uint64_t i = first; i < n; ++i)
    {
        const auto& e = p.entry[i % rectest::CrashProgress::entries];
        if (e.timeNs <= whenNs)
            best = std::max (best, e.framesHanded);
    }
    return best;
}

struct FileFrames
{
    std::uint64_t first = 0, end = 0;       // frame numbers [first, end)
    bool contiguous = true;
};

FileFrames framesOf (const rectest::WavContent& w, std::size_t frames)
{
    FileFrames f;
    if (frames == 0)
        return f;
    f.first = rectest::frameNumber (w.samples[0], w.samples[1]);
    for (std::size_t i = 0; i < frames; ++i)
        if (rectest::frameNumber (w.samples[2 * i], w.samples[2 * i + 1]) != f.first + i)
        {
            f.contiguous = false;
            break;
        }
    f.end = f.first + frames;
    return f;
}
} // namespace

TEST (RecorderCrash, KilledWhileRecordingLosesAtMostTheLastSecond)
{
    // Moments after the start: some while the first file is being created, most well into a run
    // of recordings.
    const int delaysMs[] = { 3, 15, 40, 120, 333, 610, 870, 1150, 1420, 1780, 2050, 2400 };
    std::mt19937 rng (20240517);
    int run = 0;
    for (int delayMs : delaysMs)
    {
        ++run;
        SCOPED_TRACE ("run " + std::to_string (run) + ", kill after " + std::to_string (delayMs) + " ms");
        rectest::ScratchDir d;
        const auto data = d.path / "data", root = d.path / "sd", progressFile = d.path / "progress";
        std::filesystem::create_directories (data);
        std::filesystem::create_directories (root);
        const std::string seed = std::to_string (rng() % 100000);

        const pid_t pid = ::fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            ::execl (RECORDING_CRASH_CHILD, RECORDING_CRASH_CHILD, data.c_str(), root.c_str(),
                     progressFile.c_str(), seed.c_str(), static_cast<char*> (nullptr));
            ::_exit (127);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
        const std::int64_t killedAt = monotonicNs();
        ::kill (pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
        ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << "the child ended before the kill";

        // Frames the audio thread had handed over one second before the kill.
        std::uint64_t required = 0;
        if (std::filesystem::exists (progressFile) && std::filesystem::file_size (progressFile) >= sizeof (rectest::CrashProgress))
        {
            const int fd = ::open (progressFile.c_str(), O_RDONLY);
            void* mem = ::mmap (nullptr, sizeof (rectest::CrashProgress), PROT_READ, MAP_SHARED, fd, 0);
            ASSERT_NE (mem, MAP_FAILED);
            required = handedBy (*static_cast<const rectest::CrashProgress*> (mem), killedAt - 1000000000);
            ::munmap (mem, sizeof (rectest::CrashProgress));
            ::close (fd);
        }

        // As the kill left them: each file a valid WAV, its header never claiming more than the
        // file holds, its frames numbered without a gap. The newest holds the last second.
        const auto folder = root / "Music" / "Traxelo2";
        std::vector<std::filesystem::path> files;
        if (std::filesystem::exists (folder))
            for (const auto& e : std::filesystem::directory_iterator (folder))
                files.push_back (e.path());
        std::uint64_t newestEnd = 0, newestFirst = 0;
        std::filesystem::path newest;
        for (const auto& f : files)
        {
            const auto w = rectest::readWav (f);
            ASSERT_TRUE (w.header) << f;
            EXPECT_LE (w.header->dataSize, w.bytes.size() - 44) << f;
            EXPECT_EQ (w.header->dataSize % 4, 0u) << f;
            EXPECT_EQ (w.header->chunkSize, w.header->dataSize + 36) << f;
            const auto frames = framesOf (w, w.header->dataSize / 4);
            EXPECT_TRUE (frames.contiguous) << f;
            if (frames.end > newestEnd || newest.empty())
            {
                newestEnd = frames.end;
                newestFirst = frames.first;
                newest = f;
            }
        }
        if (required > 0 && ! files.empty() && newestFirst < required)
        {
            EXPECT_GE (newestEnd, required) << "the playable part of the newest file ends too early";
        }

        // The next start: the unfinished recording (the one the recorder noted as open, unless the
        // kill came between two recordings) is repaired and listed; with a settings store that
        // survives the process, every recording is.
        std::filesystem::path open;
        if (std::ifstream marker (data / "recording.open"); marker)
        {
            std::string line;
            std::getline (marker, line);
            open = line;
        }
        const bool durableSettings = std::filesystem::exists (data / "settings.db");
        engine::EngineConfig c;
        c.dataDir = data;
        c.storageRoots = { root };
        c.logToFile = false;
        engine::Engine next (c);
        auto& rec = next.createObject ("Main Camera").addComponent<recording::AudioListenerRecorder>();
        rectest::ManualTap tap;
        rec.tap = tap.tap();
        next.tick (1.0 / 60.0);
        EXPECT_FALSE (std::filesystem::exists (rec.markerPath()));

        std::set<std::string> listed;
        for (int i = 0; i < recording::slots::count (next.settings()); ++i)
            listed.insert (next.settings().getString (recording::slots::pathKey (i)));
        for (const auto& f : files)
        {
            const auto w = rectest::readWav (f);
            ASSERT_TRUE (w.header) << f;
            EXPECT_EQ (w.header->dataSize, w.bytes.size() - 44) << f << " after the repair";
            const auto frames = framesOf (w, w.frames());
            EXPECT_TRUE (frames.contiguous) << f;
            if (durableSettings || f == open)
            {
                EXPECT_EQ (listed.count (f.string()), 1u) << f << " is not listed";
            }
        }
    }
}
