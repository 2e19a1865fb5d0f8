// Voice, listener and clock semantics, and the offline renderer's time keeping.
#include "audio_test_util.h"

using namespace audiotest;

namespace
{
class Voices : public OfflineTest
{
protected:
    void SetUp() override
    {
        startAudio (rate, 256);
        AudioSystem::instance().mixer().setLimiter (false);    // timing to the sample
    }
    static constexpr int rate = 48000;
    void blocks (int n) { AudioSystem::instance().renderFrames ((std::int64_t) n * 256); }
};
} // namespace

TEST_F (Voices, PlayPauseStopAndPositionFollowTheMixedBlocks)
{
    Voice v;
    v.setClip (noise (2.0, rate));
    EXPECT_FALSE (v.isPlaying());

    v.setPosition (0.5);
    v.play();
    EXPECT_FALSE (v.isPlaying());                     // nothing mixed yet
    blocks (10);
    EXPECT_TRUE (v.isPlaying());
    EXPECT_DOUBLE_EQ (v.position(), 0.5 + 2560.0 / rate);

    v.pause();
    blocks (4);
    EXPECT_FALSE (v.isPlaying());
    EXPECT_DOUBLE_EQ (v.position(), 0.5 + 2560.0 / rate);   // pause keeps the position

    v.play();                                          // resumes where it paused
    blocks (2);
    EXPECT_DOUBLE_EQ (v.position(), 0.5 + 3072.0 / rate);

    v.play();                                          // playing: restarts from 0
    blocks (1);
    EXPECT_DOUBLE_EQ (v.position(), 256.0 / rate);

    v.stop();
    blocks (1);
    EXPECT_FALSE (v.isPlaying());
    EXPECT_EQ (v.position(), 0.0);

    v.setPosition (99.0);                              // clamped to the clip
    blocks (1);
    EXPECT_DOUBLE_EQ (v.position(), 2.0);
}

TEST_F (Voices, LoopingWrapsAndNonLoopingStopsAtTheEnd)
{
    Voice looping, once;
    looping.setClip (noise (0.1, rate));
    once.setClip (noise (0.1, rate));
    looping.setLoop (true);
    looping.play();
    once.play();
    AudioSystem::instance().renderFrames (7200);     // 1.5 lengths
    EXPECT_TRUE (looping.isPlaying());
    EXPECT_NEAR (looping.position(), 0.05, 1e-9);
    EXPECT_FALSE (once.isPlaying());
    EXPECT_EQ (once.position(), 0.0);
}

TEST_F (Voices, EdgesOfTheVoiceApi)
{
    // No clip: play does nothing. Volume scales, mute silences while time goes on, a new clip
    // stops the voice.
    Voice empty;
    empty.play();
    blocks (1);
    EXPECT_FALSE (empty.isPlaying());

    const auto clip = sine (1000, 1, rate);
    Voice v;
    v.setClip (clip);
    v.setLoop (true);
    v.setVolume (0.5f);
    v.play();
    auto out = render (0.1);
    EXPECT_NEAR (maxAbs (out.l), 0.5 * 0.5 * std::sqrt (0.5), 1e-3);

    v.setMute (true);
    blocks (1);
    out = render (0.1);
    EXPECT_EQ (maxAbs (out.l), 0.0f);
    EXPECT_TRUE (v.isPlaying());

    v.setClip (clip);
    blocks (1);
    EXPECT_FALSE (v.isPlaying());
    EXPECT_EQ (v.position(), 0.0);

    // Out-of-range values are held to their ranges.
    v.setVolume (3.0f);
    v.setPitch (-1.0f);
    v.setPan (-7.0f);
    EXPECT_EQ (v.volume(), 1.0f);
    EXPECT_EQ (v.pitch(), 0.0f);
    EXPECT_EQ (v.pan(), -1.0f);
}

TEST_F (Voices, ABatchReachesTheAudioAtOneFrame)
{
    Voice a, b;
    a.setClip (noise (1, rate, 0.5f, 3));
    b.setClip (noise (1, rate, 0.5f, 3, -1.0f));
    TapRecorder cap;
    {
        CommandBatch batch;
        a.play();
        blocks (3);                     // the audio runs on; the batch is not yet published
        EXPECT_FALSE (a.isPlaying());
        b.play();
    }
    blocks (20);
    EXPECT_TRUE (a.isPlaying());
    ASSERT_EQ (cap.out.size(), 23u * 256);
    EXPECT_EQ (maxAbs (cap.out.l), 0.0f);      // started together: they cancel from the first frame

    // Without a batch, a block between the two starts is heard.
    a.stop();
    b.stop();
    blocks (2);
    TapRecorder apart;
    a.play();
    blocks (1);
    b.play();
    blocks (4);
    EXPECT_GT (maxAbs (apart.out.l), 0.0f);
}

