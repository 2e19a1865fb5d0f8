// The tap and the writer thread: channel handling, what a close keeps, a full ring, the header
// kept current while recording, and a tap that never allocates.
#include "alloc_count.h"
#include "recording/mix_writer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace
{
// Waits for a condition the writer thread brings about; a generous cap keeps a broken writer
// from hanging the suite.
template <class F>
bool eventually (F condition)
{
    for (int i = 0; i < 20000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return condition();
}

// Sample values that say which frame they belong to: left = frame % 16384, right = frame / 16384,
// each placed half a step above its integer so that the truncating conversion returns it exactly.
float code (std::uint64_t v) { return (static_cast<float> (v) + 0.5f) / 32767.0f; }
std::uint64_t frameOf (std::int16_t left, std::int16_t right)
{
    return static_cast<std::uint64_t> (left) + 16384u * static_cast<std::uint64_t> (right);
}
void fillCoded (std::vector<float>& block, std::uint64_t firstFrame)
{
    for (std::size_t f = 0; f < block.size() / 2; ++f)
    {
        const std::uint64_t frame = firstFrame + f;
        block[2 * f] = code (frame % 16384);
        block[2 * f + 1] = code (frame / 16384);
    }
}
} // namespace

TEST (MixWriter, ChannelLayouts)
{
    struct Case
    {
        int channels;
        std::vector<float> in;
        std::vector<std::int16_t> out;
    };
    const Case cases[] = {
        { 2, { 1.0f, -1.0f, 0.5f, 0.0f }, { 31128, -31128, 16383, 0 } },
        { 1, { 0.5f, -1.0f }, { 16383, 16383, -31128, -31128 } },                 // mono to both sides
        { 4, { 0.5f, -0.5f, 9.0f, 9.0f, 1.0f, 0.0f, 9.0f, 9.0f }, { 16383, -16383, 31128, 0 } },
        { 2, { 0.5f, 0.5f, 1.0f }, { 16383, 16383 } },                             // partial frame dropped
        { 0, { 0.5f, 0.5f }, {} },
    };
    for (const auto& c : cases)
    {
        rectest::ScratchDir d;
        recording::MixWriter w;
        std::string error;
        ASSERT_TRUE (w.open (d.path / "c.wav", 44100, error)) << error;
        w.recOutput = true;
        w.onBlock (c.in, c.channels);
        ASSERT_TRUE (w.close().ok);
        EXPECT_EQ (rectest::readWav (d.path / "c.wav").samples, c.out) << c.channels << " channels";
    }
}

TEST (MixWriter, BlocksCountOnlyWhileRecordingAndOpen)
{
    rectest::ScratchDir d;
    recording::MixWriter w;
    std::vector<float> block (2 * 64, 0.5f);
    w.recOutput = true;
    w.onBlock (block, 2);                       // no file yet
    std::string error;
    ASSERT_TRUE (w.open (d.path / "g.wav", 44100, error));
    w.onBlock (block, 2);                       // open keeps the flag: still true, appended
    w.recOutput = false;
    w.onBlock (block, 2);                       // suspended: dropped, not counted as lost
    w.recOutput = true;
    w.onBlock (block, 2);
    const auto r = w.close();
    EXPECT_TRUE (r.ok);
    EXPECT_EQ (r.frames, 128u);
    EXPECT_FALSE (w.recOutput);                 // the close clears it
    w.recOutput = true;                         // a stale restore after the close
    w.onBlock (block, 2);
    EXPECT_EQ (rectest::readWav (d.path / "g.wav").frames(), 128u);
    EXPECT_EQ (w.droppedBlocks(), 0u);
}

// An audio thread feeds numbered frames without pause while the main thread closes at a random
// moment. The file holds every frame from the first up to at least the last block handed over
// before the close began, without a gap, and nothing more arrives after the close.
TEST (MixWriter, CloseKeepsEveryAcceptedBlockAndNothingAfter)
{
    std::mt19937 rng (1234);
    for (int run = 0; run < 40; ++run)
    {
        rectest::ScratchDir d;
        recording::MixWriter w;
        const int blockFrames = 1 + static_cast<int> (rng() % 300);      // odd sizes too
        w.prepare (44100, blockFrames, 4.0);
        std::string error;
        const auto path = d.path / "o.wav";
        ASSERT_TRUE (w.open (path, 44100, error)) << error;
        w.recOutput = true;

        std::atomic<std::uint64_t> handed { 0 };        // frames whose onBlock returned
        std::atomic<bool> quit { false };
        std::thread audio ([&] {
            std::vector<float> block (static_cast<std::size_t> (blockFrames) * 2);
            std::uint64_t frame = 0;
            while (! quit.load())
            {
                fillCoded (block, frame);
                w.onBlock (block, 2);
                frame += static_cast<std::uint64_t> (blockFrames);
                handed.store (frame);
                if (frame > 44100 * 3)                  // stay inside the ring
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
        std::this_thread::sleep_for (std::chrono::microseconds (rng() % 20000));
        const std::uint64_t before = handed.load();
        const auto r = w.close();
        const auto sizeAtClose = std::filesystem::file_size (path);
        // The audio thread hands over a few more blocks after the close, then stops; the file is
        // checked once it has been joined.
        const std::uint64_t atClose = handed.load();
        EXPECT_TRUE (eventually ([&] { return handed.load() >= atClose + 4 * static_cast<std::uint64_t> (blockFrames); }));
        quit = true;
        audio.join();

        ASSERT_TRUE (r.ok) << r.error;
        EXPECT_EQ (w.droppedBlocks(), 0u);
        EXPECT_EQ (std::filesystem::file_size (path), sizeAtClose);
        const auto wav = rectest::readWav (path);
        ASSERT_TRUE (wav.header);
        EXPECT_EQ (wav.header->dataSize, wav.bytes.size() - 44);
        EXPECT_GE (wav.frames(), before) << "run " << run;
        EXPECT_EQ (wav.frames() % static_cast<std::size_t> (blockFrames), 0u);
        EXPECT_EQ (r.frames, wav.frames());
        for (std::size_t f = 0; f < wav.frames(); ++f)
            ASSERT_EQ (frameOf (wav.samples[2 * f], wav.samples[2 * f + 1]), f) << "run " << run;
    }
}

// A writer that does not get to run (its idle wait is an hour and nothing wakes it) lets the ring
// fill: the blocks that do not fit are dropped whole and counted, the tap never waits.
TEST (MixWriter, FullRingDropsWholeBlocksAndCountsThem)
{
    rectest::ScratchDir d;
    recording::MixWriter w;
    w.setTimings (std::chrono::milliseconds (500), std::chrono::hours (1));
    w.prepare (1000, 0, 1.0);                   // 2000 samples, rounded up to 2048
    ASSERT_EQ (w.ringCapacity(), 2048u);
    std::string error;
    ASSERT_TRUE (w.open (d.path / "f.wav", 1000, error));
    w.recOutput = true;
    std::vector<float> block (2 * 300, 0.25f);
    for (int i = 0; i < 5; ++i)
        w.onBlock (block, 2);                   // 3 fit (1800 samples), 2 do not
    const auto r = w.close();
    EXPECT_EQ (w.droppedBlocks(), 2u);
    EXPECT_EQ (r.frames, 900u);
    EXPECT_EQ (rectest::readWav (d.path / "f.wav").frames(), 900u);
}

TEST (MixWriter, HeaderFollowsTheDataWhileRecording)
{
    rectest::ScratchDir d;
    recording::MixWriter w;
    w.setTimings (std::chrono::milliseconds (0), std::chrono::milliseconds (1));
    std::string error;
    const auto path = d.path / "h.wav";
    ASSERT_TRUE (w.open (path, 48000, error));
    w.recOutput = true;
    std::vector<float> block (2 * 480, 0.5f);
    for (int i = 0; i < 100; ++i)
        w.onBlock (block, 2);                   // one second
    // The file is read while it stays open: its header catches up with its data.
    const bool current = eventually ([&] {
        const auto wav = rectest::readWav (path);
        return wav.header && wav.bytes.size() == 44 + 192000 && wav.header->dataSize == 192000
            && wav.header->chunkSize == 192036;
    });
    EXPECT_TRUE (current);
    EXPECT_TRUE (w.isOpen());
    w.close();
}

TEST (MixWriter, TapDoesNotAllocate)
{
    rectest::ScratchDir d;
    recording::MixWriter w;
    w.prepare (48000, 256);
    std::string error;
    ASSERT_TRUE (w.open (d.path / "a.wav", 48000, error));
    w.recOutput = true;
    std::vector<float> stereo (2 * 256, 0.3f), mono (256, -0.3f), quad (4 * 256, 0.1f);
    int counted = -1, probe = -1;
    std::thread audio ([&] {
        rectest::countAllocationsOnThisThread (true);
        static std::unique_ptr<int> kept;
        kept = std::make_unique<int> (1);           // the counter itself works
        kept.reset();
        probe = rectest::allocationsCounted();
        rectest::countAllocationsOnThisThread (true);
        for (int i = 0; i < 2000; ++i)
        {
            w.onBlock (stereo, 2);
            w.onBlock (mono, 1);
            w.onBlock (quad, 4);
            if (i == 1000)
                w.recOutput = false;            // suspended blocks take the same path
            if (i == 1500)
                w.recOutput = true;
        }
        rectest::countAllocationsOnThisThread (false);
        counted = rectest::allocationsCounted();
    });
    audio.join();
    EXPECT_EQ (probe, 1);
    EXPECT_EQ (counted, 0);
    EXPECT_TRUE (w.close().ok);
}
