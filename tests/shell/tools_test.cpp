// Colour texts: six hexadecimal digits with or without "#"; anything else gives the fallback.
#include "shell/tools.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

// A valid text always gives alpha 1, while a refused one returns the whole fallback, including its
// alpha of 0.4.
TEST (Tools, HexToColorReadsSixDigitsAndFallsBackOnAnythingElse)
{
    const engine::Colour fallback { 0.1f, 0.2f, 0.3f, 0.4f };
    struct Case { const char* text; bool valid; engine::Colour out; };
    // Each pair of digits is one channel over 255: "c9" is 201, "eb" is 235 and "31" is 49, in
    // either letter case. Eight digits are refused, not read as a colour with alpha. "#FF 800" has
    // the right length but a space inside, which a lenient number parser might let through.
    for (const Case& c : { Case { "#FF8000", true, { 1.0f, 128 / 255.0f, 0.0f, 1.0f } },
                           Case { "c9eb31", true, { 201 / 255.0f, 235 / 255.0f, 49 / 255.0f, 1.0f } },
                           Case { "#000000", true, { 0, 0, 0, 1 } },
                           Case { "", false, {} }, Case { "#", false, {} }, Case { "#FF80", false, {} },
                           Case { "#FF800000", false, {} }, Case { "#GG8000", false, {} }, Case { "#FF 800", false, {} } })
    {
        testsupport::LogCapture log;
        const auto got = shell::Tools::HexToColor (fallback, c.text);
        const auto want = c.valid ? c.out : fallback;
        // The tolerance is far below 1/255, so a channel that is off by one still fails.
        EXPECT_NEAR (got.r, want.r, 1e-4) << c.text;
        EXPECT_NEAR (got.g, want.g, 1e-4) << c.text;
        EXPECT_NEAR (got.b, want.b, 1e-4) << c.text;
        EXPECT_NEAR (got.a, want.a, 1e-4) << c.text;
        EXPECT_EQ (log.count ("HexToColor", engine::LogLevel::warning), c.valid ? 0u : 1u) << c.text;
    }
}

namespace
{
namespace ui = engine::ui;

std::unique_ptr<engine::Engine> makeEngine()
{
    ui::install();
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    return std::make_unique<engine::Engine> (cfg);
}
} // namespace

TEST (Tools, SetActiveWithChildrenReachesEveryObjectBelow)
{
    auto e = makeEngine();
    auto& root = e->createObject ("Root");
    auto& a = root.createChild ("A");
    auto& a1 = a.createChild ("A1");
    auto& a11 = a1.createChild ("A11");
    auto& b = root.createChild ("B");
    // The tree starts with mixed flags, so a helper that toggled each object instead of setting it
    // would fail on the first round.
    a1.setActive (false);
    b.setActive (false);
    for (bool state : { true, false, true })
    {
        shell::Tools::SetActiveWithChildren (root, state);
        // activeSelf() is the object's own flag. Switching only the root would hide the subtree
        // but leave the flags below it unchanged.
        for (auto* o : { &root, &a, &a1, &a11, &b })
            EXPECT_EQ (o->activeSelf(), state) << o->name() << " " << state;
    }
    // Only the subtree given is touched.
    shell::Tools::SetActiveWithChildren (a1, false);
    EXPECT_TRUE (a.activeSelf());
    EXPECT_FALSE (a11.activeSelf());
}

