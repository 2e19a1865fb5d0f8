// Scene trees: lookups by name, path and tag, activation, messages, screens and persistence.
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace
{
// Each test builds its own engine that keeps settings in memory and writes no log file, shapes a
// tree of objects in it, then checks what lookups, ticks, messages or screen loads give back.
// Fixture supplies a ready tree for the lookup, activation and reparenting tests, while Woken
// counts lifecycle calls where their timing matters. Frames advance only through tick, so a count
// read between two ticks is exact. The tests hold plain pointers and references to objects, which
// are good only until the engine, a screen load or a destroy ends those objects.
engine::EngineConfig memoryConfig()
{
    engine::EngineConfig c;
    c.memorySettings = true;
    c.logToFile = false;
    return c;
}

struct Woken final : engine::Component
{
    int awakes = 0, starts = 0, updates = 0;
    void awake() override { ++awakes; }
    void start() override { ++starts; }
    void update() override { ++updates; }
};

// Rows "A" … "C" tagged "ABC" with pads, one row nested deeper, one inactive.
struct Fixture
{
    // Members are initialised in declaration order, so the engine must stay first and each parent
    // must come before its children.
    engine::Engine e { memoryConfig() };
    engine::SceneObject* root = &e.createObject ("UI Root");
    engine::SceneObject* a = &root->createChild ("A", "ABC");
    engine::SceneObject* panel = &root->createChild ("Panel");
    engine::SceneObject* b = &panel->createChild ("B", "ABC");
    engine::SceneObject* c = &root->createChild ("C", "ABC");
    Fixture()
    {
        // Each row names its pads after itself, so B holds B1 to B4 and B's child (1) is B2. The
        // pads carry no tag, which keeps a search for "ABC" at three results.
        for (auto* row : { a, b, c })
            for (int i = 1; i <= 4; ++i)
                row->createChild (row->name() + std::to_string (i));
    }
};
} // namespace

TEST (Scene, TagSearchIsInTreeOrderAndSkipsInactive)
{
    Fixture f;
    auto rows = f.e.findWithTag ("ABC");
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_EQ (rows[0], f.a);
    EXPECT_EQ (rows[1], f.b);           // nested under Panel, still before C in tree order
    EXPECT_EQ (rows[2], f.c);
    // B itself stays switched on here; an inactive ancestor is enough to hide it.
    f.panel->setActive (false);
    rows = f.e.findWithTag ("ABC");
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (rows[1], f.c);
}

TEST (Scene, FindByNameAndPath)
{
    Fixture f;
    struct Case { const char* query; const char* expect; };
    // A bare name matches at any depth, and a path may start below the root, as "Panel/B/B4" does.
    // "A/B1" finds nothing although both names exist, because B1 is not under A.
    const Case cases[] = {
        { "A", "A" }, { "B3", "B3" }, { "UI Root/Panel/B", "B" }, { "Panel/B/B4", "B4" },
        { "A/B1", nullptr }, { "Nothing", nullptr }, { "UI Root/Nothing", nullptr },
    };
    for (auto& c : cases)
    {
        auto* o = f.e.find (c.query);
        if (c.expect == nullptr)
            EXPECT_EQ (o, nullptr) << c.query;
        else
        {
            ASSERT_NE (o, nullptr) << c.query;
            EXPECT_EQ (o->name(), c.expect) << c.query;
        }
    }
    f.panel->setActive (false);
    EXPECT_EQ (f.e.find ("B2"), nullptr);
    EXPECT_EQ (f.e.findIncludingInactive ("B2"), f.b->child (1));
    EXPECT_EQ (f.e.screen().find ("B2"), f.b->child (1));     // a builder's lookup sees inactive ones
    EXPECT_EQ (f.e.screen().find ("UI Root"), f.root);
    EXPECT_EQ (f.e.screen().find ("Z9"), nullptr);
    // The index counts only objects with the same parent: B is alone under Panel, while C follows
    // A and Panel.
    EXPECT_EQ (f.b->siblingIndex(), 0u);
    EXPECT_EQ (f.c->siblingIndex(), 2u);
}

TEST (Scene, ComponentsOfInactiveObjectsWakeWhenActivatedAndGetNoCalls)
{
    Fixture f;
    f.panel->setActive (false);
    // The component joins an object whose parent is inactive, so awake is held back as well as
    // start and update.
    auto& w = f.b->addComponent<Woken>();
    f.e.tick (0.02);
    EXPECT_EQ (w.awakes, 0);
    EXPECT_EQ (w.updates, 0);
    f.panel->setActive (true);
    // Awake runs inside setActive, before any tick; start waits for the next frame.
    EXPECT_EQ (w.awakes, 1);
    f.e.tick (0.02);
    EXPECT_EQ (w.starts, 1);
    EXPECT_EQ (w.updates, 1);
    // Awake and start happen once in a component's life, so switching off and on again repeats
    // neither.
    f.panel->setActive (false);
    f.panel->setActive (true);
    f.e.tick (0.02);
    EXPECT_EQ (w.awakes, 1);
    EXPECT_EQ (w.starts, 1);
}

