// What a performer relies on, heard on rendered audio: rows started any number of cycles apart
// stay together at every output rate, a stereo clip plays as its file, a clip change crossfades,
// and the master limiter keeps the output within full scale without touching quiet music.
#include "audio_test_util.h"

#include <sndfile.h>
#include <unistd.h>

#include <filesystem>

using namespace audiotest;

namespace
{
// Interleaved stereo noise, each side its own.
ClipPtr stereoNoise (std::int64_t frames, int rate, float amp, std::uint32_t seed, float sign = 1.0f)
{
    std::vector<float> s ((std::size_t) frames * 2);
    std::uint32_t x = seed;
    for (auto& v : s)
    {
        x = x * 1664525u + 1013904223u;
        v = sign * amp * ((float) (x >> 8) / 8388608.0f - 1.0f);
    }
    return Clip::fromSamples (std::move (s), 2, rate, "stereo noise");
}

// Renders whole frames of 1/60 s as the hosts do.
void frames (int n)
{
    for (int i = 0; i < n; ++i)
        AudioSystem::instance().renderFor (1.0 / 60);
}
} // namespace

//--------------------------------------------------------------------------------------------------
// Lock-step. A 44.1 kHz loop of 4409 frames is a whole number of output frames at no output rate
// but 44.1 kHz itself (4799.0... at 48 kHz, 2204.5 at 22.05 kHz), so a cycle rounded to output
// frames would show as soon as a row starts cycles after another.
struct LockCase
{
    int rate, block;
};

class LockStep : public OfflineTest, public testing::WithParamInterface<LockCase> {};

