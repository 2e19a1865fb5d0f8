// The immediate-mode layer: callbacks describe windows and controls once per frame; the layer
// turns the fingers captured by its windows into clicks, toggles, drags and scrolling, and records
// drawing commands that the renderer plays back on top of the widgets.
#include "engine/ui/render.h"

#include <algorithm>

namespace engine::ui
{
// Lives for one pass: runGui builds it on the stack and fills in the input, then the callbacks
// share its layout stack and clips. What must outlast the pass, such as a window drag, a content
// height or the press position, is kept in the UiState it refers to.
struct Gui::Impl
{
    explicit Impl (detail::UiState& st) : s (st) {}
    detail::UiState& s;

    // Input of this pass.
    Vec2 pointer, pointerDelta, pressPos, releasePos;
    // A tap that starts and ends within one pass sets both pressed and released and leaves held
    // false, so it still counts as a click although the control is not drawn as down.
    bool pressed = false, released = false, held = false;

    // One level of layout. A column moves y down after each control; a row moves rowX along and
    // remembers its tallest control in rowHeight, which endHorizontal() hands to the enclosing
    // level.
    struct Container
    {
        float x = 0, y = 0, width = 0;
        bool horizontal = false;
        float rowX = 0, rowHeight = 0;
        // Scroll areas.
        bool scroll = false;
        std::uint64_t key = 0;
        // The y at which the content began, already shifted by the scroll offset, so y - startY
        // gives the content height whatever the offset is.
        float startY = 0;
        Rect area;
    };
    std::vector<Container> stack;
    std::vector<Rect> clips;
    int windowId = 0;
    // Restarted by window(), so the nth scroll area of a window gets the same key in each pass.
    // Opening areas in another order exchanges their remembered heights.
    std::uint64_t areaCounter = 0;

    // Set by the Gui constructor. next() reads it as soon as a container is open, so it must be
    // set before a callback runs.
    Style* style = nullptr;

    void command (detail::GuiCommand c) { s.guiCommands.push_back (std::move (c)); }
    void fill (Rect r, Colour c, float radius)
    {
        detail::GuiCommand g;
        g.kind = detail::GuiCommand::Kind::rect;
        g.rect = r;
        g.colour = c;
        g.radius = radius;
        command (std::move (g));
    }
    void text (Rect r, Colour c, float fs, std::string t, int align)
    {
        detail::GuiCommand g;
        g.kind = detail::GuiCommand::Kind::text;
        g.rect = r;
        g.colour = c;
        g.fontSize = fs;
        g.text = std::move (t);
        g.align = align;
        command (std::move (g));
    }
    // Keeps two records in step: the command clips the drawing at playback, while the entry in
    // clips lets press() turn down touches that began outside the innermost area.
    void pushClip (Rect r)
    {
        detail::GuiCommand g;
        g.kind = detail::GuiCommand::Kind::pushClip;
        g.rect = r;
        command (std::move (g));
        clips.push_back (r);
    }
    void popClip()
    {
        detail::GuiCommand g;
        g.kind = detail::GuiCommand::Kind::popClip;
        command (std::move (g));
        if (! clips.empty())
            clips.pop_back();
    }

    bool inClip (Vec2 p) const
    {
        return clips.empty() || clips.back().contains (p);
    }

    // Hands out the rectangle of the next control and moves the cursor past it. With padding 8,
    // two controls 40 high in a column starting at y 100 land at 100 and 148, and the cursor ends
    // at 196. Outside a container the rectangle sits at the origin and nothing moves.
    Rect next (float w, float h)
    {
        if (stack.empty())
            return { 0, 0, w, h };
        auto& c = stack.back();
        const float pad = style->padding;
        if (c.horizontal)
        {
            const Rect r { c.rowX, c.y, w, h };
            c.rowX += w + pad;
            c.rowHeight = std::max (c.rowHeight, h);
            return r;
        }
        // A width of zero or less means the full column; a larger one is cut to the column. In a
        // row the width is taken as it is.
        const Rect r { c.x, c.y, w > 0.0f ? std::min (w, c.width) : c.width, h };
        c.y += h + pad;
        return r;
    }

    float fullWidth() const { return stack.empty() ? 200.0f : stack.back().width; }
    bool horizontal() const { return ! stack.empty() && stack.back().horizontal; }

    float textWidth (std::string_view t, float fs) const
    {
        return layoutText (std::string (t), "DejaVu Sans", fs, false, false, 0, 0, 0, 0).width;
    }

