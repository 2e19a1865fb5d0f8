/*
 * Copies the mute state into the button's texture on each update, skipping null textures and
 * writes that change nothing.
 */
#include "piano/mute_look.h"

#include "pads/slider_main_script.h"

namespace piano
{
void MuteButtonLook::update()
{
    auto* b = object().getComponent<pads::SliderButtonScript>();
    if (b == nullptr || ! b->isMute)
        return;
    const auto& want = b->isMuteStat ? b->Tex_on : b->Tex_off;
    if (want != nullptr && b->Tex_new != want)
        b->Tex_new = want;
}
} // namespace piano