TEST_F (Voices, GlobalPauseSilencesAndFreezesVoicesAndClock)
{
    auto& sys = AudioSystem::instance();
    Voice v;
    v.setClip (sine (300, 1, rate));
    v.setLoop (true);
    v.play();
    blocks (8);
    sys.listener().setPaused (true);
    blocks (1);                                      // the fade-out block
    const double pos = v.position();
    const auto clock = sys.clock().frames();
    auto out = render (0.5);
    EXPECT_EQ (maxAbs (out.l), 0.0f);
    EXPECT_EQ (v.position(), pos);
    EXPECT_EQ (sys.clock().frames(), clock);
    EXPECT_TRUE (sys.listener().paused());

    sys.listener().setPaused (false);
    out = render (0.1);
    EXPECT_GT (maxAbs (out.l), 0.1f);
    EXPECT_GT (v.position(), pos);
    EXPECT_EQ (sys.clock().frames(), clock + (std::int64_t) out.size());
}

TEST_F (Voices, LoopClockCountsWrapsPausesAndResets)
{
    auto& clock = AudioSystem::instance().clock();
    clock.setLoopLength (0.25);
    blocks (100);                                    // 25600 frames
    EXPECT_EQ (clock.frames(), 25600);
    EXPECT_DOUBLE_EQ (clock.position(), (25600 % 12000) / (double) rate);
    clock.setPaused (true);
    blocks (10);
    EXPECT_EQ (clock.frames(), 25600);
    clock.setPaused (false);
    clock.reset();
    blocks (1);
    EXPECT_EQ (clock.frames(), 256);

    // A voice started in phase enters at the clock's position, wrapped to its clip.
    Voice v;
    v.setClip (noise (0.1, rate));                   // 4800 frames
    v.setLoop (true);
    blocks (39);                                     // clock at 10240
    v.playInPhase();
    blocks (1);
    EXPECT_DOUBLE_EQ (v.position(), ((10240 % 12000) % 4800 + 256) / (double) rate);
}

TEST_F (Voices, TapsCannotChangeWhatIsHeard)
{
    auto& listener = AudioSystem::instance().listener();
    // A misbehaving subscriber writes over its block; the next subscriber and the spectrum still
    // see the real output.
    const auto vandal = listener.subscribe ([] (std::span<const float> s, int) {
        auto* p = const_cast<float*> (s.data());
        for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0.0f;
    });
    Voice v;
    v.setClip (sine (1500, 1, rate));
    v.setLoop (true);
    v.play();
    const auto out = render (0.2);
    listener.unsubscribe (vandal);
    EXPECT_GT (maxAbs (out.l), 0.3f);
    const auto bins = listener.spectrum (0);
    EXPECT_GT (*std::max_element (bins.begin(), bins.end()), 0.05f);
}

TEST_F (Voices, SpectrumPeaksAtTheSineBin)
{
    // A sine on bin 20 (20 x rate / 256 Hz) of amplitude A reads A/2 there; the window keeps it
    // from leaking far.
    const double freq = 20.0 * rate / 256;
    Voice v;
    v.setClip (sine (freq, 1, rate, 0.8f, 2));
    v.setLoop (true);
    v.setPan (-1.0f);
    v.play();
    blocks (20);
    const auto left = AudioSystem::instance().listener().spectrum (0);
    const auto right = AudioSystem::instance().listener().spectrum (1);
    EXPECT_NEAR (left[20], 0.4f, 0.01f);
    EXPECT_LT (left[14], 1e-4f);
    EXPECT_LT (left[26], 1e-4f);
    EXPECT_EQ (*std::max_element (right.begin(), right.end()), 0.0f);
}

TEST (OfflineRenderer, RendersExactlyTheFramesVirtualTimeCovers)
{
    for (const auto& f : formats)
    {
        auto& sys = AudioSystem::instance();
        ASSERT_TRUE (sys.startOffline (f.rate, f.block));
        std::int64_t frames = 0;
        for (int frame = 1; frame <= 60 * 60 * 5; ++frame)      // five minutes at 60 frames a second
        {
            sys.renderFor (1.0 / 60);
            const auto covered = (std::int64_t) frame * f.rate / 60;
            frames = sys.framesRendered();
            ASSERT_LE (frames, covered);
            ASSERT_GT (frames + f.block, covered) << "a whole block was owed";
            ASSERT_EQ (frames % f.block, 0);
        }
        EXPECT_EQ (frames, (std::int64_t) 300 * f.rate / f.block * f.block);
        sys.shutdown();
    }
}
