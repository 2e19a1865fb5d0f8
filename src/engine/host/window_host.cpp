// The window host: a JUCE window whose component paints the engine's screen with the UI
// renderer, turns mouse and touch input into fingers and keys into engine::Input, and ticks the
// engine from a timer.
#include "engine/host/window_host.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/host/hooks.h"
#include "engine/ui/render.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>

namespace engine::host
{
namespace
{
// Input that arrived between frames, delivered at the start of the next frame (components may
// then change the tree freely: destruction and screen loads wait for the end of that frame).
struct InputQueue
{
    struct Event
    {
        enum class Kind { down, move, up, keyDown, keyUp } kind;
        int id;
        Vec2 pos;
    };
    std::deque<Event> events;
    bool alive = true;
};

// The engine's key code of a JUCE key press (-1 for keys the engine does not name).
int keyCode (const juce::KeyPress& k)
{
    const int c = k.getKeyCode();
    if (c == juce::KeyPress::escapeKey) return key::back;
    if (c == juce::KeyPress::returnKey) return key::enter;
    if (c == juce::KeyPress::tabKey) return key::tab;
    if (c == juce::KeyPress::backspaceKey) return key::backspace;
    if (c == juce::KeyPress::spaceKey) return key::space;
    if (c == juce::KeyPress::leftKey) return key::left;
    if (c == juce::KeyPress::rightKey) return key::right;
    if (c == juce::KeyPress::upKey) return key::up;
    if (c == juce::KeyPress::downKey) return key::down;
    for (int i = 0; i < 12; ++i)
        if (c == juce::KeyPress::F1Key + i)
            return key::f1 + i;
    const juce::juce_wchar ch = k.getTextCharacter();
    if (ch > 32 && ch < 127)
        return static_cast<int> (juce::CharacterFunctions::toLowerCase (ch));
    if (c > 32 && c < 127)
        return static_cast<int> (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (c)));
    return -1;
}

class EngineView final : public juce::Component, private juce::Timer
{
public:
    EngineView (Engine& e, const WindowOptions& o) : eng (e), opts (o), queue (std::make_shared<InputQueue>())
    {
        setWantsKeyboardFocus (true);
        setOpaque (true);
        std::weak_ptr<InputQueue> weak = queue;
        Engine* ep = &eng;
        eng.addFrameStartHook ([weak, ep] {
            if (auto q = weak.lock(); q && q->alive)
                deliver (*ep, *q);
        });
        last = std::chrono::steady_clock::now();
        started = last;
        startTimerHz (60);
    }

    ~EngineView() override
    {
        queue->alive = false;
        stopTimer();
    }

    std::function<void()> onQuit;
    std::uint64_t painted = 0;

private:
    static void deliver (Engine& e, InputQueue& q)
    {
        while (! q.events.empty())
        {
            const auto ev = q.events.front();
            q.events.pop_front();
            switch (ev.kind)
            {
                case InputQueue::Event::Kind::down: ui::fingerDown (e, ev.id, ev.pos); break;
                case InputQueue::Event::Kind::move: ui::fingerMove (e, ev.id, ev.pos); break;
                case InputQueue::Event::Kind::up: ui::fingerUp (e, ev.id, ev.pos); break;
                case InputQueue::Event::Kind::keyDown: e.input().keyDown (ev.id); break;
                case InputQueue::Event::Kind::keyUp: e.input().keyUp (ev.id); break;
            }
        }
    }

    void timerCallback() override
    {
        const auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double> (now - last).count();
        last = now;
        dt = std::clamp (dt, 0.0, 0.1);     // a stall (a dragged window) does not fast-forward the loops
        ui::setScreenSize (eng, std::max (1, getWidth()), std::max (1, getHeight()));
        eng.tick (dt);
        repaint();
        const bool timeUp = opts.seconds >= 0.0 && std::chrono::duration<double> (now - started).count() >= opts.seconds;
        if ((eng.quitRequested() || timeUp) && onQuit)
        {
            stopTimer();
            onQuit();
        }
    }

    void paint (juce::Graphics& g) override
    {
        ui::render (eng, g, std::max (1, getWidth()), std::max (1, getHeight()));
        ++painted;
    }

    static int finger (const juce::MouseEvent& e) { return std::clamp (e.source.getIndex(), 0, 9); }
    void push (InputQueue::Event::Kind k, const juce::MouseEvent& e)
    {
        queue->events.push_back ({ k, finger (e), { e.position.x, e.position.y } });
    }
    void mouseDown (const juce::MouseEvent& e) override { push (InputQueue::Event::Kind::down, e); }
    void mouseDrag (const juce::MouseEvent& e) override { push (InputQueue::Event::Kind::move, e); }
    void mouseUp (const juce::MouseEvent& e) override { push (InputQueue::Event::Kind::up, e); }
    void mouseMove (const juce::MouseEvent& e) override { push (InputQueue::Event::Kind::move, e); }

    bool keyPressed (const juce::KeyPress& k) override
    {
        const int code = keyCode (k);
        if (code < 0)
            return false;
        if (held.insert ({ code, k.getKeyCode() }).second)
            queue->events.push_back ({ InputQueue::Event::Kind::keyDown, code, {} });
        return true;
    }

