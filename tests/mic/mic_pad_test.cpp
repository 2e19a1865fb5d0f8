// The microphone pads: record from the first press to the next, hold exactly the time recorded,
// play and stop, record anew after a hold of more than a second, stop by themselves at 20 s; one
// pad at a time, and never while the sampler captures; no microphone leaves nothing blocked; the
// background keeps what was recorded.
#include "fixture.h"

#include "engine/core/engine.h"
#include "pads/calls_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include "support/analytics_capture.h"

using namespace mictest;

namespace
{
float lightRed (Screen& s, const std::string& pad)
{
    return ui::widgetOf (*s.obj (pad).child (2))->colour.b;      // 1 white, 0.2 red
}
float progressAlpha (Screen& s, const std::string& pad)
{
    return ui::alphaOf (*s.obj (pad).findDeep (mic::name::progressBar));
}
float lineRight (Screen& s, const std::string& pad)
{
    return ui::widgetOf (*s.obj (pad).findDeep (mic::name::progressLine))->anchor (ui::Edge::right).relative;
}
std::int64_t clipFrames (Screen& s, const std::string& pad)
{
    const auto& c = s.voice (pad).clip();
    return c == nullptr ? -1 : c->frames();
}
// Frames (of the left channel heard) from `from` on whose 10 ms windows hold the tone.
std::int64_t toneRun (const std::vector<float>& heard, std::size_t from)
{
    std::size_t at = from;
    while (at + 441 <= heard.size() && rms (heard.data() + at, 441) > 0.05)
        at += 441;
    return (std::int64_t) (at - from);
}
} // namespace

TEST (MicPad, RecordsHoldsTheTimeRecordedPlaysStopsAndRecordsAnew)
{
    Screen s (tone (25.0));
    std::vector<std::string> clicks;
    auto capture = std::make_unique<testsupport::AnalyticsCapture> ([&] (const std::string& n) { clicks.push_back (n); });
    s.frames (29);

    s.press ("M1");                     // empty pad: asks to record; the frame starts it
    s.frame();
    EXPECT_TRUE (s.recorder ("M1").recording);
    EXPECT_EQ (s.settings().getInt ("micro"), 1);
    EXPECT_EQ (s.settings().getInt ("recM1"), 1);
    EXPECT_FLOAT_EQ (ui::alphaOf (s.obj ("M1")), 1.0f);
    EXPECT_LT (lightRed (s, "M1"), 0.5f);
    EXPECT_EQ (progressAlpha (s, "M1"), 1.0f);
    ASSERT_FALSE (clicks.empty());
    EXPECT_EQ (clicks.back(), "bMic1");
    s.frames (209);                     // 210 frames of 1/60 s: 3.5 s
    EXPECT_NEAR (lineRight (s, "M1"), 3.5 * 0.99 / 20 + 0.01, 1e-4);

    s.press ("M1");                     // stops on this frame, before its time is counted
    s.frame();
    EXPECT_FALSE (s.recorder ("M1").recording);
    EXPECT_EQ (s.settings().getInt ("micro"), 0);
    EXPECT_EQ (s.settings().getInt ("recM1"), 0);
    EXPECT_EQ (progressAlpha (s, "M1"), 0.0f);
    EXPECT_FLOAT_EQ (lightRed (s, "M1"), 1.0f);
    const auto& clip = s.voice ("M1").clip();
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->frames(), 154350);
    EXPECT_EQ (clip->frequency(), 44100);
    EXPECT_EQ (clip->channels(), 1);
    EXPECT_EQ (clip->name(), "RecordedSound");
    // It holds what the microphone heard from the start of the capture.
    const auto input = tone (3.5);
    float worst = 0;
    for (std::size_t i = 0; i < input.size(); ++i)
        worst = std::max (worst, std::abs (clip->samples()[i] - input[i]));
    EXPECT_LT (worst, 1e-6f);
    EXPECT_TRUE (s.loggedLine ("M1: recorded 154350 samples at 44100 Hz"));

    // A press plays it once, through to its end; the pad then goes off.
    s.press ("M1");
    const auto started = s.heard().size();
    s.frame();
    EXPECT_EQ (s.settings().getInt ("M1"), 1);
    EXPECT_TRUE (s.obj ("M1").child (0)->activeSelf());
    s.frames (240);
    EXPECT_NEAR ((double) toneRun (s.heard(), started + 441), 154350.0 - 441, 2 * 441.0);
    EXPECT_EQ (s.settings().getInt ("M1"), 0);
    EXPECT_FALSE (s.obj ("M1").child (0)->activeSelf());

    // Play, then a press stops it.
    s.press ("M1");
    s.frames (30);
    EXPECT_TRUE (s.voice ("M1").isPlaying());
    s.press ("M1");
    s.frames (2);
    EXPECT_FALSE (s.voice ("M1").isPlaying());
    EXPECT_EQ (s.settings().getInt ("M1"), 0);

    // Held: the press starts the sound; past one second the sound stops and a new recording
    // starts on the next frame.
    s.down ("M1");
    s.frame();
    EXPECT_EQ (s.settings().getInt ("M1"), 1);
    s.frames (60);                       // one second exactly: not yet
    EXPECT_FALSE (s.recorder ("M1").recording);
    s.frames (2);
    EXPECT_TRUE (s.recorder ("M1").recording);
    EXPECT_FALSE (s.voice ("M1").isPlaying());
    s.up ("M1");
    s.frames (60);
    s.press ("M1");
    s.frame();
    EXPECT_FALSE (s.recorder ("M1").recording);
    EXPECT_EQ (clipFrames (s, "M1"), 62 * 735);     // the frames from the one that started it
    capture.reset();
}

