#pragma once
// The settings loader on "UI Root". Its pad duties: the pad sound settings ("Volume_", "Pitch_"
// and "Pan_" + pad name, defaults 1, 1 and 0) written once on the first run ("FirstSettings") and
// again on a reset, and the knob mode switch. The first-run defaults are written when the screen
// wakes, before any knob starts and reads them. When the screen wakes it also keeps the layout
// clear of the ad banner, picks the interface language and, 0.05 s later, gives the labels tagged
// "Labels" the system font (`AndroidFonts`). Main thread only.
#include "engine/core/object.h"
#include "services/zor_event.h"

#include <optional>
#include <string>

namespace engine::ui { class Widget; }

namespace pads
{
class LoadingScript final : public engine::Component
{
public:
    // The start-up routine: first-run defaults if missing, then every knob to volume mode. Runs
    // when the screen starts and again on every preset load.
    void startup();
    // Writes the defaults of every loop pad, whatever the keys hold, then volume mode.
    void Reset();
    // Sets the mode of every knob (0 volume, 1 pitch, 2 pan); redraws nothing.
    void UpdateControls (int type);

    // The interface language's code for the engine's English name of the system language: its
    // first two letters upper-cased, "GE" read as "DE", "CH" as "CN" and "JA" as "JP".
    static std::string languageCode (const std::string& languageName);
    // Loads and selects the system language's table (a language without one stays English), logs
    // the choice and renames the preset label in it.
    void chooseLanguage();

    // The offset of `bunner`'s top anchor for a banner of `bannerHeight` screen units: the height
    // held to 160 … 220. No banner (a height of 0, or a failed query's negative answer) gives
    // none: the layout stays as the screen built it, which is what a desktop build, without ads,
    // always gets.
    static std::optional<float> bannerOffset (int bannerHeight);
    // Asks the ads facade for the banner height, logs it and, when there is a banner, places
    // `bunner`'s top anchor. Runs when the screen wakes and again whenever a banner has loaded.
    void placeBelowBanner();
    // Every label tagged "Labels": letter spacing 4 on x, the system font "Arial" at the label's
    // current size, bold.
    void AndroidFonts();

    // Editor fields: the object carrying the preset bank, and the widget kept below the banner.
    engine::SceneObject* Preset = nullptr;
    engine::ui::Widget* bunner = nullptr;

    void awake() override;
    void start() override { startup(); }

private:
    services::Lifetime alive = services::makeLifetime();   // ends the banner subscription with this
    void writeFirstRunDefaults();
    void writeDefaults();
};
} // namespace pads
