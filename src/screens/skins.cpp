/*
 * Installs the theme switch on the main screen and tells it which art belongs together.
 * attachSkins fills the switch's table of orange and green textures, registers swapFields as the
 * handler for components that keep textures or colours of their own, and lets the theme button
 * start the change. swapFields takes one component at a time, finds its type and replaces the art
 * in place through that table.
 */
#include "screens/skins.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "mic/go_mic.h"
#include "mic/sampler.h"
#include "pads/fx_b.h"
#include "pads/scr_button.h"
#include "pads/slider_main_script.h"
#include "piano/keyboard.h"
#include "recording/rec_element_scr.h"
#include "recording/rec_panel_scr.h"
#include "shell/skins.h"
#include "tracks/i_tunes.h"
#include "tracks/own_spisok_create.h"
#include "visualizer/visualizer_init.h"

namespace screens
{
namespace
{
using shell::SkinSwap;

// Exchanges the art that components keep for their next state change.
void swapFields (engine::Component& c, SkinSwap::Skin skin, const SkinSwap& s)
{
    // The first type that matches decides, and a component of another type is left as it is. A
    // component that stores its own theme textures needs a branch here; otherwise it would bring
    // back the old theme's art at its next change of state.
    if (auto* p = dynamic_cast<pads::fxB*> (&c))
    {
        s.swap (skin, p->OnTexture);
        s.swap (skin, p->OffTexture);
    }
    else if (auto* p = dynamic_cast<pads::ScrButton*> (&c))
    {
        s.swap (skin, p->OnTexture);
        s.swap (skin, p->OffTexture);
    }
    else if (auto* p = dynamic_cast<pads::SliderMainScript*> (&c))
        s.swap (skin, p->Tex_mute_off);
    else if (auto* p = dynamic_cast<pads::SliderButtonScript*> (&c))
    {
        s.swap (skin, p->Tex_on);
        s.swap (skin, p->Tex_off);
        s.swap (skin, p->Tex_new);
    }
    else if (auto* p = dynamic_cast<recording::RecPanel_Scr*> (&c))
        s.swap (skin, p->current_slide);
    else if (auto* p = dynamic_cast<tracks::OwnSpisokCreate*> (&c))
        s.swap (skin, p->current_slide);
    else if (auto* p = dynamic_cast<recording::RecElement_Scr*> (&c))
    {
        s.swap (skin, p->Tex_stop);
        s.swap (skin, p->Tex_play);
    }
    else if (auto* p = dynamic_cast<piano::A12KeysScr*> (&c))
    {
        // Pointers, because each swap has to write to the field itself.
        for (auto* t : { &p->Tex_white_left_off, &p->Tex_white_left_on, &p->Tex_white_middle_off, &p->Tex_white_middle_on,
                         &p->Tex_white_right_off, &p->Tex_white_right_on, &p->Tex_black_off, &p->Tex_black_on })
            s.swap (skin, *t);
    }
    else if (auto* p = dynamic_cast<piano::A12KeysKeyScr*> (&c))
    {
        s.swap (skin, p->Tex_on);
        s.swap (skin, p->Tex_off);
    }
    else if (auto* p = dynamic_cast<mic::LAFM_ButtonSample*> (&c))
    {
        s.swap (skin, p->OnTexture);
        s.swap (skin, p->OffTexture);
    }
    else if (auto* p = dynamic_cast<mic::goMic*> (&c))
    {
        s.swap (skin, p->OnTexture);
        s.swap (skin, p->OffTexture);
    }
    else if (auto* p = dynamic_cast<tracks::iTunes*> (&c))
    {
        s.swap (skin, p->Tex_on);
        s.swap (skin, p->Tex_off);
    }
    else if (auto* p = dynamic_cast<visualizer::VisualizerInit*> (&c))
    {
        // The spectrum's cells shade from the theme colour.
        p->C_down = s.colour (skin, p->C_down);
        p->C_up = s.colour (skin, p->C_up);
        // Comes after both ends of the shading are set, so that the cells take the new pair
        // together.
        p->recolour();
    }
}
} // namespace

void attachSkins (engine::Screen& screen)
{
    auto& eng = *engine::Engine::current();
    auto* holder = screen.find ("UnscrollObjects");
    if (holder == nullptr)
        return;
    auto& skins = holder->addComponent<shell::changeskinbtn>();
    skins.swapper.pairByName (eng, "textures/orange", "textures/green");
    // "Bkg" pairs the folder resources/Bkg1 with resources/Bkg3.
    for (const char* folder : { "Bkg", "RightPanel", "Clock", "FX" })
        skins.swapper.pairByPosition (eng, std::string ("resources/") + folder + "1", std::string ("resources/") + folder + "3");
    skins.fieldSwaps.push_back (swapFields);
    skins.clockLabel = screen.find ("ClockLabel");
    if (auto* button = screen.find ("ThemeButton"))
    {
        auto* b = button->getComponent<engine::ui::Button>();
        if (b == nullptr)
            b = &engine::ui::addButton (*button);
        // The action keeps a pointer to the switcher, which therefore has to live as long as the
        // button.
        b->clickActions.add ([s = &skins] { s->GoChange(); });
    }
}
} // namespace screens
