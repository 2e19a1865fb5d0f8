// Paced loads: offline, an import reads its file only as the virtual clock grants, so its
// progress is seen frame by frame and is the same on every run.
#include "audio_test_util.h"
#include "sound_files.h"
#include "support/needs.h"

using namespace audiotest;

namespace
{
class PacedLoad : public OfflineTest
{
protected:
    void SetUp() override { startAudio (44100, 256); }

    // Renders frame by frame until the job is done; returns the progress seen before each frame.
    std::vector<float> follow (LoadJob& job)
    {
        std::vector<float> seen;
        for (int i = 0; i < 10000 && ! job.done(); ++i)
        {
            seen.push_back (job.progress());
            AudioSystem::instance().renderFor (1.0 / 60);
        }
        return seen;
    }
};
} // namespace

TEST_F (PacedLoad, ReadsAsTheVirtualClockGrantsTheSameOnEveryRun)
{
    TRAXELO_NEEDS (canWriteMp3(), "a libsndfile that writes MP3");
    const auto path = scratchDir() / "paced.mp3";
    ASSERT_TRUE (writeSound (path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, testTone (44100, 2, 20.0)));
    const auto size = (double) std::filesystem::file_size (path);
    const double rate = 64.0 * 1024;            // bytes per virtual second

    std::vector<std::vector<float>> runs;
    for (int run = 0; run < 2; ++run)
    {
        auto job = loadClipPaced (path.string(), LoadMode::streamed, rate);
        EXPECT_FALSE (job->done());             // nothing happens before the clock moves
        EXPECT_EQ (job->progress(), 0.0f);
        runs.push_back (follow (*job));
        ASSERT_TRUE (job->done());
        ASSERT_NE (job->clip(), nullptr) << job->error();
        EXPECT_NEAR (job->clip()->lengthSeconds(), 20.0, 0.05);
        EXPECT_EQ (job->progress(), 1.0f);
    }
    EXPECT_EQ (runs[0], runs[1]);
    // The file is read through once (its frame headers a second time), at that rate; the progress
    // rises with the reading.
    const double seconds = (double) runs[0].size() / 60.0;
    EXPECT_GE (seconds, size / rate);
    EXPECT_LE (seconds, 2.0 * size / rate);
    EXPECT_TRUE (std::is_sorted (runs[0].begin(), runs[0].end()));
    EXPECT_GT (runs[0][runs[0].size() / 2], 0.3f);
    EXPECT_LT (runs[0][runs[0].size() / 2], 0.7f);

    // Waiting for it lifts the limit: no rendering needed.
    auto waited = loadClipPaced (path.string(), LoadMode::streamed, rate);
    waited->wait();
    EXPECT_NE (waited->clip(), nullptr);
    std::filesystem::remove (path);
}

TEST_F (PacedLoad, AFailureIsSeenAfterTheFirstFrameToo)
{
    auto job = loadClipPaced ((scratchDir() / "missing.mp3").string(), LoadMode::streamed, 1e6);
    EXPECT_FALSE (job->done());
    AudioSystem::instance().renderFor (1.0 / 60);
    EXPECT_TRUE (job->done());
    EXPECT_NE (job->error().find ("file not found"), std::string::npos);
}

TEST_F (PacedLoad, WithADeviceItIsAnOrdinaryLoad)
{
    AudioSystem::instance().shutdown();
    const auto path = scratchDir() / "device.wav";
    ASSERT_TRUE (writeSound (path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, testTone (44100, 1, 0.5)));
    auto job = loadClipPaced (path.string(), LoadMode::streamed, 1.0);
    job->wait();
    ASSERT_NE (job->clip(), nullptr) << job->error();
    EXPECT_NEAR (job->clip()->lengthSeconds(), 0.5, 0.01);
}
