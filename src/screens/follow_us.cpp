/*
 * Puts the pop-up component on the follow-us button and gives it its list and side; if either
 * object is absent, nothing is attached.
 */
#include "screens/follow_us.h"

#include "engine/core/engine.h"
#include "shell/follow_us.h"

namespace screens
{
void attachFollowUs (engine::Screen& screen)
{
    auto* button = screen.find ("FollowUsButton");
    auto* list = screen.find ("FollowUsList");
    if (button == nullptr || list == nullptr)
        return;
    auto& f = button->addComponent<shell::UIFollowUs>();
    f.ReContainer = list;
    f.popupSide = shell::UIFollowUs::ListSide::Top;
}
} // namespace screens
