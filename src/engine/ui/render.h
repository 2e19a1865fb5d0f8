#pragma once
// Private to the engine: the renderer that draws a screen's widget tree (and the immediate-mode
// layer on top) into a JUCE graphics context. The window host paints with it and screenshots
// render with it into an image, so both show the same pixels. Main thread only.
#include "engine/ui/internal.h"

#include <juce_graphics/juce_graphics.h>

namespace engine::ui
{
struct Texture::Pixels
{
    juce::Image image;
};

// The drawing surface handed to Widget::draw: a graphics context and the map from the widget's
// own space (UI units, y up) to screen pixels.
class Canvas final
{
public:
    Canvas (juce::Graphics& g, float pixelScale) : gfx (g), pxScale (pixelScale) {}
    juce::Graphics& graphics() noexcept { return gfx; }
    // Pixels per UI unit at this widget (the screen scale times the objects' scales).
    float scale() const noexcept { return pxScale * localScale; }
    const detail::Affine& toScreen() const noexcept { return map; }
    juce::AffineTransform transform() const noexcept { return { map.a, map.c, map.tx, map.b, map.d, map.ty }; }
    void setTransform (const detail::Affine& m, float objectScale) noexcept { map = m; localScale = objectScale; }

    // Draws the part `src` (pixels, y down) of an image into the local box `dst`, tinted.
    void image (const juce::Image& img, juce::Rectangle<int> src, const Bounds& dst, Colour tint);
    // Nine-slice drawing: borders in source pixels, drawn at `borderUnits` UI units per pixel.
    void sliced (const juce::Image& img, juce::Rectangle<int> src, int l, int b, int r, int t,
                 float borderUnits, const Bounds& dst, Colour tint);
    // The engine's texture resolution limit: 0 full size, 1 half, 2 quarter, 3 eighth. Images are
    // drawn from a copy reduced by that many halvings (as a device with little memory would load them).
    int textureLimit = 0;
    // A local box as a screen-space path (for clipping and shapes).
    juce::Path boxPath (const Bounds& box) const;

private:
    juce::Graphics& gfx;
    float pxScale;
    float localScale = 1.0f;
    detail::Affine map;
};

// One visible widget of a frame, with everything it is drawn with.
struct DrawItem
{
    int panelDepth, depth;
    std::size_t order;
    const Widget* widget;
    detail::Affine toScreen;
    Colour colour;
    juce::Rectangle<int> clip;
    bool clipped;
    juce::Rectangle<int> area;          // the screen pixels it may paint
};

// A frame's drawing list: the visible widgets in drawing order, at one screen size.
struct FrameList
{
    std::vector<DrawItem> items;
    int width = 0, height = 0;
};

// Lays the screen out for width x height pixels (if needed) and lists what it draws.
void collectFrame (Engine& engine, int width, int height, FrameList& out);
// Draws a listed frame (widgets, then the immediate-mode windows). Only what lies inside the
// context's clip is drawn, with the same pixels there as a whole frame; the list must be of the
// tree as it is now (collected after the last change).
void drawFrame (Engine& engine, juce::Graphics& g, const FrameList& frame);
// Draws the current screen at width x height pixels (collectFrame, then drawFrame).
void render (Engine& engine, juce::Graphics& g, int width, int height);

// What changed on screen between frames. Each update lists the current frame and returns the
// areas (screen pixels) whose pixels may differ from the frame of the previous update: the old
// and new areas of every widget that appeared, went, moved or changed what it draws, and of the
// immediate-mode windows when they changed. The first update, a size change, a change in the
// drawing order of widgets seen in both frames, and invalidate() give the whole screen.
// Painting the returned areas of the current frame over the previous frame's pixels gives the
// pixels of a whole frame. Main thread only.
class FrameDamage final
{
public:
    const juce::RectangleList<int>& update (Engine& engine, int width, int height);
    // The frame listed by the last update.
    const FrameList& frame() const noexcept { return current; }
    const juce::RectangleList<int>& areas() const noexcept { return damage; }
    // The next update returns the whole screen (after a lost or uncertain window content).
    void invalidate() noexcept { all = true; }

private:
    struct Seen
    {
        std::uint64_t hash;
        juce::Rectangle<int> area;
        std::size_t index;
    };
    FrameList current;
    std::unordered_map<const Widget*, Seen> seen, next;
    std::uint64_t lastGui = 0;
    juce::Rectangle<int> lastGuiArea;
    juce::RectangleList<int> damage;
    bool all = true;
    int lastW = 0, lastH = 0;
};
// Renders into a fresh image of that size (the screen size is set to it for the duration).
juce::Image renderImage (Engine& engine, int width, int height);

// An image tinted by a colour (RGB multiplied, alpha scaled), cached by source and colour.
juce::Image tinted (const juce::Image& img, juce::Rectangle<int> src, Colour tint);

namespace detail
{
// The typeface drawing CJK text when the main family lacks it (nullptr when none is installed).
juce::Typeface::Ptr fallbackTypeface();
} // namespace detail

// Converts colours.
inline juce::Colour toJuce (Colour c) noexcept
{
    auto u8 = [] (float v) { return static_cast<juce::uint8> (std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f)); };
    return juce::Colour (u8 (c.r), u8 (c.g), u8 (c.b), u8 (c.a));
}

// Text layout shared by labels and the immediate-mode layer: lines of runs, each run in one font.
struct TextRun
{
    juce::Font font;
    juce::String text;
    float x = 0.0f, width = 0.0f;
};
struct TextLine
{
    std::vector<TextRun> runs;
    float width = 0.0f;
};
struct TextBlock
{
    std::vector<TextLine> lines;
    float lineHeight = 0.0f;            // font height plus line spacing
    float ascent = 0.0f;
    float width = 0.0f, height = 0.0f;
};
// Lays `text` out at font size `size` with letter spacing `spacingX` and line spacing `spacingY`,
// wrapping at `maxWidth` (no wrapping when <= 0) and keeping at most `maxLines` (0: all). A word
// longer than a line is broken between characters only with `breakWords`; otherwise it overflows
// (and shrink-content shrinks the font instead).
TextBlock layoutText (const std::string& text, const std::string& family, float size, bool bold, bool italic,
                      float spacingX, float spacingY, float maxWidth, int maxLines, bool breakWords = true);
// Draws a laid-out block with its top left at (x, y) in a y-down space mapped by `t`.
void drawText (juce::Graphics& g, const TextBlock& block, float x, float y, float boxWidth, HAlign align,
               juce::Colour colour, const juce::AffineTransform& t);
} // namespace engine::ui
