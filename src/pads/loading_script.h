#pragma once
// The settings loader on "UI Root". Its pad duties: the pad sound settings ("Volume_", "Pitch_"
// and "Pan_" + pad name, defaults 1, 1 and 0) written once on the first run ("FirstSettings") and
// again on a reset, and the knob mode switch. The first-run defaults are written when the screen
// wakes, before any knob starts and reads them. Main thread only.
#include "engine/core/object.h"

#include <string>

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

    void awake() override;
    void start() override { startup(); }

private:
    void writeFirstRunDefaults();
    void writeDefaults();
};
} // namespace pads
