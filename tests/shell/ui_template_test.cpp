// Building UI at run time: what each creation call of UserInterfaceTemplate makes (names, depths,
// sizes, anchors, the warnings of missing sprites and contradictory flags), the slider it puts
// together, its button and drop-down list; UnAnchorer's switch of whole areas to anchors that
// apply only when enabled, one second after start, with short or holed arrays.
#include "shell/ui_template.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace
{
namespace ui = engine::ui;
using engine::SceneObject;
using shell::UserInterfaceTemplate;

struct Fixture
{
    std::unique_ptr<engine::Engine> e;
    SceneObject* root = nullptr;
    SceneObject* parent = nullptr;
    UserInterfaceTemplate* t = nullptr;

    Fixture()
    {
        ui::install();
        engine::EngineConfig cfg;
        cfg.memorySettings = true;
        cfg.logToFile = false;
        e = std::make_unique<engine::Engine> (cfg);
        ui::setScreenSize (*e, 1920, 1080);
        root = &e->createObject ("UI Root");
        root->addComponent<ui::UiRoot>();
        parent = &root->createChild ("Parent");
        auto& pw = parent->addComponent<ui::Widget>();
        pw.setSize (400, 200);
        pw.depth = 7;
        t = &root->addComponent<UserInterfaceTemplate>();
        // Sprites of 40 x 20 and 10 x 30 pixels.
        t->_Atlas = std::make_shared<ui::Atlas> ("Test", ui::Texture::solid ("TestTexture", 64, 64, {}),
                                                 std::vector<ui::Atlas::Sprite> { { "wide", 0, 0, 40, 20 }, { "tall", 40, 0, 10, 30 } });
        t->_Font = "DejaVu Serif";
    }
    void frames (int n)
    {
        for (int i = 0; i < n; ++i)
            e->tick (1.0 / 60.0);
    }
};

ui::Widget& widgetOn (SceneObject& o) { return *dynamic_cast<ui::Widget*> (o.widget()); }
} // namespace

TEST (UserInterfaceTemplate, SpritesTakeTheirSizeFromTheAtlasOrTheCallerAndAMissingOneIsNamedByItsObject)
{
    struct Case
    {
        const char* name;
        const char* sprite;
        std::function<SceneObject& (Fixture&, const char*, const char*)> make;
        float w, h;
        bool found;
    };
    const Case cases[] = {
        { "Wide", "wide", [] (Fixture& f, const char* n, const char* s) -> SceneObject& { return f.t->CreateSprite (*f.parent, n, s); }, 40, 20, true },
        { "Sized", "tall", [] (Fixture& f, const char* n, const char* s) -> SceneObject& { return f.t->CreateSprite (*f.parent, n, s, 90, 60); }, 90, 60, true },
        { "Missing", "nowhere", [] (Fixture& f, const char* n, const char* s) -> SceneObject& { return f.t->CreateSprite (*f.parent, n, s); }, 100, 100, false },
        { "MissingSized", "nowhere", [] (Fixture& f, const char* n, const char* s) -> SceneObject& { return f.t->CreateSprite (*f.parent, n, s, 90, 60); }, 90, 60, false },
    };
    for (const auto& c : cases)
    {
        Fixture f;
        testsupport::LogCapture log;
        auto& o = c.make (f, c.name, c.sprite);
        EXPECT_EQ (o.parent(), f.parent) << c.name;
        EXPECT_EQ (o.name(), c.name);
        auto* s = o.getComponent<ui::Sprite>();
        ASSERT_NE (s, nullptr) << c.name;
        EXPECT_EQ (s->width(), c.w) << c.name;
        EXPECT_EQ (s->height(), c.h) << c.name;
        EXPECT_EQ (s->depth, 8) << c.name;
        EXPECT_EQ (s->atlas, f.t->_Atlas);
        EXPECT_EQ (s->hasSprite(), c.found) << c.name;
        auto* a = o.getComponent<ui::Anchor>();
        ASSERT_NE (a, nullptr) << c.name;
        EXPECT_EQ (a->container, f.parent);
        EXPECT_FALSE (a->runOnlyOnce);
        const auto warnings = log.texts (engine::LogLevel::warning);
        if (c.found)
            EXPECT_TRUE (warnings.empty()) << c.name;
        else
            EXPECT_EQ (warnings, std::vector<std::string> { std::string ("KOR UI WARNING: Sprite with name ") + c.name + " isn't found" });
    }
}