TEST_P (LockStep, RowsStartedCyclesApartCancelAgainstRowsStartedTogether)
{
    const auto [outRate, block] = GetParam();
    startAudio (outRate, block);
    auto& sys = AudioSystem::instance();
    constexpr int clipRate = 44100;
    constexpr std::int64_t loopFrames = 4409;
    const auto loop = stereoNoise (loopFrames, clipRate, 0.25f, 11);
    const auto negated = stereoNoise (loopFrames, clipRate, 0.25f, 11, -1.0f);
    sys.clock().setLoop (loop.get());
    EXPECT_DOUBLE_EQ (sys.clock().loopLength(), 4409.0 / 44100.0);

    // Row a starts first; each later row plays the negated loop and starts this many cycles (and
    // a little) later. Once it is in, the sum of a and that row is silence.
    const double cycle = (double) loopFrames / clipRate;
    for (int apart : { 0, 1, 60, 600 })
    {
        SCOPED_TRACE ("cycles apart: " + std::to_string (apart));
        sys.clock().reset();
        Voice a, b;
        for (auto* v : { &a, &b })
        {
            v->setLoop (true);
            v->setGroup (Group::plain);
        }
        a.setClip (loop);
        b.setClip (negated);
        frames (2);
        a.playInPhase();
        if (apart > 0)
            sys.renderFrames ((std::int64_t) std::llround (apart * cycle * outRate) + 37);
        frames (1);
        b.playInPhase();
        frames (1);                                    // b's start ramp
        TapRecorder cap;
        frames (30);
        ASSERT_GT (cap.out.size(), 1000u);
        // The 16-bit floor: half a step of 1/32768.
        EXPECT_LT (maxAbs (cap.out.l), 0.5f / 32768.0f);
        EXPECT_LT (maxAbs (cap.out.r), 0.5f / 32768.0f);
        a.stop();
        b.stop();
        frames (1);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LockStep,
                          testing::Values (LockCase { 22050, 256 }, LockCase { 44100, 333 },
                                           LockCase { 48000, 127 }, LockCase { 96000, 1024 }),
                          [] (const testing::TestParamInfo<LockCase>& i) {
                              return std::to_string (i.param.rate) + "Hz_" + std::to_string (i.param.block);
                          });

TEST_F (OfflineTest, TheClockPositionIsExactAfterManyCycles)
{
    // 185807.07 output frames per cycle at 48 kHz: 60 cycles on, the clock is back at 0 to
    // within a frame, and half a cycle on it reads half the cycle.
    startAudio (48000, 256);
    auto& sys = AudioSystem::instance();
    sys.clock().setLoop (170711, 44100);
    const double cycle = 170711.0 / 44100.0;
    sys.renderFrames ((std::int64_t) 60 * 170711 * 48000 / 44100 + 1);   // 60 cycles, rounded up
    EXPECT_LT (sys.clock().position(), 1e-4);
    sys.renderFrames ((std::int64_t) std::llround (cycle / 2 * 48000));
    EXPECT_NEAR (sys.clock().position(), cycle / 2, 1e-4);
    sys.clock().setLoop (0, 0);                        // no cycle: the running time
    sys.renderFrames (256);
    EXPECT_NEAR (sys.clock().position(), (double) sys.clock().frames() / 48000, 1e-12);
}

//--------------------------------------------------------------------------------------------------
// Unity gain for stereo clips.
TEST_F (OfflineTest, AStereoClipAtPanZeroRendersAsItsFileToTheLastBit)
{
    // A 16-bit stereo file, decoded, played at pan 0 on the plain group and written as the
    // listener's 16-bit output: the samples are the file's.
    startAudio (44100, 256);
    const auto dir = std::filesystem::temp_directory_path() / ("traxelo-unity-" + std::to_string (::getpid()));
    std::filesystem::create_directories (dir);
    const auto in = dir / "in.wav", out = dir / "out.wav";
    constexpr int frames16 = 44100;
    std::vector<std::int16_t> pcm ((std::size_t) frames16 * 2);
    std::uint32_t x = 5;
    for (auto& s : pcm)
    {
        x = x * 1664525u + 1013904223u;
        s = (std::int16_t) ((int) (x >> 16) % 28000 - 14000);
    }
    {
        SF_INFO info {};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open (in.c_str(), SFM_WRITE, &info);
        ASSERT_NE (f, nullptr);
        sf_writef_short (f, pcm.data(), frames16);
        sf_close (f);
    }
    auto loaded = loadClipNow (in.string());
    ASSERT_NE (loaded.clip, nullptr) << loaded.error;

    auto& sys = AudioSystem::instance();
    ASSERT_TRUE (sys.writeOutputTo (out.string()));
    Voice v;
    v.setClip (loaded.clip);
    v.setGroup (Group::plain);
    v.play();
    sys.renderFrames (frames16 + 4096);
    sys.closeOutput();

    SF_INFO info {};
    SNDFILE* f = sf_open (out.c_str(), SFM_READ, &info);
    ASSERT_NE (f, nullptr);
    std::vector<std::int16_t> got ((std::size_t) info.frames * 2);
    sf_readf_short (f, got.data(), info.frames);
    sf_close (f);
    const auto delay = (std::size_t) sys.mixer().latencyFrames();
    ASSERT_GE (got.size(), pcm.size() + delay * 2);
    for (std::size_t i = 0; i < delay * 2; ++i)
        ASSERT_EQ (got[i], 0) << i;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i)
        differ += got[i + delay * 2] != pcm[i];
    EXPECT_EQ (differ, 0u);
    std::filesystem::remove_all (dir);
}

TEST_F (OfflineTest, StereoClipsPanAsABalanceMonoClipsAtConstantPower)
{
    startAudio (44100, 256);
    struct Case { int channels; float pan; double left, right; };
    const Case cases[] = {
        { 2, 0.0f, 1.0, 1.0 }, { 2, 0.5f, 0.5, 1.0 }, { 2, -0.5f, 1.0, 0.5 }, { 2, 1.0f, 0.0, 1.0 }, { 2, -1.0f, 1.0, 0.0 },
        { 1, 0.0f, std::sqrt (0.5), std::sqrt (0.5) }, { 1, 1.0f, 0.0, 1.0 }, { 1, -0.5f, std::cos (pi / 8), std::sin (pi / 8) },
    };
    for (const auto& c : cases)
    {
        Voice v;
        v.setClip (sine (441, 0.5, 44100, 0.5f, c.channels));
        v.setPan (c.pan);
        v.setLoop (true);
        v.play();
        const auto out = render (0.25);
        const auto from = (std::size_t) 4410;
        const double in = 0.5 / std::sqrt (2.0);
        EXPECT_NEAR (rms (out.l, from) / in, c.left, 1e-3) << c.channels << " ch, pan " << c.pan;
        EXPECT_NEAR (rms (out.r, from) / in, c.right, 1e-3) << c.channels << " ch, pan " << c.pan;
        v.stop();
        render (0.01);
    }
}