    // A pressable control: returns whether it was clicked in this pass; `down` tells the look.
    bool press (const Rect& r, bool& down) const
    {
        // The press position outlives the pass in which the finger went down, so a control can
        // tell later whether the touch began on it. A finger that slides onto the control from
        // elsewhere neither lights it up nor clicks it.
        const bool startedHere = r.contains (pressPos) && inClip (pressPos);
        down = held && startedHere && r.contains (pointer);
        // Sliding off before the release drops the click; sliding off and back again keeps it.
        return released && startedHere && r.contains (releasePos);
    }
};

Gui::Gui (Impl& i) : impl (i), sw (i.s.screenW), sh (i.s.screenH)
{
    // Layout reads the same style object as the controls, so a change made inside a callback
    // affects the controls that follow it.
    i.style = &style;
}

// The position is not stored here: the caller must pass the returned rectangle in again on the
// next pass, or the window jumps back when the drag ends.
Rect Gui::window (int id, Rect rect, std::string_view title, const std::function<void()>& body)
{
    auto& st = impl.s.guiWindowState[id];
    const float titleH = style.fontSize * 1.6f;
    const Rect bar { rect.x, rect.y, rect.w, titleH };
    if (impl.pressed && bar.contains (impl.pressPos))
    {
        st.dragging = true;
        // The offset of the finger inside the window. Pressed at x 120 on a window at x 100, it is
        // 20; with the finger at 150 the window moves to 130 and does not snap its corner to the
        // finger.
        st.grab = { impl.pressPos.x - rect.x, impl.pressPos.y - rect.y };
    }
    if (st.dragging)
    {
        rect.x = impl.pointer.x - st.grab.x;
        rect.y = impl.pointer.y - st.grab.y;
        // Tested after the move, so the pass with the release still applies the final position.
        if (! impl.held)
            st.dragging = false;
    }
    // Both values feed the keys made in beginScrollArea(), so they must be set before the body
    // runs.
    impl.windowId = id;
    impl.areaCounter = 0;
    impl.fill (rect, style.window, 8.0f);
    impl.fill ({ rect.x, rect.y, rect.w, titleH }, style.title, 8.0f);
    impl.text ({ rect.x, rect.y, rect.w, titleH }, style.text, style.fontSize, std::string (title), 0);
    impl.pushClip (rect);
    Impl::Container c;
    c.x = rect.x + style.padding;
    c.y = rect.y + titleH + style.padding;
    c.width = rect.w - 2.0f * style.padding;
    impl.stack.push_back (c);
    if (body)
        body();
    // Clearing, rather than popping once, also drops rows and areas the body left open, so they
    // cannot affect the layout of the next window.
    impl.stack.clear();
    impl.popClip();
    impl.s.guiWindows.push_back (rect);
    return rect;
}

void Gui::label (std::string_view text, Colour colour, float fontSize)
{
    const float fs = fontSize > 0.0f ? fontSize : style.fontSize;
    const float w = impl.horizontal() ? impl.textWidth (text, fs) + 2.0f * style.padding : impl.fullWidth();
    // Measured at the width it will be drawn at, so wrapped text reserves its real height;
    // drawGui() repeats the same layout at playback.
    const auto block = layoutText (std::string (text), "DejaVu Sans", fs, false, false, 0, 0, w, 0);
    const Rect r = impl.next (w, std::max (fs * 1.2f, block.height));
    impl.text (r, colour, fs, std::string (text), -1);
}

bool Gui::button (std::string_view text, float minWidth, float minHeight, float fontSize)
{
    const float fs = fontSize > 0.0f ? fontSize : style.fontSize;
    const float w = impl.horizontal() ? std::max (minWidth, impl.textWidth (text, fs) + 4.0f * style.padding)
                                      : (minWidth > 0.0f ? std::max (minWidth, impl.fullWidth()) : impl.fullWidth());
    const Rect r = impl.next (w, std::max (minHeight, fs * 1.6f));
    bool down = false;
    // The rectangle must come from next() first, since the press is tested against the place the
    // control has in this pass.
    const bool clicked = impl.press (r, down);
    impl.fill (r, down ? style.buttonDown : style.button, 5.0f);
    impl.text (r, style.text, fs, std::string (text), 0);
    return clicked;
}

bool Gui::toggle (bool value, std::string_view text, float minWidth, float minHeight, float fontSize)
{
    const float fs = fontSize > 0.0f ? fontSize : style.fontSize;
    const float w = impl.horizontal() ? std::max (minWidth, impl.textWidth (text, fs) + 4.0f * style.padding) : impl.fullWidth();
    const Rect r = impl.next (w, std::max (minHeight, fs * 1.6f));
    bool down = false;
    const bool clicked = impl.press (r, down);
    // The new value is drawn and returned in the pass of the click. The caller stores it;
    // otherwise the control shows the old value again on the next pass.
    const bool shown = clicked ? ! value : value;
    impl.fill (r, down ? style.buttonDown : (shown ? style.toggleOn : style.button), 5.0f);
    impl.text (r, style.text, fs, std::string (text), 0);
    return shown;
}

bool Gui::toggle (bool value, std::string_view text, std::shared_ptr<Texture> onImage, std::shared_ptr<Texture> offImage,
                  float minWidth, float minHeight, float fontSize)
{
    const float fs = fontSize > 0.0f ? fontSize : style.fontSize;
    const float h = std::max (minHeight, fs * 1.6f);
    const float w = impl.horizontal() ? std::max (minWidth, h + impl.textWidth (text, fs) + 4.0f * style.padding) : impl.fullWidth();
    const Rect r = impl.next (w, h);
    bool down = false;
    const bool clicked = impl.press (r, down);
    const bool shown = clicked ? ! value : value;
    impl.fill (r, down ? style.buttonDown : style.button, 5.0f);
    const float inset = style.padding;
    // A square icon with the padding around it. For a height of 40 and padding 8 it is 24 wide,
    // the text starts 40 from the left edge, and the text ends 8 before the right edge.
    const Rect icon { r.x + inset, r.y + inset, h - 2.0f * inset, h - 2.0f * inset };
    if (auto img = shown ? onImage : offImage)
    {
        detail::GuiCommand g;
        g.kind = detail::GuiCommand::Kind::image;
        g.rect = icon;
        g.colour = { 1, 1, 1, 1 };
        g.image = std::move (img);
        impl.command (std::move (g));
    }
    impl.text ({ icon.x + icon.w + inset, r.y, r.w - icon.w - 3.0f * inset, r.h }, style.text, fs, std::string (text), -1);
    return shown;
}

void Gui::box (std::string_view text, float minWidth, float minHeight)
{
    const float fs = style.fontSize;
    const float w = impl.horizontal() ? std::max (minWidth, impl.textWidth (text, fs) + 2.0f * style.padding) : impl.fullWidth();
    const Rect r = impl.next (w, std::max (minHeight, fs * 1.4f));
    impl.fill (r, style.title, 4.0f);
    impl.text (r, style.text, fs, std::string (text), 0);
}

// A row inside a row starts at the cursor of the outer one; a row inside a column starts at the
// left edge. The enclosing level stays untouched until endHorizontal().
void Gui::beginHorizontal()
{
    Impl::Container c;
    if (! impl.stack.empty())
    {
        const auto& p = impl.stack.back();
        c.x = p.horizontal ? p.rowX : p.x;
        c.y = p.y;
        c.width = p.width;
    }
    c.horizontal = true;
    c.rowX = c.x;
    impl.stack.push_back (c);
}

void Gui::endHorizontal()
{
    // Does nothing unless a row is innermost, so a stray call cannot close a column or a scroll
    // area.
    if (impl.stack.empty() || ! impl.stack.back().horizontal)
        return;
    const auto row = impl.stack.back();
    impl.stack.pop_back();
    if (! impl.stack.empty())
    {
        auto& p = impl.stack.back();
        if (p.horizontal)
        {
            // An inner row already advanced from the outer cursor, so its end becomes the new
            // cursor. A column instead moves below the tallest control of the row.
            p.rowX = row.rowX;
            p.rowHeight = std::max (p.rowHeight, row.rowHeight);
        }
        else
            p.y += row.rowHeight + style.padding;
    }
}

// The caller keeps the scroll offset and passes it in each pass; the returned value includes the
// drag and the limits.
Vec2 Gui::beginScrollArea (Vec2 scroll, float height)
{
    // The window id fills the bits from 16 upwards and the counter the low ones: window 2, second
    // area gives 0x20001. The cast to 32 bits first stops a negative id from spreading its sign
    // over the upper half.
    const std::uint64_t key = (static_cast<std::uint64_t> (static_cast<std::uint32_t> (impl.windowId)) << 16) | impl.areaCounter++;
    const Rect area = impl.next (impl.fullWidth(), height);
    auto& st = impl.s.guiAreaState[key];
    if (impl.held && area.contains (impl.pressPos))
        scroll.y -= impl.pointerDelta.y;
    // The limit uses the content height measured by endScrollArea() in the previous pass. Content
    // of 500 in a view of 200 scrolls from 0 to 300; before the first measurement the limit is 0.
    scroll.y = std::clamp (scroll.y, 0.0f, std::max (0.0f, st.contentHeight - height));
    st.viewHeight = height;
    impl.pushClip (area);
    Impl::Container c;
    c.x = area.x;
    c.y = area.y - scroll.y;
    c.width = area.w;
    c.scroll = true;
    c.key = key;
    c.startY = c.y;
    c.area = area;
    impl.stack.push_back (c);
    return scroll;
}

void Gui::endScrollArea()
{
    if (impl.stack.empty() || ! impl.stack.back().scroll)
        return;
    const auto c = impl.stack.back();
    impl.stack.pop_back();
    // The height includes the padding after the last control, because next() adds it each time.
    impl.s.guiAreaState[c.key].contentHeight = c.y - c.startY;
    impl.popClip();
}

// Moves the cursor by exactly this amount, without extra padding, along the direction of the
// innermost container.
void Gui::space (float pixels)
{
    if (impl.stack.empty())
        return;
    auto& c = impl.stack.back();
    if (c.horizontal)
        c.rowX += pixels;
    else
        c.y += pixels;
}

// The owner is only compared by address later, and hasOwner distinguishes a callback without an
// owner from one whose owner has gone.
GuiId addGui (Engine& engine, std::function<void (Gui&)> callback, SceneObject* owner)
{
    auto& s = detail::state (engine);
    const GuiId id = s.nextGui++;
    s.guis.push_back ({ id, std::move (callback), owner, owner != nullptr });
    return id;
}

void removeGui (Engine& engine, GuiId id)
{
    // Looks the state up without creating it, so removing from an engine that has no UI state has
    // no effect.
    if (auto* s = detail::findState (engine))
        std::erase_if (s->guis, [id] (const detail::GuiCallback& g) { return g.id == id; });
}

namespace detail
{
void runGui (UiState& s)
{
    // Cleared before the early return, so the last drawings disappear when no callback is left.
    s.guiCommands.clear();
    s.guiWindows.clear();
    if (s.guis.empty())
    {
        s.guiEvents.clear();
        return;
    }
    // Callbacks whose owner has gone end with it.
    if (std::any_of (s.guis.begin(), s.guis.end(), [] (const GuiCallback& g) { return g.hasOwner; }))
    {
        // Owners are looked up among the living objects and not dereferenced, since the pointer
        // may refer to an object that no longer exists.
        std::vector<SceneObject*> alive;
        s.engine.visit ([&] (SceneObject& o) {
            if (! o.isDestroyed())
                alive.push_back (&o);
        });
        std::erase_if (s.guis, [&] (const GuiCallback& g) {
            return g.hasOwner && std::find (alive.begin(), alive.end(), g.owner) == alive.end();
        });
    }
    Gui::Impl impl (s);
    const Vec2 before = s.guiPointer;
    impl.held = s.guiPointerDown;
    impl.pointer = s.guiPointer;
    impl.pressPos = s.guiPressPos;
    // Folds the queued events into one state. If there are several presses or releases, the
    // position of the last one counts.
    for (auto& e : s.guiEvents)
    {
        impl.pointer = e.pos;
        if (e.kind == GuiEvent::Kind::down)
        {
            impl.pressed = true;
            impl.held = true;
            impl.pressPos = e.pos;
        }
        else if (e.kind == GuiEvent::Kind::up)
        {
            impl.released = true;
            impl.held = false;
            impl.releasePos = e.pos;
        }
    }
    s.guiEvents.clear();
    s.guiPressPos = impl.pressPos;
    impl.pointerDelta = { impl.pointer.x - before.x, impl.pointer.y - before.y };
    // A new press may land far from the last pointer position; without the reset that jump would
    // scroll the area under the finger.
    if (impl.pressed)
        impl.pointerDelta = {};
    s.guiPointer = impl.pointer;
    s.guiPointerDown = impl.held;
    Gui gui (impl);
    // A copy, so callbacks may add or remove entries while the loop runs. Such changes take effect
    // in the next pass.
    const auto list = s.guis;
    for (auto& g : list)
        if (g.fn)
            g.fn (gui);
}
} // namespace detail
} // namespace engine::ui