TEST (UserInterfaceTemplate, ASpriteBasedOnOneSideTakesTheSizeThereAndKeepsItsAspect)
{
    struct Case { bool onWidth, onHeight; const char* sprite; float w, h; bool warned; };
    const Case cases[] = {
        { true, false, "wide", 80, 40, false },      // 40 x 20 at width 80
        { false, true, "wide", 100, 50, false },     // at height 50
        { false, true, "tall", 10, 30 * 1.0f, false },
        { true, true, "wide", 100, 50, true },       // both: the height rule comes last
        { false, false, "wide", 40, 20, true },      // neither: the atlas size stays
    };
    for (const auto& c : cases)
    {
        Fixture f;
        testsupport::LogCapture log;
        const float size = std::string (c.sprite) == "tall" ? 30.0f : (c.onHeight ? 50.0f : 80.0f);
        auto& o = f.t->CreateSprite (*f.parent, "S", c.sprite, c.onWidth, c.onHeight, size);
        auto& s = widgetOn (o);
        EXPECT_FLOAT_EQ (s.width(), c.w) << c.onWidth << c.onHeight << c.sprite;
        EXPECT_FLOAT_EQ (s.height(), c.h) << c.onWidth << c.onHeight << c.sprite;
        EXPECT_EQ (log.count ("KOR UI WARNING: Check creation params of S", engine::LogLevel::warning), c.warned ? 1 : 0);
        // The kept aspect holds when the governing side changes later.
        if (c.onWidth != c.onHeight)
        {
            if (c.onWidth)
                s.setWidth (s.width() * 2);
            else
                s.setHeight (s.height() * 2);
            EXPECT_FLOAT_EQ (s.width(), c.w * 2);
            EXPECT_FLOAT_EQ (s.height(), c.h * 2);
        }
    }
}

TEST (UserInterfaceTemplate, LabelsAndWidgetsFollowTheirParent)
{
    Fixture f;
    auto& lo = f.t->CreateLabel (*f.parent, "Caption", "Hello");
    auto* l = lo.getComponent<ui::Label>();
    ASSERT_NE (l, nullptr);
    EXPECT_EQ (l->text(), "Hello");
    EXPECT_EQ (l->font, "DejaVu Serif");
    EXPECT_EQ (l->fontSize, 100);
    EXPECT_EQ (l->overflow, ui::Overflow::shrinkContent);
    EXPECT_EQ (l->depth, 8);
    for (auto e : { ui::Edge::left, ui::Edge::right, ui::Edge::bottom, ui::Edge::top })
    {
        EXPECT_EQ (l->anchor (e).target, f.parent);
        EXPECT_EQ (l->anchor (e).absolute, 0.0f);
    }
    f.parent->localPosition = { 300, -100, 0 };
    f.frames (1);
    EXPECT_TRUE (l->worldBounds() == widgetOn (*f.parent).worldBounds());

    auto& same = f.t->CreateWidget (*f.parent, "Same");
    EXPECT_EQ (widgetOn (same).width(), 400);
    EXPECT_EQ (widgetOn (same).height(), 200);
    EXPECT_EQ (widgetOn (same).depth, 7);
    auto& sized = f.t->CreateWidget (*f.parent, "Sized", 30, 40);
    EXPECT_EQ (widgetOn (sized).width(), 30);
    EXPECT_EQ (widgetOn (sized).height(), 40);
    // The anchor keeps running: the widget follows its parent's centre as it moves.
    f.t->SetAnchors (sized, 10, -5, 0.25f, 0.0f);
    f.frames (1);
    f.parent->localPosition = { -200, 50, 0 };
    f.frames (1);
    EXPECT_FLOAT_EQ (ui::worldPosition (sized).x, -200 + 0.25f * 400 + 10);
    EXPECT_FLOAT_EQ (ui::worldPosition (sized).y, 50 - 5);
}