//--------------------------------------------------------------------------------------------------
// Clip changes on a playing voice crossfade.
TEST_F (OfflineTest, AClipChangeOnAPlayingVoiceCrossfadesWithoutAStep)
{
    // Two loud sines of different phase: cutting one and starting the other would step by up to
    // their difference. A crossfade keeps every step within what the sines do on their own.
    startAudio (48000, 256);
    auto& sys = AudioSystem::instance();
    const auto a = sine (440, 1.0, 44100, 0.6f, 2);
    std::vector<float> bs (44100 * 2);
    for (std::size_t i = 0; i < 44100; ++i)
        bs[2 * i] = bs[2 * i + 1] = 0.6f * (float) std::cos (2 * pi * 440 * (double) i / 44100);
    const auto b = Clip::fromSamples (std::move (bs), 2, 44100);
    sys.clock().setLoop (a.get());
    Voice v;
    v.setLoop (true);
    v.setClip (a);
    v.playInPhase();
    TapRecorder cap;
    frames (7);
    {
        CommandBatch batch;                         // as a row switches loops
        v.setClip (b);
        v.playInPhase();
    }
    frames (7);
    {
        CommandBatch batch;                         // as a preset load: the clock back to 0
        v.setClip (a);
        sys.clock().reset();
        v.playInPhase();
    }
    frames (7);
    const float own = (float) (2 * pi * 440 / 48000 * 0.6);    // the sine's largest step
    // The switch (near frame 5600): within the crossfade no step beyond the sines' own. The
    // reset (near frame 11200): the new loop starts at its beginning while the old one fades,
    // so the steps are at most both loops' own.
    const std::vector<float> switchPart (cap.out.l.begin(), cap.out.l.begin() + 9000);
    const std::vector<float> resetPart (cap.out.l.begin() + 9000, cap.out.l.end());
    EXPECT_LT (maxStep (switchPart, 2), own * 1.1f);
    EXPECT_LT (maxStep (resetPart, 1), own * 2.0f);
    EXPECT_LT (maxStep (cap.out.r, 2), own * 2.0f);
    EXPECT_GT (rms (cap.out.l), 0.3);
}

TEST_F (OfflineTest, AOneShotSoundingAtAClipChangeFadesOutInsteadOfBeingCut)
{
    startAudio (44100, 64);
    Voice v;
    v.setClip (Clip::fromSamples (std::vector<float> (44100, 0.5f), 1, 44100));
    v.play();
    TapRecorder cap;
    AudioSystem::instance().renderFrames (640);
    v.setClip (Clip::fromSamples (std::vector<float> (44100, 0.25f), 1, 44100));
    AudioSystem::instance().renderFrames (2048);
    // After its start, no step of more than the fade's slope (0.5 · 0.7071 over 441 frames), and
    // silence after the fade.
    EXPECT_LT (maxStep (cap.out.l, 200), 0.36f / 441.0f * 1.5f);
    EXPECT_EQ (maxAbs (cap.out.l, 640 + 441 + 70), 0.0f);
    EXPECT_FALSE (v.isPlaying());
}

