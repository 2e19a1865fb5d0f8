// The keyboard played by touch on the program's main screen, heard through the real mixer
// offline: voices taken in turn with a five-frame fade when one is reused, sliding across keys,
// two keys held, a press too short for a fixed step, the sliders on sounding notes, and every
// key of every factory set in tune.
#include "fixture.h"

#include "content/checks.h"
#include "support/needs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace pianotest;

namespace
{
// 75 Hz x m: a whole number of cycles in the part of a frame's audio that is measured (its last
// four blocks, 588 frames = 1/75 s), so the notes of different keys do not leak into each
// other's measurement.
double keyHz (int key) { return 75.0 * (4 + 2 * key); }

// Gives every key a long sine of its own frequency (slot order of a set: A, A# … G#).
std::vector<audio::ClipPtr> sineSet (double seconds = 3.0)
{
    std::vector<audio::ClipPtr> set (piano::keyCount);
    for (const auto& k : piano::keyTable)
        set[(std::size_t) k.setSlot] = sine (keyHz (k.index), seconds, 0.05f, std::string (k.note));
    return set;
}

// The audio of frame `f` (counted from the first frame whose span starts at `first`), without its
// first block, whose gains ramp from the previous frame's.
double steadyAmplitude (const Piano& p, double hz, std::int64_t spanStart)
{
    return p.amplitudeAt (hz, spanStart + block, spanFrames - block);
}

struct Fresh : ::testing::Test
{
    void SetUp() override
    {
        TRAXELO_NEEDS (haveAssets(), "the generated assets");
    }
};
using Keyboard = Fresh;
} // namespace

TEST_F (Keyboard, ThirteenQuickTapsTakeTheVoicesInTurnAndTheThirteenthFadesVoiceZeroFirst)
{
    Piano p;
    p.keyboard().Update_key_sounds (sineSet());
    for (int k = 0; k < 12; ++k)
    {
        p.tap (std::string (piano::keyTable[(std::size_t) k].object));
        EXPECT_EQ (p.keyboard().V_snd_num, (k + 1) % 12);
        // Each tap started the next voice with that key's note.
        EXPECT_TRUE (p.voice (k).sounding()) << k;
        EXPECT_EQ (p.voice (k).voice()->clip(), p.key (k).clip) << k;
    }
    // The 13th note: key C again, now with a sound of its own, so it can be told from the first.
    const double newHz = 75.0 * 31;
    p.key (0).SetClip (sine (newHz, 3.0, 0.05f, "new"));
    const float volume = p.keyboard().V_volume;
    ASSERT_GT (volume, 0.0f);

    p.down (0, "Key_C");
    std::vector<float> gains;
    std::vector<double> oldNote, newNote;
    for (int f = 0; f < 7; ++f)
    {
        const auto start = p.heardFrames();
        p.frame();
        if (f == 0)
            p.up (0);
        gains.push_back (p.voice (0).V_vol);
        oldNote.push_back (steadyAmplitude (p, keyHz (0), start));
        newNote.push_back (steadyAmplitude (p, newHz, start));
    }
    EXPECT_EQ (p.keyboard().V_snd_num, 1);
    const float expected[] = { 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 1.0f, 1.0f };
    for (int f = 0; f < 7; ++f)
        EXPECT_NEAR (gains[(std::size_t) f], expected[f], 1e-6) << "frame " << f;
    // Heard: the first note of voice 0 fades 0.8 … 0 over five frames, the new note only from
    // the sixth frame; nobody else plays either frequency.
    const double full = oldNote[0] / 0.8;
    ASSERT_GT (full, 0.001);
    for (int f = 0; f < 5; ++f)
    {
        EXPECT_NEAR (oldNote[(std::size_t) f] / full, expected[f], 0.02) << "frame " << f;
        EXPECT_LT (newNote[(std::size_t) f], full * 0.01) << "frame " << f;
    }
    EXPECT_LT (oldNote[5], full * 0.01);
    EXPECT_NEAR (newNote[5] / full, 1.0, 0.05);
    // The other eleven voices still sound.
    for (int k = 1; k < 12; ++k)
        EXPECT_GT (steadyAmplitude (p, keyHz (k), p.heardFrames() - spanFrames), full * 0.9) << k;
}