TEST (UserInterfaceTemplate, AddLabelUsesTheObjectWhenItCanAndAChildWhenItHasAnotherWidget)
{
    Fixture f;
    auto& bare = f.root->createChild ("Bare");
    auto& onBare = f.t->AddLabel (bare, "one");
    EXPECT_EQ (&onBare.object(), &bare);
    EXPECT_EQ (onBare.depth, 1);

    auto& labelled = f.root->createChild ("Labelled");
    auto& existing = labelled.addComponent<ui::Label>();
    existing.depth = 4;
    EXPECT_EQ (&f.t->AddLabel (labelled, "two"), &existing);
    EXPECT_EQ (existing.text(), "two");
    EXPECT_EQ (existing.fontSize, 100);

    auto& onWidget = f.t->AddLabel (*f.parent, "three");
    EXPECT_EQ (onWidget.object().parent(), f.parent);
    EXPECT_EQ (onWidget.object().name(), "Label");
    EXPECT_EQ (onWidget.depth, 8);
    EXPECT_EQ (f.parent->widget(), &widgetOn (*f.parent)) << "the parent keeps its own widget";
}

TEST (UserInterfaceTemplate, ASliderIsABackWithAThumbAndAForegroundAndLogsItsChanges)
{
    for (const std::string fg : { "wide", "" })
    {
        Fixture f;
        auto& back = f.t->CreateSlider (*f.parent, "Volume", "wide", "tall", fg, true, false, 200, ui::BarDirection::leftToRight, 0.25f);
        EXPECT_EQ (back.parent(), f.parent);
        EXPECT_EQ (back.name(), "Volume");
        EXPECT_FLOAT_EQ (widgetOn (back).width(), 200);
        EXPECT_FLOAT_EQ (widgetOn (back).height(), 100);
        auto* thumb = back.find ("Thumb");
        auto* front = back.find ("Foreground");
        ASSERT_TRUE (thumb && front);
        EXPECT_FLOAT_EQ (widgetOn (*thumb).height(), 100) << "as high as the back";
        EXPECT_FLOAT_EQ (widgetOn (*thumb).width(), 100 / 3.0f);
        EXPECT_FALSE (thumb->getComponent<ui::Anchor>()->isEnabled());
        EXPECT_NE (thumb->getComponent<ui::TouchArea>(), nullptr);
        EXPECT_EQ (front->getComponent<ui::Sprite>() != nullptr, ! fg.empty()) << "'" << fg << "'";
        EXPECT_FLOAT_EQ (widgetOn (*front).width(), 200);
        EXPECT_FLOAT_EQ (widgetOn (*front).height(), 100);
        auto* slider = back.getComponent<ui::Slider>();
        ASSERT_NE (slider, nullptr);
        EXPECT_EQ (slider->thumb, thumb);
        EXPECT_EQ (slider->foreground, front);
        EXPECT_FLOAT_EQ (slider->value(), 0.25f);

        testsupport::LogCapture log;
        slider->setValue (0.5f);
        slider->setValue (0.5f);                    // no change, no line
        slider->setValue (1.0f);
        EXPECT_EQ (log.texts (engine::LogLevel::info),
                   (std::vector<std::string> { "Volume's value was changed to 0.5", "Volume's value was changed to 1" }));
    }
}

TEST (UserInterfaceTemplate, AButtonWhitensItselfJoinsTheHookOnceAndLogsItsPresses)
{
    Fixture f;
    auto& o = f.t->CreateSprite (*f.parent, "Go", "wide");
    auto& area = f.t->AddBoxCollider (o);
    EXPECT_TRUE (area.followWidget);
    EXPECT_EQ (area.size.x, 40);
    EXPECT_EQ (area.size.y, 20);
    auto& b = f.t->AddButton (o);
    EXPECT_EQ (o.getComponent<ui::TouchArea>(), &area) << "a second touch area is not added";
    b.hover = b.pressed = b.disabled = { 0.2f, 0.2f, 0.2f, 1 };
    testsupport::LogCapture log;
    b.clickActions();
    b.clickActions();
    EXPECT_TRUE (b.pressed == engine::Colour {});
    EXPECT_TRUE (b.hover == engine::Colour {});
    EXPECT_EQ (b.clickActions.size(), 2u) << "the press handler and the shared analytics hook";
    EXPECT_EQ (log.count ("Go pressed", engine::LogLevel::info), 2);
}

