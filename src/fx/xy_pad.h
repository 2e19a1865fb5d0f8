#pragma once
// The effects panel: the XY pad `FXSquer_Scr` and the three effect switches (filter, flanger,
// echo). At most one effect is on; switching one on routes every pad into its group and binds the
// pad to it, and dragging the pad's handle then sets the effect's two parameters, x and y. Each
// effect keeps its own handle position for as long as the app runs.
//
// The switches' on flags are shared by all instances of a class (one per effect) and start false
// with the app; `resetSharedFlags()` puts them back (a fresh app, in tests). Main thread only.
#include "fx/names.h"

#include "engine/core/math.h"
#include "engine/core/object.h"

#include <array>

namespace fx
{
class Mixer;

class FXSquer_Scr final : public engine::Component
{
public:
    int V_type = 0;                              // 0 echo, 1 flanger, 2 filter; set by the switches
    engine::SceneObject* circle = nullptr;       // the handle, a child widget of the pad
    engine::SceneObject* FX_panel = nullptr;     // the effects panel
    engine::SceneObject* FXBiquad = nullptr;     // carries the filter switch
    engine::SceneObject* roots = nullptr;        // the UI root
    engine::SceneObject* mainCamers = nullptr;   // carries the Mixer
    engine::Vec3 Set;                            // handle position in pad units, x and y in -1 … 1
    engine::Vec3 dz;                             // half the handle's travel in UI units
    engine::Vec2 V_reverb, V_delay, V_biquad;    // stored positions: echo, flanger, filter
    float V_alpha_step = 0.0f;                   // present in the editor data, unused

    // The stored positions; the setters store and drive the Mixer:
    //   echo     delay = (x + 1) * 150 in 0 … 300 ms, decay = (y + 1) * 0.15 in 0 … 0.3
    //   flanger  rate = x + 1 in 0 … 2, depth = (y + 1) * 0.5 in 0 … 1
    //   filter   cut = (x + 1) * 4850 + 300 in 300 … 10000 Hz, res = (y + 1) * 0.575 in 0 … 1.15
    engine::Vec2 V_FX_reverb_sv() const { return V_reverb; }
    void V_FX_reverb_sv (engine::Vec2 p);
    engine::Vec2 V_FX_delay_sv() const { return V_delay; }
    void V_FX_delay_sv (engine::Vec2 p);
    engine::Vec2 V_FX_biquad_sv() const { return V_biquad; }
    void V_FX_biquad_sv (engine::Vec2 p);

    // The handle to the stored position of the current effect.
    void SetPoint();
    // The effect gets the handle's position before this event (one event behind the finger), then
    // the handle moves under the finger, kept inside the pad.
    void OnDrag();
    // A touch while no effect is on switches the filter on.
    void OnPress (bool pressed);

    void start() override;
    void onDrag (engine::Vec2) override { OnDrag(); }
    void onPress (bool pressed) override { OnPress (pressed); }

private:
    Mixer* mixer() const;
};

// What the three switches share; each switch class holds its own flag.
class FXSwitcher : public engine::Component
{
public:
    engine::SceneObject* mainCamers = nullptr;   // carries the Mixer
    engine::SceneObject* Obj_panel = nullptr;    // carries the XY pad
    int V_seting = 0;                            // the pad's V_type while this effect is on

    void SetFXTrue();
    void SetFXFalse();
    void OnPress (bool pressed);
    void onPress (bool pressed) override { OnPress (pressed); }

    virtual bool& flag() const noexcept = 0;
    int group() const noexcept { return groupIndex; }

    // Every switch's flag back to false.
    static void resetSharedFlags();
    // Any of the three effects on.
    static bool anyOn();

protected:
    FXSwitcher (int groupIndex, const char* clickName) : groupIndex (groupIndex), clickName (clickName) {}
    virtual std::array<engine::SceneObject*, 2> otherButtons() const noexcept = 0;

private:
    static void turnOffWithoutRouting (engine::SceneObject* button);
    const int groupIndex;
    const char* const clickName;
};

// The filter switch: group 1, the pad's type 2.
class FXSwitcher_Biquad final : public FXSwitcher
{
public:
    FXSwitcher_Biquad() : FXSwitcher (1, click::filter) {}
    static inline bool FXBiquad = false;
    engine::SceneObject* ButtonDelay = nullptr;
    engine::SceneObject* ButtonFXFX = nullptr;
    bool& flag() const noexcept override { return FXBiquad; }

protected:
    std::array<engine::SceneObject*, 2> otherButtons() const noexcept override { return { ButtonDelay, ButtonFXFX }; }
};

// The flanger switch: group 2, the pad's type 1.
class FXSwitcher_FX final : public FXSwitcher
{
public:
    FXSwitcher_FX() : FXSwitcher (2, click::flanger) {}
    static inline bool FXFX = false;
    engine::SceneObject* ButtonDelay = nullptr;
    engine::SceneObject* ButtonBiquad = nullptr;
    void SetFXTure() { SetFXTrue(); }
    bool& flag() const noexcept override { return FXFX; }

protected:
    std::array<engine::SceneObject*, 2> otherButtons() const noexcept override { return { ButtonDelay, ButtonBiquad }; }
};

// The echo switch: group 3, the pad's type 0.
class FXSwitcher_Delay final : public FXSwitcher
{
public:
    FXSwitcher_Delay() : FXSwitcher (3, click::echo) {}
    static inline bool FXDelay = false;
    engine::SceneObject* ButtonFXFX = nullptr;
    engine::SceneObject* ButtonBiquad = nullptr;
    engine::Colour c;                            // present in the editor data, unused
    bool& flag() const noexcept override { return FXDelay; }

protected:
    std::array<engine::SceneObject*, 2> otherButtons() const noexcept override { return { ButtonFXFX, ButtonBiquad }; }
};
} // namespace fx
