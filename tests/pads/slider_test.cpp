// The vertical slider: the power curve of a mute slider and the two straight pieces of a centre
// slider, their inverse `SetVolue`, the opening outputs, and the mute and centre buttons.
#include "pads/slider_main_script.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
namespace ui = engine::ui;

// A one-screen engine with its settings in memory. The raw pointers are filled in while the screen
// is built and point to components the engine owns, so they are valid only as long as eng lives.
struct SliderScreen
{
    std::unique_ptr<engine::Engine> eng;
    pads::SliderMainScript* main = nullptr;
    ui::Slider* slider = nullptr;
    pads::SliderButtonScript* button = nullptr;
    std::shared_ptr<ui::Texture> muteOff = ui::Texture::solid ("mute off", 1, 1, {});

    // `setup` sets the editor fields before anything starts.
    explicit SliderScreen (const std::function<void (pads::SliderMainScript&)>& setup = {})
    {
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        eng = std::make_unique<engine::Engine> (cfg);
        // The builder holds setup by reference, so it may run only while the constructor does, as
        // it does here.
        eng->registerScreen ("Main", 1, [&] (engine::Screen& s) {
            auto& o = s.createObject ("PianoVolume");
            slider = &o.createChild (pads::SliderMainScript::sliderName).addComponent<ui::Slider>();
            auto& b = o.createChild (pads::SliderMainScript::buttonName);
            b.addComponent<ui::TextureWidget>();
            button = &b.addComponent<pads::SliderButtonScript>();
            main = &o.addComponent<pads::SliderMainScript>();
            main->Tex_mute_off = muteOff;
            if (setup)
                setup (*main);
        });
        eng->loadScreen (1);
        // One frame lets the components start, so a test can read the opening position and the
        // button's fields right after construction.
        eng->tick (1.0 / 60.0);
    }
    // Moving the slider does not change Value by itself; the tick makes the main script work it
    // out from the new position.
    float valueAt (float position)
    {
        slider->setValue (position);
        eng->tick (1.0 / 60.0);
        return main->Value;
    }
};

void mute (pads::SliderMainScript& m) { m.isMute = true; }
} // namespace

TEST (Slider, MuteCurve)
{
    SliderScreen s (mute);
    struct Case { float position; float value; };
    // The points lie on position to the power of 1.75: 0.5 gives 0.2973 and 0.782 gives 0.6503,
    // while 0 and 1 map to themselves.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.5f, 0.2973f }, { 1.0f, 1.0f }, { 0.782f, 0.6503f } };
    for (const auto& c : cases)
        EXPECT_NEAR (s.valueAt (c.position), c.value, 1e-4) << c.position;
    // Both fields were set on the main script only, so finding them on the button shows that the
    // main script hands them over at start.
    EXPECT_TRUE (s.button->isMute);
    EXPECT_EQ (s.button->Tex_off, s.muteOff);
}

TEST (Slider, MuteSetVolueIsTheInverse)
{
    SliderScreen s (mute);
    for (float v : { 0.0f, 0.1f, 0.65f, 1.0f })
    {
        // SetVolue sets Value at once, and the next tick works it out again from the slider. The
        // second check therefore proves that the slider was moved to the inverse position: 0.65 to
        // the power of 1/1.75 is about 0.782.
        s.main->SetVolue (v);
        EXPECT_FLOAT_EQ (s.main->Value, v);
        s.eng->tick (1.0 / 60.0);
        EXPECT_NEAR (s.main->Value, v, 1e-5) << v;
    }
    s.main->SetVolue (0.65f);
    EXPECT_NEAR (s.slider->value(), 0.782f, 5e-4);
}

TEST (Slider, MuteButton)
{
    SliderScreen s (mute);
    // At position 0 the button can neither mute nor unmute.
    s.valueAt (0.0f);
    s.button->onPress (true);
    EXPECT_FALSE (s.button->isMuteStat);

    EXPECT_NEAR (s.valueAt (0.5f), 0.2973f, 1e-4);
    s.button->onPress (true);
    s.button->onPress (false);       // release does nothing
    EXPECT_TRUE (s.button->isMuteStat_sv());
    // Muting forces the output to 0 at every position tried. The slider ends at 0, where the next
    // press cannot unmute.
    for (float p : { 0.5f, 1.0f, 0.0f })
        EXPECT_EQ (s.valueAt (p), 0.0f) << "muted at " << p;
    s.valueAt (0.0f);
    s.button->onPress (true);
    EXPECT_TRUE (s.button->isMuteStat);  // still muted: the slider is at 0

    // SetVolue unmutes a muted slider as a press would.
    s.main->SetVolue (0.4f);
    EXPECT_FALSE (s.button->isMuteStat);
    s.eng->tick (1.0 / 60.0);
    EXPECT_NEAR (s.main->Value, 0.4f, 1e-5);
}

