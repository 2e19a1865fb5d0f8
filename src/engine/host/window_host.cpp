// The window host: a JUCE window whose component paints the engine's screen with the UI
// renderer, turns mouse and touch input into fingers and keys into engine::Input, and ticks the
// engine from a timer.
#include "engine/host/window_host.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/audio_panel.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/host/hooks.h"
#include "engine/host/x11_visibility.h"
#include "engine/ui/render.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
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
    class MidiInputs* midi = nullptr;   // the view's, while it lives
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

// The engine's screen in a window. Frames are paced to the display: the peer's vertical blank
// calls run a frame whenever one is due at 60 a second (a faster display skips blanks), and a
// slow timer keeps the engine running when no blanks come (no peer). Each frame repaints only
// the areas that changed since the previous one, and nothing while the window is minimised, not
// showing or covered whole by other windows; the peer merges the areas and paints them once per
// blank.
// MIDI notes from every MIDI input of the system, queued for the next frame, where they reach
// engine::Input as a script's `midi` lines do. JUCE calls back on its MIDI thread; the lock is
// held only to copy an event. Inputs that appear later are opened when rescan() finds them.
class MidiInputs final : private juce::MidiInputCallback
{
public:
    void rescan()
    {
        for (const auto& d : juce::MidiInput::getAvailableDevices())
        {
            const auto id = d.identifier.toStdString();
            if (! tried.insert (id).second)
                continue;
            if (auto in = juce::MidiInput::openDevice (d.identifier, this))
            {
                in->start();
                log().info ("midi: playing from " + d.name.toStdString());
                inputs.push_back (std::move (in));
            }
            else
                log().warning ("midi: cannot open " + d.name.toStdString());
        }
    }
    bool pending() const noexcept { return waiting.load (std::memory_order_relaxed); }
    // Main thread: hands the queued notes to the engine.
    void deliver (Input& in)
    {
        std::vector<std::pair<int, int>> now;
        {
            const std::lock_guard<std::mutex> l (lock);
            now.swap (events);
            waiting.store (false, std::memory_order_relaxed);
        }
        for (auto [note, velocity] : now)
            in.noteOn (note, velocity);         // velocity 0 is a note-off
    }
    ~MidiInputs() override
    {
        for (auto& in : inputs)
            in->stop();
    }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        if (! m.isNoteOnOrOff())
            return;
        const std::lock_guard<std::mutex> l (lock);
        if (events.size() < 1024)
            events.emplace_back (m.getNoteNumber(), m.isNoteOn() ? std::max (1, static_cast<int> (m.getVelocity())) : 0);
        waiting.store (true, std::memory_order_relaxed);
    }

    std::vector<std::unique_ptr<juce::MidiInput>> inputs;
    std::set<std::string> tried;
    std::mutex lock;
    std::vector<std::pair<int, int>> events;
    std::atomic<bool> waiting { false };
};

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
            {
                deliver (*ep, *q);
                if (q->midi != nullptr)
                    q->midi->deliver (ep->input());
            }
        });
        queue->midi = &midi;
        midi.rescan();
        last = clock::now();
        started = last;
        due = last;
        vblank = juce::VBlankAttachment (this, [this] { onVBlank(); });
        startTimer (fallbackInterval);
    }

    ~EngineView() override
    {
        stopWatchingCovers();
        queue->alive = false;
        queue->midi = nullptr;
        stopTimer();
    }

    std::function<void()> onQuit;
    // Called from the frames a few times a second (the window follows its minimised state).
    std::function<void()> onPoll;
    std::uint64_t painted = 0;

    // A key that closed something over the screen: its presses (the key's repeats) are not the
    // screen's until it is seen up at a frame.
    void ignoreWhileDown (int juceKeyCode) noexcept { ignoredKey = juceKeyCode; }

