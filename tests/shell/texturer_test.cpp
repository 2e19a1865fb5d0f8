// Two-state texture switch and label colour switch.
#include "shell/texturer.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

namespace
{
namespace ui = engine::ui;

// Gives each test a new engine and a way to build a button as the shell expects it: a texture
// widget and a Texturer on the parent, a label and a labelColor on its first child. The tests
// drive the switch through its methods, then read back the widget's texture and the caption's
// colour. Textures are compared as shared pointers, so identity counts, not how the pixels look.
struct Buttons : ::testing::Test
{
    std::unique_ptr<engine::Engine> eng;
    std::shared_ptr<ui::Texture> on = ui::Texture::solid ("on", 1, 1, { 1, 0.5f, 0, 1 });
    std::shared_ptr<ui::Texture> off = ui::Texture::solid ("off", 1, 1, { 0.2f, 0.2f, 0.2f, 1 });
    const engine::Colour orange { 1.0f, 0.5f, 0.0f, 1.0f };
    const engine::Colour white { 1.0f, 1.0f, 1.0f, 1.0f };

    void SetUp() override
    {
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        // Created here and not as a plain member because the configuration has to be filled in
        // first.
        eng = std::make_unique<engine::Engine> (cfg);
    }
    // A button with a switch and a caption; `fi` is its state before it starts.
    engine::SceneObject& button (const std::string& name, bool fi)
    {
        auto& b = eng->createObject (name);
        b.addComponent<ui::TextureWidget>();
        auto& t = b.addComponent<shell::Texturer>();
        t.on = on;
        t.off = off;
        // Textures and state are set before the tick below, so the component's start already finds
        // them.
        t.fi = fi;
        auto& caption = b.createChild ("Caption");
        caption.addComponent<ui::Label>().setText (name);
        // The on colour alone is set; the white that tests expect for the off state comes from the
        // component's own default.
        caption.addComponent<shell::labelColor>().on = orange;
        // Runs a frame so that the switch and caption have started before the caller looks at
        // them.
        eng->tick (1.0 / 60.0);
        return b;
    }
    static std::shared_ptr<ui::Texture> shown (engine::SceneObject& b) { return b.getComponent<ui::TextureWidget>()->texture(); }
    // Relies on the caption being the first child created by button().
    static engine::Colour captionColour (engine::SceneObject& b) { return b.child (0)->getComponent<ui::Label>()->colour; }
};
} // namespace

TEST_F (Buttons, StartShowsTheStateAndTheCaptionFollows)
{
    // The two buttons share one engine, so they get different names.
    for (bool fi : { false, true })
    {
        auto& b = button (fi ? "WasOn" : "WasOff", fi);
        EXPECT_EQ (shown (b), fi ? on : off);
        EXPECT_EQ (b.getComponent<shell::Texturer>()->fi, fi);
        EXPECT_EQ (captionColour (b), fi ? orange : white);
    }
}

TEST_F (Buttons, ChangeTextureTwiceReturnsToTheFirstState)
{
    auto& b = button ("Fx", false);
    auto& t = *b.getComponent<shell::Texturer>();
    struct Step { void (shell::Texturer::*op)(); bool fi; };
    // Starting from off, two toggles give on then off. On and Off are then called twice in a row,
    // which shows that they set a state and don't flip it: a toggle hidden in On would fail at the
    // fourth step.
    const Step steps[] = { { &shell::Texturer::ChangeTexture, true }, { &shell::Texturer::ChangeTexture, false },
                           { &shell::Texturer::On, true }, { &shell::Texturer::On, true },
                           { &shell::Texturer::Off, false }, { &shell::Texturer::Off, false } };
    for (const auto& s : steps)
    {
        (t.*s.op)();
        EXPECT_EQ (t.fi, s.fi);
        EXPECT_EQ (shown (b), s.fi ? on : off);
        // The component's own answer must agree with what the widget really displays.
        EXPECT_EQ (t.shown(), shown (b));
    }
}

TEST_F (Buttons, ASkinChangeKeepsTheState)
{
    auto& b = button ("Theme", false);
    auto& t = *b.getComponent<shell::Texturer>();
    t.On();
    auto green = ui::Texture::solid ("green on", 1, 1, { 0, 1, 0, 1 });
    t.on = green;
    // Replacing the texture is followed by an explicit reapply, which must pick the new texture
    // for the current state without switching it.
    t.reapply();
    EXPECT_EQ (shown (b), green);
    EXPECT_TRUE (t.fi);
    const engine::Colour greenColour { 0.0f, 1.0f, 0.2f, 1.0f };
    auto& caption = *b.child (0)->getComponent<shell::labelColor>();
    caption.on = greenColour;
    caption.reapply();
    EXPECT_EQ (captionColour (b), greenColour);
    t.Off();
    // The caption is refreshed by hand after the switch changes, and it must read the state again:
    // green while on, white once off.
    caption.reapply();
    EXPECT_EQ (captionColour (b), white);
}

TEST_F (Buttons, OnlyTheRecordButtonsShowOnWhileHeld)
{
    struct Case { const char* name; bool followsFinger; };
    // "RecButton" shares its beginning with the two record buttons but must not follow the finger,
    // so matching on that prefix would fail here.
    const Case cases[] = { { "RecButton_Rec", true }, { "RecButton_Open", true }, { "RecButton", false }, { "PresetButton", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built switched on, so pressing shows the on texture in every case and the release is
        // what separates them.
        auto& b = button (c.name, true);
        auto& t = *b.getComponent<shell::Texturer>();
        t.onPress (true);
        EXPECT_EQ (shown (b), on);
        t.onPress (false);
        // Released: off even though the switch is on, on the record buttons only.
        EXPECT_EQ (shown (b), c.followsFinger ? off : on);
        // Holding and releasing changes the picture alone; the stored state survives even where
        // the off texture is displayed.
        EXPECT_TRUE (t.fi);
    }
}

TEST_F (Buttons, CaptionColourKeepsItsAlphaAndNeedsATexturer)
{
    auto& b = button ("Rec", false);
    auto& label = *b.child (0)->getComponent<ui::Label>();
    label.setAlpha (0.0f);                      // hidden with its panel
    b.getComponent<shell::Texturer>()->On();
    b.child (0)->getComponent<shell::labelColor>()->reapply();
    // Checked channel by channel because the result is a mix: red and green come from orange,
    // while alpha stays 0 although orange has alpha 1. Copying the whole colour would make a
    // caption in a hidden panel visible.
    EXPECT_EQ (label.colour.r, orange.r);
    EXPECT_EQ (label.colour.g, orange.g);
    EXPECT_EQ (label.colour.a, 0.0f);

    // A caption whose parent has no switch keeps whatever colour it has.
    auto& lone = eng->createObject ("Lone");
    auto& caption = lone.createChild ("Caption");
    auto& l = caption.addComponent<ui::Label>();
    // An unusual colour, neither orange nor white, so a write of either state's colour would be
    // noticed after the tick.
    l.colour = { 0.1f, 0.2f, 0.3f, 1.0f };
    caption.addComponent<shell::labelColor>().on = orange;
    eng->tick (1.0 / 60.0);
    EXPECT_EQ (l.colour, (engine::Colour { 0.1f, 0.2f, 0.3f, 1.0f }));
}
