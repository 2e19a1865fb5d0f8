#pragma once
// The follow-us pop-up. `UIFollowUs` sits on the follow-us button: pressing it fades in a
// full-screen shade and grows a column of six round link buttons (the web site, Facebook, Twitter,
// SoundCloud, YouTube, Instagram) out of the list's container; pressing a link reports it to the
// analytics facade, closes the pop-up and opens the link in the browser through the engine. The
// shade or the button closes it again.
//
// States: closed (`showing` false, list scaled to zero, shade transparent and not touchable) and
// open; the three tweens move between them in 0.3 s. Main thread only.
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <memory>
#include <string>
#include <vector>

namespace shell
{
class UIFollowUs final : public engine::Component
{
public:
    enum class ListSide { Top = 0, Bottom = 1 };

    ListSide popupSide = ListSide::Top;         // where the list opens against the button
    float popupWidth = 1.0f;                    // list width, as a fraction of the button's width
    bool showing = false;
    engine::SceneObject* ReContainer = nullptr; // the list's container (set by the screen)

    engine::ui::Button* btnShowList = nullptr;  // the follow-us button (this object's own)
    engine::ui::Button* fade = nullptr;         // the full-screen shade, made at start
    engine::SceneObject* container = nullptr;   // = ReContainer at run time
    std::vector<engine::ui::Button*> btns;      // the link buttons, made at start

    // The links and their sprites, in the same order. At most six are shown; a list shorter
    // than the sprites leaves the buttons past its end without a link.
    std::vector<std::string> urls = defaultUrls();
    std::vector<std::string> sprites = { "logo-cyrcle", "sv-fb", "sv-twitter", "sv-soundcloud", "sv-youtube", "sv-instagram" };

    engine::ui::TweenAlpha* ta = nullptr;       // fades the list
    engine::ui::TweenAlpha* ta2 = nullptr;      // fades the shade
    engine::ui::TweenScale* ts = nullptr;       // grows the list

    // Reports "bFollowUs"; opens the pop-up unless it is open.
    void Open();
    // Closes the pop-up if it is open.
    void Close();
    // Run 0.1 s after start: the shade colours nothing, and takes no touches until the pop-up
    // opens (unless it is open already).
    void Kostil();
    // Reports a press of the follow-us button ("bFollowUs").
    void Statorabtn();
    // What a press of link button `i` does: report its click name, close, open its link.
    void linkAction (std::size_t i);

    // The maker's pages, in the order of `sprites`.
    static std::vector<std::string> defaultUrls();
    // The analytics name of a link button's sprite ("" for a sprite that is not a link's).
    static std::string clickName (const std::string& sprite);
    // The object name of the link button with this sprite ("FollowUsFacebook" …), for scripts.
    static std::string buttonName (const std::string& sprite, std::size_t index);

    void start() override;
    void onDestroy() override;

private:
    std::shared_ptr<int> alive = std::make_shared<int> (0);    // owns the back action while open
    bool backPushed = false;
    void makeShade (const std::shared_ptr<engine::ui::Atlas>& atlas);
    void placeContainer();
    void makeLinks (const std::shared_ptr<engine::ui::Atlas>& atlas);
    void makeTweens();
    engine::ui::TouchArea* shadeTouch() const;
};
} // namespace shell
