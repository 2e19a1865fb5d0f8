/*
 * Prepares the pad screen's stored sound defaults, language, label fonts and banner spacing.
 * Waking sets all of this going once, with the banner placement repeated through a subscription.
 * startup() can then run many times, because the first-run flag turns the repeated default writing
 * into a no-op while the knob mode still returns to 0. Reset() goes round that flag and overwrites
 * the stored values.
 */
#include "pads/loading_script.h"

#include "pads/fill_amounter.h"
#include "pads/names.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "pads/preset_scr.h"
#include "services/zor_events.h"

#include <algorithm>
#include <cctype>

namespace pads
{
void LoadingScript::awake()
{
    // The knobs read their keys when they start; on the very first run the keys must exist by
    // then, so they are written as soon as the screen is built, before anything starts.
    writeFirstRunDefaults();
    placeBelowBanner();
    services::Ad::Banner::Loaded.add ([this] { placeBelowBanner(); }, alive);
    engine().invoke (0.05, [this] { AndroidFonts(); }, &object());
    chooseLanguage();
}

std::optional<float> LoadingScript::bannerOffset (int bannerHeight)
{
    if (bannerHeight <= 0)
        return std::nullopt;
    // A height of 100 gives 160, 180 stays 180 and 300 gives 220.
    return static_cast<float> (std::clamp (bannerHeight, 160, 220));
}

void LoadingScript::placeBelowBanner()
{
    const int height = services::Ad::Banner::GetBannerHeight();
    engine::log().info (std::to_string (height));
    if (const auto offset = bannerOffset (height); offset && bunner != nullptr)
        bunner->setAnchorAbsolute (engine::ui::Edge::top, *offset);
}

void LoadingScript::AndroidFonts()
{
    for (auto* o : engine().findWithTag (tag::labels))
        if (auto* label = o->getComponent<engine::ui::Label>())
        {
            label->spacingX = 4.0f;
            label->font = "Arial";
            label->bold = true;
        }
}

std::string LoadingScript::languageCode (const std::string& languageName)
{
    // substr copes with a name shorter than two letters, and an empty name gives an empty code.
    // "German" becomes "GE" and then "DE", "Japanese" becomes "JA" and then "JP"; "French" passes
    // through as "FR".
    std::string code = languageName.substr (0, 2);
    for (auto& c : code)
        c = (char) std::toupper ((unsigned char) c);
    if (code == "GE")
        return "DE";
    if (code == "CH")
        return "CN";
    if (code == "JA")
        return "JP";
    return code;
}

void LoadingScript::chooseLanguage()
{
    const std::string name = engine().app().systemLanguage;
    auto& l10n = engine::ui::localization (engine());
    const std::string code = languageCode (name);
    // select() is tried only after load() has succeeded; a failure of either falls back to "EN".
    if (! (l10n.load (code) && l10n.select (code)))
        l10n.select ("EN");
    engine::log().info (name + " <-- lang | isSet? --> " + (l10n.isSet() ? "True" : "False"));
    // Comes after the selection because ResetName() refreshes the localised texts it joins, and
    // they have to read in the new language.
    if (auto* bank = Preset != nullptr ? Preset : engine().find (name::presetButton))
        if (auto* p = bank->getComponent<PresetScr>())
            p->ResetName();
}

void LoadingScript::startup()
{
    writeFirstRunDefaults();
    UpdateControls (0);
}

void LoadingScript::Reset()
{
    writeDefaults();
    UpdateControls (0);
}

void LoadingScript::UpdateControls (int type)
{
    for (auto* o : engine().findWithTag (tag::knobs))
        if (auto* knob = o->getComponent<FillAmounter>())
            knob->knobtype = type;
}

void LoadingScript::writeFirstRunDefaults()
{
    auto& s = engine().settings();
    if (s.getInt (key::firstSettings) == 1)
        return;
    writeDefaults();
    // Set last, so a run cut short before this line writes the defaults again next time.
    s.setInt (key::firstSettings, 1);
}

void LoadingScript::writeDefaults()
{
    auto& s = engine().settings();
    for (auto* row : engine().findWithTag (tag::rows))
        for (std::size_t i = 0; i < 4; ++i)
            if (auto* pad = row->child (i))
            {
                s.setFloat (key::volume (pad->name()), 1.0f);
                s.setFloat (key::pitch (pad->name()), 1.0f);
                s.setFloat (key::pan (pad->name()), 0.0f);
            }
}
} // namespace pads
