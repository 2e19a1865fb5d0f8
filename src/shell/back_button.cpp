/*
 * Keeps a static stack of back actions and runs the newest when the back key or a bound button is
 * pressed. The menu scene creates or empties the stack in awake and puts the quit action at the
 * bottom; StartScene adds an action that returns to the screen it left. Running an action does not
 * pop it, so an action that should run once removes itself. A half-second lock between runs is
 * shared through wasCalled.
 */
#include "shell/back_button.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <exception>

namespace shell
{
// No value means that the menu scene has not set up the stack yet, and additions are then refused
// with a warning. An empty stack is a different state.
std::optional<std::vector<BackButton::Entry>> BackButton::onBackPressed;
std::uint64_t BackButton::nextId = 1;
bool BackButton::wasCalled = false;

namespace
{
constexpr double lockSeconds = 0.5;

void note (const std::string& text)
{
    if (BackButton::logEvents)
        engine::log().info (text);
}

void bindClick (engine::SceneObject& o, std::function<void()> fn)
{
    auto* b = o.getComponent<engine::ui::Button>();
    if (b == nullptr)
        b = &engine::ui::addButton (o);
    b->clickActions.add (std::move (fn));
}

void quitApp()
{
    if (auto* e = engine::Engine::current())
        e->quit();
}
} // namespace

BackButton::Action BackButton::quitAction()
{
    // One action object, reused on every visit of the main screen.
    static const Action quit = [] {
        note ("Action Quit");
        quitApp();
    };
    return quit;
}

void BackButton::AddAction (Action action)
{
    if (! onBackPressed)
    {
        engine::log().warning ("Check back button script. Exception has occurred when trying to add action to list");
        return;
    }
    // Ids are not reused, even after the stack is cleared, so lastRunId cannot match a newer entry
    // by accident.
    onBackPressed->push_back ({ nextId++, std::move (action), false, {} });
    note ("Added, total actions: " + std::to_string (onBackPressed->size()));
}

void BackButton::AddAction (Action action, std::weak_ptr<const void> owner)
{
    if (! onBackPressed)
    {
        engine::log().warning ("Check back button script. Exception has occurred when trying to add action to list");
        return;
    }
    onBackPressed->push_back ({ nextId++, std::move (action), true, std::move (owner) });
    note ("Added, total actions: " + std::to_string (onBackPressed->size()));
}

void BackButton::RemoveLastAction()
{
    if (! onBackPressed)
    {
        engine::log().warning ("Check back button script. Exception has occurred when trying to remove action from list");
        return;
    }
    if (onBackPressed->empty())
    {
        engine::log().warning ("Back actions: nothing to remove, the stack is empty");
        return;
    }
    onBackPressed->pop_back();
    note ("Removed, total actions: " + std::to_string (onBackPressed->size()));
}

void BackButton::StartScene (const std::string& scene_name)
{
    auto* e = engine::Engine::current();
    if (e == nullptr)
        return;
    // Read before the new screen loads, so the action remembers where to return.
    const int from = e->screen().buildIndex();
    // The action pops its own entry before loading; otherwise the same return would still be on
    // top in the earlier screen.
    AddAction ([from] {
        RemoveLastAction();
        if (auto* eng = engine::Engine::current())
            eng->loadScreen (from);
    });
    e->loadScreen (scene_name);
}

std::optional<std::size_t> BackButton::count()
{
    if (! onBackPressed)
        return std::nullopt;
    return onBackPressed->size();
}

void BackButton::resetForTests()
{
    onBackPressed.reset();
    wasCalled = false;
}

void BackButton::awake()
{
    if (engine().screen().buildIndex() == menuScene)
    {
        if (! onBackPressed)
            onBackPressed.emplace();
        else
            onBackPressed->clear();
        AddAction (quitAction());
    }
    if (uIButtonBack != nullptr)
        bindClick (*uIButtonBack, [this] { ExecuteBackAction(); });
    // Buttons and names pair by index; with three buttons and two names only the first two are
    // bound.
    const std::size_t n = std::min (uIbuttonsStartScene.size(), sceneNames.size());
    for (std::size_t i = 0; i < n; ++i)
        if (uIbuttonsStartScene[i] != nullptr && ! sceneNames[i].empty())
        {
            const std::string name = sceneNames[i];
            bindClick (*uIbuttonsStartScene[i], [name] { StartScene (name); });
        }
    wasCalled = false;
}

void BackButton::update()
{
    auto& in = engine().input();
    // A tap can go down and up within one frame: it counts as a press in that frame.
    const bool wentDown = in.getKeyDown (engine::key::back);
    const bool held = in.getKey (engine::key::back);
    // Stays set while the key is held, so a press made during the lock runs once the lock ends,
    // provided the key is still down.
    if (wentDown)
        freshPress = true;
    if (! held && ! wentDown)
    {
        freshPress = false;
        return;
    }
    if (wasCalled)
    {
        if (! held)
            freshPress = false;             // a tap inside the lock is lost, as a held key's repeat would be
        return;
    }
    // A held key repeats only the action it ran last; a new press runs whatever is on top.
    const bool sameOnTop = held && onBackPressed && ! onBackPressed->empty() && onBackPressed->back().id == lastRunId;
    if (freshPress || sameOnTop)
    {
        freshPress = false;
        ExecuteBackAction();
    }
}

void BackButton::ExecuteBackAction()
{
    if (! onBackPressed)
    {
        engine::log().warning ("Check back button script. Exception has occurred when trying to execute back action to list");
        engine().quit();
        return;
    }
    // Only entries at the top are tested; a closed element's action deeper down stays until it
    // surfaces.
    while (! onBackPressed->empty() && ! onBackPressed->back().alive())
    {
        onBackPressed->pop_back();
        note ("Dropped the back action of a closed element, total actions: " + std::to_string (onBackPressed->size()));
    }
    if (onBackPressed->empty())
    {
        engine::log().warning ("Back pressed with no back action left: quitting");
        engine().quit();
        return;
    }
    note ("Back pressed, action index = " + std::to_string (onBackPressed->size() - 1));
    // The lock and lastRunId are set before the action runs, so they hold even if it throws or
    // changes the stack.
    wasCalled = true;
    // A copy is needed because popping the entry would destroy the function while it is executing.
    const Entry top = onBackPressed->back();    // the action may pop itself while it runs
    lastRunId = top.id;
    engine().invoke (lockSeconds, [] { wasCalled = false; }, nullptr, false);
    try
    {
        top.action();
    }
    catch (const std::exception& ex)
    {
        engine::log().warning (std::string ("Check back button script. Exception has occurred when trying to execute back action to list: ") + ex.what());
        engine().quit();
    }
    catch (...)
    {
        engine::log().warning ("Check back button script. Exception has occurred when trying to execute back action to list");
        engine().quit();
    }
}

void BackButton::SetWasCalledFalse()
{
    wasCalled = false;
}
} // namespace shell
