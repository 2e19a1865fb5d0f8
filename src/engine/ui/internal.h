#pragma once
// Private to the UI module: transforms, the per-engine UI state, the router's finger records and
// the immediate-mode layer's frame data. Main thread only.
#include "engine/ui/ui.h"

#include <array>
#include <cmath>
#include <set>
#include <string_view>
#include <type_traits>
#include <unordered_map>

namespace engine::ui::detail
{
// A 2-D affine map: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine
{
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 apply (Vec2 p) const noexcept { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // this ∘ o (apply o first).
    Affine then (const Affine& o) const noexcept
    {
        return { a * o.a + c * o.b, b * o.a + d * o.b,
                 a * o.c + c * o.d, b * o.c + d * o.d,
                 a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty };
    }
    Affine inverted() const noexcept
    {
        const float det = a * d - b * c;
        if (std::abs (det) < 1e-12f)
            return {};
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return { ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty) };
    }
    static Affine translation (float x, float y) noexcept { return { 1, 0, 0, 1, x, y }; }
    static Affine scaling (float x, float y) noexcept { return { x, 0, 0, y, 0, 0 }; }
    static Affine rotationDegrees (float deg) noexcept
    {
        const float r = deg * 3.14159265358979f / 180.0f;
        const float cs = std::cos (r), sn = std::sin (r);
        return { cs, sn, -sn, cs, 0, 0 };
    }
    bool isAxisAligned() const noexcept { return std::abs (b) < 1e-6f && std::abs (c) < 1e-6f; }
};

// Folds values into a 64-bit hash (FNV-1a over their bytes): the renderer's change detection.
struct Hasher
{
    std::uint64_t h = 1469598103934665603ull;
    void bytes (const void* p, std::size_t n) noexcept
    {
        const auto* c = static_cast<const unsigned char*> (p);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ c[i]) * 1099511628211ull;
    }
    template <class T>
    Hasher& add (const T& v) noexcept
    {
        static_assert (std::is_trivially_copyable_v<T>);
        bytes (&v, sizeof v);
        return *this;
    }
    Hasher& add (std::string_view s) noexcept
    {
        add (s.size());
        bytes (s.data(), s.size());
        return *this;
    }
    Hasher& add (const std::string& s) noexcept { return add (std::string_view (s)); }
};

// The bounding box of a box mapped by an affine map.
Bounds mapBounds (const Affine& m, const Bounds& b) noexcept;

// The transform from an object's own space to UI (world) units, and the space its children are
// placed in (its own space shifted by a panel's content offset).
Affine objectToWorld (const SceneObject& o) noexcept;
Affine childSpaceToWorld (const SceneObject& o) noexcept;

// The first Panel at or above the object.
Panel* panelOf (const SceneObject& o) noexcept;

struct FingerState
{
    bool down = false;
    bool dragging = false;
    bool clickCancelled = false;
    bool gui = false;               // captured by the immediate-mode layer
    Vec2 pos, pressPos;             // screen pixels
    SceneObject* pressed = nullptr;
    SceneObject* hover = nullptr;
};

// Commands recorded by the immediate-mode layer, drawn on top of the widgets.
struct GuiCommand
{
    enum class Kind { rect, text, image, pushClip, popClip } kind = Kind::rect;
    Rect rect;
    Colour colour;
    float radius = 0.0f;
    float fontSize = 0.0f;
    std::string text;
    int align = 0;                  // -1 left, 0 centre
    std::shared_ptr<Texture> image;
};

struct GuiEvent
{
    enum class Kind { down, move, up } kind;
    Vec2 pos;
};

struct GuiCallback
{
    GuiId id;
    std::function<void (Gui&)> fn;
    SceneObject* owner;
    bool hasOwner;
};

struct GuiWindowState
{
    bool dragging = false;
    Vec2 grab;
};

struct GuiAreaState
{
    float contentHeight = 0.0f;
    float viewHeight = 0.0f;
};

// Everything the UI module keeps per engine.
struct UiState
{
    explicit UiState (Engine& e);
    Engine& engine;

    int screenW = 1280, screenH = 720;
    float scale = 1280.0f / designWidth;
    std::uint64_t screenRevision = 1;       // bumped by every size change
    bool laidOut = false;
    double lastFrameUnscaled = 0.0;         // unscaled time at the end of the previous frame

    // Touch router.
    std::array<FingerState, 10> fingers {};
    int deliveringFinger = -1;
    SceneObject* lastClickObject = nullptr;
    double lastClickTime = -1e9;
    bool multiTouch = true;
    TouchSettings touch;

    Localization loc;
    std::vector<SceneObject*> roots;        // objects carrying a UiRoot, in creation order

    // Immediate-mode layer.
    std::vector<GuiCallback> guis;
    GuiId nextGui = 1;
    std::vector<GuiCommand> guiCommands;
    std::vector<Rect> guiWindows;           // window rectangles of the last pass (screen pixels)
    std::vector<GuiEvent> guiEvents;
    Vec2 guiPointer, guiPressPos;
    bool guiPointerDown = false;
    std::unordered_map<int, GuiWindowState> guiWindowState;
    std::unordered_map<std::uint64_t, GuiAreaState> guiAreaState;

    Vec2 screenToWorld (Vec2 s) const noexcept
    {
        return { (s.x - static_cast<float> (screenW) * 0.5f) / scale, (static_cast<float> (screenH) * 0.5f - s.y) / scale };
    }
    Vec2 worldToScreen (Vec2 w) const noexcept
    {
        return { static_cast<float> (screenW) * 0.5f + w.x * scale, static_cast<float> (screenH) * 0.5f - w.y * scale };
    }
};

// The engine's UI state, created on first use (it lives on a persistent object named "UI System"
// and ends with the engine).
UiState& state (Engine& engine);
UiState* findState (Engine& engine) noexcept;

// Real seconds since the previous frame ended (tweens that ignore the time scale).
double unscaledDelta (Engine& engine) noexcept;

// Runs the layout pass (anchors, aspect, touch areas) over the whole tree.
void runLayout (UiState& s);
// Runs the immediate-mode callbacks and records their commands.
void runGui (UiState& s);

// Calls fn on every enabled component of the object (a copy of the list: handlers may add).
void deliver (SceneObject& o, const std::function<void (Component&)>& fn);

// The sort key of an object for drawing and touches: panel depth, widget depth.
std::pair<int, int> depthKey (const SceneObject& o) noexcept;

// Walks the tree in order, skipping inactive subtrees when `activeOnly`.
void walk (Engine& e, bool activeOnly, const std::function<void (SceneObject&)>& fn);

// Reads an atlas description (JSON naming its image and sprites) and its image.
std::shared_ptr<Atlas> readAtlas (Engine& engine, const std::filesystem::path& file);

// Fallback font family for code points the main family lacks ("" when none is installed).
const std::string& fallbackFamily();
// Maps the font names the app uses to installed families ("Arial" -> DejaVu Sans).
std::string resolveFamily (const std::string& name);
} // namespace engine::ui::detail