TEST_F (Keyboard, AVoiceWhoseNoteEndsWhileANoteWaitsStartsItAtOnce)
{
    Piano p;
    auto& v = p.voice (0);
    v.ScrPlay (sine (600, 2.0));
    p.frame();
    ASSERT_TRUE (v.sounding());
    v.ScrPlay (sine (900, 2.0));
    p.frame();
    EXPECT_NEAR (v.V_vol, 0.8f, 1e-6);
    v.voice()->stop();          // the first note ends before its fade does
    p.frame();                  // the stop reaches the audio
    p.frame();
    EXPECT_EQ (v.new_clip, nullptr);
    EXPECT_FLOAT_EQ (v.V_vol, 1.0f);
    EXPECT_EQ (v.voice()->clip()->frames(), (std::int64_t) (2.0 * rate));
    p.frame();
    EXPECT_TRUE (v.voice()->isPlaying());
}

TEST_F (Keyboard, SlidingFromCToDSoundsDOnceAndDoesNotRetriggerC)
{
    Piano p;
    p.keyboard().Update_key_sounds (sineSet());
    p.down (0, "Key_C");
    p.frames (3);
    EXPECT_TRUE (p.key (0).isActive);
    p.moveTo (0, "Key_D");
    p.frames (3);
    // Within D, from its lower touch area onto its upper one: still one press.
    p.moveTo (0, "Key_D/12Keys_key_collider1");
    p.frames (3);
    EXPECT_FALSE (p.key (0).isActive);
    EXPECT_TRUE (p.key (1).isActive);
    p.up (0);
    p.frames (3);
    EXPECT_FALSE (p.key (1).isActive);
    // Two notes in all: C on voice 0, D on voice 1.
    EXPECT_EQ (p.keyboard().V_snd_num, 2);
    EXPECT_EQ (p.voice (0).voice()->clip(), p.key (0).clip);
    EXPECT_EQ (p.voice (1).voice()->clip(), p.key (1).clip);
    EXPECT_FALSE (p.voice (2).sounding());
    const auto last = p.heardFrames() - spanFrames;
    EXPECT_GT (steadyAmplitude (p, keyHz (1), last), 0.005);
    EXPECT_GT (steadyAmplitude (p, keyHz (0), last), 0.005);    // released keys ring on
}

TEST_F (Keyboard, HoldingCAndESoundsBothOnVoicesOfTheirOwn)
{
    Piano p;
    p.keyboard().Update_key_sounds (sineSet());
    p.down (0, "Key_C");
    p.down (1, "Key_E");
    p.frames (4);
    EXPECT_TRUE (p.key (0).isActive);
    EXPECT_TRUE (p.key (2).isActive);
    EXPECT_EQ (p.keyboard().V_snd_num, 2);
    const auto last = p.heardFrames() - spanFrames;
    const double c = steadyAmplitude (p, keyHz (0), last), e = steadyAmplitude (p, keyHz (2), last);
    EXPECT_GT (c, 0.005);
    EXPECT_NEAR (e / c, 1.0, 0.02);
    // Releasing one leaves the other held.
    p.up (0);
    p.frames (2);
    EXPECT_FALSE (p.key (0).isActive);
    EXPECT_TRUE (p.key (2).isActive);
    p.up (1);
    p.frames (2);
    EXPECT_EQ (p.keyboard().V_snd_num, 2);
}

TEST_F (Keyboard, APressAndReleaseBetweenTwoFixedStepsIsSilentAndNeverHangs)
{
    Piano p;
    p.keyboard().Update_key_sounds (sineSet (0.2));
    const auto offTexture = p.obj ("Key_C").getComponent<ui::TextureWidget>()->texture();
    p.down (0, "Key_C");
    p.up (0);
    p.frames (3);
    EXPECT_FALSE (p.key (0).isActive);
    EXPECT_EQ (p.keyboard().V_snd_num, 0);
    for (int k = 0; k < 12; ++k)
        EXPECT_FALSE (p.voice (k).sounding());
    EXPECT_LT (p.amplitudeAt (keyHz (0), p.heardFrames() - 3 * spanFrames, 3 * spanFrames), 1e-6);

    // A tap of one fixed step plays one short note that ends by itself; the key shows released.
    p.down (0, "Key_C");
    p.engine().tick (p.engine().fixedDeltaTime());
    p.up (0);
    p.frames (2);
    EXPECT_EQ (p.keyboard().V_snd_num, 1);
    EXPECT_EQ (p.obj ("Key_C").getComponent<ui::TextureWidget>()->texture(), offTexture);
    p.frames (30);                              // 0.5 s: longer than the 0.2 s note
    EXPECT_FALSE (p.voice (0).sounding());
    EXPECT_FALSE (p.key (0).isActive);
}