TEST (MicPad, StopsByItselfOnTheFirstFramePastTwentySeconds)
{
    Screen s (tone (25.0));
    s.press ("M2");
    s.frames (1200);                     // 20.0 s counted: not past the limit
    EXPECT_TRUE (s.recorder ("M2").recording);
    EXPECT_NEAR (lineRight (s, "M2"), 1.0f, 1e-4);
    s.frame();
    EXPECT_FALSE (s.recorder ("M2").recording);
    EXPECT_EQ (s.settings().getInt ("micro"), 0);
    EXPECT_EQ (clipFrames (s, "M2"), 20 * 44100);      // the whole capture, no more
    s.frame();                                        // the pad notices and turns its light off
    EXPECT_EQ (s.pad ("M2").fiRec, 0);
    EXPECT_FLOAT_EQ (lightRed (s, "M2"), 1.0f);
}

TEST (MicPad, OnlyOnePadRecordsAtATime)
{
    Screen s (tone (10.0));
    s.press ("M1");
    s.frames (30);
    s.press ("M2");                      // empty, while M1 records: nothing
    s.frames (2);
    EXPECT_EQ (s.settings().getInt ("recM2"), 0);
    EXPECT_FALSE (s.recorder ("M2").recording);
    EXPECT_TRUE (s.recorder ("M1").recording);
    EXPECT_TRUE (s.recorder ("M1").capture()->isCapturing());
    EXPECT_EQ (s.settings().getInt ("micro"), 1);
}

TEST (MicPad, WithoutMicrophoneNothingStartsAndNothingStaysBlocked)
{
    Screen s ({});
    s.press ("M1");
    s.frame();
    EXPECT_TRUE (s.loggedLine ("Microphone not Connected"));
    EXPECT_FALSE (s.recorder ("M1").recording);
    EXPECT_EQ (s.settings().getInt ("micro"), 0);
    EXPECT_EQ (s.settings().getInt ("recM1"), 0);
    EXPECT_EQ (s.pad ("M1").fiRec, 0);
    EXPECT_FLOAT_EQ (lightRed (s, "M1"), 1.0f);
    EXPECT_FLOAT_EQ (ui::alphaOf (s.obj ("M1")), 0.5f);   // the pad did not light
    EXPECT_EQ (s.voice ("M1").clip(), nullptr);
    s.frames (3);
    EXPECT_EQ (s.settings().getInt ("recM1"), 0);           // no retry on its own

    // A microphone that appears later is used by the next press.
    const auto file = s.dir / "later.wav";
    writeWav (file, tone (2.0));
    ASSERT_TRUE (audio::AudioSystem::instance().setMicrophoneFile (file.string()));
    s.press ("M1");
    s.frame();
    EXPECT_TRUE (s.recorder ("M1").recording);
}

TEST (MicPad, RecordsAtTheCapturesRate)
{
    Screen s (tone (5.0));
    s.recorder ("M1").V_frequency = 48000;
    s.press ("M1");
    s.frames (60);
    s.press ("M1");
    s.frame();
    const auto& clip = s.voice ("M1").clip();
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->frequency(), 48000);
    EXPECT_EQ (clip->frames(), 48000);
}

