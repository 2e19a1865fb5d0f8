#pragma once
// A small UI world for the toolkit's tests: an engine with memory settings, a 1920 x 1080 screen
// (one pixel per UI unit, origin in the centre, y up) and a UI root.
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace uitest
{
using engine::SceneObject;
using engine::Vec2;
namespace ui = engine::ui;

inline engine::EngineConfig memoryConfig (const std::filesystem::path& assets = {})
{
    engine::EngineConfig c;
    c.memorySettings = true;
    c.logToFile = false;
    c.assetsDir = assets;
    return c;
}

// Records the touch callbacks an object receives, as short words ("press", "release", "click",
// "double", "drag", "over:A", "out:A").
struct Recorder final : engine::Component
{
    std::vector<std::string>* log = nullptr;
    std::string who;
    Vec2 dragged;
    void say (const std::string& w) { log->push_back (who + ":" + w); }
    void onPress (bool down) override { say (down ? "press" : "release"); }
    void onClick() override { say ("click"); }
    void onDoubleClick() override { say ("double"); }
    void onDrag (Vec2 d) override { dragged = dragged + d; }
    void onDragOver (SceneObject* from) override { say ("over<" + from->name()); }
    void onDragOut (SceneObject* from) override { say ("out<" + from->name()); }
};

struct World
{
    explicit World (const std::filesystem::path& assets = {}) : e (memoryConfig (assets))
    {
        ui::setScreenSize (e, 1920, 1080);
        root = &e.createObject ("UI Root");
        root->addComponent<ui::UiRoot>();
    }
    engine::Engine e;
    SceneObject* root = nullptr;
    std::vector<std::string> events;

    void frame (double dt = 1.0 / 60.0) { e.tick (dt); }

    // A widget of this size at (x, y) under `parent` (the root by default).
    template <class W = ui::Widget>
    W& widget (const std::string& name, float x, float y, float w, float h, SceneObject* parent = nullptr)
    {
        auto& o = (parent != nullptr ? parent : root)->createChild (name);
        o.localPosition = { x, y, 0 };
        auto& wd = o.template addComponent<W>();
        wd.setSize (w, h);
        return wd;
    }
    // A touchable widget that records its events into `events`.
    ui::Widget& touchable (const std::string& name, float x, float y, float w, float h, int depth = 0, SceneObject* parent = nullptr)
    {
        auto& wd = widget (name, x, y, w, h, parent);
        wd.depth = depth;
        wd.object().addComponent<ui::TouchArea>();
        auto& r = wd.object().addComponent<Recorder>();
        r.log = &events;
        r.who = name;
        return wd;
    }
    // Screen pixels of a UI point (1920 x 1080: x + 960, 540 - y).
    static Vec2 px (float x, float y) { return { x + 960.0f, 540.0f - y }; }
    void down (float x, float y, int finger = 0) { ui::fingerDown (e, finger, px (x, y)); }
    void move (float x, float y, int finger = 0) { ui::fingerMove (e, finger, px (x, y)); }
    void up (float x, float y, int finger = 0) { ui::fingerUp (e, finger, px (x, y)); }
    void tap (float x, float y, int finger = 0)
    {
        down (x, y, finger);
        up (x, y, finger);
    }
};
} // namespace uitest
