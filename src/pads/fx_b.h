#pragma once
// A one-shot pad: plays its clip of the current preset once per press, from the start, over
// itself when pressed again, and is lit (on texture, progress indicator shown) while its voice
// sounds, whoever started or stopped it. Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <cstdint>
#include <memory>

namespace pads
{
class fxB final : public engine::Component
{
public:
    std::shared_ptr<engine::ui::Texture> OnTexture;       // shown while the voice plays
    std::shared_ptr<engine::ui::Texture> OffTexture;      // shown while it is silent

    void OnPressDown2();
    void Stop();
    void Starter();

    void awake() override;
    void onPress (bool pressed) override;
    void update() override;

    // True while the last press has not yet seen a whole fixed step go by: a preset load in this
    // fixed step came with the press (same frame or same step), so the pad sounds its new clip.
    bool pressedThisStep() const;

private:
    bool pressed = false;
    std::uint64_t pressedAtStep = 0;
    void show (const std::shared_ptr<engine::ui::Texture>& t);
    // Looked up once: the frame follows them every frame.
    engine::audio::Voice* voice = nullptr;
    engine::ui::TextureWidget* widget = nullptr;
};
} // namespace pads
