/*
 * Serves a reset request passed through the settings store: onPress only writes 1 under the
 * object's name, and update() polls that key each frame, so another component can ask in the same
 * way. toReset() then works through the other pad components by tag or name, calling their own
 * close and stop methods, and leaves a part out when its object or component is absent.
 */
#include "pads/loop_screen.h"

#include "fx/xy_pad.h"
#include "pads/fx_b.h"
#include "pads/fx_button.h"
#include "pads/loading_script.h"
#include "pads/names.h"
#include "pads/panel_switcher.h"
#include "pads/player.h"
#include "pads/voice.h"

#include "engine/core/engine.h"
#include "services/statora.h"

namespace pads
{
void LoopScreen::start()
{
    s = object().name();
    // The key outlives the session, so a request left at 1 would otherwise trigger a reset on the
    // first update.
    engine().settings().setInt (s, 0);
}

void LoopScreen::onPress (bool pressed)
{
    if (pressed)
        engine().settings().setInt (s, 1);
}

void LoopScreen::update()
{
    if (engine().settings().getInt (s) == 1)
        toReset();
}

void LoopScreen::toReset()
{
    Statora::EventManager::ButtonClick ("bResetPads");
    auto& e = engine();
    auto& prefs = e.settings();
    prefs.setInt (s, 0);

    // clicked() toggles, so only active tools get it; on an inactive one it would open the panel.
    for (auto* o : e.findWithTag (tag::toolButtons))
        if (auto* tool = o->getComponent<PanelSwitcher>(); tool != nullptr && tool->isActive)
            tool->clicked();

    engine::audio::CommandBatch batch;       // rows and one-shots fall silent in the same block
    for (auto* row : e.findWithTag (tag::rows))
        if (auto* p = row->getComponent<Player>())
            p->stopp();
    for (auto* shot : e.findWithTag (tag::oneShots))
        if (auto* v = voiceOf (*shot); v != nullptr && v->isPlaying())
            if (auto* pad = shot->getComponent<fxB>())
                pad->Stop();
    // The top pads' own settings (microphone and track pads) go off; their components act on it.
    for (auto* top : e.findWithTag (tag::topPads))
        prefs.setInt (top->name(), 0);

    if (FXButton::stateFX)
        if (auto* toggle = e.find (name::fxToggle))
            if (auto* fxToggle = toggle->getComponent<FXButton>())
                fxToggle->ChangeStateToFalse();

    if (fx::FXSwitcher::anyOn())
        for (auto* b : fxbtns)
            if (b != nullptr)
                if (auto* sw = b->getComponent<fx::FXSwitcher>())
                    sw->SetFXFalse();

    if (auto* root = e.find (name::uiRoot))
        if (auto* loader = root->getComponent<LoadingScript>())
            loader->Reset();
}
} // namespace pads
