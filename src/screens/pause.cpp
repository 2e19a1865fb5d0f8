/*
 * Wires pausing into an already built screen: bars are attached throughout the object tree, then
 * the overlay's component is linked to the preset bank and the pause button.
 */
#include "screens/pause.h"

#include "screens/main_screen.h"

#include "engine/core/engine.h"
#include "pads/preset_scr.h"
#include "pause/my_button.h"
#include "pause/pauser.h"
#include "visualizer/mini_visualizer.h"

namespace screens
{
namespace
{
// Every pad's first child "Bar" gets its progress bar.
void attachBars (engine::SceneObject& o)
{
    for (auto* c : o.children())
    {
        // The getComponent test keeps a second pass from adding a duplicate bar.
        if (c->name() == "Bar" && c->find ("Up") != nullptr && c->getComponent<visualizer::MiniVisualizer>() == nullptr)
            c->addComponent<visualizer::MiniVisualizer>();
        attachBars (*c);
    }
}
} // namespace

void attachPause (engine::Screen& screen)
{
    for (auto* top : screen.roots())
        attachBars (*top);
    if (auto* root = screen.find (names::uiRoot))
        root->addComponent<pausing::DontGoToSleep>();
    auto* overlay = screen.find ("PauseOverlay");
    if (overlay == nullptr)
        return;
    auto& p = overlay->addComponent<pausing::pauser>();
    p.timer = screen.find ("PresetButton");
    // The bank's PresetScr must already be attached; otherwise this link is silently skipped.
    if (auto* bank = p.timer != nullptr ? p.timer->getComponent<pads::PresetScr>() : nullptr)
        bank->pauser = overlay;
    // The handler holds a reference to the overlay's component, which must therefore outlive the
    // button's clicks.
    if (auto* button = screen.find ("PauseButton"))
        button->addComponent<pausing::MyButton>().onClickList.push_back ([&p] { p.toPause(); });
}
} // namespace screens
