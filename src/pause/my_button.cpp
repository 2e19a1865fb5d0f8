#include "pause/my_button.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <string>

namespace pausing
{
namespace
{
constexpr const char* aliKey = "ali";
} // namespace

void MyButton::onClick()
{
    // A copy: a callback that adds to or clears the list does not disturb this run of it.
    const auto callbacks = onClickList;
    for (const auto& c : callbacks)
        if (c)
            c();
}

void gogo::start()
{
    engine().settings().setInt (aliKey, 0);
}

void gogo::onClick()
{
    auto& s = engine().settings();
    const int ali = s.getInt (aliKey) == 1 ? 0 : 1;
    s.setInt (aliKey, ali);
    engine::log().info (std::to_string (ali));
}

void gogo::update()
{
    if (auto* sprite = object().getComponent<engine::ui::Sprite>())
        sprite->setSprite (engine().settings().getInt (aliKey) == 1 ? "theme off" : "scroll ");
}

void DontGoToSleep::start()
{
    auto& app = engine().app();
    app.runInBackground = true;
    app.sleepTimeout = -1;
}

void DontGoToSleep::onDestroy()
{
    // The screen may sleep again once the app no longer runs its screen.
    engine().app().sleepTimeout = -2;
}
} // namespace pausing