TEST (Slider, CentreCurveAndItsInverse)
{
    struct Case { float other, min, middle, max; float position, value; };
    // The first field is the position of the middle. With it at 0.3, position 0.15 is halfway up
    // the lower piece, 0.5 + 0.5 * 0.5 = 0.75, and 0.65 is halfway up the upper one, 1 + 0.5 * 1 =
    // 1.5.
    const Case cases[] = {
        { 0.5f, -1.0f, 0.0f, 1.0f, 0.0f, -1.0f }, { 0.5f, -1.0f, 0.0f, 1.0f, 0.25f, -0.5f },
        { 0.5f, -1.0f, 0.0f, 1.0f, 0.5f, 0.0f }, { 0.5f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f },
        { 0.3f, 0.5f, 1.0f, 2.0f, 0.15f, 0.75f }, { 0.3f, 0.5f, 1.0f, 2.0f, 0.3f, 1.0f },
        { 0.3f, 0.5f, 1.0f, 2.0f, 0.65f, 1.5f },
    };
    for (const auto& c : cases)
    {
        // The fields must be in place before the scripts start, so each case builds a new screen.
        SliderScreen s ([&] (pads::SliderMainScript& m) {
            m.V_other_value = c.other; m.V_other_min = c.min; m.V_other_midle = c.middle; m.V_other_max = c.max;
        });
        EXPECT_NEAR (s.valueAt (c.position), c.value, 1e-5) << c.other << " at " << c.position;
        // The inverse puts the middle at position 0.5, so it agrees with the curve only when the
        // curve's middle is there too.
        s.main->SetVolue (c.value);
        s.eng->tick (1.0 / 60.0);
        if (c.other == 0.5f)
        {
            EXPECT_NEAR (s.main->Value, c.value, 1e-5);
        }
        else if (c.value == c.middle)
        {
            EXPECT_NEAR (s.slider->value(), 0.5f, 1e-6);
        }
    }
    // With the middle at 0.3, asking for the middle puts the slider at 0.5, which reads higher.
    SliderScreen s ([] (pads::SliderMainScript& m) { m.V_other_value = 0.3f; m.V_other_min = 0.5f; m.V_other_midle = 1.0f; m.V_other_max = 2.0f; });
    s.main->SetVolue (1.0f);
    s.eng->tick (1.0 / 60.0);
    // Position 0.5 lies 0.2 into an upper piece that is 0.7 long and rises by 1, which gives about
    // 1.286.
    EXPECT_NEAR (s.main->Value, 1.0f + 0.2f / 0.7f, 1e-5);
}

TEST (Slider, CentreButtonReturnsToTheMiddle)
{
    SliderScreen s ([] (pads::SliderMainScript& m) { m.V_other_value = 0.3f; m.V_other_min = 0.5f; m.V_other_midle = 1.0f; m.V_other_max = 2.0f; });
    // The button takes the curve's own middle position, 0.3, and not the fixed 0.5 that SetVolue
    // uses, so a press does bring the output to exactly the middle value.
    EXPECT_FLOAT_EQ (s.button->V_value, 0.3f);
    s.valueAt (0.9f);
    s.button->onPress (true);
    EXPECT_FLOAT_EQ (s.slider->value(), 0.3f);
    s.eng->tick (1.0 / 60.0);
    EXPECT_NEAR (s.main->Value, 1.0f, 1e-6);
}

TEST (Slider, OpeningOutputBySaveName)
{
    struct Case { const char* name; bool isMute; float value; float position; };
    // The save name selects the opening output: KeyVolume opens at 0.65, which on the mute curve
    // is position 0.782. "Other" has none, so only its untouched position is checked.
    const Case cases[] = {
        { "KeyVolume", true, 0.65f, 0.7821f },
        { "KeyPitch", false, 1.0f, 1.0f },
        { "Other", true, 0.0f, 0.0f },     // left where the editor put it
    };
    for (const auto& c : cases)
    {
        SliderScreen s ([&] (pads::SliderMainScript& m) {
            m.SaveName = c.name;
            m.isMute = c.isMute;
        });
        EXPECT_NEAR (s.slider->value(), c.position, 5e-4) << c.name;
        s.eng->tick (1.0 / 60.0);
        if (std::string (c.name) != "Other")
        {
            EXPECT_NEAR (s.main->Value, c.value, 1e-4) << c.name;
        }
    }
}

TEST (Slider, MuteButtonTakesItsNewTextureEveryFixedStep)
{
    SliderScreen s (mute);
    auto t = ui::Texture::solid ("new", 1, 1, {});
    s.button->Tex_new = t;
    // The new texture reaches the widget within one tick, with no press needed.
    s.eng->tick (1.0 / 60.0);
    EXPECT_EQ (s.button->object().getComponent<ui::TextureWidget>()->texture(), t);
}