    bool keyStateChanged (bool) override
    {
        // JUCE says that some key changed, not which: release the held keys that are now up.
        for (auto it = held.begin(); it != held.end();)
            if (! juce::KeyPress::isKeyCurrentlyDown (it->second))
            {
                queue->events.push_back ({ InputQueue::Event::Kind::keyUp, it->first, {} });
                it = held.erase (it);
            }
            else
                ++it;
        return false;
    }

    void focusLost (FocusChangeType) override
    {
        for (auto& h : held)
            queue->events.push_back ({ InputQueue::Event::Kind::keyUp, h.first, {} });
        held.clear();
    }

    Engine& eng;
    WindowOptions opts;
    std::shared_ptr<InputQueue> queue;
    std::set<std::pair<int, int>> held;     // engine code, JUCE code
    std::chrono::steady_clock::time_point last, started;
};

// Keeps the window landscape: the height never exceeds the width.
class LandscapeConstrainer final : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool top, bool left, bool bottom, bool right) override
    {
        juce::ComponentBoundsConstrainer::checkBounds (bounds, previous, limits, top, left, bottom, right);
        if (bounds.getHeight() > bounds.getWidth())
            bounds.setHeight (bounds.getWidth());
    }
};

class MainWindow final : public juce::DocumentWindow
{
public:
    MainWindow (Engine& e, const WindowOptions& o)
        : juce::DocumentWindow (juce::String (o.title), juce::Colours::black, juce::DocumentWindow::allButtons), eng (e)
    {
        setUsingNativeTitleBar (true);
        view = new EngineView (e, o);
        view->setSize (o.width, o.height);
        setContentOwned (view, true);
        constrainer.setMinimumSize (480, 270);
        setConstrainer (&constrainer);
        setResizable (true, false);
        centreWithSize (getWidth(), getHeight());
        setVisible (true);
        view->grabKeyboardFocus();
    }
    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }
    // Minimising the window sends the app to the background; restoring it brings it back (on the
    // message thread, between two frames).
    void minimisationStateChanged (bool minimised) override { eng.setApplicationPaused (minimised); }
    std::function<void()> onClose;
    EngineView* view = nullptr;

private:
    Engine& eng;
    LandscapeConstrainer constrainer;
};
} // namespace

bool displayAvailable()
{
    const char* d = std::getenv ("DISPLAY");
    if (d == nullptr || *d == '\0')
        return false;
    // Xlib is loaded the way JUCE loads it, at run time.
    void* lib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (lib == nullptr)
        return false;
    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    auto open = reinterpret_cast<Open> (dlsym (lib, "XOpenDisplay"));
    auto close = reinterpret_cast<Close> (dlsym (lib, "XCloseDisplay"));
    bool ok = false;
    if (open != nullptr && close != nullptr)
        if (void* x = open (nullptr))
        {
            close (x);
            ok = true;
        }
    dlclose (lib);
    return ok;
}

int runWindow (Engine& engine, const WindowOptions& options)
{
    if (! displayAvailable())
    {
        log().error ("window: no display (DISPLAY is unset or the X server cannot be reached)");
        return 1;
    }
    // JUCE treats the process as a standalone app (Xlib threads, its own X error handlers, which
    // ignore the errors a bare X server without a window manager reports) only when an application
    // factory is set; the engine is the application here, so the factory makes nothing.
    if (juce::JUCEApplicationBase::createInstance == nullptr)
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    if (options.audio)
    {
        auto& audio = audio::AudioSystem::instance();
        if (audio.startRealtime (44100, 256))
            log().info ("window: audio on " + (audio.usesNullDevice() ? std::string ("the null device") : audio.deviceName()));
        else
            log().warning ("window: no audio output");
    }
    auto window = std::make_unique<MainWindow> (engine, options);
    bool closing = false;
    auto stop = [&] {
        if (closing)
            return;
        closing = true;
        if (! engine.quitRequested())
            engine.quit();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    };
    window->onClose = stop;
    window->view->onQuit = stop;
    log().info ("window: open at " + std::to_string (options.width) + "x" + std::to_string (options.height));
    juce::MessageManager::getInstance()->runDispatchLoop();
    log().info ("window: closed after " + std::to_string (window->view->painted) + " frames drawn");
    window.reset();
    if (options.audio)
        audio::AudioSystem::instance().shutdown();
    return 0;
}

void installWindowHost()
{
    uiHooks().runWindow = [] (Engine& e) {
        // TRAXELO_WINDOW_SIZE=WxH sets the first size, TRAXELO_WINDOW_SECONDS=N closes the window
        // after N seconds (checks under a virtual display).
        WindowOptions o;
        if (const char* size = std::getenv ("TRAXELO_WINDOW_SIZE"))
        {
            int w = 0, h = 0;
            if (std::sscanf (size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0)
            {
                o.width = w;
                o.height = h;
            }
        }
        if (const char* secs = std::getenv ("TRAXELO_WINDOW_SECONDS"))
            o.seconds = std::atof (secs);
        return runWindow (e, o);
    };
}
} // namespace engine::host