TEST_F (Keyboard, TheSlidersChangeNotesAlreadySounding)
{
    Piano p;
    p.keyboard().Update_key_sounds (sineSet());
    auto* volume = p.obj ("VolumeSlider/VerticalSliderB_slider").getComponent<ui::Slider>();
    auto* pitch = p.obj ("PitchSlider/VerticalSliderB_slider").getComponent<ui::Slider>();
    // As the screen opens: volume 0.65, pitch 1.
    EXPECT_NEAR (p.keyboard().V_volume, 0.65f, 1e-3);
    EXPECT_NEAR (p.keyboard().V_pitch, 1.0f, 1e-6);

    p.tap ("Key_A");
    p.frames (2);
    const double hz = keyHz (5);
    const double before = steadyAmplitude (p, hz, p.heardFrames() - spanFrames);
    ASSERT_GT (before, 0.005);

    volume->setValue (1.0f);                    // full volume: 1.0 instead of 0.65
    p.frames (2);
    const double louder = steadyAmplitude (p, hz, p.heardFrames() - spanFrames);
    EXPECT_NEAR (louder / before, 1.0 / 0.65, 0.02);
    EXPECT_NEAR (p.voice (0).voice()->volume(), 1.0f, 1e-6);

    pitch->setValue (1.0f);                     // the top: one octave up
    p.frames (2);
    EXPECT_NEAR (p.voice (0).voice()->pitch(), 2.0f, 1e-6);
    const auto last = p.heardFrames() - spanFrames;
    EXPECT_GT (steadyAmplitude (p, 2 * hz, last), 0.9 * louder);
    EXPECT_LT (steadyAmplitude (p, hz, last), 0.05 * louder);

    pitch->setValue (0.0f);                     // the bottom: one octave down
    p.frames (2);
    EXPECT_NEAR (p.voice (0).voice()->pitch(), 0.5f, 1e-6);
}

TEST_F (Keyboard, ThePitchSliderNeverGivesZeroOrBelow)
{
    Piano p;
    auto* pitch = p.obj ("PitchSlider/VerticalSliderB_slider").getComponent<ui::Slider>();
    // Position -> pitch: a positive curve, 1 in the middle, an octave down and up at the ends.
    const std::pair<float, float> curve[] = { { 0.0f, 0.5f }, { 0.25f, 0.75f }, { 0.5f, 1.0f }, { 0.75f, 1.5f }, { 1.0f, 2.0f } };
    for (auto [pos, expected] : curve)
    {
        pitch->setValue (pos);
        p.frame();
        EXPECT_NEAR (p.keyboard().V_pitch, expected, 1e-5) << pos;
    }
    // A slider whose curve reaches 0 or below (another screen's settings) is held above 0.
    auto& s = p.slider ("PitchSlider");
    s.V_other_min = -1.0f;
    s.V_other_midle = 0.0f;
    for (float pos : { 0.0f, 0.25f, 0.5f })
    {
        pitch->setValue (pos);
        p.frame();
        EXPECT_GE (p.keyboard().V_pitch, piano::A12KeysScr::minPitch) << pos;
    }
    p.tap ("Key_C");
    EXPECT_GT (p.voice (0).voice()->pitch(), 0.0f);
}

TEST_F (Keyboard, EveryKeyOfEverySetSoundsItsNoteInTune)
{
    Piano p;
    struct Set { const char* name; void (piano::changepiano::*select)(); };
    const Set sets[] = { { "set1", &piano::changepiano::ChangeToFirst }, { "set2", &piano::changepiano::ChangeToSecond },
                         { "set3", &piano::changepiano::ChangeToThird } };
    for (const auto& set : sets)
    {
        (p.switcher().*set.select)();
        for (const auto& k : piano::keyTable)
        {
            SCOPED_TRACE (std::string (set.name) + " " + std::string (k.note));
            // Each note alone: wait until the voices are quiet, then play it.
            p.frames (110);
            const auto start = p.heardFrames();
            p.tap (std::string (k.object));
            p.frames (28);
            const auto mono = p.left (start, p.heardFrames() - start);
            const double hz = checks::estimatePitch (mono, rate);
            const double expected = 440.0 * std::pow (2.0, (piano::midiNote (k.index) - 69) / 12.0);
            ASSERT_GT (hz, 0.0) << "no clear pitch";
            EXPECT_LT (std::fabs (checks::cents (hz, expected)), 5.0) << hz << " Hz, expected " << expected;
        }
    }
}