private:
    using clock = std::chrono::steady_clock;
    static constexpr double frameRate = 60.0;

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

    void onVBlank()
    {
        const auto now = clock::now();
        if (lastBlank.time_since_epoch().count() != 0)
        {
            // The blank interval, smoothed: half of it is how early a due frame may run.
            const double gap = std::chrono::duration<double> (now - lastBlank).count();
            if (gap > 0.0 && gap < 0.1)
                blankInterval = blankInterval * 0.9 + gap * 0.1;
        }
        lastBlank = now;
        const auto period = std::chrono::duration_cast<clock::duration> (std::chrono::duration<double> (1.0 / frameRate));
        const auto slack = std::chrono::duration_cast<clock::duration> (std::chrono::duration<double> (std::max (0.002, blankInterval * 0.5)));
        if (now + slack < due && ! midi.pending())
            return;
        // A screen at rest (nothing redrawn for a while, no input) runs a frame on every sixth
        // beat (10 a second): its fixed steps still run at their own rate, and input brings the
        // full rate back at once (see wake).
        due += resting() ? restBeats * period : period;
        if (due + period < now)
            due = now + period;         // after a stall, start the beat again from now
        frame (now);
    }

    bool resting() const noexcept { return quietFrames >= restAfterFrames && queue->events.empty() && held.empty() && buttons == 0; }
    // Input arrived: the next blank runs a frame.
    void wake() noexcept
    {
        quietFrames = 0;
        due = std::min (due, clock::now());
    }

    void timerCallback() override
    {
        // Without blanks (no peer, a window being set up) the engine still runs its frames, ten a
        // second; while blanks come the timer only watches for them to stop, once a second, so
        // that an idle window wakes the process no more than the blanks do.
        const auto now = clock::now();
        const bool blanksCome = lastBlank.time_since_epoch().count() != 0 && now - lastBlank < std::chrono::milliseconds (200);
        if (! blanksCome && now - last > std::chrono::milliseconds (100))
            frame (now);
        const int interval = blanksCome ? watchInterval : fallbackInterval;
        if (getTimerInterval() != interval)
            startTimer (interval);
        if (now - lastRescan >= std::chrono::seconds (5))
        {
            lastRescan = now;
            midi.rescan();              // a MIDI keyboard plugged in meanwhile
        }
    }

    void frame (clock::time_point now)
    {
        double dt = std::chrono::duration<double> (now - last).count();
        last = now;
        dt = std::clamp (dt, 0.0, 0.1);     // a stall (a dragged window) does not fast-forward the loops
        const int w = std::max (1, getWidth()), h = std::max (1, getHeight());
        ui::setScreenSize (eng, w, h);
        eng.tick (dt);
        if (opts.stats != nullptr)
            ++opts.stats->frames;
        if (ignoredKey != 0 && ! juce::KeyPress::isKeyCurrentlyDown (ignoredKey))
            ignoredKey = 0;
        if (now - lastPoll >= pollInterval && onPoll)
        {
            lastPoll = now;
            onPoll();
        }
        // Whether the window shows (not minimised) asks the X server, so it is asked a few
        // times a second, not every frame. Whether other windows cover it the server tells the
        // cover watch when it changes.
        if (eng.frameCount() >= nextShowCheck)
        {
            showing = isShowing();
            nextShowCheck = eng.frameCount() + 15;
            watchCovers();
        }
        if (showing && ! (covers != nullptr && covers->covered()))
        {
            if (hidden)
                damage.invalidate();        // what the window shows was not followed meanwhile
            hidden = false;
            const auto& areas = damage.update (eng, w, h);
            listed = eng.frameCount();
            quietFrames = areas.isEmpty() ? quietFrames + 1 : 0;
            if (! areas.isEmpty())
            {
                for (auto& r : areas)
                    repaint (r);
                if (opts.stats != nullptr)
                {
                    ++opts.stats->paints;
                    for (auto& r : areas)
                        opts.stats->paintedPixels += static_cast<double> (r.getWidth()) * r.getHeight();
                }
            }
        }
        else
            hidden = true;
        const bool timeUp = opts.seconds >= 0.0 && std::chrono::duration<double> (now - started).count() >= opts.seconds;
        if ((eng.quitRequested() || timeUp) && onQuit)
        {
            stopTimer();
            vblank = {};
            onQuit();
        }
    }

    // Follows what covers the window once it has a native window.
    void watchCovers()
    {
        if (coversTried || getPeer() == nullptr)
            return;
        coversTried = true;
        covers = CoverWatch::open (reinterpret_cast<std::uintptr_t> (getPeer()->getNativeHandle()));
        if (covers == nullptr)
        {
            log().info ("window: what covers the window is not followed (no X connection for it)");
            return;
        }
        juce::LinuxEventLoop::registerFdCallback (covers->descriptor(), [this] (int) {
            if (covers == nullptr || ! covers->read())
                return;
            const auto drawn = std::to_string (painted);
            if (covers->covered())
                log().info ("window: covered by other windows after " + drawn + " frames drawn; nothing is drawn while it is");
            else
                log().info ("window: uncovered after " + drawn + " frames drawn");
            wake();                         // the next blank lists the frame and repaints it whole
        });
    }
    void stopWatchingCovers()
    {
        if (covers != nullptr)
            juce::LinuxEventLoop::unregisterFdCallback (covers->descriptor());
        covers.reset();
    }

    void paint (juce::Graphics& g) override
    {
        const int w = std::max (1, getWidth()), h = std::max (1, getHeight());
        // The list must be of the tree as it is now: after a frame that was not listed (a hidden
        // window) or a new size, list it again and repaint what that finds beside this area. A
        // window that is hidden (covered whole, a paint asked before it was) repaints nothing
        // more: what changed there meanwhile is repainted whole when it shows again, and a chain
        // of repaints would keep drawing frames nobody sees.
        if (listed != eng.frameCount() || damage.frame().width != w || damage.frame().height != h)
        {
            const auto& areas = damage.update (eng, w, h);
            if (! hidden)
                for (auto& r : areas)
                    repaint (r);
            listed = eng.frameCount();
        }
        ui::drawFrame (eng, g, damage.frame());
        ++painted;
    }

    static int finger (const juce::MouseEvent& e) { return std::clamp (e.source.getIndex(), 0, 9); }
    void push (InputQueue::Event::Kind k, const juce::MouseEvent& e)
    {
        queue->events.push_back ({ k, finger (e), { e.position.x, e.position.y } });
        wake();
    }
    void mouseDown (const juce::MouseEvent& e) override
    {
        ++buttons;
        push (InputQueue::Event::Kind::down, e);
    }
    void mouseDrag (const juce::MouseEvent& e) override { push (InputQueue::Event::Kind::move, e); }
    void mouseUp (const juce::MouseEvent& e) override
    {
        buttons = std::max (0, buttons - 1);
        push (InputQueue::Event::Kind::up, e);
    }
    void mouseMove (const juce::MouseEvent& e) override { push (InputQueue::Event::Kind::move, e); }

    bool keyPressed (const juce::KeyPress& k) override
    {
        if (ignoredKey != 0 && k.getKeyCode() == ignoredKey)
            return true;
        const int code = keyCode (k);
        if (code < 0)
            return false;
        if (held.insert ({ code, k.getKeyCode() }).second)
            queue->events.push_back ({ InputQueue::Event::Kind::keyDown, code, {} });
        wake();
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
                wake();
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
    clock::time_point last, started, due, lastBlank;
    double blankInterval = 1.0 / 60.0;
    juce::VBlankAttachment vblank;
    ui::FrameDamage damage;
    std::uint64_t listed = ~std::uint64_t (0);
    std::uint64_t nextShowCheck = 0;
    bool showing = true, hidden = false;
    std::unique_ptr<CoverWatch> covers;
    bool coversTried = false;
    static constexpr int restAfterFrames = 30;     // half a second without a redraw
    static constexpr int restBeats = 6;            // a frame every sixth beat at rest
    int quietFrames = 0;
    static constexpr int watchInterval = 1000, fallbackInterval = 100;     // milliseconds
    static constexpr auto pollInterval = std::chrono::milliseconds (250);
    clock::time_point lastRescan = clock::now(), lastPoll;
    MidiInputs midi;
    int buttons = 0;                                // mouse buttons down
    int ignoredKey = 0;                             // JUCE key code, 0: none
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
        view->onPoll = [this] {
            follow (isMinimised());
            holdScreenSaver();
        };
    }
    ~MainWindow() override { view->onPoll = nullptr; }
    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }
    // Minimising the window sends the app to the background; restoring it brings it back (on the
    // message thread, between two frames). On X11 the peer reports the change only with the next
    // configure event, so the state is also polled a few times a second (from the frames, which
    // run as long as the window does).
    void minimisationStateChanged (bool minimised) override { follow (minimised); }
    std::function<void()> onClose;
    EngineView* view = nullptr;

    // The audio settings panel over the screen (one at a time); closing it gives the keys back to
    // the screen. It goes after the click that closed it has been handled.
    void showAudioPanel()
    {
        if (audioPanel == nullptr)
        {
            audioPanel = std::make_unique<AudioPanel> (eng, [this] {
                juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainWindow> (this)] {
                    if (safe != nullptr)
                        safe->closeAudioPanel();
                });
            });
            // Beside the screen's view, not in it: the view never gets the panel's keys (its
            // Escape would be the app's back key), even when the panel's own focus is lost.
            addAndMakeVisible (*audioPanel);
            audioPanel->setBounds (view->getBounds());
            log().info ("window: the audio settings are open");
        }
        audioPanel->toFront (true);
        audioPanel->grabKeyboardFocus();
    }
    void resized() override
    {
        juce::DocumentWindow::resized();
        if (audioPanel != nullptr && view != nullptr)
            audioPanel->setBounds (view->getBounds());
    }
    // Escape in the panel (or after its focused control was rebuilt, with no focus left) closes
    // it; the screen ignores the key until it comes up, so that its repeats are no back keys.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (audioPanel != nullptr && key == juce::KeyPress::escapeKey)
        {
            view->ignoreWhileDown (juce::KeyPress::escapeKey);
            closeAudioPanel();
            return true;
        }
        return juce::DocumentWindow::keyPressed (key);
    }
    void closeAudioPanel()
    {
        if (audioPanel == nullptr)
            return;
        audioPanel.reset();
        view->grabKeyboardFocus();
        log().info (std::string ("window: the audio settings are closed") + (view->hasKeyboardFocus (false) ? "" : " (the screen has not got the keys back)"));
    }