TEST (Tools, PositionsAreReadAndSetInWorldUnitsThroughTheParents)
{
    namespace T = shell::Tools;
    struct Case
    {
        const char* name;
        engine::Vec3 parentPos, parentScale;
        engine::Vec2 scroll;                    // the parent panel's content offset
        engine::Vec3 world;                     // of the child at local (10, 20, 1)
    };
    // World is the parent's position plus its scale times the local position, with the scroll
    // added before scaling. For the scaled parent, x is 100 + 2 * 10 = 120, y is 50 + 0.5 * 20 =
    // 60 and z is 10 + 3 * 1 = 13. For the scrolled one, y is 50 + 2 * (20 + 30) = 150.
    const Case cases[] = {
        { "plain parent", { 0, 0, 0 }, { 1, 1, 1 }, {}, { 10, 20, 1 } },
        { "moved parent", { 100, 50, 10 }, { 1, 1, 1 }, {}, { 110, 70, 11 } },
        { "scaled parent", { 100, 50, 10 }, { 2, 0.5f, 3 }, {}, { 120, 60, 13 } },
        { "scrolled parent", { 100, 50, 0 }, { 2, 2, 1 }, { 0, 30 }, { 120, 150, 1 } },
    };
    for (const auto& c : cases)
    {
        auto e = makeEngine();
        auto& parent = e->createObject ("Parent");
        parent.localPosition = c.parentPos;
        parent.localScale = c.parentScale;
        parent.addComponent<ui::Panel>().contentOffset = c.scroll;
        auto& child = parent.createChild ("Child");
        child.localPosition = { 10, 20, 1 };
        EXPECT_FLOAT_EQ (T::GetPositionX (child), c.world.x) << c.name;
        EXPECT_FLOAT_EQ (T::GetPositionY (child), c.world.y) << c.name;
        EXPECT_FLOAT_EQ (T::GetPositionZ (child), c.world.z) << c.name;
        // Each setter moves one coordinate to where it is asked and keeps the other two.
        T::SetPositionX (child, -40);
        EXPECT_FLOAT_EQ (T::GetPositionX (child), -40) << c.name;
        EXPECT_FLOAT_EQ (T::GetPositionY (child), c.world.y) << c.name;
        // The setter has to undo scale and scroll: under the scrolled parent, world 7 needs a
        // local y of (7 - 50) / 2 - 30 = -51.5.
        T::SetPositionY (child, 7);
        EXPECT_FLOAT_EQ (T::GetPositionX (child), -40) << c.name;
        EXPECT_FLOAT_EQ (T::GetPositionY (child), 7) << c.name;
        T::SetPositionZ (child, 25);
        EXPECT_FLOAT_EQ (T::GetPositionZ (child), 25) << c.name;
        EXPECT_FLOAT_EQ (T::GetPositionX (child), -40) << c.name;
    }
}

// With scale 0 every local position lands on the parent's own, so no local value reaches the
// requested 5, and solving for one would divide by zero.
TEST (Tools, UnderAParentScaledToNothingTheSettersLeaveTheObjectAndWarn)
{
    namespace T = shell::Tools;
    auto e = makeEngine();
    auto& parent = e->createObject ("Parent");
    parent.localScale = { 0, 0, 0 };
    auto& child = parent.createChild ("Child");
    child.localPosition = { 10, 20, 1 };
    testsupport::LogCapture log;
    T::SetPositionX (child, 5);
    T::SetPositionY (child, 5);
    T::SetPositionZ (child, 5);
    // The local values are compared because the world position would read the same whether or not
    // a setter had changed them.
    EXPECT_EQ (child.localPosition.x, 10);
    EXPECT_EQ (child.localPosition.y, 20);
    EXPECT_EQ (child.localPosition.z, 1);
    EXPECT_EQ (log.count ("scaled to nothing", engine::LogLevel::warning), 3);
}

TEST (Tools, ButtonHelpersWhitenTheColoursAndAddTheSharedHandlerOnce)
{
    auto e = makeEngine();
    auto& o1 = e->createObject ("One");
    auto& o2 = e->createObject ("Two");
    auto& b1 = ui::addButton (o1);
    auto& b2 = ui::addButton (o2);
    const engine::Colour grey { 0.3f, 0.3f, 0.3f, 1 };
    b1.normal = grey;
    // All four state colours start away from the default, so one that the reset skipped would show
    // up below.
    b1.hover = b1.pressed = b1.disabled = grey;
    shell::Tools::ResetColorParametrs (b1);
    for (auto c : { b1.normalColour(), b1.hover, b1.pressed, b1.disabled })
        EXPECT_TRUE (c == engine::Colour {});

    // An unrelated action comes first, so the helper must look for its own handler and not merely
    // for an empty list. The total is then 1 + 1 = 2. A different name on the second call adds
    // nothing either, as the check is per button.
    b1.clickActions.add ([] {});
    shell::Tools::ZorAnaliticsListenOnClickEvent (b1, "One");
    shell::Tools::ZorAnaliticsListenOnClickEvent (b1, "One again");
    shell::Tools::ZorAnaliticsListenOnClickEvent (b2, "Two");
    EXPECT_EQ (b1.clickActions.size(), 2u);
    EXPECT_EQ (b2.clickActions.size(), 1u);
    // The button already has the shared handler from the call above, so its count must stay at
    // one.
    shell::Tools::ZorAnaliticsListenInAppEnterEvent (b2);
    EXPECT_EQ (b2.clickActions.size(), 1u);
    // Runs both actions with no further check; the call only has to return normally.
    b1.clickActions();
}
