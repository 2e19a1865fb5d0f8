// The sampler: the cut to what was recorded, the level detector's thresholds, smoothing and
// hold, a capture ended by a press, by the 15 s limit and by the detector, play and stop, a hold
// that records anew, and the refusals.
#include "fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mictest;

TEST (SamplerCut, KeepsFromTheFirstSoundToTheLastWithAtLeast101Samples)
{
    struct Case { const char* what; std::size_t size; std::vector<std::size_t> nonZero; std::optional<std::pair<std::size_t, std::size_t>> range; };
    const Case cases[] = {
        { "all zeros", 882000, {}, std::nullopt },
        { "sound from 500 to 49999", 882000, { 500, 20000, 49999 }, std::pair<std::size_t, std::size_t> { 500, 50000 } },
        { "one sample at 0", 882000, { 0 }, std::pair<std::size_t, std::size_t> { 0, 101 } },
        { "silence inside the sound is kept", 882000, { 10, 5001 }, std::pair<std::size_t, std::size_t> { 10, 5002 } },
        { "a sound at the very end", 1000, { 900, 999 }, std::pair<std::size_t, std::size_t> { 900, 1000 } },
        { "a buffer shorter than 101", 50, { 3 }, std::pair<std::size_t, std::size_t> { 3, 50 } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> d (c.size, 0.0f);
        // Between the first and last marks, sound with zero runs (a sine crosses zero too).
        if (c.nonZero.size() >= 2 && std::string (c.what) != "silence inside the sound is kept")
            for (std::size_t i = c.nonZero.front(); i <= c.nonZero.back(); ++i)
                d[i] = (i % 7 == 3) ? 0.0f : 0.25f;
        for (auto i : c.nonZero)
            d[i] = -0.5f;
        const auto r = mic::soundRange (d);
        ASSERT_EQ (r.has_value(), c.range.has_value()) << c.what;
        if (r)
        {
            EXPECT_EQ (r->begin, c.range->first) << c.what;
            EXPECT_EQ (r->end, c.range->second) << c.what;
        }
    }
    const auto r = mic::soundRange (std::vector<float> (882000, 0.0f));
    EXPECT_FALSE (r.has_value());
}

TEST (SamplerDetector, ThresholdsSmoothingAndHold)
{
    mic::LAFM_MainScr d;
    // rms 0.05: log10(1.05) = 0.0212 >= 0.02 once the smoothed level has risen (second frame).
    d.detect (0.05f);
    EXPECT_FALSE (d.triggered);
    d.detect (0.05f);
    EXPECT_TRUE (d.triggered);
    // rms 0.03: log10(1.03) = 0.0128 >= 0.01 keeps it triggered however long it lasts.
    for (int i = 0; i < 600; ++i)
        d.detect (0.03f);
    EXPECT_TRUE (d.triggered);
    // Triggered, the level decays slowly (weight 0.95): after a steady rms 0.05, silence releases
    // it on the 15th frame (0.0212 x 0.95^15 < 0.01).
    for (int i = 0; i < 600; ++i)
        d.detect (0.05f);
    int frames = 0;
    while (d.triggered && frames < 100)
    {
        d.detect (0.0f);
        ++frames;
    }
    EXPECT_FALSE (d.triggered);
    EXPECT_EQ (frames, 15);
    // rms 0.04 (log10 1.04 = 0.017) never triggers a released detector.
    for (int i = 0; i < 600; ++i)
        d.detect (0.04f);
    EXPECT_FALSE (d.triggered);
}

TEST (Sampler, PressEndsTheCaptureAndThePadPlaysAndStopsTheSample)
{
    Screen s (tone (20.0));
    s.up ("Sampler1");                   // an empty pad released: the capture starts
    EXPECT_TRUE (s.sampler().isRecording_sv);
    EXPECT_TRUE (s.sampler().listenings);
    EXPECT_EQ (s.sampler().Obj_target, &s.obj ("Sampler1"));
    EXPECT_EQ (ui::alphaOf (*s.obj ("Sampler1").findDeep (mic::name::progressBar)), 1.0f);
    s.frames (450);                      // 7.5 s: the line is half way from 0.2 to 1
    auto* line = ui::widgetOf (*s.obj ("Sampler1").findDeep (mic::name::progressLine));
    EXPECT_NEAR (line->anchor (ui::Edge::right).relative, 0.6f, 1e-3f);
    EXPECT_TRUE (s.sampler().triggered);         // a 0.35 rms tone

    s.down ("Sampler2");                 // any sampler pad's press finishes the running sample
    EXPECT_FALSE (s.sampler().isRecording_sv);
    const auto& clip = s.voice ("Sampler1").clip();
    ASSERT_NE (clip, nullptr);
    // What the capture got in the blocks rendered meanwhile (blocks of 256 frames), less the
    // tone's first sample, an exact 0 (sin 0) that the cut drops.
    EXPECT_NEAR ((double) clip->frames(), 450.0 * 735 - 1, 256.0);
    EXPECT_EQ (clip->frequency(), 44100);
    EXPECT_EQ (clip->channels(), 1);
    EXPECT_EQ (clip->name(), "NewClip");
    EXPECT_EQ (ui::alphaOf (*s.obj ("Sampler1").findDeep (mic::name::progressBar)), 0.0f);
    s.up ("Sampler2");                   // and the release of the empty pad starts its own
    EXPECT_TRUE (s.sampler().isRecording_sv);
    EXPECT_EQ (s.sampler().Obj_target, &s.obj ("Sampler2"));
    s.frames (30);
    s.press ("Sampler2");
    ASSERT_NE (s.voice ("Sampler2").clip(), nullptr);
    EXPECT_FALSE (s.sampler().isRecording_sv);

    // A tap plays the sample, a second tap stops it; it stops by itself at its end.
    s.press ("Sampler1");
    s.frames (2);
    EXPECT_TRUE (s.voice ("Sampler1").isPlaying());
    s.press ("Sampler1");
    s.frames (2);
    EXPECT_FALSE (s.voice ("Sampler1").isPlaying());
    s.press ("Sampler1");
    s.frames (8 * 60);
    EXPECT_FALSE (s.voice ("Sampler1").isPlaying());

    // Held for more than 2 s: the sound stops and a new capture starts for the pad; a finger
    // dragged off the pad first cancels the hold and the tap.
    s.down ("Sampler1");
    s.frames (60);
    s.obj ("Sampler1").getComponent<mic::LAFM_ButtonSample>()->onDragOut (&s.obj ("Sampler1"));
    s.frames (90);
    s.up ("Sampler1");
    EXPECT_FALSE (s.sampler().isRecording_sv);
    EXPECT_FALSE (s.voice ("Sampler1").isPlaying());
    s.down ("Sampler1");
    s.frames (120);
    EXPECT_FALSE (s.sampler().isRecording_sv);
    s.frames (2);
    EXPECT_TRUE (s.sampler().isRecording_sv);
    EXPECT_EQ (s.sampler().Obj_target, &s.obj ("Sampler1"));
    s.up ("Sampler1");
    EXPECT_TRUE (s.sampler().isRecording_sv);
}

TEST (Sampler, FinishesOnTheFirstFramePastFifteenSeconds)
{
    Screen s (tone (20.0));
    s.up ("Sampler1");
    s.frames (900);                      // 15.0 s: not past the limit
    EXPECT_TRUE (s.sampler().isRecording_sv);
    s.frame();
    EXPECT_FALSE (s.sampler().isRecording_sv);
    const auto& clip = s.voice ("Sampler1").clip();
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR ((double) clip->frames(), 900.0 * 735 - 1, 256.0);     // finished before its audio
}

TEST (Sampler, DetectorEndsTheCaptureWhenTheSoundFallsQuiet)
{
    // 0.5 s of silence, 1 s of tone, then silence.
    auto input = silence (0.5);
    const auto t = tone (1.0);
    input.insert (input.end(), t.begin(), t.end());
    const auto quiet = silence (5.0);
    input.insert (input.end(), quiet.begin(), quiet.end());
    Screen s (input);
    s.sampler().record_on_treshold = true;
    int recCompleted = 0;
    s.sampler().onRecCompleted = [&] (mic::LAFM_MainScr&) { ++recCompleted; };
    s.up ("Sampler1");
    int frames = 0;
    while (s.sampler().listenings && frames < 600)
    {
        s.frame();
        ++frames;
    }
    EXPECT_FALSE (s.sampler().listenings);
    EXPECT_EQ (recCompleted, 1);
    // Released 51 frames after the tone ended (the tone's level, log10(1 + 0.354) = 0.13, decays
    // by 0.95 a frame while triggered).
    EXPECT_GT (frames, 90 + 45);
    EXPECT_LT (frames, 90 + 57);
    EXPECT_FALSE (s.sampler()._clip->isCapturing());
    // The sample waits for the press; neither the limit nor the line runs meanwhile.
    EXPECT_TRUE (s.sampler().isRecording_sv);
    s.frames (16 * 60);
    EXPECT_TRUE (s.sampler().isRecording_sv);
    s.press ("Sampler1");
    EXPECT_FALSE (s.sampler().isRecording_sv);
    const auto& clip = s.voice ("Sampler1").clip();
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->frames(), 44100 - 1);       // the tone, cut at both ends
}

