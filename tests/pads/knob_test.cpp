// Knobs: the conversions between the knob's value and the pad sound settings in every mode, the
// voices that follow, drawing as a turn or a fill, drag and double click.
#include "fixture.h"

#include <gtest/gtest.h>

using namespace padtest;

namespace
{
float rotationOf (Instrument& in, const std::string& knob)
{
    return dynamic_cast<ui::Widget*> (in.obj (knob).child (0)->widget())->rotation;
}
} // namespace

TEST (Knob, ValueToSettingInEveryMode)
{
    struct Case { int mode; float value; const char* key; float setting; };
    const Case cases[] = {
        { 0, 0.0f, "Volume_", 0.0f }, { 0, 0.5f, "Volume_", 0.5f }, { 0, 1.0f, "Volume_", 1.0f },
        { 0, 1.7f, "Volume_", 1.0f }, { 0, -2.0f, "Volume_", 0.0f },
        { 1, 0.0f, "Pitch_", 0.5f }, { 1, 0.5f, "Pitch_", 1.0f }, { 1, 1.0f, "Pitch_", 1.5f },
        { 2, 0.0f, "Pan_", -1.0f }, { 2, 0.5f, "Pan_", 0.0f }, { 2, 1.0f, "Pan_", 1.0f }, { 2, 0.25f, "Pan_", -0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.key) + std::to_string (c.value));
        Instrument in;
        in.frame();
        auto& k = in.knob ("C2");
        k.knobtype = c.mode;
        k.setValue (c.value);
        EXPECT_FLOAT_EQ (in.settings().getFloat (std::string (c.key) + "C2", -9), c.setting);
        // Read back through changeKnob, the value is where it was set (clamped).
        k.setValue (0.3f);
        in.settings().setFloat (std::string (c.key) + "C2", c.setting);
        k.changeKnob();
        EXPECT_NEAR (k.value(), std::clamp (c.value, 0.0f, 1.0f), 1e-6);
    }
}

TEST (Knob, OtherModesEditNothing)
{
    Instrument in;
    in.frame();
    auto& k = in.knob ("D1");
    const auto before = in.settings().all();
    for (int mode : { 3, -1 })
    {
        k.knobtype = mode;
        k.setValue (0.2f);
        k.changeKnob();
    }
    EXPECT_EQ (in.settings().all(), before);
    EXPECT_FLOAT_EQ (k.value(), 0.2f);
}

TEST (Knob, TheRowFollowsOnlyWhileItsPadIsCurrent)
{
    Instrument in;
    in.frame();
    in.press ("B2");
    in.frame();
    auto& v = in.voice ("B");
    struct Case { const char* pad; int mode; float value; float volume, pitch, pan; };
    const Case cases[] = {
        { "B2", 0, 0.4f, 0.4f, 1.0f, 0.0f },     // the current pad: applied at once
        { "B2", 1, 0.8f, 0.4f, 1.3f, 0.0f },
        { "B2", 2, 0.0f, 0.4f, 1.3f, -1.0f },
        { "B3", 0, 0.1f, 0.4f, 1.3f, -1.0f },    // another pad of the row: only stored
        { "A2", 0, 0.2f, 0.4f, 1.3f, -1.0f },    // a pad of another row
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.pad) + " mode " + std::to_string (c.mode));
        auto& k = in.knob (c.pad);
        k.knobtype = c.mode;
        k.setValue (c.value);
        EXPECT_FLOAT_EQ (v.volume(), c.volume);
        EXPECT_FLOAT_EQ (v.pitch(), c.pitch);
        EXPECT_FLOAT_EQ (v.pan(), c.pan);
    }
    // The stored value is picked up when that pad starts.
    in.press ("B3");
    in.frame();
    EXPECT_FLOAT_EQ (v.volume(), 0.1f);
}

TEST (Knob, ALinkedOneShotFollows)
{
    Instrument in;
    in.frame();
    auto& k = in.knob ("E1");
    k.fxs = &in.obj ("S2");
    auto& shot = in.voice ("S2");
    // Each row drags the knob in one mode; the one-shot's volume, pitch and pan after it, and the
    // pad's settings. Dragging past an end stops there; one-shots sit 40 % lower in volume.
    struct Case { int mode; float drag; float value; float volume, pitch, pan; };
    const Case cases[] = {
        { 0, -300.0f, 0.0f, 0.0f, 1.0f, 0.0f },
        { 0, 100.0f, 0.5f, 0.3f, 1.0f, 0.0f },
        { 1, 40.0f, 0.7f, 0.3f, 1.2f, 0.0f },      // pitch = value + 0.5
        { 2, -100.0f, 0.2f, 0.3f, 1.2f, -0.6f },   // pan = (value - 0.5) x 2
        { 2, -100.0f, 0.0f, 0.3f, 1.2f, -1.0f },
        { 1, 300.0f, 1.0f, 0.3f, 1.5f, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode) + " drag " + std::to_string (c.drag));
        k.knobtype = c.mode;
        k.OnDrag ({ 50.0f, c.drag });      // only the vertical part counts
        EXPECT_NEAR (k.value(), c.value, 1e-6f);
        EXPECT_NEAR (shot.volume(), c.volume, 1e-6f);
        EXPECT_NEAR (shot.pitch(), c.pitch, 1e-6f);
        EXPECT_NEAR (shot.pan(), c.pan, 1e-6f);
        EXPECT_NEAR (in.settings().getFloat ("Volume_E1", -9), c.volume / 0.6f, 1e-6f);
        EXPECT_NEAR (in.settings().getFloat ("Pitch_E1", 1.0f), c.pitch, 1e-6f);
        EXPECT_NEAR (in.settings().getFloat ("Pan_E1", 0.0f), c.pan, 1e-6f);
    }
}

