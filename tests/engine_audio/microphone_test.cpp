// The microphone: device list for each source, capture into a looping or one-shot buffer with a
// write position, fed from a WAV file at the render pace.
#include "audio_test_util.h"
#include "sound_files.h"

using namespace audiotest;

namespace
{
class Mic : public OfflineTest
{
protected:
    void TearDown() override
    {
        AudioSystem::instance().setMicrophoneFile ("");
        OfflineTest::TearDown();
    }
    std::string useFile (int rate, double seconds)
    {
        const auto path = scratchDir() / ("mic-" + std::to_string (rate) + ".wav");
        source = testTone (rate, 2, seconds, 500.0);
        EXPECT_TRUE (writeSound (path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 2, source));
        EXPECT_TRUE (AudioSystem::instance().setMicrophoneFile (path.string()));
        const auto names = Microphone::devices();
        EXPECT_EQ (names.size(), 1u);
        return names.empty() ? std::string() : names[0];
    }
    std::vector<float> source;     // stereo; the capture gets its mix to mono
};
} // namespace

TEST_F (Mic, NoSourceMeansNoDevice)
{
    startAudio (44100, 512);
    AudioSystem::instance().setMicrophoneNone();
    EXPECT_TRUE (Microphone::devices().empty());
    EXPECT_EQ (Microphone::start ("anything", true, 20, 44100), nullptr);
    EXPECT_FALSE (Microphone::isRecording ("anything"));
}

TEST_F (Mic, FileIsCapturedAtTheRenderPace)
{
    struct Case { int outputRate, fileRate, captureRate; };
    const Case cases[] = { { 44100, 44100, 44100 }, { 48000, 44100, 44100 }, { 44100, 22050, 44100 } };
    for (const auto& c : cases)
    {
        startAudio (c.outputRate, 333);
        const auto device = useFile (c.fileRate, 2.0);
        auto cap = Microphone::start (device, true, 20, c.captureRate);
        ASSERT_NE (cap, nullptr);
        EXPECT_EQ (cap->frames(), 20 * c.captureRate);
        EXPECT_TRUE (Microphone::isRecording (device));
        for (int f = 0; f < 60; ++f)
            AudioSystem::instance().renderFor (1.0 / 60);
        // One second of virtual time wrote one second of capture (up to the block remainder).
        const auto expected = (double) AudioSystem::instance().framesRendered() * c.captureRate / c.outputRate;
        EXPECT_NEAR ((double) cap->position(), expected, 1.0);
        EXPECT_EQ (Microphone::position (device), cap->position());
        // What it holds is the file, mixed to mono.
        std::vector<float> got (1000);
        cap->read (1000, got);
        float worst = 0;
        for (int i = 0; i < 1000; ++i)
        {
            const double at = (1000.0 + i) * c.fileRate / c.captureRate;
            const auto k = (std::size_t) at;
            if (at != (double) k) continue;     // resampled positions are checked by level below
            worst = std::max (worst, std::abs (got[(size_t) i] - 0.5f * (source[2 * k] + source[2 * k + 1])));
        }
        EXPECT_LT (worst, 1e-6f);
        std::vector<float> all ((size_t) cap->position());
        cap->read (0, all);
        EXPECT_GT (rms (all), 0.2);
        Microphone::end (device);
        const auto stopped = cap->position();
        AudioSystem::instance().renderFor (0.5);
        EXPECT_EQ (cap->position(), stopped);
        EXPECT_FALSE (cap->isCapturing());
        AudioSystem::instance().shutdown();
    }
}

TEST_F (Mic, LoopingBufferWrapsAndOneShotBufferStopsFull)
{
    startAudio (44100, 441);
    const auto device = useFile (44100, 0.5);
    auto looping = Microphone::start (device, true, 1, 44100);
    ASSERT_NE (looping, nullptr);
    AudioSystem::instance().renderFrames (44100 + 22050);
    EXPECT_EQ (looping->position(), 22050);                 // wrapped once
    EXPECT_TRUE (looping->isCapturing());
    // Past the end of the file the microphone hears silence.
    std::vector<float> tail (1000);
    looping->read (30000, tail);
    EXPECT_EQ (maxAbs (tail), 0.0f);

    auto once = Microphone::start (device, false, 1, 44100);    // a new capture replaces the old
    EXPECT_FALSE (looping->isCapturing());
    AudioSystem::instance().renderFrames (3 * 44100);
    EXPECT_FALSE (once->isCapturing());
    EXPECT_EQ (once->position(), 44100);
    const auto clip = once->toClip ("RecordedSound", 22050);
    EXPECT_EQ (clip->frames(), 22050);
    EXPECT_EQ (clip->channels(), 1);
    EXPECT_EQ (clip->frequency(), 44100);
    EXPECT_EQ (clip->name(), "RecordedSound");
    EXPECT_NEAR (clip->samples()[100], 0.5f * (source[200] + source[201]), 1e-6f);
    Microphone::end (device);
}