TEST (Scene, MessagesReachTheirHandlerAndMissingReceiversAreReported)
{
    engine::Engine e (memoryConfig());
    auto& target = e.createObject ("L1");
    std::string got;
    target.onMessage ("fileWasExportedFromLibrary", [&] (const std::string& s) { got = s; });

    std::vector<std::string> errors;
    const auto token = engine::log().subscribe ([&] (const engine::LogEntry& entry) {
        if (entry.level == engine::LogLevel::error)
            errors.push_back (entry.text);
    });
    EXPECT_TRUE (e.sendMessage ("L1", "fileWasExportedFromLibrary", "/music/a.mp3"));
    EXPECT_EQ (got, "/music/a.mp3");
    EXPECT_FALSE (e.sendMessage ("L9", "fileWasExportedFromLibrary", "x"));         // allowed: silent
    EXPECT_TRUE (errors.empty());
    EXPECT_FALSE (e.sendMessage ("L9", "fileWasExportedFromLibrary", "x", true));   // required
    // L1 exists but has no handler for this message, which counts as a missing receiver too. This
    // is the second of the two errors expected below.
    EXPECT_FALSE (e.sendMessage ("L1", "mediaPlayerCancelled", "", true));
    // The subscriber writes to the local errors vector by reference, so it must be removed before
    // that vector goes away.
    engine::log().unsubscribe (token);
    EXPECT_EQ (errors.size(), 2u);
}

TEST (Scene, ScreensReplaceTheirObjectsAndPersistentObjectsSurvive)
{
    engine::Engine e (memoryConfig());
    Woken* inScreen = nullptr;
    bool lookedUpDuringAwake = false;
    struct LooksUp final : engine::Component
    {
        bool* out;
        explicit LooksUp (bool* o) : out (o) {}
        void awake() override { *out = engine().find ("Late") != nullptr; }
    };
    e.registerScreen ("first", 0, [&] (engine::Screen& s) {
        // Early is made before Late, so its lookup would fail if awake ran as soon as the
        // component was added.
        auto& o = s.createObject ("Early");
        o.addComponent<LooksUp> (&lookedUpDuringAwake);   // awake runs once the whole screen exists
        inScreen = &s.createObject ("Late").addComponent<Woken>();
    });
    e.registerScreen ("second", 1, [] (engine::Screen& s) { s.createObject ("Other"); });
    ASSERT_TRUE (e.loadScreen ("first"));
    EXPECT_TRUE (lookedUpDuringAwake);
    auto& service = e.createObject ("Service");
    service.dontDestroyOnLoad();
    e.tick (0.01);
    EXPECT_EQ (inScreen->updates, 1);

    // Outside a frame the load completes before the call returns. inScreen points into the
    // replaced screen and must not be read from here on.
    ASSERT_TRUE (e.loadScreen (1));
    EXPECT_EQ (e.find ("Late"), nullptr);
    EXPECT_NE (e.find ("Other"), nullptr);
    EXPECT_EQ (e.find ("Service"), &service);
    EXPECT_FALSE (e.loadScreen ("missing"));

    // Loading from inside a frame waits for the frame's end.
    struct Loader final : engine::Component
    {
        void update() override { engine().loadScreen ("first"); seenAfter = engine().find ("Other") != nullptr; }
        bool seenAfter = false;
    };
    // The loader sits on an object of the very screen it replaces, so an immediate load would
    // destroy it during its own update. For the same reason l is dead after the tick.
    auto& l = e.find ("Other")->addComponent<Loader>();
    e.tick (0.01);
    (void) l;
    EXPECT_NE (e.find ("Late"), nullptr);
    EXPECT_EQ (e.screen().name(), "first");
}

TEST (Scene, ReparentingKeepsOrderAndRefusesCycles)
{
    Fixture f;
    // C joins at the end of Panel's children, after B.
    f.c->setParent (f.panel);
    EXPECT_EQ (f.panel->child (1), f.c);
    f.panel->setParent (f.c);                   // would be a cycle: ignored
    EXPECT_EQ (f.panel->parent(), f.root);
    f.a->setParent (nullptr);
    EXPECT_EQ (f.a->parent(), nullptr);
    EXPECT_EQ (f.e.find ("A"), f.a);
    // The search walks UI Root's whole tree first, giving B and C, before it reaches A.
    EXPECT_EQ (f.e.findWithTag ("ABC").front(), f.b);    // A is now a root after UI Root
}