TEST (Knob, DragSweepsTheRangeIn200Units)
{
    struct Case { float start; float dy; float end; };
    const Case cases[] = { { 0.0f, 200.0f, 1.0f }, { 1.0f, -200.0f, 0.0f }, { 0.5f, 20.0f, 0.6f },
                           { 0.5f, 1000.0f, 1.0f }, { 0.5f, -1000.0f, 0.0f } };
    Instrument in;
    in.frame();
    auto& k = in.knob ("F3");
    for (const auto& c : cases)
    {
        k.setValue (c.start);
        k.OnDrag ({ 0.0f, c.dy });
        EXPECT_NEAR (k.value(), c.end, 1e-6) << c.start << " + " << c.dy;
    }
}

TEST (Knob, DoubleClickReturnsToTheLoadedValueThenToTheNeutralOne)
{
    Instrument in;
    in.settings().setFloat ("Volume_A4", 0.35f);
    in.frame();
    auto& k = in.knob ("A4");
    EXPECT_FLOAT_EQ (k.value(), 0.35f);
    k.OnDrag ({ 0, 60 });
    k.OnDoubleClick();
    EXPECT_FLOAT_EQ (k.value(), 0.35f);        // right after start: the value loaded at start

    struct Case { int mode; float neutral; const char* key; float setting; };
    const Case cases[] = { { 0, 1.0f, "Volume_A4", 1.0f }, { 1, 0.5f, "Pitch_A4", 1.0f }, { 2, 0.5f, "Pan_A4", 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        k.knobtype = c.mode;
        k.changeKnob();
        k.OnDrag ({ 0, -30 });
        k.OnDoubleClick();
        EXPECT_FLOAT_EQ (k.value(), c.neutral);
        EXPECT_FLOAT_EQ (in.settings().getFloat (c.key), c.setting);
    }
}

TEST (Knob, AfterAPresetLoadTheNextDragWritesVolumeFromTheOldPosition)
{
    Instrument in;
    in.frame();
    auto& k = in.knob ("B4");
    k.knobtype = 1;
    k.changeKnob();
    k.setValue (0.8f);                           // pitch 1.3
    in.press ("PresetButton");
    in.frame();
    EXPECT_EQ (k.knobtype, 0);
    EXPECT_FLOAT_EQ (k.value(), 0.8f);           // still drawn where the pitch was
    EXPECT_FLOAT_EQ (in.settings().getFloat ("Volume_B4"), 1.0f);
    k.OnDrag ({ 0, 20 });
    EXPECT_FLOAT_EQ (in.settings().getFloat ("Volume_B4"), 0.9f);
    EXPECT_FLOAT_EQ (in.settings().getFloat ("Pitch_B4"), 1.3f);
}

TEST (Knob, DrawnAsATurnOrAFill)
{
    struct Case { float value; float rotation; };
    // +135 degrees at 0, 0 at the middle, -135 at 1: clockwise as the value grows.
    const Case cases[] = { { 0.0f, 135.0f }, { 0.5f, 0.0f }, { 1.0f, -135.0f }, { 0.25f, 67.5f } };
    Instrument in;
    in.frame();
    auto& k = in.knob ("C4");
    for (const auto& c : cases)
    {
        k.setValue (c.value);
        EXPECT_FLOAT_EQ (rotationOf (in, "K_C4"), c.rotation) << c.value;
    }

    // A knob whose own sprite is "knob no spin " fills its foreground instead of turning.
    auto& fg = in.obj ("K_C4").createChild ("fill");
    auto& fill = fg.addComponent<ui::Sprite>();
    in.obj ("K_C4").getComponent<ui::Sprite>()->setSprite ("knob no spin ");
    k.foreground = &fg;
    const float before = rotationOf (in, "K_C4");
    for (float v : { 0.0f, 0.3f, 1.0f })
    {
        k.setValue (v);
        EXPECT_FLOAT_EQ (fill.fillAmount, v);
        EXPECT_FLOAT_EQ (rotationOf (in, "K_C4"), before);
    }
    // The name must match exactly, trailing blank included.
    in.obj ("K_C4").getComponent<ui::Sprite>()->setSprite ("knob no spin");
    k.setValue (0.5f);
    EXPECT_FLOAT_EQ (fill.fillAmount, 1.0f);
    EXPECT_FLOAT_EQ (rotationOf (in, "K_C4"), 0.0f);
}

TEST (Knob, EveryChangeRunsTheCallbacks)
{
    Instrument in;
    in.frame();
    auto& k = in.knob ("D3");
    int runs = 0;
    k.OnValueChange.add ([&] { ++runs; });
    k.setValue (0.2f);
    k.OnDrag ({ 0, 10 });
    k.OnDoubleClick();
    k.changeKnobangles();      // redraws only
    EXPECT_EQ (runs, 3);
}