TEST (Sampler, Refusals)
{
    {
        Screen s ({});
        EXPECT_FALSE (s.samplerPad ("Sampler1").StartInit());
        EXPECT_TRUE (s.loggedLine ("Microphone not Connected"));
        EXPECT_FALSE (s.sampler().isRecording_sv);
        EXPECT_EQ (ui::alphaOf (*s.obj ("Sampler1").findDeep (mic::name::progressBar)), 0.0f);
    }
    Screen s (tone (10.0));
    s.settings().setInt ("Listener", 1);             // the mix recorder writes a file
    EXPECT_FALSE (s.samplerPad ("Sampler1").StartInit());
    EXPECT_FALSE (s.sampler().isRecording_sv);
    s.settings().setInt ("Listener", 0);

    s.press ("M1");                                  // a microphone pad records
    s.frame();
    ASSERT_EQ (s.settings().getInt ("micro"), 1);
    s.up ("Sampler1");
    EXPECT_FALSE (s.sampler().isRecording_sv);
    EXPECT_TRUE (s.loggedLine ("Sampler1: a microphone pad is recording, no sampling"));
    EXPECT_TRUE (s.recorder ("M1").capture()->isCapturing());
    s.press ("M1");
    s.frame();

    EXPECT_TRUE (s.samplerPad ("Sampler1").StartInit());
    EXPECT_FALSE (s.samplerPad ("Sampler2").StartInit());   // one sampling at a time
    EXPECT_EQ (s.sampler().Obj_target, &s.obj ("Sampler1"));
}
