/*
 * Sets up the guided tour on its overlay and links it to the rest of the main screen. attachTour
 * hands the tour component its hint panels and labels, a callback that closes open panels, and a
 * button that restarts it. It also gives the messenger a pointer to the tour, so attachTracks,
 * which adds the Messenger component, has to run first; otherwise that link is left out.
 */
#include "screens/tour.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "pads/fx_button.h"
#include "pads/panel_switcher.h"
#include "shell/messenger.h"
#include "shell/texturer.h"
#include "shell/tutorial.h"

namespace screens
{
namespace
{
namespace ui = engine::ui;

// Closes the open tool panel and the effects panel, so a restarted tour points at the bare screen.
void closePanels (engine::Engine& e)
{
    // A click toggles a tool panel, so only the active ones are clicked; a click on a closed one
    // would open it.
    for (auto* o : e.findWithTag (pads::tag::toolButtons))
        if (auto* tool = o->getComponent<pads::PanelSwitcher>(); tool != nullptr && tool->isActive)
            tool->clicked();
    if (pads::FXButton::stateFX)
        if (auto* toggle = e.find (pads::name::fxToggle))
            if (auto* fx = toggle->getComponent<pads::FXButton>())
                fx->ChangeStateToFalse();
}

// "Tap anywhere to continue" rises and sinks a little while the tour shows.
void bob (engine::SceneObject& label)
{
    auto& t = label.addComponent<ui::TweenPosition>();
    // The resting position is the low point: a label at y 40 moves between 40 and 50.
    t.from = label.localPosition;
    t.to = label.localPosition + engine::Vec3 { 0.0f, 10.0f, 0.0f };
    t.duration = 0.9;
    t.delay = 2.0 * shell::tweenfrom::wait;     // starts once tweenfrom has set its start point
    t.ease = ui::Ease::easeInOut;
    t.style = ui::TweenStyle::pingPong;
    label.addComponent<shell::tweenfrom>();
}
} // namespace

void attachTour (engine::Screen& screen)
{
    auto* overlay = screen.find (shell::name::tutorial);
    if (overlay == nullptr)
        return;
    auto& eng = overlay->engine();
    auto& tour = overlay->addComponent<shell::tutorialDJ>();
    // The panels are looked up below the overlay and not in the whole screen, so an object
    // elsewhere with a name such as "FX" is not taken by mistake.
    tour.Loops = overlay->find ("Loops");
    tour.FX = overlay->find ("FX");
    tour.Trigger = overlay->find ("Trigger");
    tour.UpTools = overlay->find ("UpTools");
    tour.DownTools = overlay->find ("DownTools");
    tour.Skins = overlay->find ("Skins");
    tour.RecTrack = overlay->find ("RecTrack");
    tour.RecLoop = overlay->find ("RecLoop");
    tour.Load = overlay->find ("Load");
    tour.DotLine = overlay->find ("DotLine");
    tour.lblAndroid = overlay->find ("TutorialHint");
    tour.lbl = overlay->find ("TutorialHintDesktop");
    tour.ScrollPanel = screen.find ("ScrollPanel");
    tour.closePanels = [&eng] { closePanels (eng); };
    if (tour.lblAndroid != nullptr)
        bob (*tour.lblAndroid);

    if (auto* button = screen.find (shell::name::tutorialButton))
    {
        tour.TutLock = button;
        if (button->getComponent<ui::TextureWidget>() == nullptr)
            button->addComponent<ui::TextureWidget>();
        auto& lock = button->addComponent<shell::Texturer>();
        lock.on = ui::loadTexture (eng, "textures/orange/tutorial on");
        lock.off = ui::loadTexture (eng, "textures/orange/tutorial off");
        auto* b = button->getComponent<ui::Button>();
        if (b == nullptr)
            b = &ui::addButton (*button);
        b->clickActions.add ([t = &tour] { t->RestartTutor(); });
    }

    if (auto* o = screen.find (shell::name::messenger))
        if (auto* m = o->getComponent<shell::Messenger>())
            m->tutor = &tour;
}
} // namespace screens