TEST (UserInterfaceTemplate, APopupListHoldsTheOptionsInOrder)
{
    Fixture f;
    auto& o = f.t->CreateWidget (*f.parent, "Choice", 200, 60);
    auto& d = f.t->AddPopupList (o, { "Low", "Medium", "High" });
    EXPECT_EQ (d.items, (std::vector<std::string> { "Low", "Medium", "High" }));
    EXPECT_EQ (d.atlas, f.t->_Atlas);
    EXPECT_EQ (d.font, "DejaVu Serif");
    EXPECT_NE (o.getComponent<ui::TouchArea>(), nullptr);
    EXPECT_TRUE (f.t->AddPopupList (f.t->CreateWidget (*f.parent, "Empty"), {}).items.empty());
}

TEST (UserInterfaceTemplate, SetAnchorsWithoutAnAnchorWarnsAndChangesNothing)
{
    Fixture f;
    testsupport::LogCapture log;
    f.t->SetAnchors (*f.parent, 1, 2, 3, 4);
    EXPECT_EQ (log.count ("Parent has no anchor", engine::LogLevel::warning), 1);
    EXPECT_EQ (f.parent->getComponent<ui::Anchor>(), nullptr);
}

TEST (UnAnchorer, OneSecondAfterStartWholeAreasAndFirstChildrenApplyAnchorsOnlyWhenEnabled)
{
    Fixture f;
    // Area 0: a widget with a widgetless child holding a widget. Area 1: one widget. A third
    // area is past the two that count. First-child holder: a child with a widget child below.
    auto& a0 = f.root->createChild ("Area0");
    auto& a0w = a0.createChild ("W");
    a0w.addComponent<ui::Widget>();
    auto& a0g = a0.createChild ("Group");
    auto& a0gw = a0g.createChild ("Deep");
    a0gw.addComponent<ui::Widget>();
    auto& a1 = f.root->createChild ("Area1");
    auto& a1w = a1.createChild ("W");
    a1w.addComponent<ui::Widget>();
    auto& a2 = f.root->createChild ("Area2");
    auto& a2w = a2.createChild ("W");
    a2w.addComponent<ui::Widget>();
    auto& holder = f.root->createChild ("Holder");
    auto& hw = holder.createChild ("Direct");
    hw.addComponent<ui::Widget>();
    auto& hdeep = hw.createChild ("Below");
    hdeep.addComponent<ui::Widget>();

    auto& u = f.root->createChild ("UnAnchorer").addComponent<shell::UnAnchorer>();
    u.Massive = { &a0, &a1, &a2 };
    u.FirstChildMassive = { nullptr, &holder };
    auto mode = [] (SceneObject& o) { return widgetOn (o).anchorUpdate; };
    f.frames (30);
    EXPECT_TRUE (u.on);
    EXPECT_EQ (mode (a0w), ui::AnchorUpdate::onUpdate);
    f.frames (35);                                  // past one second
    EXPECT_FALSE (u.on);
    for (auto* o : { &a0w, &a0gw, &a1w, &hw })
        EXPECT_EQ (mode (*o), ui::AnchorUpdate::onEnable) << o->name();
    for (auto* o : { &a2w, &hdeep })
        EXPECT_EQ (mode (*o), ui::AnchorUpdate::onUpdate) << o->name();
    EXPECT_EQ (u.j, 3 + 1 + 1) << "Area0 has three descendants (one without a widget), Area1 and Holder one each";
}

TEST (UnAnchorer, AShortAreaListSwitchesWhatItHas)
{
    Fixture f;
    auto& a0 = f.root->createChild ("Area0");
    auto& w = a0.createChild ("W");
    w.addComponent<ui::Widget>();
    auto& u = f.root->createChild ("UnAnchorer").addComponent<shell::UnAnchorer>();
    u.Massive = { &a0 };
    testsupport::LogCapture log;
    f.frames (65);
    EXPECT_FALSE (u.on);
    EXPECT_EQ (widgetOn (w).anchorUpdate, ui::AnchorUpdate::onEnable);
    EXPECT_EQ (u.j, 1);
    EXPECT_EQ (log.count ("1 of its two areas", engine::LogLevel::warning), 1);
}
