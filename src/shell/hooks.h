#pragma once
// Small components through which the app's screens talk to the analytics and ads facades: a
// list-driven analytics binder for buttons, a button that asks for an interstitial, the room kept
// for an ad banner, and a link button. (The funnel records are in shell/app_analyti.h, the
// interstitial pause in shell/full_screen_banner_controller.h.) Main thread only.
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace shell
{
// One button of `AnaliticsManager`'s list and the name its clicks are known by.
struct AnaliticalObject
{
    std::string name;
    engine::SceneObject* button = nullptr;     // carries an engine::ui::Button
};

// Registers each listed button with the shared analytics click handler, in order, when it
// starts. A missing element or one without a button stops the registration with a warning.
class AnaliticsManager final : public engine::Component
{
public:
    static constexpr const char* missingWarning = "KOR TEMPLATE WARNING: Analitics Manager couldn't find buttons obj";
    std::vector<AnaliticalObject> buttons;

    void start() override;
};

// An ad button: a click asks the ads facade for an interstitial; nothing comes back.
class vizovbannera final : public engine::Component
{
public:
    void OnClick();
    void onClick() override { OnClick(); }
};

// The room kept for the ad banner: a strip as wide as the UI's design height, centred, and as
// high as a banner of 320 x 50 that spans the screen's short side. Without a banner it is hidden.
class bunner final : public engine::Component
{
public:
    static constexpr float factor = 0.15625f;     // 50 / 320: a banner's height to its width
    bool hasBanner = false;

    // Sets the widget's top, left and right anchor offsets from the UI root's design height and
    // the screen's size (portrait: the design height scaled to the screen's width). A screen of no
    // height leaves them as they are.
    void EnableBanner();

    // The offsets EnableBanner sets, for a design height and a screen size in pixels; nothing when
    // the screen has no height.
    struct Offsets
    {
        int top = 0, left = 0, right = 0;
        bool operator== (const Offsets&) const = default;
    };
    static bool offsets (float designHeight, int screenWidth, int screenHeight, Offsets& out) noexcept;

    void awake() override;
};

// A link button: a click on the icon or the button opens `url` in the user's browser; a link that
// cannot be opened is logged as "Bad Url".
class GoToProVersion final : public engine::Component
{
public:
    static constexpr const char* badUrl = "Bad Url";
    std::string url;
    engine::SceneObject* ui_icon = nullptr;      // may be absent
    engine::SceneObject* ui_button = nullptr;    // may be absent

    void OpenUrl();
    void start() override;
};
} // namespace shell