TEST (MicPad, TheBackgroundEndsOnlyTheOwnCaptureAndKeepsTheRecording)
{
    Screen s (tone (10.0));
    s.press ("M1");
    s.frames (60);
    s.engine().setApplicationPaused (true);
    EXPECT_FALSE (s.recorder ("M1").recording);
    EXPECT_EQ (clipFrames (s, "M1"), 44100);
    EXPECT_EQ (s.settings().getInt ("micro"), 0);
    EXPECT_TRUE (s.loggedLine ("M1 microphone disabled"));
    EXPECT_TRUE (s.loggedLine ("M2 microphone disabled"));
    s.engine().setApplicationPaused (false);

    // The sampler's capture goes on while the pads go to the background.
    s.up ("Sampler1");
    ASSERT_TRUE (s.sampler().listenings);
    s.frames (10);
    s.engine().setApplicationPaused (true);
    EXPECT_TRUE (s.sampler()._clip->isCapturing());
    s.engine().setApplicationPaused (false);

    // Stopped before any frame time was counted: the shortest sound, two samples.
    s.press ("Sampler1");
    ASSERT_FALSE (s.sampler().isRecording_sv);
    ASSERT_TRUE (s.recorder ("M2").StartRecording());
    s.engine().setApplicationPaused (true);
    EXPECT_EQ (clipFrames (s, "M2"), 2);
}

TEST (MicPad, RefusesWhileTheSamplerCaptures)
{
    Screen s (tone (10.0));
    s.up ("Sampler1");                   // an empty sampler pad released: it captures
    ASSERT_TRUE (s.sampler().listenings);
    s.frames (5);
    s.press ("M1");
    s.frame();
    EXPECT_FALSE (s.recorder ("M1").recording);
    EXPECT_EQ (s.settings().getInt ("recM1"), 0);
    EXPECT_EQ (s.settings().getInt ("micro"), 0);
    EXPECT_FLOAT_EQ (ui::alphaOf (s.obj ("M1")), 0.5f);
    EXPECT_FLOAT_EQ (lightRed (s, "M1"), 1.0f);
    EXPECT_TRUE (s.loggedLine ("M1: the sampler is using the microphone, not recording"));
    EXPECT_TRUE (s.sampler()._clip->isCapturing());     // its capture goes on
}

TEST (MicPad, ItsPlaySettingSteersIt)
{
    // The reset and the pause control steer a pad through its name's setting.
    Screen s (tone (5.0));
    s.press ("M1");
    s.frames (30);
    s.press ("M1");
    s.frame();
    s.press ("M1");
    s.frames (10);
    ASSERT_TRUE (s.voice ("M1").isPlaying());
    s.settings().setInt ("M1", 0);
    s.frames (2);
    EXPECT_FALSE (s.voice ("M1").isPlaying());
    EXPECT_FALSE (s.obj ("M1").child (0)->activeSelf());
    s.settings().setInt ("M1", 1);
    s.frames (2);
    EXPECT_TRUE (s.voice ("M1").isPlaying());
    s.pad ("M1").SetOffPrefs();
    s.frames (2);
    EXPECT_FALSE (s.voice ("M1").isPlaying());
    EXPECT_EQ (s.settings().getInt ("M1"), 0);
}

TEST (MicPad, RealInputDeviceOpensOrIsNoMicrophone)
{
    // The machine's own input: on a machine without one, the pads and the sampler find no
    // microphone; where one exists, a capture opens on it and records at the device's rate.
    Screen s ({});
    audio::AudioSystem::instance().setMicrophoneFile ("");
    const auto devices = audio::Microphone::devices();
    s.press ("M1");
    s.frame();
    if (devices.empty())
    {
        EXPECT_TRUE (s.loggedLine ("Microphone not Connected"));
        EXPECT_FALSE (s.recorder ("M1").recording);
        EXPECT_EQ (s.settings().getInt ("micro"), 0);
        EXPECT_EQ (s.settings().getInt ("recM1"), 0);
        EXPECT_FALSE (s.samplerPad ("Sampler1").StartInit());
        return;
    }
    // A listed device that cannot be opened is no microphone either, and leaves nothing set.
    if (! s.recorder ("M1").recording)
    {
        EXPECT_EQ (s.settings().getInt ("micro"), 0);
        EXPECT_EQ (s.settings().getInt ("recM1"), 0);
        return;
    }
    EXPECT_EQ (s.settings().getInt ("micro"), 1);
    EXPECT_TRUE (s.recorder ("M1").capture()->isCapturing());
    const int captureRate = s.recorder ("M1").capture()->frequency();
    s.frames (30);
    s.press ("M1");
    s.frame();
    ASSERT_NE (s.voice ("M1").clip(), nullptr);
    EXPECT_EQ (s.voice ("M1").clip()->frequency(), captureRate);
}
