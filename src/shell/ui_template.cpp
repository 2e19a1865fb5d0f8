/*
 * Builds UI objects in code: labels, plain widgets, sprites, sliders, buttons and drop-downs that
 * share one font and one atlas. Sizes and depths are derived from the parent's widget, and the
 * sprite overloads all go through `makeSprite` before applying their own size. Sliders are put
 * together from those same pieces. `UnAnchorer` is separate: a second after its start it changes
 * how the widgets below the listed objects update their anchors.
 */
#include "shell/ui_template.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "shell/tools.h"

#include <sstream>

namespace shell
{
namespace
{
namespace ui = engine::ui;
using engine::SceneObject;

// Gives null when the object has no widget, so callers need a fallback.
ui::Widget* ownWidget (const SceneObject& o) { return dynamic_cast<ui::Widget*> (o.widget()); }
int depthOf (const SceneObject& o)
{
    auto* w = ownWidget (o);
    // An object without a widget counts as depth 0, which puts a label or sprite created under it
    // at depth 1.
    return w != nullptr ? w->depth : 0;
}

// Keeps the object on its parent's centre, every frame.
void anchorToParent (SceneObject& o, SceneObject& parent)
{
    auto& a = o.addComponent<ui::Anchor>();
    a.container = &parent;
    a.runOnlyOnce = false;
}

void setUpLabel (ui::Label& l, const std::string& font, const std::string& text, int depth)
{
    l.font = font;
    l.setText (text);
    l.depth = depth;
    l.overflow = ui::Overflow::shrinkContent;
    l.fontSize = 100;
}

std::string valueText (float v)
{
    // The stream drops trailing zeros: 0.5 is written as "0.5", where std::to_string would give
    // "0.500000".
    std::ostringstream s;
    s << v;
    return s.str();
}
} // namespace

ui::TouchArea& UserInterfaceTemplate::AddBoxCollider (SceneObject& _Obj)
{
    // An existing touch area is reused, so calling this again adds no second one; its size is
    // refreshed from the widget. Without a widget the size is left as it was.
    auto* t = _Obj.getComponent<ui::TouchArea>();
    if (t == nullptr)
        t = &_Obj.addComponent<ui::TouchArea>();
    t->followWidget = true;
    if (auto* w = ownWidget (_Obj))
        t->size = { w->width(), w->height() };
    return *t;
}

ui::Button& UserInterfaceTemplate::AddButton (SceneObject& _Obj)
{
    // A touch area that is already there keeps its own settings, since `AddBoxCollider` would
    // overwrite them.
    if (_Obj.getComponent<ui::TouchArea>() == nullptr)
        AddBoxCollider (_Obj);
    auto& b = _Obj.addComponent<ui::Button>();
    // The handler runs on each click, yet the analytics handler it registers is added only once,
    // because it goes in under a fixed key.
    b.clickActions.add ([b = &b] {
        Tools::ResetColorParametrs (*b);
        Tools::ZorAnaliticsListenOnClickEvent (*b, b->object().name());
        engine::log().info (b->object().name() + " pressed");
    });
    return b;
}

SceneObject& UserInterfaceTemplate::CreateLabel (SceneObject& parent, const std::string& name, const std::string& text)
{
    auto& o = parent.createChild (name);
    auto& l = o.addComponent<ui::Label>();
    // One above the parent: a parent at depth 3 gives a label at depth 4.
    setUpLabel (l, _Font, text, depthOf (parent) + 1);
    l.stretchTo (&parent);
    return o;
}

ui::Label& UserInterfaceTemplate::AddLabel (SceneObject& widget, const std::string& text)
{
    // There are three cases: an object that is already a label is restyled and keeps its depth,
    // one with another widget gets a label child one depth higher, and one with no widget becomes
    // a label itself at depth 1.
    if (auto* l = dynamic_cast<ui::Label*> (widget.widget()))
    {
        setUpLabel (*l, _Font, text, l->depth);
        return *l;
    }
    if (auto* w = ownWidget (widget))
    {
        // One widget per object: the label goes on a child that covers the object.
        auto& child = widget.createChild ("Label");
        auto& l = child.addComponent<ui::Label>();
        setUpLabel (l, _Font, text, w->depth + 1);
        l.stretchTo (&widget);
        return l;
    }
    auto& l = widget.addComponent<ui::Label>();
    setUpLabel (l, _Font, text, 1);
    return l;
}

SceneObject& UserInterfaceTemplate::CreateWidget (SceneObject& parent, const std::string& name)
{
    auto* pw = ownWidget (parent);
    // Takes the parent's size, or 100 by 100 when the parent has no widget.
    return CreateWidget (parent, name, pw != nullptr ? pw->width() : 100.0f, pw != nullptr ? pw->height() : 100.0f);
}

SceneObject& UserInterfaceTemplate::CreateWidget (SceneObject& parent, const std::string& name, float width, float height)
{
    auto& o = parent.createChild (name);
    auto& w = o.addComponent<ui::Widget>();
    w.setSize (width, height);
    // A plain widget shares its parent's depth, unlike labels and sprites, which go one above.
    w.depth = depthOf (parent);
    anchorToParent (o, parent);
    return o;
}

ui::Sprite& UserInterfaceTemplate::makeSprite (SceneObject& o, const std::string& sprite)
{
    auto& s = o.addComponent<ui::Sprite>();
    s.atlas = _Atlas;
    s.depth = o.parent() != nullptr ? depthOf (*o.parent()) + 1 : 1;
    // A name the atlas lacks, or a missing atlas, only logs a warning. The sprite component stays
    // on the object, so callers can still size it and the returned reference is valid.
    if (const auto* found = _Atlas != nullptr ? _Atlas->find (sprite) : nullptr)
    {
        s.setSprite (sprite);
        s.setSize (static_cast<float> (found->width), static_cast<float> (found->height));
        // The check avoids a division by zero; art of 200 by 50 gives a ratio of 4.
        if (found->height > 0)
            s.aspectRatio = static_cast<float> (found->width) / static_cast<float> (found->height);
    }
    else
        engine::log().warning ("KOR UI WARNING: Sprite with name " + o.name() + " isn't found");
    if (o.parent() != nullptr)
        anchorToParent (o, *o.parent());
    return s;
}

SceneObject& UserInterfaceTemplate::CreateSprite (SceneObject& parent, const std::string& name, const std::string& sprite)
{
    auto& o = parent.createChild (name);
    makeSprite (o, sprite);
    return o;
}

SceneObject& UserInterfaceTemplate::CreateSprite (SceneObject& parent, const std::string& name, const std::string& sprite,
                                                  float width, float height)
{
    auto& o = parent.createChild (name);
    auto& s = makeSprite (o, sprite);
    s.setSize (width, height);
    // Replaces the ratio taken from the art, so that it agrees with the requested size: 120 by 40
    // gives 3.
    if (height > 0.0f)
        s.aspectRatio = width / height;
    return o;
}

SceneObject& UserInterfaceTemplate::CreateSprite (SceneObject& parent, const std::string& name, const std::string& sprite,
                                                  bool isBasedOnWidth, bool isBasedOnHeight, float size)
{
    auto& o = parent.createChild (name);
    auto& s = makeSprite (o, sprite);
    // Exactly one flag is expected. With neither set, `size` is ignored and the sprite keeps the
    // size from `makeSprite`; with both, the height branch runs last and decides the aspect mode.
    if (isBasedOnWidth == isBasedOnHeight)
        engine::log().warning ("KOR UI WARNING: Check creation params of " + name);
    if (isBasedOnWidth)
    {
        s.aspect = ui::AspectMode::basedOnWidth;
        s.setWidth (size);
    }
    if (isBasedOnHeight)
    {
        s.aspect = ui::AspectMode::basedOnHeight;
        s.setHeight (size);
    }
    return o;
}

SceneObject& UserInterfaceTemplate::CreateSlider (SceneObject& parent, const std::string& name, const std::string& backSprite,
                                                  const std::string& thumbSprite, const std::string& foregroundSprite,
                                                  bool isBasedOnWidth, bool isBasedOnHeight, float size,
                                                  ui::BarDirection direction, float startingValue)
{
    // The background comes first because the thumb and the foreground are its children and take
    // their measures from it.
    auto& back = CreateSprite (parent, name, backSprite, isBasedOnWidth, isBasedOnHeight, size);
    auto* bw = ownWidget (back);
    // The thumb is as high as the background: a bar 40 high gets a thumb 40 high.
    auto& thumb = CreateSprite (back, "Thumb", thumbSprite, false, true, bw->height());
    // An empty sprite name gives a plain widget of the same size, so the slider has a foreground
    // object either way.
    auto& foreground = foregroundSprite.empty() ? CreateWidget (back, "Foreground", bw->width(), bw->height())
                                                : CreateSprite (back, "Foreground", foregroundSprite, bw->width(), bw->height());
    auto& slider = back.addComponent<ui::Slider>();
    slider.foreground = &foreground;
    slider.thumb = &thumb;
    slider.direction = direction;
    // `makeSprite` anchored the thumb to the centre of its parent on every frame, which would work
    // against the slider moving it.
    if (auto* a = thumb.getComponent<ui::Anchor>())
        a->setEnabled (false);
    AddBoxCollider (thumb);
    // Set once the parts and the direction are in place, and before the log handler is added, so
    // that handler does not report the starting value.
    slider.setValue (startingValue);
    slider.onChange.add ([s = &slider, name] { engine::log().info (name + "'s value was changed to " + valueText (s->value())); });
    return back;
}

ui::DropDown& UserInterfaceTemplate::AddPopupList (SceneObject& _Obj, const std::vector<std::string>& Options)
{
    auto& d = _Obj.addComponent<ui::DropDown>();
    d.atlas = _Atlas;
    d.font = _Font;
    d.items = Options;
    if (_Obj.getComponent<ui::TouchArea>() == nullptr)
        AddBoxCollider (_Obj);
    return d;
}

void UserInterfaceTemplate::SetAnchors (SceneObject& _Obj, float pixelX, float pixelY, float relativeX, float relativeY)
{
    // Works on objects that already carry an anchor, as those from `CreateWidget` and
    // `CreateSprite` do; it adds none itself.
    auto* a = _Obj.getComponent<ui::Anchor>();
    if (a == nullptr)
    {
        engine::log().warning ("UserInterfaceTemplate: " + _Obj.name() + " has no anchor to set");
        return;
    }
    a->relativeOffset = { relativeX, relativeY };
    a->pixelOffset = { pixelX, pixelY };
}

// ---- UnAnchorer ------------------------------------------------------------------------------

void UnAnchorer::start()
{
    engine().invoke (1.0, [this] { AnchorsOff(); }, &object());
}

void UnAnchorer::AnchorsOff()
{
    on = false;
    if (Massive.size() < 2)
        engine::log().warning ("UnAnchorer: " + std::to_string (Massive.size()) + " of its two areas are set on " + object().name());
    // At most the first two entries are used: a shorter list is handled as far as it goes, after
    // the warning, and further entries are ignored.
    for (std::size_t k = 0; k < 2 && k < Massive.size(); ++k)
        if (Massive[k] != nullptr)
            OnAllChild (*Massive[k]);
    for (auto* h : FirstChildMassive)
        if (h != nullptr)
            OnFirstChild (*h);
}

void UnAnchorer::OnAllChild (SceneObject& h)
{
    // Covers the whole subtree below `h` but not `h` itself. `j` counts each object visited, with
    // or without a widget, and is not reset here.
    for (auto* c : h.children())
    {
        ++j;
        if (auto* w = ownWidget (*c))
            w->anchorUpdate = ui::AnchorUpdate::onEnable;
        OnAllChild (*c);
    }
}

void UnAnchorer::OnFirstChild (SceneObject& h)
{
    // Goes one level down only, so grandchildren keep their anchor mode.
    for (auto* c : h.children())
    {
        ++j;
        if (auto* w = ownWidget (*c))
            w->anchorUpdate = ui::AnchorUpdate::onEnable;
    }
}
} // namespace shell