//--------------------------------------------------------------------------------------------------
// The master limiter.
TEST_F (OfflineTest, TheLimiterHoldsLoudMixesWithinFullScaleAndLeavesQuietOnesBitIdentical)
{
    // A loud mix: twelve voices of noise and low sines adding up far past full scale. A quiet one:
    // the same at a twelfth of the level. Each renders with the limiter on and off.
    auto renderSet = [] (float level, bool limiter) {
        AudioSystem::instance().startOffline (44100, 256);
        AudioSystem::instance().mixer().setLimiter (limiter);
        std::vector<std::unique_ptr<Voice>> voices;
        for (int k = 0; k < 12; ++k)
        {
            auto v = std::make_unique<Voice>();
            v->setClip (k % 2 == 0 ? noise (1.0, 44100, level, (std::uint32_t) k + 3) : sine (55.0 * (k + 1), 1.0, 44100, level));
            v->setLoop (true);
            v->setPan ((float) (k % 3 - 1) * 0.5f);
            v->setGroup (k < 6 ? Group::plain : Group::echo);
            v->play();
            voices.push_back (std::move (v));
        }
        auto out = render (2.0);
        while (! voices.empty())
            voices.pop_back();         // slots freed in reverse, so the next set mixes in the same order
        AudioSystem::instance().mixer().setLimiter (true);
        return out;
    };
    const auto loudOff = renderSet (0.4f, false);
    const auto loudOn = renderSet (0.4f, true);
    EXPECT_GT (maxAbs (loudOff.l), 1.5f);                        // the set does clip without it
    EXPECT_LE (maxAbs (loudOn.l), AudioSystem::instance().mixer().limiterCeiling);
    EXPECT_LE (maxAbs (loudOn.r), AudioSystem::instance().mixer().limiterCeiling);
    // Limiting, not clipping: the loud set keeps most of its level.
    EXPECT_GT (rms (loudOn.l), 0.3 * rms (loudOff.l));

    // Below the ceiling the limiter's output is its input, bit for bit, after its look-ahead.
    const auto quietOff = renderSet (0.03f, false);
    const auto quietOn = renderSet (0.03f, true);
    ASSERT_LT (maxAbs (quietOff.l), 0.9f);
    const auto delay = (std::size_t) std::lround (0.0015 * 44100) - 1;
    ASSERT_EQ (quietOn.size(), quietOff.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i + delay < quietOn.size(); ++i)
        differ += quietOn.l[i + delay] != quietOff.l[i] || quietOn.r[i + delay] != quietOff.r[i];
    EXPECT_EQ (differ, 0u);
    EXPECT_EQ (maxAbs (quietOn.l, 0, delay), 0.0f);
}

TEST_F (OfflineTest, TheLimiterReturnsToUnityAfterAPeakAndDelaysBySteadyFrames)
{
    // One loud burst in a quiet sine: during the burst the output stays within the ceiling; once
    // the gain has come back the output is the input again, bit for bit, delayed by the
    // look-ahead.
    startAudio (48000, 333);
    auto& sys = AudioSystem::instance();
    const int rate = 48000;
    std::vector<float> s ((std::size_t) rate * 3);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = (i >= 4800 && i < 9600 ? 3.0f : 0.2f) * (float) std::sin (2 * pi * 300 * (double) i / rate);
    const auto clip = Clip::fromSamples (s, 1, rate);
    Voice v;
    v.setClip (clip);
    v.setPan (-1.0f);                                         // the left side gets the clip as it is
    v.play();
    const auto out = render (3.0);
    const auto delay = (std::size_t) sys.mixer().latencyFrames();
    EXPECT_EQ (delay, (std::size_t) 71);                      // 1.5 ms at 48 kHz, less one frame
    EXPECT_LE (maxAbs (out.l), 0.944f);
    EXPECT_GT (maxAbs (out.l, 4800 + delay, 9600 + delay), 0.9f);
    for (std::size_t i = (std::size_t) rate * 2; i < s.size() - delay; ++i)
        ASSERT_EQ (out.l[i + delay], s[i]) << i;
    for (std::size_t i = 0; i + delay < 4800; ++i)           // before the burst's look-ahead too
        ASSERT_EQ (out.l[i + delay], s[i]) << i;
}
