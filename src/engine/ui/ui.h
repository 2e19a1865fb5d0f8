#pragma once
// The engine's UI toolkit: widgets as components of scene objects, their anchors and tweens,
// the controls built from them (buttons, sliders, progress bars, scroll views, grids, drop-down
// lists), the localization service, the touch router and the small immediate-mode layer for
// debug windows. Everything here is main-thread only.
//
// Coordinates. The UI works in "UI units": the design resolution is 1920 x 1080 and a screen
// is scaled to fit it (scale = min(width / 1920, height / 1080)), so a 2400 x 1080 screen is
// 2400 units wide and 1080 high, a 1280 x 720 screen 1920 x 1080. The origin is the centre of
// the screen and y grows upwards. A scene object's localPosition is its pivot point in its
// parent's space; localScale scales it and everything below it. A widget's rectangle lies
// around that point according to its pivot (0, 0 bottom left; 0.5, 0.5 centre; 1, 1 top right).
//
// Visibility. The alpha of every widget multiplies the alpha of all widgets below it, so a
// panel (or any widget) at alpha 0 hides its whole subtree; such widgets stay in place and keep
// their state. A widget whose effective alpha is below 0.001 is neither drawn nor touched.
//
// Drawing order. Widgets are drawn by (panel depth, widget depth, tree order): the depth of the
// nearest Panel above a widget orders whole groups, the widget's own depth orders it inside the
// group, and of two equal keys the later one in tree order is on top. Touches go the other way:
// the highest key is hit first.
#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui
{
namespace detail { struct UiState; }

// The design resolution the UI is laid out for.
constexpr float designWidth = 1920.0f;
constexpr float designHeight = 1080.0f;

// An axis-aligned box in UI units, y up.
struct Bounds
{
    float xMin = 0.0f, yMin = 0.0f, xMax = 0.0f, yMax = 0.0f;
    constexpr float width() const noexcept { return xMax - xMin; }
    constexpr float height() const noexcept { return yMax - yMin; }
    constexpr Vec2 centre() const noexcept { return { (xMin + xMax) * 0.5f, (yMin + yMax) * 0.5f }; }
    constexpr bool contains (Vec2 p) const noexcept { return p.x >= xMin && p.x < xMax && p.y >= yMin && p.y < yMax; }
    constexpr bool operator== (const Bounds&) const noexcept = default;
};

// ---- callback lists --------------------------------------------------------------------------

// An ordered list of callbacks without arguments, run in order (button clicks, slider changes,
// tween finishes). A callback may carry a key: adding a keyed callback whose key is already in
// the list does nothing. Callbacks may change the list while it runs; the run uses a copy.
class CallbackList final
{
public:
    using Fn = std::function<void()>;
    void add (Fn fn, const void* key = nullptr);
    // Replaces every callback with this one.
    void set (Fn fn, const void* key = nullptr);
    void remove (const void* key);
    void clear() noexcept { items.clear(); }
    bool empty() const noexcept { return items.empty(); }
    std::size_t size() const noexcept { return items.size(); }
    bool contains (const void* key) const noexcept;
    void operator()() const;

private:
    struct Item { Fn fn; const void* key; };
    std::vector<Item> items;
};

// ---- resources -------------------------------------------------------------------------------

// A decoded image (loaded by the engine's resources from PNG or JPEG files). Shared; immutable
// once loaded.
class Texture final
{
public:
    struct Pixels;                          // private to the module
    Texture (std::string name, std::shared_ptr<Pixels> pixels);
    ~Texture();
    const std::string& name() const noexcept { return texName; }
    int width() const noexcept;
    int height() const noexcept;
    const Pixels& pixels() const noexcept { return *px; }
    // A texture made in code: width x height pixels of one colour.
    static std::shared_ptr<Texture> solid (std::string name, int width, int height, Colour colour);

private:
    std::string texName;
    std::shared_ptr<Pixels> px;
};

// A sprite atlas: one texture holding named sprites. A sprite has its rectangle in the texture
// (pixels, y down from the top left) and an optional nine-slice border (pixels from each edge)
// for sliced drawing.
class Atlas final
{
public:
    struct Sprite
    {
        std::string name;
        int x = 0, y = 0, width = 0, height = 0;
        int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    };
    Atlas (std::string name, std::shared_ptr<Texture> texture, std::vector<Sprite> sprites);
    const std::string& name() const noexcept { return atlasName; }
    const std::shared_ptr<Texture>& texture() const noexcept { return tex; }
    const Sprite* find (std::string_view sprite) const noexcept;
    bool has (std::string_view sprite) const noexcept { return find (sprite) != nullptr; }
    const std::vector<Sprite>& sprites() const noexcept { return list; }

private:
    std::string atlasName;
    std::shared_ptr<Texture> tex;
    std::vector<Sprite> list;
};

// Textures and atlases by path below the assets folder ("textures/orange/pad_on",
// "atlases/main"), cached by the engine's resources. nullptr (and one warning) when missing.
std::shared_ptr<Texture> loadTexture (Engine& engine, const std::string& path);
std::shared_ptr<Atlas> loadAtlas (Engine& engine, const std::string& path);
// Every texture of a folder, ordered by file name.
std::vector<std::shared_ptr<Texture>> loadTextures (Engine& engine, const std::string& folder);

// ---- widgets ---------------------------------------------------------------------------------

enum class Edge { left, right, bottom, top };

// One anchored edge: the edge sits at `relative` of the way across the target's rectangle (0 its
// left or bottom edge, 1 its right or top edge) plus `absolute` UI units. No target: not anchored.
// A target without a widget counts as a point at its position; the UI root counts as the screen.
struct AnchorPoint
{
    SceneObject* target = nullptr;
    float relative = 0.0f;
    float absolute = 0.0f;
};

// When a widget's anchors are applied. Every mode applies them once the widget has started, on
// every screen-size change and after any change made through the Widget's anchor setters.
enum class AnchorUpdate
{
    onStart,        // nothing more
    onUpdate,       // also in every frame
    onEnable,       // also whenever the object becomes active again or the widget is re-enabled
};

// Keeps the rectangle's aspect ratio by deriving one side from the other.
enum class AspectMode { free, basedOnWidth, basedOnHeight };

class Canvas;   // the renderer's drawing surface (private to the module)

// The base of every widget: a rectangle with depth, colour, alpha, pivot and anchors. A plain
// Widget draws nothing; it is a container, an anchor target or a touch area's owner.
class Widget : public Component
{
public:
    Widget();
    ~Widget() override;
    bool isWidget() const noexcept final { return true; }

    // Depth orders drawing and touches inside the widget's panel group.
    int depth = 0;
    // Colour tint (multiplied with the art) and alpha (colour.a).
    Colour colour;
    float alpha() const noexcept { return colour.a; }
    void setAlpha (float a) noexcept { colour.a = a; }
    // This widget's alpha times the alpha of every widget above it.
    float effectiveAlpha() const noexcept;
    // Active in the hierarchy, enabled and effective alpha of at least 0.001.
    bool isVisible() const noexcept;

    // Size in UI units in the object's own space (before its and its parents' scale).
    float width() const noexcept { return w; }
    float height() const noexcept { return h; }
    void setSize (float width, float height);
    void setWidth (float width) { setSize (width, h); }
    void setHeight (float height) { setSize (w, height); }
    AspectMode aspect = AspectMode::free;
    float aspectRatio = 1.0f;               // width / height, kept when `aspect` is not free

    Vec2 pivot { 0.5f, 0.5f };
    // Rotation in degrees, counter-clockwise about the pivot; applies to drawing and touches of
    // the widget and its subtree (anchors use the unrotated rectangles).
    float rotation = 0.0f;

    // Anchors. Each edge is set separately; a pair of opposite anchored edges stretches the
    // widget, a single anchored edge moves it and keeps its size.
    AnchorPoint leftAnchor, rightAnchor, bottomAnchor, topAnchor;
    AnchorUpdate anchorUpdate = AnchorUpdate::onUpdate;
    AnchorPoint& anchor (Edge e) noexcept;
    void setAnchor (Edge e, SceneObject* target, float relative, float absolute = 0.0f);
    void setAnchorRelative (Edge e, float relative);
    void setAnchorAbsolute (Edge e, float absolute);
    // All four edges to `target`: relative left, bottom, right, top and absolute offsets.
    void setAnchors (SceneObject* target, float left, float bottom, float right, float top,
                     float absLeft = 0.0f, float absBottom = 0.0f, float absRight = 0.0f, float absTop = 0.0f);
    // Stretch over the whole target.
    void stretchTo (SceneObject* target) { setAnchors (target, 0.0f, 0.0f, 1.0f, 1.0f); }
    void clearAnchors();
    bool isAnchored() const noexcept;
    // Applies the anchors now (whatever the mode).
    void updateAnchors();
    void invalidateAnchors() noexcept { anchorsDirty = true; }

    // The widget's rectangle in its object's space, and in UI (world) units.
    Bounds localBounds() const noexcept;
    Bounds worldBounds() const noexcept;

    // What part of the rectangle is drawn, as fractions (0..1) of each side; progress bars use
    // it to draw a partial foreground.
    Bounds drawRegion { 0.0f, 0.0f, 1.0f, 1.0f };

    // Drawing, called by the renderer with the widget's final colour (tint, alpha included).
    virtual void draw (Canvas& canvas, Colour finalColour) const {}
    // What `draw` shows besides the transform and colour, as a hash: the window redraws the
    // widget's area when it changes (a widget kind with more drawn fields adds them).
    virtual std::uint64_t drawState() const noexcept;
    // The box, in the widget's own space, that `draw` may paint (the rectangle; text may
    // overflow it).
    virtual Bounds drawnBounds() const { return localBounds(); }
    // A short description for dump-tree (JSON fields without braces).
    virtual std::string describe() const;

    void start() override;

protected:
    float w = 100.0f, h = 100.0f;

private:
    friend struct LayoutPass;
    bool anchorsDirty = true;
    bool wasActive = false;
    bool resolving = false;
    std::uint64_t lastAnchorFrame = 0;
    std::uint64_t seenScreen = 0;
};

// The nearest widget on the object or above it (nullptr when there is none).
Widget* widgetOf (const SceneObject& object) noexcept;
// Sets the alpha of the object's widget (does nothing without one).
void setAlpha (SceneObject& object, float alpha);
float alphaOf (const SceneObject& object);
// The object's pivot point (its position) in UI (world) units, through every parent's position,
// rotation, scale and scroll offset.
Vec2 worldPosition (const SceneObject& object) noexcept;
// Moves the object so that its pivot point is at `world`. False, and nothing moves, when a
// parent is scaled to nothing (no local position reaches that point).
bool setWorldPosition (SceneObject& object, Vec2 world) noexcept;

// A group of widgets: its depth orders the whole group against other panels and it may clip its
// subtree to its rectangle (scroll views). Its alpha multiplies its subtree like any widget's.
class Panel : public Widget
{
public:
    int panelDepth = 0;
    bool clipping = false;
    // Shifts every child (the scroll position of a scroll view), in UI units.
    Vec2 contentOffset;
    std::string describe() const override;
};

// A widget that shows a whole texture, stretched (or nine-sliced with a border in pixels).
class TextureWidget : public Widget
{
public:
    std::shared_ptr<Texture> texture() const noexcept { return tex; }
    void setTexture (std::shared_ptr<Texture> t) { tex = std::move (t); }
    // Nine-slice border in texture pixels (0: stretch); drawn at `borderScale` UI units per pixel.
    int borderLeft = 0, borderBottom = 0, borderRight = 0, borderTop = 0;
    float borderScale = 1.0f;
    // Size the widget to the texture's pixel size.
    void makePixelPerfect();
    void draw (Canvas& canvas, Colour finalColour) const override;
    std::uint64_t drawState() const noexcept override;
    std::string describe() const override;

private:
    std::shared_ptr<Texture> tex;
};

// How a sprite fills its rectangle.
enum class SpriteType { simple, sliced, filled };
enum class FillDirection { horizontal, vertical, radial360 };

// A widget that shows one named sprite from an atlas.
class Sprite : public Widget
{
public:
    std::shared_ptr<Atlas> atlas;
    const std::string& spriteName() const noexcept { return sprite; }
    // Sets the sprite by name; a name the atlas lacks leaves the widget drawing nothing.
    void setSprite (std::string name) { sprite = std::move (name); }
    bool hasSprite() const noexcept;
    SpriteType type = SpriteType::simple;
    FillDirection fillDirection = FillDirection::radial360;
    float fillAmount = 1.0f;                // 0..1 for filled sprites
    bool invertFill = false;
    // Radial fills run clockwise from `fillOrigin` (degrees clockwise from 12 o'clock) over
    // `fillSweep` degrees (a knob's 270° arc starts at -135°, 7:30).
    float fillOrigin = 0.0f, fillSweep = 360.0f;
    float borderScale = 1.0f;               // UI units per atlas pixel for sliced borders
    void makePixelPerfect();
    void draw (Canvas& canvas, Colour finalColour) const override;
    std::uint64_t drawState() const noexcept override;
    std::string describe() const override;

private:
    std::string sprite;
};

// What a label does with text that does not fit its rectangle.
enum class Overflow
{
    shrinkContent,  // the font shrinks until the text fits
    clampContent,   // wrapped to the width, lines that do not fit are cut
    resizeFreely,   // the widget takes the size of the text (no wrapping)
    resizeHeight,   // wrapped to the width, the height follows the text
};
enum class HAlign { left, centre, right };
enum class VAlign { top, middle, bottom };
enum class TextEffect { none, shadow, outline };

// A text widget. Font names are families of the system's fonts; "Arial" and empty are served
// by DejaVu Sans. Characters the family lacks (CJK, Hangul, Thai …) are drawn with a fallback
// family found on the system.
class Label : public Widget
{
public:
    const std::string& text() const noexcept { return str; }
    void setText (std::string t);
    std::string font = "DejaVu Sans";
    int fontSize = 40;                      // line height in UI units
    bool bold = false;
    bool italic = false;
    float spacingX = 0.0f, spacingY = 0.0f; // extra space between letters / lines, UI units
    Overflow overflow = Overflow::shrinkContent;
    HAlign hAlign = HAlign::centre;
    VAlign vAlign = VAlign::middle;
    int maxLines = 0;                       // 0: no limit
    TextEffect effect = TextEffect::none;
    Colour effectColour { 0.0f, 0.0f, 0.0f, 0.6f };
    float effectDistance = 2.0f;

    // The size of the text as drawn (after shrinking), in UI units; lays the text out if needed.
    Vec2 printedSize() const;
    // The font size used after shrink-content.
    float finalFontSize() const;

    void update() override;
    void draw (Canvas& canvas, Colour finalColour) const override;
    std::uint64_t drawState() const noexcept override;
    Bounds drawnBounds() const override;
    std::string describe() const override;

    struct Layout;                          // private to the module
    ~Label() override;

private:
    const Layout& layout() const;
    std::string str;
    mutable std::shared_ptr<Layout> cache;
};

// Sets the label's text from the current language's string table (key -> text) whenever the
// language changes; an unknown key shows the key itself.
class LocalizedText : public Component
{
public:
    explicit LocalizedText (std::string key = {}) : key (std::move (key)) {}
    std::string key;
    void start() override;
    void update() override;
    void refresh();

private:
    std::uint64_t seenRevision = 0;
};

// ---- touch -----------------------------------------------------------------------------------

// A box-shaped touch area. With `followWidget` it covers the object's widget rectangle, otherwise
// a box of `size` around `centre` (object space). Disabled areas take no touches.
class TouchArea : public Component
{
public:
    bool followWidget = true;
    Vec2 size { 100.0f, 100.0f };
    Vec2 centre;
    // The box in the object's space.
    Bounds localBox() const noexcept;
};

// A button: a callback list run on click (`clickActions`), and state colours applied to the
// colour (not the alpha) of its target widget (its own object's widget unless `tweenTarget` is
// set) while it is pressed or disabled. It needs a TouchArea to receive touches (`addButton` adds
// both).
class Button : public Component
{
public:
    CallbackList clickActions;
    SceneObject* tweenTarget = nullptr;
    // Colours of the target: normal is taken from the target when the button starts unless set.
    std::optional<Colour> normal;
    Colour hover { 0.88f, 0.78f, 0.59f, 1.0f };
    Colour pressed { 0.78f, 0.78f, 0.78f, 1.0f };
    Colour disabled { 0.5f, 0.5f, 0.5f, 1.0f };
    bool useStateColours = true;
    double colourDuration = 0.1;            // seconds to fade to a state colour; 0: at once
    // Sprites for the states (optional; a Sprite target only).
    std::string normalSprite, pressedSprite;

    bool isEnabled() const noexcept { return interactive; }
    void setInteractive (bool on);
    bool isPressed() const noexcept { return down; }
    // The button's current normal colour (after start).
    Colour normalColour() const noexcept { return normal.value_or (Colour {}); }
    // Makes every state colour white (the target keeps its own colour).
    void resetColours();

    void start() override;
    void update() override;
    void onPress (bool isDown) override;
    void onClick() override;

private:
    Widget* target() const;
    void fadeTo (Colour c);
    bool interactive = true, down = false;
    Colour from, to;
    double fadeStart = 0.0, fadeLength = 0.0;
    bool fading = false;
};

// Adds a TouchArea (if there is none) and a Button to the object.
Button& addButton (SceneObject& object);

// The finger whose event is being delivered right now, and its position in screen pixels; the
// last known position of each finger. Components read them inside their touch callbacks.
int currentFinger (Engine& engine) noexcept;
Vec2 fingerPosition (Engine& engine, int finger) noexcept;
// A screen-pixel position in the object's own space (UI units, its pivot point at 0, 0).
Vec2 screenToLocal (const SceneObject& object, Vec2 screen);
Vec2 localToScreen (const SceneObject& object, Vec2 local);
// Keeps the current press of `finger` from ending in a click (a scroll view that moved).
void cancelClick (Engine& engine, int finger);
// Fingers other than 0 are ignored while multi-touch is off (it is on by default).
void setMultiTouch (Engine& engine, bool on);
// The object a touch at this screen position would go to (the highest visible touch area).
SceneObject* hitTest (Engine& engine, Vec2 screen);
// The centre of the object's touch area in screen pixels, when it is visible and touchable.
std::optional<Vec2> touchPoint (Engine& engine, const SceneObject& object);

// Touch input from the hosts, in screen pixels (y down), fingers 0 … 9.
void fingerDown (Engine& engine, int finger, Vec2 pos);
void fingerMove (Engine& engine, int finger, Vec2 pos);
void fingerUp (Engine& engine, int finger, Vec2 pos);

// Router settings (UI units and seconds).
struct TouchSettings
{
    float dragThreshold = 8.0f;             // movement before a press becomes a drag
    double doubleClickTime = 0.35;          // two clicks on one object this close: a double click
};
TouchSettings& touchSettings (Engine& engine);

// ---- tweens ----------------------------------------------------------------------------------

enum class Ease { linear, easeIn, easeOut, easeInOut, bounceIn, bounceOut };
enum class TweenStyle { once, loop, pingPong };

// A tween animates one property from `from` to `to` over `duration` seconds after `delay`. It
// runs while the component is enabled: play forward or reverse enables it, and a finished
// once-tween disables itself and runs `onFinished`. `factor` is the position 0..1 on the way
// from `from` to `to` (before the curve).
class Tween : public Component
{
public:
    double duration = 1.0;
    double delay = 0.0;
    Ease ease = Ease::linear;
    // A custom curve from 0..1 to 0..1 replaces `ease` when set.
    std::function<float (float)> curve;
    TweenStyle style = TweenStyle::once;
    bool ignoreTimeScale = true;
    CallbackList onFinished;
    // The object the property belongs to (its own object unless set).
    SceneObject* target = nullptr;

    void playForward() { play (true); }
    void playReverse() { play (false); }
    void play (bool forward);
    // Goes back to the start of the current direction (factor 0 forward, 1 reverse), applies that
    // value and restarts the delay.
    void resetToBeginning();
    // Jumps to a factor and applies it at once.
    void sample (float factor, bool finished = false);
    void toggle() { play (! forward); }
    float factor() const noexcept { return amount; }
    bool isForward() const noexcept { return forward; }

    void update() override;
    void start() override;

protected:
    SceneObject& targetObject() const noexcept { return target != nullptr ? *target : object(); }
    virtual void apply (float curved) = 0;

private:
    float amount = 0.0f;
    bool forward = true;
    bool begun = false;
    double startDelayLeft = 0.0;
};

class TweenAlpha : public Tween
{
public:
    float from = 1.0f, to = 1.0f;
protected:
    void apply (float t) override;
};

class TweenScale : public Tween
{
public:
    Vec3 from { 1.0f, 1.0f, 1.0f }, to { 1.0f, 1.0f, 1.0f };
protected:
    void apply (float t) override;
};

class TweenPosition : public Tween
{
public:
    Vec3 from, to;
protected:
    void apply (float t) override;
};

class TweenColour : public Tween
{
public:
    Colour from, to;
protected:
    void apply (float t) override;
};

// ---- controls --------------------------------------------------------------------------------

enum class BarDirection { leftToRight, rightToLeft, bottomToTop, topToBottom };

// A value 0..1 shown by a foreground widget (drawn partly, or a filled sprite's fill amount)
// and an optional thumb placed at the value. Changes run `onChange`.
class ProgressBar : public Component
{
public:
    SceneObject* foreground = nullptr;
    SceneObject* background = nullptr;      // the bar's extent (its own object when unset)
    SceneObject* thumb = nullptr;
    BarDirection direction = BarDirection::leftToRight;
    int steps = 0;                          // 0: continuous; n > 1 snaps to n values
    CallbackList onChange;

    float value() const noexcept { return val; }
    void setValue (float v);
    void start() override;
    // Redraws the foreground and thumb for the current value.
    void refresh();

protected:
    Widget* extent() const;
    float val = 0.0f;
};

// A progress bar the user drags: a press or a drag on its background or thumb moves the value
// to the finger.
class Slider : public ProgressBar
{
public:
    void start() override;
    void onPress (bool down) override;
    void onDrag (Vec2 delta) override;
    // Sets the value from a screen position (the finger).
    void setFromScreen (Vec2 screen);
};

enum class ScrollMovement { horizontal, vertical, both };

// Scrolls its children inside its Panel's clipped rectangle (the object needs a Panel with
// clipping). Drags on the panel itself or on children carrying DragScrollView move the content,
// which is kept within bounds.
class ScrollView : public Component
{
public:
    ScrollMovement movement = ScrollMovement::vertical;
    bool restrictWithinPanel = true;
    ProgressBar* scrollBar = nullptr;       // optional; shows the scroll position
    void drag (Vec2 delta);
    // Puts the start of the content (its top for vertical lists, its left for horizontal) at
    // the start of the panel.
    void resetPosition();
    void restrictWithinBounds();
    // The content's extent relative to the panel, and the scroll bar from it.
    Bounds contentBounds() const;
    void updateScrollbars();
    void onDrag (Vec2 delta) override { drag (delta); }
    void start() override;

private:
    Panel* panel() const;
};

// Forwards drags on its object to a scroll view (for rows of a list).
class DragScrollView : public Component
{
public:
    ScrollView* scrollView = nullptr;
    void onDrag (Vec2 delta) override;
    void onPress (bool down) override;

private:
    Vec2 moved;
};

enum class GridArrangement { horizontal, vertical };
enum class GridSorting { none, alphabetic, custom };

// Arranges the active children of its object in cells. It arranges them on its first update
// after being enabled and then disables itself; `setEnabled(true)` (or `reposition()`) arranges
// again.
class Grid : public Component
{
public:
    GridArrangement arrangement = GridArrangement::vertical;
    float cellWidth = 200.0f, cellHeight = 200.0f;
    int maxPerLine = 0;                     // 0: one line
    GridSorting sorting = GridSorting::none;
    std::function<bool (const SceneObject&, const SceneObject&)> compare;
    // Where the block of cells sits against the object's position (0.5, 0.5 centred; 0, 1 from
    // the top left).
    Vec2 pivot { 0.0f, 1.0f };
    bool hideInactive = true;
    CallbackList onReposition;
    void reposition();
    void update() override;
};

// A drop-down list: a button that opens a column of entries under it; picking one sets the value
// and runs `onChange`.
class DropDown : public Component
{
public:
    std::vector<std::string> items;
    std::string value;
    CallbackList onChange;
    std::shared_ptr<Atlas> atlas;
    std::string backgroundSprite, highlightSprite;
    std::string font = "DejaVu Sans";
    int fontSize = 36;
    float itemHeight = 60.0f;
    bool isOpen() const noexcept { return list != nullptr; }
    void open();
    void close();
    void select (const std::string& item);
    void onClick() override;
    void onDestroy() override;

private:
    SceneObject* list = nullptr;
};

// Places the object against a side of a container (the UI root's screen when unset): its pivot
// goes to the container's point at `side` (0..1 each way) plus `relativeOffset` of the
// container's size plus `pixelOffset` UI units.
class Anchor : public Component
{
public:
    SceneObject* container = nullptr;
    Vec2 side { 0.5f, 0.5f };
    Vec2 relativeOffset;
    Vec2 pixelOffset;
    bool runOnlyOnce = false;
    void update() override;
    void apply();

private:
    bool ran = false;
};

// ---- the root --------------------------------------------------------------------------------

// The UI root: the object whose rectangle is the whole screen. Widgets anchored to it follow the
// screen; the first root of a screen is "the UI root".
class UiRoot : public Widget
{
public:
    float manualHeight = designHeight;
    void awake() override;
    void onDestroy() override;
    std::string describe() const override;
};

// The first UI root of the current screen (nullptr when there is none).
SceneObject* uiRoot (Engine& engine);

// Screen size in pixels, the pixel scale (pixels per UI unit) and the screen in UI units.
void setScreenSize (Engine& engine, int width, int height);
int screenWidth (Engine& engine) noexcept;
int screenHeight (Engine& engine) noexcept;
float pixelScale (Engine& engine) noexcept;
Bounds screenBounds (Engine& engine) noexcept;

// Applies anchors, aspect ratios and touch-area sizes now (the frame does this after the
// components' updates; hosts call it before drawing when no frame has run).
void layout (Engine& engine);

// ---- localization ----------------------------------------------------------------------------

// String tables per language code, read from "lang/<CODE>.json" in the assets folder (a JSON
// object of key -> text). Selecting a code loads it; labels with LocalizedText follow.
class Localization final
{
public:
    // Loads the table for `code` (kept for later selection); false when it is missing or broken.
    bool load (const std::string& code);
    // Loads if needed and makes `code` the current language; false (and nothing changes) when
    // there is no table for it.
    bool select (const std::string& code);
    // A language has been selected.
    bool isSet() const noexcept { return !current.empty(); }
    const std::string& language() const noexcept { return current; }
    // The text for `key` in the current language; the key itself when unknown.
    std::string get (const std::string& key) const;
    bool has (const std::string& key) const;
    // Adds or replaces a table in code (tests, defaults).
    void setTable (const std::string& code, std::map<std::string, std::string> table);
    std::uint64_t revision() const noexcept { return rev; }

private:
    friend struct detail::UiState;
    Engine* eng = nullptr;
    std::map<std::string, std::map<std::string, std::string>> tables;
    std::string current;
    std::uint64_t rev = 1;
};
Localization& localization (Engine& engine);

// ---- immediate-mode layer --------------------------------------------------------------------

// A small immediate-mode GUI for debug windows and the log console. A callback registered with
// `addGui` runs once per frame (after the updates) and describes its windows; the layer handles
// the fingers that land on its windows before the touch router sees them and draws on top of the
// widgets. Coordinates are screen pixels, y down.
class Gui final
{
public:
    struct Style
    {
        Colour window { 0.08f, 0.08f, 0.1f, 0.92f };
        Colour title { 0.2f, 0.2f, 0.24f, 1.0f };
        Colour button { 0.26f, 0.26f, 0.3f, 1.0f };
        Colour buttonDown { 0.45f, 0.45f, 0.5f, 1.0f };
        Colour toggleOn { 0.85f, 0.6f, 0.25f, 1.0f };
        Colour text { 1.0f, 1.0f, 1.0f, 1.0f };
        float padding = 6.0f;
        float fontSize = 22.0f;
    };
    Style style;

    // A window with a title bar that drags it. Returns the (possibly moved) rectangle; the body
    // lays out its controls top to bottom inside it.
    Rect window (int id, Rect rect, std::string_view title, const std::function<void()>& body);
    void label (std::string_view text, Colour colour = { 1, 1, 1, 1 }, float fontSize = 0.0f);
    bool button (std::string_view text, float minWidth = 0.0f, float minHeight = 0.0f, float fontSize = 0.0f);
    bool toggle (bool value, std::string_view text, float minWidth = 0.0f, float minHeight = 0.0f, float fontSize = 0.0f);
    // A toggle that shows one of two images before its text (either may be null).
    bool toggle (bool value, std::string_view text, std::shared_ptr<Texture> onImage, std::shared_ptr<Texture> offImage,
                 float minWidth = 0.0f, float minHeight = 0.0f, float fontSize = 0.0f);
    // A box with a text (a counter, a badge).
    void box (std::string_view text, float minWidth = 0.0f, float minHeight = 0.0f);
    // Controls between these share one row, left to right.
    void beginHorizontal();
    void endHorizontal();
    // A clipped, drag-scrolled area of the given height; returns the new scroll position.
    Vec2 beginScrollArea (Vec2 scroll, float height);
    void endScrollArea();
    void space (float pixels);

    int screenWidth() const noexcept { return sw; }
    int screenHeight() const noexcept { return sh; }

    struct Impl;
    explicit Gui (Impl& i);

private:
    Impl& impl;
    int sw = 0, sh = 0;
};
using GuiId = std::uint64_t;
// The callback ends with its owner (if given) or with removeGui.
GuiId addGui (Engine& engine, std::function<void (Gui&)> callback, SceneObject* owner = nullptr);
void removeGui (Engine& engine, GuiId id);

// ---- rendering and hooks ---------------------------------------------------------------------

// Renders the current screen at width x height pixels into a PNG file. The file is written beside
// its target and renamed into place, over a regular file only: a directory, link, FIFO or device
// at the target is refused and left alone. Missing folders are created. The first form logs a
// failure; the second gives the reason and logs nothing.
bool screenshot (Engine& engine, const std::filesystem::path& file, int width, int height);
bool screenshot (Engine& engine, const std::filesystem::path& file, int width, int height, std::string& error);

// A rendered frame in memory: 0xAARRGGBB pixels, rows from the top.
struct RenderedImage
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at (int x, int y) const { return pixels[static_cast<std::size_t> (y) * static_cast<std::size_t> (width) + static_cast<std::size_t> (x)]; }
};
RenderedImage renderPixels (Engine& engine, int width, int height);

// The font family that draws the scripts DejaVu lacks (CJK, Hangul, Thai); "" when the system
// has none.
const std::string& fallbackFontFamily();
// The dump-tree description of the object's widget ("" without one).
std::string describeWidget (const SceneObject& object);

// Fills engine::uiHooks() with this module's screen size, touch, screenshot and dump callbacks.
void install();
} // namespace engine::ui
