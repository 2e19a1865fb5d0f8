/*
 * Builds a pop-up list of links at start and moves it between closed and open with three tweens.
 * The build order in start() matters: the shade comes first because the container is anchored to
 * it, the links are anchored to the container, and the tweens go on both. After that, clicks on
 * the button, the shade and the links end in Open(), Close() or linkAction(). The showing flag
 * makes repeated calls harmless, and a null ta, left when start() found no container, keeps both
 * Open() and Close() from touching what was not made.
 */
#include "shell/follow_us.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "services/statora.h"
#include "shell/back_button.h"

#include <algorithm>
#include <array>
#include <utility>

namespace shell
{
namespace
{
namespace ui = engine::ui;
using engine::SceneObject;

constexpr std::size_t linkCount = 6;
// Six bands take 6 * 0.16 = 0.96 of the height, so 0.04 stays free at the top of the list.
constexpr float band = 0.16f;           // each link's share of the list's height
constexpr double tweenLength = 0.3;

struct LinkInfo
{
    const char* sprite;
    const char* click;                  // the analytics name of a press
    const char* object;                 // the object name scripts press
};
constexpr std::array<LinkInfo, linkCount> linkTable { {
    { "logo-cyrcle", "bSonvale", "FollowUsWebsite" },
    { "sv-fb", "bFacebook_FollowUs", "FollowUsFacebook" },
    { "sv-twitter", "bTwitter_FollowUs", "FollowUsTwitter" },
    { "sv-soundcloud", "bSoundcloud_FollowUs", "FollowUsSoundcloud" },
    { "sv-youtube", "bYoutube_FollouUs", "FollowUsYoutube" },
    { "sv-instagram", "bInstagram_FollowUs", "FollowUsInstagram" },
} };

// White in every state, changing at once: the art shows itself as it is.
void whiteButton (ui::Button& b)
{
    b.normal = engine::Colour {};
    b.hover = b.pressed = b.disabled = engine::Colour {};
    b.colourDuration = 0.0;
}
} // namespace

std::vector<std::string> UIFollowUs::defaultUrls()
{
    return { "https://sonvale.com/",
             "https://www.facebook.com/sonvale",
             "https://twitter.com/sonvale",
             "https://soundcloud.com/sonvale",
             "https://www.youtube.com/@sonvale",
             "https://www.instagram.com/sonvale/" };
}

std::string UIFollowUs::clickName (const std::string& sprite)
{
    for (auto& l : linkTable)
        if (sprite == l.sprite)
            return l.click;
    return {};
}

// A sprite outside the table still gets a distinct name from its position, counted from one: index
// 2 gives "FollowUsLink3".
std::string UIFollowUs::buttonName (const std::string& sprite, std::size_t index)
{
    for (auto& l : linkTable)
        if (sprite == l.sprite)
            return l.object;
    return "FollowUsLink" + std::to_string (index + 1);
}

void UIFollowUs::start()
{
    auto& eng = engine();
    btnShowList = object().getComponent<ui::Button>();
    if (btnShowList == nullptr)
        btnShowList = &ui::addButton (object());
    // The widget drawn for the button gets depth 0, between the shade at -1 and the links at 25.
    SceneObject& buttonTarget = btnShowList->tweenTarget != nullptr ? *btnShowList->tweenTarget : object();
    if (auto* w = ui::widgetOf (buttonTarget))
        w->depth = 0;
    if (ReContainer == nullptr)
    {
        engine::log().warning ("UIFollowUs: no list container on " + object().name() + "; the follow-us list is not made");
        return;
    }

    auto atlas = ui::loadAtlas (eng, "resources/FollowUs/FollowUs");
    makeShade (atlas);
    placeContainer();
    makeLinks (atlas);
    makeTweens();

    // A press while the list is open goes straight to Close(), so only presses that open it are
    // reported as "bFollowUs".
    btnShowList->clickActions.set ([this] {
        if (showing)
            Close();
        else
            Open();
    });
    fade->clickActions.set ([this] { Close(); });
    for (std::size_t i = 0; i < btns.size(); ++i)
        btns[i]->clickActions.set ([this, i] { linkAction (i); });

    eng.invoke (0.1, [this] { Kostil(); }, &object());
}

void UIFollowUs::makeShade (const std::shared_ptr<ui::Atlas>& atlas)
{
    auto& o = ReContainer->createChild ("FollowUsFade");
    auto& s = o.addComponent<ui::Sprite>();
    s.atlas = atlas;
    s.setSprite ("fade");
    s.depth = -1;
    if (auto* root = ui::uiRoot (engine()))
        s.stretchTo (root);
    s.setAlpha (0.0f);
    o.addComponent<ui::TouchArea>().followWidget = true;
    fade = &o.addComponent<ui::Button>();
    whiteButton (*fade);
    fade->tweenTarget = &o;
}

void UIFollowUs::placeContainer()
{
    container = ReContainer;
    auto* w = dynamic_cast<ui::Widget*> (container->widget());
    if (w == nullptr)
        w = &container->addComponent<ui::Widget>();
    const bool below = popupSide == ListSide::Bottom;
    // The pivot lies on the same edge that is anchored to the shade below, so the scale tween
    // grows the list away from that edge.
    w->pivot = { 0.5f, below ? 1.0f : 0.0f };
    SceneObject* buttonTarget = btnShowList->tweenTarget != nullptr ? btnShowList->tweenTarget : &object();
    // The list is centred on the button whatever its width: popupWidth 1 spans 0 to 1 of the
    // button, 0.5 spans 0.25 to 0.75, and 2 spans -0.5 to 1.5.
    w->setAnchor (ui::Edge::left, buttonTarget, (1.0f - popupWidth) / 2.0f);
    w->setAnchor (ui::Edge::right, buttonTarget, (1.0f + popupWidth) / 2.0f);
    SceneObject* shade = &fade->object();
    if (below)
    {
        w->setAnchor (ui::Edge::top, shade, 0.85f);
        // Only one vertical edge stays anchored; with the opposite anchor cleared, the list's
        // height does not follow the shade.
        w->bottomAnchor = {};
    }
    else
    {
        w->setAnchor (ui::Edge::bottom, shade, 0.15f);
        w->topAnchor = {};
    }
    // Scale and alpha start at the values the tweens play from, so the first Open() begins without
    // a jump.
    container->localScale = { 0.0f, 0.0f, 1.0f };
    w->setAlpha (0.0f);
}

void UIFollowUs::makeLinks (const std::shared_ptr<ui::Atlas>& atlas)
{
    // The shorter of the table and the sprite list decides: four sprites make four buttons, eight
    // make six, and both cases are logged. Too few links only warn here, since linkAction() checks
    // the index again.
    const std::size_t count = std::min (linkCount, sprites.size());
    if (sprites.size() != linkCount)
        engine::log().warning ("UIFollowUs: " + std::to_string (sprites.size()) + " link sprites where six are expected; "
                               + std::to_string (count) + " link buttons are made");
    if (urls.size() < count)
        engine::log().warning ("UIFollowUs: " + std::to_string (urls.size()) + " links for " + std::to_string (count)
                               + " link buttons; the buttons past the last link open nothing");
    const bool below = popupSide == ListSide::Bottom;
    for (std::size_t i = 0; i < count; ++i)
    {
        auto& o = container->createChild (buttonName (sprites[i], i));
        auto& s = o.addComponent<ui::Sprite>();
        s.atlas = atlas;
        s.setSprite (sprites[i]);
        s.depth = 25;
        const float k = static_cast<float> (i);
        s.setAnchor (ui::Edge::left, container, 0.0f);
        s.setAnchor (ui::Edge::right, container, 1.0f);
        // Below the button, link 0 fills 0 to 0.16 of the height and link 5 fills 0.80 to 0.96.
        // Otherwise the order is turned round, with link 0 at 0.80 to 0.96 and link 5 at 0 to
        // 0.16.
        s.setAnchor (ui::Edge::bottom, container, below ? band * k : band * (5.0f - k));
        s.setAnchor (ui::Edge::top, container, below ? band * (k + 1.0f) : band * (6.0f - k));
        s.aspect = ui::AspectMode::basedOnHeight;
        s.aspectRatio = 1.0f;
        o.addComponent<ui::TouchArea>().followWidget = true;
        auto& b = o.addComponent<ui::Button>();
        whiteButton (b);
        b.normalSprite = sprites[i];
        b.tweenTarget = &o;
        // The position in btns equals the index in sprites and urls; linkAction() relies on that
        // to find the link.
        btns.push_back (&b);
    }
}

// Sets all three tween pointers together, which is why Open() and Close() test ta alone. The
// tweens are left disabled so that nothing moves before the first Open().
void UIFollowUs::makeTweens()
{
    auto disabled = [] (ui::Tween& t) {
        t.duration = tweenLength;
        t.setEnabled (false);
    };
    ta = &container->addComponent<ui::TweenAlpha>();
    ta->from = 0.0f;
    ta->to = 1.0f;
    disabled (*ta);
    ts = &container->addComponent<ui::TweenScale>();
    ts->from = { 0.0f, 0.0f, 1.0f };
    ts->to = { 1.0f, 1.0f, 1.0f };
    ts->ease = ui::Ease::easeInOut;
    disabled (*ts);
    ta2 = &fade->object().addComponent<ui::TweenAlpha>();
    ta2->from = 0.0f;
    ta2->to = 1.0f;
    disabled (*ta2);
}

void UIFollowUs::onDestroy()
{
    // The back action goes with the panel (the stack drops actions whose owner is gone).
    alive.reset();
}

ui::TouchArea* UIFollowUs::shadeTouch() const
{
    return fade != nullptr ? fade->object().getComponent<ui::TouchArea>() : nullptr;
}

void UIFollowUs::Kostil()
{
    // A pop-up opened in the first 0.1 s keeps its shade touchable, so that it can be closed.
    if (auto* t = shadeTouch(); t != nullptr && ! showing)
        t->setEnabled (false);
    if (fade != nullptr)
    {
        // Without a target the shade's button colours nothing.
        fade->tweenTarget = nullptr;
        fade->useStateColours = false;
    }
}

void UIFollowUs::Statorabtn()
{
    Statora::EventManager::ButtonClick ("bFollowUs");
}

void UIFollowUs::Open()
{
    // The report comes before the guard, so a call while the list is already open is still
    // counted.
    Statorabtn();
    if (showing || ta == nullptr)
        return;
    if (auto* t = shadeTouch())
        t->setEnabled (true);
    showing = true;
    // The back key closes the pop-up first (when the screen keeps a stack of back actions).
    if (BackButton::count().has_value())
    {
        // The stack receives alive as a weak owner, so the entry does not keep the token alive,
        // and onDestroy() can invalidate the action by resetting it.
        BackButton::AddAction ([this] { Close(); }, alive);
        backPushed = true;
    }
    ta->playForward();
    ta2->playForward();
    ts->playForward();
}

void UIFollowUs::Close()
{
    if (! showing || ta == nullptr)
        return;
    if (auto* t = shadeTouch())
        t->setEnabled (false);
    showing = false;
    // The flag pairs one push with one pop, also when no stack existed at opening time.
    // RemoveLastAction() takes the top entry whoever pushed it, so anything pushed after Open()
    // has to be popped before this runs. When the back key started the close, this is where the
    // action removes itself.
    if (std::exchange (backPushed, false))
        BackButton::RemoveLastAction();
    ta->playReverse();
    ta2->playReverse();
    ts->playReverse();
}

// The press is reported under the name belonging to the button's current sprite, and a sprite
// without a name is not reported. The list closes before the link is looked up, so it closes even
// when there is none: with four links, button index 4 logs "link button 5 has no link" and opens
// nothing.
void UIFollowUs::linkAction (std::size_t i)
{
    if (i >= btns.size())
        return;
    auto* s = btns[i]->object().getComponent<ui::Sprite>();
    const std::string name = clickName (s != nullptr ? s->spriteName() : std::string {});
    if (! name.empty())
        Statora::EventManager::ButtonClick (name);
    Close();
    if (i >= urls.size())
    {
        engine::log().warning ("UIFollowUs: link button " + std::to_string (i + 1) + " has no link");
        engine::log().warning ("Bad Url");
        return;
    }
    // The callback captures nothing, so it does not depend on this panel still existing when the
    // result arrives.
    engine().openUrl (urls[i], [] (bool opened, const std::string&) {
        if (! opened)
            engine::log().warning ("Bad Url");
    });
}
} // namespace shell