private:
    void follow (bool minimised)
    {
        if (minimised == reported)
            return;
        reported = minimised;
        log().info (minimised ? "window: minimised, the app is paused" : "window: restored, the app resumes");
        eng.setApplicationPaused (minimised);
    }
    // While the app asks never to sleep (a sleep time-out of -1) and its window shows, the
    // desktop's screen saver and display power saving stay off (the X screen saver extension's
    // suspend, through JUCE). The X server lifts a suspension when the client goes, however it
    // ends; runWindow lifts it before then as the window closes.
    void holdScreenSaver()
    {
        const bool hold = eng.app().sleepTimeout == -1 && ! reported;
        if (hold == juce::Desktop::isScreenSaverEnabled())
        {
            juce::Desktop::setScreenSaverEnabled (! hold);
            log().info (hold ? "window: the screen saver is held off" : "window: the screen saver may start");
        }
    }
    Engine& eng;
    bool reported = false;
    LandscapeConstrainer constrainer;
    std::unique_ptr<AudioPanel> audioPanel;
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

// Some X servers (virtual displays, some remote desktops) report no refresh rate; JUCE then calls
// its windows' vertical blanks 100 times a second, while our frames run at 60. Such displays are
// given 60 Hz before the window is made, so its blanks come at the rate the frames use and an
// idle window wakes the process no more often than that. JUCE reads the rate when the window is
// made and when it moves; a display list JUCE reads afresh later keeps what the server says.
static void giveDisplaysARate()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    for (auto& d : displays.displays)
        if (! d.verticalFrequencyHz.has_value() || *d.verticalFrequencyHz < 1.0)
            d.verticalFrequencyHz = 60.0;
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
        // The device set up last time is opened again (the settings store keeps its setup).
        auto& audio = audio::AudioSystem::instance();
        audio.chooseDevice ({}, engine.settings().getString (audio::deviceSettingKey));
        if (audio.startRealtime (44100, 256))
        {
            log().info ("window: audio on " + (audio.usesNullDevice() ? std::string ("the null device") : audio.deviceName()));
            // The device that opened, and every one chosen later in the audio settings, opens
            // again at the next start.
            audio::keepDeviceSetup (engine);
        }
        else
            log().warning ("window: no audio output");
    }
    // A user at the window has a desktop: links go to their browser.
    engine.links().mode = Links::Mode::browser;
    giveDisplaysARate();
    auto window = std::make_unique<MainWindow> (engine, options);
    if (options.audio)
        engine.openAudioSettings = [w = window.get()] {
            w->showAudioPanel();
            return true;
        };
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
    // A whole frame of what the window showed last (drawn afresh, to hold against the window).
    if (! options.finalShot.empty())
        ui::screenshot (engine, options.finalShot, std::max (1, window->view->getWidth()), std::max (1, window->view->getHeight()));
    engine.openAudioSettings = nullptr;
    window.reset();
    if (! juce::Desktop::isScreenSaverEnabled())
    {
        juce::Desktop::setScreenSaverEnabled (true);
        log().info ("window: the screen saver may start");
    }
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
        // TRAXELO_WINDOW_SHOT=FILE: a whole frame of the last state when the window closes.
        if (const char* shot = std::getenv ("TRAXELO_WINDOW_SHOT"))
            o.finalShot = shot;
        return runWindow (e, o);
    };
}
} // namespace engine::host
