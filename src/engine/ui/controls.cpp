// Controls built from widgets: touch areas, buttons, progress bars and sliders, scroll views,
// grids and drop-down lists.
#include "engine/core/log.h"
#include "engine/ui/internal.h"

#include <algorithm>

namespace engine::ui
{
// ---- touch areas -----------------------------------------------------------------------------

Bounds TouchArea::localBox() const noexcept
{
    // A followed widget wins over centre and size. With no widget on the object, the box falls
    // back to those two fields: centre (0, 10) and size (100, 40) give x -50 to 50 and y -10 to
    // 30.
    if (followWidget)
        if (auto* w = dynamic_cast<const Widget*> (object().widget()))
            return w->localBounds();
    return { centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, centre.x + size.x * 0.5f, centre.y + size.y * 0.5f };
}

// ---- buttons ---------------------------------------------------------------------------------

Widget* Button::target() const
{
    // A tweenTarget without a widget gives null rather than falling back to the button's own
    // widget, so callers must check the result.
    if (tweenTarget != nullptr)
        return dynamic_cast<Widget*> (tweenTarget->widget());
    return dynamic_cast<Widget*> (object().widget());
}

void Button::start()
{
    // The widget's present colour becomes the normal one only when none was set before. Alpha is
    // stored as 1 because fades never write alpha; the widget keeps its own.
    if (! normal)
        if (auto* t = target())
            normal = Colour { t->colour.r, t->colour.g, t->colour.b, 1.0f };
    if (! interactive)
        fadeTo (disabled);
}

// Starts a fade from whatever colour the widget shows now, so a press or release in the middle of
// a fade goes on without a jump. update() does the blending.
void Button::fadeTo (Colour c)
{
    auto* t = target();
    if (t == nullptr || ! useStateColours)
        return;
    from = t->colour;
    to = c;
    // Setting the colour at once also keeps fadeLength above zero, which update() divides by.
    if (colourDuration <= 0.0)
    {
        t->colour = { c.r, c.g, c.b, t->colour.a };
        fading = false;
        return;
    }
    // update() must read this same clock. The duration is copied too, so changing colourDuration
    // later does not disturb a running fade.
    fadeStart = object().engine().unscaledTime();
    fadeLength = colourDuration;
    fading = true;
}

void Button::update()
{
    if (! fading)
        return;
    auto* t = target();
    // The target is looked up each frame, so a fade whose widget has gone simply ends.
    if (t == nullptr)
    {
        fading = false;
        return;
    }
    const double now = object().engine().unscaledTime();
    // The clamp makes the last step land on the end colour however late the frame is. With a
    // length of 0.2 s, 0.05 s in gives k = 0.25, so a channel going from 1.0 to 0.6 stands at 0.9.
    const float k = static_cast<float> (std::clamp ((now - fadeStart) / fadeLength, 0.0, 1.0));
    t->colour.r = from.r + (to.r - from.r) * k;
    t->colour.g = from.g + (to.g - from.g) * k;
    t->colour.b = from.b + (to.b - from.b) * k;
    if (k >= 1.0f)
        fading = false;
}

void Button::setInteractive (bool on)
{
    // Repeating the current state must not restart the fade.
    if (interactive == on)
        return;
    interactive = on;
    // The touch area is switched along with the button.
    if (auto* c = object().getComponent<TouchArea>())
        c->setEnabled (on);
    fadeTo (on ? normalColour() : disabled);
}

void Button::resetColours()
{
    // This also gives normal a value, so start() will no longer take it from the widget.
    normal = hover = pressed = disabled = Colour {};
}

void Button::onPress (bool isDown)
{
    if (! interactive)
        return;
    down = isDown;
    // A press can come before start() has run; the normal colour has to be captured before the
    // fade below changes the widget.
    if (! normal)
        start();
    fadeTo (isDown ? pressed : normalColour());
    // Sprite swapping works beside the colour fade and needs a Sprite as target. An empty sprite
    // name leaves the current picture alone.
    if (auto* s = dynamic_cast<Sprite*> (target()))
    {
        if (isDown && ! pressedSprite.empty())
            s->setSprite (pressedSprite);
        else if (! isDown && ! normalSprite.empty())
            s->setSprite (normalSprite);
    }
}

void Button::onClick()
{
    if (interactive)
        clickActions();
}

Button& addButton (SceneObject& object)
{
    // An existing touch area is kept with its settings; a Button is added on each call.
    if (object.getComponent<TouchArea>() == nullptr)
        object.addComponent<TouchArea>();
    return object.addComponent<Button>();
}

// ---- progress bars and sliders ---------------------------------------------------------------

Widget* ProgressBar::extent() const
{
    if (background != nullptr)
        return dynamic_cast<Widget*> (background->widget());
    return dynamic_cast<Widget*> (object().widget());
}

void ProgressBar::setValue (float v)
{
    v = std::clamp (v, 0.0f, 1.0f);
    // Snaps to evenly spaced values that include both ends. With steps = 5, 0.6 becomes round(2.4)
    // / 4 = 0.5. A single step is excluded because it would divide by zero.
    if (steps > 1)
        v = std::round (v * static_cast<float> (steps - 1)) / static_cast<float> (steps - 1);
    // Compared after clamping and snapping, so a drag that stays within one step does not call
    // onChange. The new value is stored and shown before onChange runs.
    const bool changed = v != val;
    val = v;
    refresh();
    if (changed)
        onChange();
}

void ProgressBar::start() { refresh(); }

void ProgressBar::refresh()
{
    if (foreground != nullptr)
        if (auto* fw = dynamic_cast<Widget*> (foreground->widget()))
        {
            auto* sprite = dynamic_cast<Sprite*> (fw);
            // A filled sprite has its own fill settings; other widgets are cut down through
            // drawRegion instead.
            if (sprite != nullptr && sprite->type == SpriteType::filled)
            {
                sprite->fillAmount = val;
                sprite->fillDirection = (direction == BarDirection::leftToRight || direction == BarDirection::rightToLeft)
                                            ? FillDirection::horizontal : FillDirection::vertical;
                sprite->invertFill = direction == BarDirection::rightToLeft || direction == BarDirection::topToBottom;
            }
            else
                switch (direction)
                {
                    case BarDirection::leftToRight: fw->drawRegion = { 0, 0, val, 1 }; break;
                    // The region is given as fractions in the order left, bottom, right, top. Here
                    // a value of 0.25 keeps the right quarter, { 0.75, 0, 1, 1 }.
                    case BarDirection::rightToLeft: fw->drawRegion = { 1 - val, 0, 1, 1 }; break;
                    case BarDirection::bottomToTop: fw->drawRegion = { 0, 0, 1, val }; break;
                    case BarDirection::topToBottom: fw->drawRegion = { 0, 1 - val, 1, 1 }; break;
                }
        }
    if (thumb != nullptr)
        if (auto* ext = extent())
        {
            const Bounds b = ext->worldBounds();
            // Starting at the centre keeps the thumb in the middle of the track across the bar's
            // direction.
            Vec2 p = b.centre();
            switch (direction)
            {
                case BarDirection::leftToRight: p.x = b.xMin + b.width() * val; break;
                case BarDirection::rightToLeft: p.x = b.xMax - b.width() * val; break;
                case BarDirection::bottomToTop: p.y = b.yMin + b.height() * val; break;
                case BarDirection::topToBottom: p.y = b.yMax - b.height() * val; break;
            }
            // The point is in world space but localPosition is relative to the parent, so it goes
            // through the inverse of the parent's child space. Only x and y are written, which
            // keeps the thumb's z.
            const Vec2 local = thumb->parent() != nullptr ? detail::childSpaceToWorld (*thumb->parent()).inverted().apply (p) : p;
            thumb->localPosition.x = local.x;
            thumb->localPosition.y = local.y;
        }
}

namespace
{
// Forwards a thumb's touches to its slider.
class SliderThumb final : public Component
{
public:
    explicit SliderThumb (Slider& s) : slider (&s) {}
    void onPress (bool down) override { slider->onPress (down); }
    void onDrag (Vec2 delta) override { slider->onDrag (delta); }
    Slider* slider;
};
} // namespace

void Slider::start()
{
    ProgressBar::start();
    // The thumb needs a touch area of its own to be forwarded. The check for an existing
    // SliderThumb keeps a second start() from adding another one.
    if (thumb != nullptr && thumb->getComponent<TouchArea>() != nullptr && thumb->getComponent<SliderThumb>() == nullptr)
        thumb->addComponent<SliderThumb> (*this);
}

void Slider::setFromScreen (Vec2 screen)
{
    auto* ext = extent();
    if (ext == nullptr)
        return;
    const Bounds b = ext->worldBounds();
    const auto* st = detail::findState (object().engine());
    if (st == nullptr)
        return;
    const Vec2 p = st->screenToWorld (screen);
    float v = val;
    switch (direction)
    {
        // The finger's place along the track as a fraction: on a track from 100 to 300, x = 150
        // gives 0.25 here and 0.75 from right to left. A track without extent gives 0. Positions
        // past the ends are clamped by setValue().
        case BarDirection::leftToRight: v = b.width() > 0 ? (p.x - b.xMin) / b.width() : 0; break;
        case BarDirection::rightToLeft: v = b.width() > 0 ? (b.xMax - p.x) / b.width() : 0; break;
        case BarDirection::bottomToTop: v = b.height() > 0 ? (p.y - b.yMin) / b.height() : 0; break;
        case BarDirection::topToBottom: v = b.height() > 0 ? (b.yMax - p.y) / b.height() : 0; break;
    }
    setValue (v);
}

void Slider::onPress (bool down)
{
    // The value jumps to the finger on press; release changes nothing.
    if (down)
        setFromScreen (fingerPosition (object().engine(), currentFinger (object().engine())));
}

void Slider::onDrag (Vec2)
{
    // The delta is ignored and the absolute position read again, so no error builds up and the
    // thumb meets the finger again after it has run past an end.
    setFromScreen (fingerPosition (object().engine(), currentFinger (object().engine())));
}

// ---- scroll views ----------------------------------------------------------------------------

Panel* ScrollView::panel() const { return object().getComponent<Panel>(); }

void ScrollView::start()
{
    if (auto* p = panel())
        p->clipping = true;
}

// The box around the widgets below this object, in the panel's own space. Inactive objects are
// left out with their whole subtree, and the object's own widget does not count. Without a panel
// or widgets the result is a default Bounds.
Bounds ScrollView::contentBounds() const
{
    auto* p = panel();
    if (p == nullptr)
        return {};
    const detail::Affine toPanel = detail::objectToWorld (object()).inverted();
    bool any = false;
    Bounds out;
    std::function<void (const SceneObject&)> rec = [&] (const SceneObject& o) {
        if (! o.activeSelf())
            return;
        for (auto& c : o.components())
            if (auto* w = dynamic_cast<const Widget*> (c.get()))
            {
                const Bounds b = detail::mapBounds (toPanel, w->worldBounds());
                if (! any)
                    out = b;
                else
                    out = { std::min (out.xMin, b.xMin), std::min (out.yMin, b.yMin), std::max (out.xMax, b.xMax), std::max (out.yMax, b.yMax) };
                any = true;
                // One widget per object is enough; the search goes on with the children.
                break;
            }
        for (std::size_t i = 0; i < o.childCount(); ++i)
            rec (*o.child (i));
    };
    for (std::size_t i = 0; i < object().childCount(); ++i)
        rec (*object().child (i));
    return out;
}

void ScrollView::drag (Vec2 delta)
{
    auto* p = panel();
    if (p == nullptr)
        return;
    if (movement != ScrollMovement::vertical)
        p->contentOffset.x += delta.x;
    if (movement != ScrollMovement::horizontal)
        p->contentOffset.y += delta.y;
    // The limits come first so that the scroll bar shows the corrected position.
    if (restrictWithinPanel)
        restrictWithinBounds();
    updateScrollbars();
}

void ScrollView::restrictWithinBounds()
{
    auto* p = panel();
    if (p == nullptr)
        return;
    const Bounds view = p->localBounds();
    const Bounds c = contentBounds();
    if (movement != ScrollMovement::horizontal)
    {
        // Content that fits, or whose top has dropped below the view's top, is aligned at the top.
        // With a view from -100 to 100 and content top at 80, the offset grows by 20. Otherwise a
        // bottom edge that has risen above the view's bottom is pulled back down to it.
        if (c.height() <= view.height() || c.yMax < view.yMax)
            p->contentOffset.y += view.yMax - c.yMax;
        else if (c.yMin > view.yMin)
            p->contentOffset.y -= c.yMin - view.yMin;
    }
    if (movement != ScrollMovement::vertical)
    {
        // The same rule sideways: content that fits is aligned left, and longer content may leave
        // no gap at either side.
        if (c.width() <= view.width() || c.xMin > view.xMin)
            p->contentOffset.x += view.xMin - c.xMin;
        else if (c.xMax < view.xMax)
            p->contentOffset.x += view.xMax - c.xMax;
    }
}

void ScrollView::resetPosition()
{
    auto* p = panel();
    if (p == nullptr)
        return;
    const Bounds view = p->localBounds();
    const Bounds c = contentBounds();
    // Aligns the top left corners, but only along the axes that movement allows.
    if (movement != ScrollMovement::horizontal)
        p->contentOffset.y += view.yMax - c.yMax;
    if (movement != ScrollMovement::vertical)
        p->contentOffset.x += view.xMin - c.xMin;
    updateScrollbars();
}

void ScrollView::updateScrollbars()
{
    auto* p = panel();
    if (scrollBar == nullptr || p == nullptr)
        return;
    const Bounds view = p->localBounds();
    const Bounds c = contentBounds();
    float v = 0.0f;
    if (movement == ScrollMovement::horizontal)
        v = c.width() > view.width() ? (view.xMin - c.xMin) / (c.width() - view.width()) : 0.0f;
    else
        v = c.height() > view.height() ? (c.yMax - view.yMax) / (c.height() - view.height()) : 0.0f;
    scrollBar->setValue (v);
}

void DragScrollView::onPress (bool down)
{
    if (down)
        moved = {};
}

void DragScrollView::onDrag (Vec2 delta)
{
    // The nearest ScrollView among the ancestors is looked up on the first drag and then kept.
    if (scrollView == nullptr)
        for (auto* p = object().parent(); p != nullptr && scrollView == nullptr; p = p->parent())
            scrollView = p->getComponent<ScrollView>();
    if (scrollView == nullptr)
        return;
    scrollView->drag (delta);
    // Adds up the distance travelled, not the displacement, so moving back and forth also counts.
    // Past the threshold the gesture is a scroll and must not end as a click on the item.
    moved = moved + Vec2 { std::abs (delta.x), std::abs (delta.y) };
    if (moved.x + moved.y > touchSettings (object().engine()).dragThreshold)
        cancelClick (object().engine(), currentFinger (object().engine()));
}

// ---- grids -----------------------------------------------------------------------------------

void Grid::reposition()
{
    std::vector<SceneObject*> kids;
    for (auto* k : object().children())
        if ((! hideInactive || k->activeSelf()) && ! k->isDestroyed())
            kids.push_back (k);
    // The sorts are stable, so equal children keep their order. Custom sorting without a compare
    // function leaves the child order as it is.
    if (sorting == GridSorting::alphabetic)
        std::stable_sort (kids.begin(), kids.end(), [] (auto* a, auto* b) { return a->name() < b->name(); });
    else if (sorting == GridSorting::custom && compare)
        std::stable_sort (kids.begin(), kids.end(), [this] (auto* a, auto* b) { return compare (*a, *b); });
    const int n = static_cast<int> (kids.size());
    if (n == 0)
    {
        onReposition();
        return;
    }
    const int perLine = maxPerLine > 0 ? maxPerLine : n;
    // Rounds up so that a part-filled line counts: 7 children at 3 per line make 3 lines.
    const int lines = (n + perLine - 1) / perLine;
    const int cols = arrangement == GridArrangement::horizontal ? std::min (n, perLine) : lines;
    const int rows = arrangement == GridArrangement::horizontal ? lines : std::min (n, perLine);
    const float spanX = static_cast<float> (cols - 1) * cellWidth;
    const float spanY = static_cast<float> (rows - 1) * cellHeight;
    for (int i = 0; i < n; ++i)
    {
        const int along = i % perLine, across = i / perLine;
        const int col = arrangement == GridArrangement::horizontal ? along : across;
        const int row = arrangement == GridArrangement::horizontal ? across : along;
        auto& p = kids[static_cast<std::size_t> (i)]->localPosition;
        // The pivot chooses which point of the grid lies at the origin, measured between cell
        // positions. Three columns 100 wide with pivot.x = 0.5 span 200 and stand at -100, 0 and
        // 100. Rows run downwards, so y falls as row grows.
        p.x = static_cast<float> (col) * cellWidth - pivot.x * spanX;
        p.y = -static_cast<float> (row) * cellHeight + (1.0f - pivot.y) * spanY;
    }
    onReposition();
}

void Grid::update()
{
    // Lays out once and then switches itself off; enable the component again to ask for another
    // layout.
    reposition();
    setEnabled (false);
}

// ---- drop-down lists -------------------------------------------------------------------------

namespace
{
class DropDownItem final : public Component
{
public:
    DropDownItem (DropDown& d, std::string v) : dropDown (&d), value (std::move (v)) {}
    void onClick() override
    {
        // Both members are copied first because select() runs onChange and close() destroys the
        // list this item belongs to; nothing here may read the item after that.
        auto* d = dropDown;
        auto v = value;
        d->select (v);
        d->close();
    }
    DropDown* dropDown;
    std::string value;
};
} // namespace

void DropDown::open()
{
    // The rows are built anew from items on each opening, so changes to items do not show in a
    // list that is already open.
    if (list != nullptr)
        return;
    auto* own = dynamic_cast<Widget*> (object().widget());
    const float wdt = own != nullptr ? own->width() : 300.0f;
    const float top = own != nullptr ? own->localBounds().yMin : 0.0f;
    auto& l = object().createChild ("DropDown List");
    auto& panel = l.addComponent<Panel>();
    panel.panelDepth = 1000;
    panel.setSize (0, 0);
    list = &l;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        auto& row = l.createChild (items[i]);
        // Centres the row under the widget whatever its pivot. With the widget's bottom at -20 and
        // itemHeight 40, the first two rows are centred at -40 and -80.
        row.localPosition = { own != nullptr ? (0.5f - own->pivot.x) * wdt : 0.0f, top - itemHeight * (static_cast<float> (i) + 0.5f), 0 };
        if (atlas)
        {
            auto& bg = row.addComponent<Sprite>();
            bg.atlas = atlas;
            bg.setSprite (items[i] == value && ! highlightSprite.empty() ? highlightSprite : backgroundSprite);
            bg.type = SpriteType::sliced;
            bg.setSize (wdt, itemHeight);
            bg.depth = 1;
            auto& lblObj = row.createChild ("Label");
            auto& lbl = lblObj.addComponent<Label>();
            lbl.setText (items[i]);
            lbl.font = font;
            lbl.fontSize = fontSize;
            lbl.setSize (wdt - 20.0f, itemHeight);
            lbl.depth = 2;
        }
        else
        {
            auto& lbl = row.addComponent<Label>();
            lbl.setText (items[i]);
            lbl.font = font;
            lbl.fontSize = fontSize;
            lbl.setSize (wdt, itemHeight);
            lbl.depth = 2;
            // Without an atlas there is no highlight sprite, so the text colour marks the chosen
            // item.
            if (items[i] == value)
                lbl.colour = { 1.0f, 0.8f, 0.4f, 1.0f };
        }
        row.addComponent<TouchArea>().followWidget = true;
        auto& ta = *row.getComponent<TouchArea>();
        ta.followWidget = false;
        ta.size = { wdt, itemHeight };
        row.addComponent<DropDownItem> (*this, items[i]);
    }
}

void DropDown::close()
{
    if (list == nullptr)
        return;
    list->destroy();
    // Clearing the pointer is what makes the next open() build a new list.
    list = nullptr;
}

void DropDown::select (const std::string& item)
{
    // Unknown items and the current value are ignored, so onChange runs only for a real change.
    if (std::find (items.begin(), items.end(), item) == items.end() || item == value)
        return;
    value = item;
    onChange();
}

void DropDown::onClick()
{
    if (isOpen())
        close();
    else
        open();
}

// The list is a child of this object, so only the pointer is dropped here.
void DropDown::onDestroy() { list = nullptr; }
} // namespace engine::ui
