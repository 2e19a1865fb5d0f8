// The renderer: textures and atlases, the canvas the widgets draw on, the widget tree walk in
// depth order, and PNG screenshots.
#include "engine/ui/render.h"

#include "engine/core/files.h"
#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <tuple>
#include <sstream>

namespace engine::ui
{
// ---- textures and atlases --------------------------------------------------------------------

Texture::Texture (std::string name, std::shared_ptr<Pixels> pixels) : texName (std::move (name)), px (std::move (pixels)) {}
Texture::~Texture() = default;
// A texture without pixels reports a size of 0; the draw code tests for that before it touches the
// pixels.
int Texture::width() const noexcept { return px ? px->image.getWidth() : 0; }
int Texture::height() const noexcept { return px ? px->image.getHeight() : 0; }

// Sizes below 1 are raised to 1, so a request for 0 x 0 still gives a valid one-pixel image.
std::shared_ptr<Texture> Texture::solid (std::string name, int width, int height, Colour colour)
{
    auto p = std::make_shared<Pixels>();
    p->image = juce::Image (juce::Image::ARGB, std::max (1, width), std::max (1, height), true);
    p->image.clear (p->image.getBounds(), toJuce (colour));
    return std::make_shared<Texture> (std::move (name), std::move (p));
}

Atlas::Atlas (std::string name, std::shared_ptr<Texture> texture, std::vector<Sprite> sprites)
    : atlasName (std::move (name)), tex (std::move (texture)), list (std::move (sprites))
{
    // `find` does a binary search by name, so the list has to stay in this order. Of two sprites
    // with the same name, which one is found is not defined, because the sort is not stable.
    std::sort (list.begin(), list.end(), [] (const Sprite& a, const Sprite& b) { return a.name < b.name; });
}

// The lower bound is only the first name not less than the wanted one, hence the second
// comparison. Names match exactly, case included. The pointer leads into this atlas's own list, so
// it must not outlive the atlas.
const Atlas::Sprite* Atlas::find (std::string_view sprite) const noexcept
{
    auto it = std::lower_bound (list.begin(), list.end(), sprite, [] (const Sprite& s, std::string_view n) { return s.name < n; });
    return it != list.end() && it->name == sprite ? &*it : nullptr;
}

namespace detail
{
// Gives null after logging a warning when anything fails. A missing file, broken JSON and a value
// of the wrong type all throw and end in the one catch below, so a single bad sprite entry rejects
// the whole atlas.
std::shared_ptr<Atlas> readAtlas (Engine&, const std::filesystem::path& file)
{
    try
    {
        std::ifstream in (file);
        const auto j = nlohmann::json::parse (in);
        // Without an "image" entry the picture is expected beside the description under the same
        // name: ui/main.json looks for ui/main.png. A relative "image" entry starts from the
        // description's folder, not from the working directory.
        std::filesystem::path image = file;
        image.replace_extension (".png");
        if (j.contains ("image"))
            image = file.parent_path() / j.at ("image").get<std::string>();
        auto img = juce::ImageFileFormat::loadFrom (juce::File (image.string()));
        if (! img.isValid())
        {
            log().warning ("the atlas " + file.string() + " has no readable image " + image.string());
            return nullptr;
        }
        auto px = std::make_shared<Texture::Pixels>();
        // Every atlas gets the one pixel format with alpha. `scaledFor` relies on it: its opaque
        // shortcut applies to ARGB images only.
        px->image = img.convertedToFormat (juce::Image::ARGB);
        auto tex = std::make_shared<Texture> (image.stem().string(), std::move (px));
        std::vector<Atlas::Sprite> sprites;
        // The short keys "w" and "h" win over "width" and "height". A missing number becomes 0,
        // while one of the wrong type throws.
        auto readOne = [&] (const std::string& name, const nlohmann::json& s) {
            Atlas::Sprite sp;
            sp.name = name;
            sp.x = s.value ("x", 0);
            sp.y = s.value ("y", 0);
            sp.width = s.contains ("w") ? s.value ("w", 0) : s.value ("width", 0);
            sp.height = s.contains ("h") ? s.value ("h", 0) : s.value ("height", 0);
            // A border that is not an array of exactly four entries is ignored, and the sprite
            // keeps its default borders.
            if (s.contains ("border") && s.at ("border").is_array() && s.at ("border").size() == 4)
            {
                // [left, bottom, right, top]
                sp.borderLeft = s.at ("border")[0].get<int>();
                sp.borderBottom = s.at ("border")[1].get<int>();
                sp.borderRight = s.at ("border")[2].get<int>();
                sp.borderTop = s.at ("border")[3].get<int>();
            }
            sprites.push_back (sp);
        };
        // Accepts an array of named entries or an object keyed by sprite name, either under
        // "sprites" or as the document itself.
        const auto& list = j.contains ("sprites") ? j.at ("sprites") : j;
        if (list.is_array())
        {
            for (auto& s : list)
                readOne (s.value ("name", std::string()), s);
        }
        else if (list.is_object())
        {
            // When the document itself is the list, it may also hold plain values such as the
            // "image" name; only entries that are objects are sprites.
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it.value().is_object())
                    readOne (it.key(), it.value());
        }
        return std::make_shared<Atlas> (file.stem().string(), std::move (tex), std::move (sprites));
    }
    catch (const std::exception& e)
    {
        log().warning ("cannot read the atlas " + file.string() + ": " + e.what());
        return nullptr;
    }
}
} // namespace detail

// ---- tinting ---------------------------------------------------------------------------------

juce::Image tinted (const juce::Image& img, juce::Rectangle<int> src, Colour tint)
{
    // The tint's alpha is not part of the key: callers apply it as opacity when they draw, so a
    // fading image keeps using one entry.
    struct Key
    {
        const void* data;
        int x, y, w, h;
        std::uint32_t rgb;
        bool operator< (const Key& o) const noexcept
        {
            return std::tie (data, x, y, w, h, rgb) < std::tie (o.data, o.x, o.y, o.w, o.h, o.rgb);
        }
    };
    // The entry holds its source: the key is the source's pixel data address, which a freed
    // image would hand on to the next one allocated there.
    struct Entry
    {
        juce::Image image;
        std::uint64_t used;
        juce::Image source;
    };
    // Shared by every caller in the process and not locked, so calls belong on the main thread,
    // like the rest of the UI module.
    static std::map<Key, Entry> cache;
    static std::uint64_t clock = 0;
    // Clamps and rounds to 8 bits, so tints that differ by less than one step share an entry. A
    // tint of (1, 0.5, 0) becomes 255, 128, 0, that is 0xFF8000.
    auto u8 = [] (float v) { return static_cast<std::uint32_t> (std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f)); };
    const std::uint32_t rgb = (u8 (tint.r) << 16) | (u8 (tint.g) << 8) | u8 (tint.b);
    const Key key { img.getPixelData(), src.getX(), src.getY(), src.getWidth(), src.getHeight(), rgb };
    if (auto it = cache.find (key); it != cache.end())
    {
        // Marks the entry as recently used. The returned image shares its pixels with the cache,
        // so callers must not write into it.
        it->second.used = ++clock;
        return it->second.image;
    }
    juce::Image out (juce::Image::ARGB, std::max (1, src.getWidth()), std::max (1, src.getHeight()), true);
    {
        // This form of BitmapData wants a non-const image. Copying the handle shares the pixels
        // and does not duplicate them. The block ends both pixel accesses before `out` is stored
        // and returned.
        juce::Image source = img;
        const juce::Image::BitmapData in (source, src.getX(), src.getY(), src.getWidth(), src.getHeight(), juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData o (out, juce::Image::BitmapData::writeOnly);
        // The factors come from the rounded key, not from `tint`, so the pixels are the same
        // whichever of the tints sharing an entry came first.
        const float tr = static_cast<float> ((rgb >> 16) & 255) / 255.0f, tg = static_cast<float> ((rgb >> 8) & 255) / 255.0f,
                    tb = static_cast<float> (rgb & 255) / 255.0f;
        for (int y = 0; y < src.getHeight(); ++y)
            for (int x = 0; x < src.getWidth(); ++x)
            {
                const auto c = in.getPixelColour (x, y);
                // Multiplies the colour channels and keeps alpha as it is. A red of 200 under a
                // tint of 128/255 comes out at about 100.
                o.setPixelColour (x, y, juce::Colour::fromFloatRGBA (c.getFloatRed() * tr, c.getFloatGreen() * tg, c.getFloatBlue() * tb, c.getFloatAlpha()));
            }
    }
    // At 512 entries the one with the smallest use stamp goes before the new one is added. The
    // scan is linear, but it runs only on a miss with a full cache.
    if (cache.size() >= 512)
    {
        auto oldest = std::min_element (cache.begin(), cache.end(), [] (auto& a, auto& b) { return a.second.used < b.second.used; });
        cache.erase (oldest);
    }
    cache.emplace (key, Entry { out, ++clock, img });
    return out;
}

// ---- the canvas ------------------------------------------------------------------------------

namespace
{
// Anything from 0.999 up rounds to 255 (0.999 * 255 = 254.7), so tinting would change nothing and
// the callers skip it. Alpha is not looked at.
bool isWhite (Colour c) noexcept { return c.r >= 0.999f && c.g >= 0.999f && c.b >= 0.999f; }
} // namespace

namespace
{
// Images resampled to the pixel size they are drawn at, so that the frame only blits them. Keyed
// by source, size and tint; the least recently used go once the cache passes its byte budget.
juce::Image scaledFor (const juce::Image& img, juce::Rectangle<int> src, int w, int h, Colour tint)
{
    // The drawn size is part of the key, so a sprite shown at two sizes has two entries, and a
    // widget whose size is animated adds one for each new pixel size.
    struct Key
    {
        const void* data;
        int x, y, sw, sh, w, h;
        std::uint32_t rgb;
        bool operator< (const Key& o) const noexcept
        {
            return std::tie (data, x, y, sw, sh, w, h, rgb) < std::tie (o.data, o.x, o.y, o.sw, o.sh, o.w, o.h, o.rgb);
        }
    };
    // The entry holds its source, as in `tinted`.
    struct Entry
    {
        juce::Image image;
        std::uint64_t used;
        // What this entry added to `total`; eviction takes the same number off again, so `total`
        // stays the sum over the map.
        std::size_t bytes;
        juce::Image source;
    };
    static std::map<Key, Entry> cache;
    static std::uint64_t clock = 0;
    static std::size_t total = 0;
    // That is 201,326,592 bytes. A 1280 x 720 picture counts as 3,686,400, so 54 of them fit. The
    // sources the entries hold are not counted.
    constexpr std::size_t budget = 192u << 20;
    auto u8 = [] (float v) { return static_cast<std::uint32_t> (std::lround (std::clamp (v, 0.0f, 1.0f) * 255.0f)); };
    const std::uint32_t rgb = (u8 (tint.r) << 16) | (u8 (tint.g) << 8) | u8 (tint.b);
    const Key key { img.getPixelData(), src.getX(), src.getY(), src.getWidth(), src.getHeight(), w, h, rgb };
    if (auto it = cache.find (key); it != cache.end())
    {
        it->second.used = ++clock;
        return it->second.image;
    }
    // A clipped image is a view onto the source's pixels, so the untinted case copies nothing
    // here.
    juce::Image piece = isWhite (tint) ? img.getClippedImage (src) : tinted (img, src, tint);
    // This has to be found out before resampling, which can soften the alpha along the edges of an
    // opaque picture. The scan ends at the first pixel that is not opaque; the outer loop tests
    // the flag too, because `break` leaves only the inner one.
    bool sourceOpaque = true;
    {
        const juce::Image::BitmapData d (piece, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < d.height && sourceOpaque; ++y)
            for (int x = 0; x < d.width; ++x)
                if (d.getPixelColour (x, y).getAlpha() != 255)
                {
                    sourceOpaque = false;
                    break;
                }
    }
    // Large reductions go by halves first, so that every source pixel counts.
    while (piece.getWidth() >= 2 * w && piece.getHeight() >= 2 * h && piece.getWidth() > 1 && piece.getHeight() > 1)
        piece = piece.rescaled (piece.getWidth() / 2, piece.getHeight() / 2, juce::Graphics::highResamplingQuality);
    // The last step reaches the exact size. From 1000 x 600 to 200 x 150 the loop gives 500 x 300,
    // then 250 x 150, and stops as 250 is below 400; this line does the rest. At equal size a copy
    // is taken, so that the entry owns its pixels instead of viewing the source.
    juce::Image out = (piece.getWidth() == w && piece.getHeight() == h)
                          ? piece.createCopy()
                          : piece.rescaled (w, h, juce::Graphics::highResamplingQuality);
    // A fully opaque source (a background, the middle of a panel) is kept without alpha, which
    // JUCE copies instead of blending; the resampler's soft edges are made opaque again.
    if (sourceOpaque && out.getFormat() == juce::Image::ARGB)
    {
        {
            // The inner block matters: this write access has to end before the image is converted
            // below.
            juce::Image::BitmapData d (out, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < d.height; ++y)
            {
                // The cast holds because the condition above admits ARGB images only.
                auto* line = reinterpret_cast<juce::PixelARGB*> (d.getLinePointer (y));
                for (int x = 0; x < d.width; ++x)
                    if (line[x].getAlpha() != 255)
                    {
                        // Stored colours are premultiplied, so they must be divided by alpha
                        // before it is overwritten. White at half alpha is stored as 128, 128, 128
                        // with alpha 128; this step gives 255, and the pixel ends as opaque white.
                        // Setting alpha alone would leave a grey rim.
                        line[x].unpremultiply();
                        line[x].setAlpha (255);
                    }
            }
        }
        out = out.convertedToFormat (juce::Image::RGB);
    }
    // Counts four bytes a pixel, also for results kept without alpha.
    const std::size_t bytes = static_cast<std::size_t> (w) * static_cast<std::size_t> (h) * 4u;
    // Evicts the least recently used until the new entry fits. `Canvas::image` asks for at most
    // 4096 x 4096, which is 64 MiB, so a single entry cannot exceed the budget.
    while (total + bytes > budget && ! cache.empty())
    {
        auto oldest = std::min_element (cache.begin(), cache.end(), [] (auto& a, auto& b) { return a.second.used < b.second.used; });
        total -= oldest->second.bytes;
        cache.erase (oldest);
    }
    cache.emplace (key, Entry { out, ++clock, bytes, img });
    total += bytes;
    return out;
}
} // namespace

namespace
{
// The part `src` of an image reduced to w x h (the texture limit), kept while it is drawn.
juce::Image reducedFor (const juce::Image& img, juce::Rectangle<int> src, int w, int h)
{
    using Key = std::tuple<const void*, int, int, int, int, int, int>;
    struct Entry { juce::Image image, source; };
    static std::map<Key, Entry> cache;
    // The cache is needed for more than speed. `Canvas::image` passes the result on to
    // `scaledFor`, which keys by pixel address, so the same image must come back each frame or
    // every frame would miss there. The tint is missing from the key because it is applied later.
    const Key key { img.getPixelData(), src.getX(), src.getY(), src.getWidth(), src.getHeight(), w, h };
    if (auto it = cache.find (key); it != cache.end())
        return it->second.image;
    // No use stamps here: a full cache is dropped whole. Images still held elsewhere survive, as
    // handles are counted. The reductions made afterwards have new addresses, so the old entries
    // in `scaledFor` simply age out.
    if (cache.size() >= 512)
        cache.clear();
    juce::Image piece = img.getClippedImage (src);
    while (piece.getWidth() >= 2 * w && piece.getHeight() >= 2 * h && piece.getWidth() > 1 && piece.getHeight() > 1)
        piece = piece.rescaled (piece.getWidth() / 2, piece.getHeight() / 2, juce::Graphics::highResamplingQuality);
    juce::Image out = (piece.getWidth() == w && piece.getHeight() == h) ? piece.createCopy()
                                                                         : piece.rescaled (w, h, juce::Graphics::highResamplingQuality);
    cache.emplace (key, Entry { out, img });
    return out;
}
} // namespace

// Draws the pixels `src` (y down) into the local box `dst` (y up) in up to three stages: reduce to
// the texture limit, then either blit a cached copy of the drawn size or, for turned, mirrored or
// very large pictures, draw through a transform.
void Canvas::image (const juce::Image& img, juce::Rectangle<int> src, const Bounds& dst, Colour tint)
{
    if (! img.isValid() || src.isEmpty() || dst.width() <= 0.0f || dst.height() <= 0.0f || tint.a <= 0.0f)
        return;
    if (const int limit = std::clamp (textureLimit, 0, 3); limit > 0)
    {
        // Each step of the limit halves both sides, but not below one pixel. At limit 2 a 200 x 64
        // source becomes 50 x 16 and is then stretched over the same box.
        const int w = std::max (1, src.getWidth() >> limit), h = std::max (1, src.getHeight() >> limit);
        if (w < src.getWidth() || h < src.getHeight())
        {
            const juce::Image reduced = reducedFor (img, src, w, h);
            const int keep = textureLimit;
            // The nested call would reduce the picture again if the limit stayed on. It is put
            // back afterwards for the images that follow on this canvas.
            textureLimit = 0;
            image (reduced, reduced.getBounds(), dst, tint);
            textureLimit = keep;
            return;
        }
    }
    // Axis-aligned and upright (the usual case): blit a copy resampled to the drawn size. Edges
    // are rounded from the float edges, so pieces that share an edge share a pixel column.
    if (map.isAxisAligned() && map.a > 0.0f && map.d < 0.0f)
    {
        // Local y points up and screen y points down, which is why `map.d` is negative here and
        // the box's top is `yMax`.
        const Vec2 tl = map.apply ({ dst.xMin, dst.yMax }), br = map.apply ({ dst.xMax, dst.yMin });
        const int x0 = static_cast<int> (std::lround (tl.x)), y0 = static_cast<int> (std::lround (tl.y));
        const int x1 = static_cast<int> (std::lround (br.x)), y1 = static_cast<int> (std::lround (br.y));
        // The width is the difference of the rounded edges, not the rounded width. Edges at 10.4
        // and 20.8 give 10 and 21, so 11 columns; rounding the width of 10.4 to 10 would leave
        // column 20 empty before a neighbour that starts at 21.
        const int w = x1 - x0, h = y1 - y0;
        // A box thinner than a pixel can round away: from 10.1 to 10.4 both edges are 10 and
        // nothing is drawn.
        if (w <= 0 || h <= 0)
            return;
        // Larger results fall through to the transformed drawing below, so no copy of that size is
        // made or cached.
        if (w <= 4096 && h <= 4096)
        {
            const juce::Image scaled = scaledFor (img, src, w, h, tint);
            // Alpha is applied while drawing, so a fade changes only this value and the scaled
            // copy is reused.
            gfx.setOpacity (std::clamp (tint.a, 0.0f, 1.0f));
            gfx.drawImageAt (scaled, x0, y0);
            return;
        }
    }
    juce::Image piece = isWhite (tint) ? img.getClippedImage (src) : tinted (img, src, tint);
    // Source pixels (y down) -> the local box (y up) -> screen.
    const detail::Affine srcToLocal { dst.width() / static_cast<float> (src.getWidth()), 0, 0,
                                      -dst.height() / static_cast<float> (src.getHeight()), dst.xMin, dst.yMax };
    // `srcToLocal` takes source pixel (0, 0) to (xMin, yMax) and the far corner to (xMax, yMin).
    // It counts from the corner of `piece`, so the position of `src` within the image plays no
    // part.
    const detail::Affine m = map.then (srcToLocal);
    gfx.setOpacity (std::clamp (tint.a, 0.0f, 1.0f));
    // JUCE takes the matrix row by row, x' = a x + c y + tx first, so the members are not passed
    // in the order they are declared.
    gfx.drawImageTransformed (piece, { m.a, m.c, m.tx, m.b, m.d, m.ty }, false);
}

// Draws nine pieces: the corners keep their size, the edges stretch along one axis and the middle
// along both. The borders are source pixels, and `borderUnits` is the number of local units each
// of those pixels covers.
void Canvas::sliced (const juce::Image& img, juce::Rectangle<int> src, int l, int b, int r, int t, float borderUnits,
                     const Bounds& dst, Colour tint)
{
    if (l + r <= 0 && b + t <= 0)
    {
        image (img, src, dst, tint);
        return;
    }
    float ul = static_cast<float> (l) * borderUnits, ur = static_cast<float> (r) * borderUnits;
    float ub = static_cast<float> (b) * borderUnits, ut = static_cast<float> (t) * borderUnits;
    // Borders larger than the box shrink together.
    if (ul + ur > dst.width() && ul + ur > 0.0f)
    {
        // Two borders of 20 units in a box 30 wide get k = 0.75 and become 15 each. The middle is
        // then left with no width and the loop skips it.
        const float k = dst.width() / (ul + ur);
        ul *= k;
        ur *= k;
    }
    if (ub + ut > dst.height() && ub + ut > 0.0f)
    {
        const float k = dst.height() / (ub + ut);
        ub *= k;
        ut *= k;
    }
    // The cut lines in the source. For x = 0, a width of 100, l = 10 and r = 20 they are 0, 10, 80
    // and 100. Both vertical arrays start at the top, so one row index fits source and target
    // although their y axes run opposite ways.
    const int sx[4] = { src.getX(), src.getX() + l, src.getRight() - r, src.getRight() };
    const int sy[4] = { src.getY(), src.getY() + t, src.getBottom() - b, src.getBottom() };  // y down: top first
    const float dx[4] = { dst.xMin, dst.xMin + ul, dst.xMax - ur, dst.xMax };
    const float dy[4] = { dst.yMax, dst.yMax - ut, dst.yMin + ub, dst.yMin };                 // y up: top first
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
        {
            // The middle width turns negative when the borders overlap in the source; the test
            // below drops such pieces and those too thin to show.
            const juce::Rectangle<int> s { sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row] };
            const Bounds d { dx[col], dy[row + 1], dx[col + 1], dy[row] };
            if (s.getWidth() > 0 && s.getHeight() > 0 && d.width() > 0.01f && d.height() > 0.01f)
                image (img, s, d, tint);
        }
}

// All four corners are mapped, so a rotated box gives its true outline and not an upright one. The
// path is in screen pixels, ready to serve as a clip.
juce::Path Canvas::boxPath (const Bounds& box) const
{
    juce::Path p;
    const Vec2 a = map.apply ({ box.xMin, box.yMin }), b = map.apply ({ box.xMax, box.yMin });
    const Vec2 c = map.apply ({ box.xMax, box.yMax }), d = map.apply ({ box.xMin, box.yMax });
    p.startNewSubPath (a.x, a.y);
    p.lineTo (b.x, b.y);
    p.lineTo (c.x, c.y);
    p.lineTo (d.x, d.y);
    p.closeSubPath();
    return p;
}

// ---- widget drawing --------------------------------------------------------------------------

namespace
{
// Fractions of the box: with x from 100 to 300, a region from 0.25 to 0.5 gives 150 to 200.
Bounds regionOf (const Bounds& b, const Bounds& r) noexcept
{
    return { b.xMin + b.width() * r.xMin, b.yMin + b.height() * r.yMin, b.xMin + b.width() * r.xMax, b.yMin + b.height() * r.yMax };
}

// The part of a source rectangle (y down) that a draw region (fractions, y up) shows.
juce::Rectangle<int> cropSource (juce::Rectangle<int> s, const Bounds& r) noexcept
{
    const auto fx = [&] (float f) { return s.getX() + static_cast<int> (std::lround (static_cast<float> (s.getWidth()) * f)); };
    // Measured from the bottom edge, because the region's y points up. For a source 100 pixels
    // high at y = 0, the region 0.75 to 1 gives the rows 0 to 25, the top quarter.
    const auto fy = [&] (float f) { return s.getBottom() - static_cast<int> (std::lround (static_cast<float> (s.getHeight()) * f)); };
    const int x0 = fx (r.xMin), x1 = fx (r.xMax), y0 = fy (r.yMax), y1 = fy (r.yMin);
    return { x0, y0, std::max (0, x1 - x0), std::max (0, y1 - y0) };
}

bool fullRegion (const Bounds& r) noexcept { return r.xMin <= 0.0f && r.yMin <= 0.0f && r.xMax >= 1.0f && r.yMax >= 1.0f; }
} // namespace

void TextureWidget::draw (Canvas& canvas, Colour c) const
{
    if (! tex || tex->width() == 0)
        return;
    const auto& img = tex->pixels().image;
    // Box and source are cut by the same fractions, so a partial region shows part of the picture
    // at its usual scale. With borders nothing is cropped: the whole texture is sliced into the
    // smaller box.
    const Bounds box = regionOf (localBounds(), drawRegion);
    if (borderLeft + borderRight + borderBottom + borderTop > 0)
        canvas.sliced (img, img.getBounds(), borderLeft, borderBottom, borderRight, borderTop, borderScale, box, c);
    else
        canvas.image (img, fullRegion (drawRegion) ? img.getBounds() : cropSource (img.getBounds(), drawRegion), box, c);
}

// `itemHash` folds this into the value by which `FrameDamage` tells whether a widget must be
// repainted. The texture counts by its address and that of its pixel data, not by its contents.
std::uint64_t TextureWidget::drawState() const noexcept
{
    detail::Hasher h;
    h.add (Widget::drawState()).add (tex.get()).add (tex ? tex->pixels().image.getPixelData() : nullptr);
    h.add (borderLeft).add (borderBottom).add (borderRight).add (borderTop).add (borderScale);
    return h.h;
}

void TextureWidget::makePixelPerfect()
{
    if (tex)
        setSize (static_cast<float> (tex->width()), static_cast<float> (tex->height()));
}

std::string TextureWidget::describe() const
{
    return Widget::describe() + ",\"texture\":\"" + (tex ? tex->name() : std::string()) + "\"";
}

bool Sprite::hasSprite() const noexcept { return atlas && atlas->has (sprite); }

// Without an atlas, or with a name the atlas lacks, the size stays as it is.
void Sprite::makePixelPerfect()
{
    if (! atlas)
        return;
    if (auto* s = atlas->find (sprite))
        setSize (static_cast<float> (s->width), static_cast<float> (s->height));
}

void Sprite::draw (Canvas& canvas, Colour c) const
{
    if (! atlas || ! atlas->texture())
        return;
    const auto* s = atlas->find (sprite);
    if (s == nullptr)
        return;
    const auto& img = atlas->texture()->pixels().image;
    const juce::Rectangle<int> src { s->x, s->y, s->width, s->height };
    Bounds box = regionOf (localBounds(), drawRegion);
    auto& g = canvas.graphics();
    if (type == SpriteType::filled)
    {
        // A filled sprite works on the whole local box and does not use `drawRegion`. The picture
        // is drawn at full size under a clip, so changing the amount neither squeezes it nor asks
        // for another scaled copy.
        const float f = std::clamp (fillAmount, 0.0f, 1.0f);
        if (f <= 0.0f)
            return;
        // Undone by `restoreState` below; a return added in between would leave the clip on for
        // the widgets that follow.
        g.saveState();
        const Bounds full = localBounds();
        if (fillDirection == FillDirection::horizontal)
        {
            // Fills from the left, or from the right when inverted. At 0.25 a box 200 wide shows
            // its first 50 units, or its last 50.
            Bounds clip = full;
            if (invertFill)
                clip.xMin = full.xMax - full.width() * f;
            else
                clip.xMax = full.xMin + full.width() * f;
            g.reduceClipRegion (canvas.boxPath (clip));
        }
        else if (fillDirection == FillDirection::vertical)
        {
            // Fills from the bottom up, or from the top down when inverted.
            Bounds clip = full;
            if (invertFill)
                clip.yMin = full.yMax - full.height() * f;
            else
                clip.yMax = full.yMin + full.height() * f;
            g.reduceClipRegion (canvas.boxPath (clip));
        }
        else if (f < 1.0f || fillSweep < 360.0f)
        {
            // A pie from the origin angle, clockwise (anticlockwise when inverted).
            juce::Path pie;
            const Vec2 centre = full.centre();
            // The radii are the full width and height, not half of them, so the arc runs outside
            // the box: its corners lie at about 0.71 of the radius. Only the two straight sides of
            // the pie cut the picture.
            const float rx = full.width(), ry = full.height();
            const float sweep = fillSweep * f * 3.14159265f / 180.0f;
            const float origin = fillOrigin * 3.14159265f / 180.0f;
            // One segment for about every 5.6 degrees: a whole circle takes 64 and a quarter 16,
            // and a thin slice still gets two.
            const int steps = std::max (2, static_cast<int> (64 * f * fillSweep / 360.0f));
            const auto& m = canvas.toScreen();
            const Vec2 c0 = m.apply (centre);
            pie.startNewSubPath (c0.x, c0.y);
            for (int i = 0; i <= steps; ++i)
            {
                // Sine serves x and cosine y, so angle 0 points up and growing angles turn
                // clockwise.
                const float a = origin + (invertFill ? -1.0f : 1.0f) * sweep * static_cast<float> (i) / static_cast<float> (steps);
                const Vec2 p = m.apply ({ centre.x + std::sin (a) * rx, centre.y + std::cos (a) * ry });
                pie.lineTo (p.x, p.y);
            }
            pie.closeSubPath();
            g.reduceClipRegion (pie);
        }
        canvas.image (img, src, full, c);
        g.restoreState();
        return;
    }
    if (type == SpriteType::sliced)
        canvas.sliced (img, src, s->borderLeft, s->borderBottom, s->borderRight, s->borderTop, borderScale, box, c);
    else
        canvas.image (img, fullRegion (drawRegion) ? src : cropSource (src, drawRegion), box, c);
}

std::uint64_t Sprite::drawState() const noexcept
{
    // The atlas counts by address and the sprite by name, so another atlas object holding the same
    // sprite also causes a repaint.
    detail::Hasher h;
    h.add (Widget::drawState()).add (atlas.get()).add (sprite).add (type).add (fillDirection).add (fillAmount);
    h.add (invertFill).add (fillOrigin).add (fillSweep).add (borderScale);
    return h.h;
}

std::string Sprite::describe() const
{
    return Widget::describe() + ",\"sprite\":\"" + sprite + "\"";
}

// ---- the tree walk ---------------------------------------------------------------------------

namespace
{
// Adds one item for each enabled widget at or below `o`, parents before children. Transform,
// alpha, panel depth and clip are handed down by argument. An inactive or destroyed object ends
// its whole subtree.
void collect (const SceneObject& o, const detail::Affine& parentSpace, float parentAlpha, int panelDepth,
              const juce::Rectangle<int>* clip, const detail::Affine& worldToScreen, std::vector<DrawItem>& out)
{
    if (! o.activeSelf() || o.isDestroyed())
        return;
    const Widget* w = nullptr;
    const Panel* panel = nullptr;
    for (auto& c : o.components())
    {
        if (! c->isWidget())
            continue;
        // The cast relies on `isWidget` being true. The first widget and first panel are picked
        // whether or not they are enabled, so a disabled widget still turns and fades what lies
        // below it.
        const auto* cw = static_cast<const Widget*> (c.get());
        if (w == nullptr)
            w = cw;
        if (panel == nullptr)
            panel = cw->asPanel();
    }
    // Built so that a point is scaled first, then rotated, then moved. Scaling after the rotation
    // would skew objects whose two scales differ.
    detail::Affine own = detail::Affine::translation (o.localPosition.x, o.localPosition.y);
    if (w != nullptr && w->rotation != 0.0f)
        own = own.then (detail::Affine::rotationDegrees (w->rotation));
    own = own.then (detail::Affine::scaling (o.localScale.x, o.localScale.y));
    const detail::Affine world = parentSpace.then (own);
    float alpha = parentAlpha;
    if (w != nullptr)
        alpha *= w->colour.a;
    if (alpha < 0.001f)
        return;                         // alpha multiplies the whole subtree
    // The nearest panel's depth replaces the one from above; the two are not added.
    if (panel != nullptr)
        panelDepth = panel->panelDepth;
    // Declared out here because `clip` is pointed at it, and it has to live until the children
    // below have been collected.
    juce::Rectangle<int> myClip;
    if (panel != nullptr && panel->clipping)
    {
        // The clip is the upright pixel box around the panel, rounded outwards, so a rotated panel
        // clips to its bounding box. Nested panels can only narrow the clip.
        const Bounds sb = detail::mapBounds (worldToScreen.then (world), panel->localBounds());
        myClip = juce::Rectangle<float>::leftTopRightBottom (sb.xMin, sb.yMin, sb.xMax, sb.yMax).getSmallestIntegerContainer();
        if (clip != nullptr)
            myClip = myClip.getIntersection (*clip);
        clip = &myClip;
    }
    // Every widget component of the object draws (an object normally has one).
    for (auto& c : o.components())
        if (auto* cw = c->isWidget() ? static_cast<const Widget*> (c.get()) : nullptr; cw != nullptr && cw->isEnabled())
        {
            // With a parent alpha of 0.5 and a first widget at 0.8, that widget and the children
            // get 0.4; a second widget at 0.5 on the same object gets 0.2.
            Colour col = cw->colour;
            col.a = (cw == w) ? alpha : alpha * cw->colour.a;     // the first widget's alpha covers the rest
            // The list's size before the push is the item's place in the walk, which later breaks
            // ties between equal depths. The empty last field is the area, filled in by
            // `collectFrame`.
            out.push_back ({ panelDepth, cw->depth, out.size(), cw, worldToScreen.then (world), col,
                             clip != nullptr ? *clip : juce::Rectangle<int>(), clip != nullptr, {} });
        }
    // The content offset shifts the children only; the panel's own widgets were added above
    // without it.
    detail::Affine childSpace = world;
    if (panel != nullptr && (panel->contentOffset.x != 0.0f || panel->contentOffset.y != 0.0f))
        childSpace = world.then (detail::Affine::translation (panel->contentOffset.x, panel->contentOffset.y));
    for (std::size_t i = 0; i < o.childCount(); ++i)
        collect (*o.child (i), childSpace, alpha, panelDepth, clip, worldToScreen, out);
}

void drawGui (detail::UiState& s, juce::Graphics& g)
{
    // The number of clips pushed and not yet popped. A surplus pop is ignored and leftover clips
    // are closed at the end, so the graphics state comes out balanced whatever was recorded.
    int depth = 0;
    for (auto& c : s.guiCommands)
    {
        switch (c.kind)
        {
            case detail::GuiCommand::Kind::rect:
                g.setColour (toJuce (c.colour));
                if (c.radius > 0.0f)
                    g.fillRoundedRectangle (c.rect.x, c.rect.y, c.rect.w, c.rect.h, c.radius);
                else
                    g.fillRect (juce::Rectangle<float> (c.rect.x, c.rect.y, c.rect.w, c.rect.h));
                break;
            case detail::GuiCommand::Kind::text:
            {
                const auto block = layoutText (c.text, "DejaVu Sans", c.fontSize, false, false, 0.0f, 0.0f, c.rect.w, 0);
                g.saveState();
                g.reduceClipRegion (juce::Rectangle<float> (c.rect.x, c.rect.y, c.rect.w, c.rect.h).getSmallestIntegerContainer());
                // Centres the text vertically: a block 16 high in a rectangle of 40 starts 12
                // down. Text taller than the rectangle starts at its top and is cut at the bottom.
                const float top = c.rect.y + std::max (0.0f, (c.rect.h - block.height) * 0.5f);
                drawText (g, block, c.rect.x, top, c.rect.w, c.align < 0 ? HAlign::left : HAlign::centre, toJuce (c.colour), {});
                g.restoreState();
                break;
            }
            case detail::GuiCommand::Kind::image:
                if (c.image && c.image->width() > 0)
                {
                    g.setOpacity (std::clamp (c.colour.a, 0.0f, 1.0f));
                    g.drawImage (c.image->pixels().image, juce::Rectangle<float> (c.rect.x, c.rect.y, c.rect.w, c.rect.h),
                                 juce::RectanglePlacement::centred);
                    g.setOpacity (1.0f);
                }
                break;
            case detail::GuiCommand::Kind::pushClip:
                g.saveState();
                ++depth;
                g.reduceClipRegion (juce::Rectangle<float> (c.rect.x, c.rect.y, c.rect.w, c.rect.h).getSmallestIntegerContainer());
                break;
            case detail::GuiCommand::Kind::popClip:
                if (depth > 0)
                {
                    g.restoreState();
                    --depth;
                }
                break;
        }
    }
    while (depth-- > 0)
        g.restoreState();
}
} // namespace

namespace
{
// The screen area a widget may paint: its drawn box mapped to pixels, widened by two pixels for
// rounded edges and soft borders, cut to its clip and to the screen.
juce::Rectangle<int> areaOf (const DrawItem& it, int width, int height)
{
    // This area decides both whether a widget is skipped and what is repainted, so `drawnBounds`
    // has to cover whatever the widget paints; pixels outside it could be left stale.
    const Bounds b = detail::mapBounds (it.toScreen, it.widget->drawnBounds());
    // Bounds that are not finite cannot be turned into pixels, so the widget counts as covering
    // the whole screen.
    if (! std::isfinite (b.xMin) || ! std::isfinite (b.yMin) || ! std::isfinite (b.xMax) || ! std::isfinite (b.yMax))
        return { 0, 0, width, height };
    // The limits keep huge coordinates within what an integer rectangle can hold.
    auto r = juce::Rectangle<float>::leftTopRightBottom (std::max (b.xMin, -1.0e6f), std::max (b.yMin, -1.0e6f),
                                                         std::min (b.xMax, 1.0e6f), std::min (b.yMax, 1.0e6f))
                 .getSmallestIntegerContainer()
                 .expanded (2);
    if (it.clipped)
        r = r.getIntersection (it.clip);
    return r.getIntersection ({ 0, 0, width, height });
}
} // namespace

// The steps depend on each other: the size is set before layout, layout gives the positions the
// walk reads, and the walk gives the items to sort. The list is cleared but keeps its memory for
// the next frame.
void collectFrame (Engine& engine, int width, int height, FrameList& out)
{
    auto& s = detail::state (engine);
    setScreenSize (engine, width, height);
    if (! s.laidOut)
        detail::runLayout (s);
    out.width = width;
    out.height = height;
    out.items.clear();
    out.items.reserve (1024);
    // The same mapping as `worldToScreen` in the UI state: the origin is the screen's centre and y
    // is flipped. On 1280 x 720 with a scale of 1, the point (100, 50) lands on pixel (740, 310).
    const detail::Affine worldToScreen { s.scale, 0, 0, -s.scale, static_cast<float> (width) * 0.5f, static_cast<float> (height) * 0.5f };
    auto drawRoot = [&] (SceneObject& r) { collect (r, {}, 1.0f, 0, nullptr, worldToScreen, out.items); };
    for (auto* r : engine.screen().roots())
        drawRoot (*r);
    // Gathered first and walked once the visit is over. They follow the screen's own roots, so at
    // equal depths they are drawn on top.
    std::vector<SceneObject*> persistent;
    engine.visit ([&] (SceneObject& o) {
        if (o.parent() == nullptr && o.survivesScreenChange())
            persistent.push_back (&o);
    });
    for (auto* r : persistent)
        drawRoot (*r);
    // A higher depth is drawn later and so lies on top; the panel's depth counts before the
    // widget's, and the order of the walk settles the rest.
    std::stable_sort (out.items.begin(), out.items.end(), [] (const DrawItem& a, const DrawItem& b) {
        if (a.panelDepth != b.panelDepth)
            return a.panelDepth < b.panelDepth;
        if (a.depth != b.depth)
            return a.depth < b.depth;
        return a.order < b.order;
    });
    for (auto& it : out.items)
        it.area = areaOf (it, width, height);
}

void drawFrame (Engine& engine, juce::Graphics& g, const FrameList& frame)
{
    // The canvas takes the scale from the current UI state, so `frame` must have been collected
    // for the size that is still set.
    auto& s = detail::state (engine);
    g.fillAll (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    Canvas canvas (g, s.scale);
    canvas.textureLimit = engine.app().textureLimit;
    for (auto& it : frame.items)
    {
        // Widgets wholly outside the area being painted are skipped; the clip cuts the rest, so
        // the pixels inside it are those of a whole frame.
        if (! g.clipRegionIntersects (it.area))
            continue;
        const bool save = it.clipped;
        if (save)
        {
            g.saveState();
            g.reduceClipRegion (it.clip);
        }
        canvas.setTransform (it.toScreen, 1.0f);
        // Keeps an opacity set by one widget from reaching the next.
        g.setOpacity (1.0f);
        it.widget->draw (canvas, it.colour);
        if (save)
            g.restoreState();
    }
    drawGui (s, g);
}

void render (Engine& engine, juce::Graphics& g, int width, int height)
{
    FrameList frame;
    collectFrame (engine, width, height, frame);
    drawFrame (engine, g, frame);
}

// ---- what changed between frames ---------------------------------------------------------

namespace
{
std::uint64_t itemHash (const DrawItem& it) noexcept
{
    detail::Hasher h;
    const auto& m = it.toScreen;
    h.add (m.a).add (m.b).add (m.c).add (m.d).add (m.tx).add (m.ty);
    // This colour already holds the alpha of the ancestors, so fading a parent changes the hash of
    // every widget below it.
    h.add (it.colour).add (it.clipped).add (it.panelDepth).add (it.depth);
    if (it.clipped)
        h.add (it.clip.getX()).add (it.clip.getY()).add (it.clip.getWidth()).add (it.clip.getHeight());
    h.add (it.widget->drawState());
    return h.h;
}

// Hashes the recorded commands and sets `area` to the box around them all. Images count by
// address. A pop carries no rectangle of its own and is left out of the box.
std::uint64_t guiHash (const detail::UiState& s, juce::Rectangle<int>& area)
{
    detail::Hasher h;
    area = {};
    for (auto& c : s.guiCommands)
    {
        h.add (c.kind).add (c.rect).add (c.colour).add (c.radius).add (c.fontSize).add (c.text).add (c.align).add (c.image.get());
        if (c.kind != detail::GuiCommand::Kind::popClip)
        {
            const auto r = juce::Rectangle<float> (c.rect.x, c.rect.y, c.rect.w, c.rect.h).getSmallestIntegerContainer().expanded (2);
            area = area.isEmpty() ? r : area.getUnion (r);
        }
    }
    return h.h;
}
} // namespace

// Compares this frame with the one of the previous call and collects the areas that differ.
// Widgets of the last frame may be gone by now, so their pointers serve only as keys and are not
// followed.
const juce::RectangleList<int>& FrameDamage::update (Engine& engine, int width, int height)
{
    collectFrame (engine, width, height, current);
    damage.clear();
    const juce::Rectangle<int> screen { 0, 0, width, height };
    bool everything = all || width != lastW || height != lastH;
    all = false;
    lastW = width;
    lastH = height;

    next.clear();
    next.reserve (current.items.size());
    std::size_t lastIndex = 0;
    bool firstCommon = true;
    for (std::size_t i = 0; i < current.items.size(); ++i)
    {
        const auto& it = current.items[i];
        // The index is the widget's place in the sorted drawing order, kept for the order check in
        // the next call.
        const Seen now { itemHash (it), it.area, i };
        if (! next.emplace (it.widget, now).second)
            continue;                   // one widget drawn twice (not made by the tree walk)
        // The comparison is pointless once everything is repainted, but the loop goes on because
        // `next` must list every widget for the following call.
        if (everything)
            continue;
        auto was = seen.find (it.widget);
        if (was == seen.end())
        {
            damage.add (now.area);
            continue;
        }
        // Widgets seen in both frames must keep their drawing order; otherwise overlaps change.
        if (! firstCommon && was->second.index <= lastIndex)
            everything = true;
        // Say A, B, C had the places 0, 1, 2. If B now comes before A, 0 follows 1 and the whole
        // screen is repainted. If A is merely gone, 1 and 2 still rise and only its area is added.
        firstCommon = false;
        lastIndex = was->second.index;
        if (was->second.hash != now.hash || was->second.area != now.area)
        {
            // Both areas are needed: the old one to uncover what lay beneath, the new one to paint
            // the widget where it is now.
            damage.add (was->second.area);
            damage.add (now.area);
        }
        // Matched widgets are taken out, so what is left in `seen` after the loop was drawn last
        // time and is not any more.
        seen.erase (was);
    }
    for (auto& [w, gone] : seen)
        damage.add (gone.area);         // no longer drawn
    seen.swap (next);

    juce::Rectangle<int> guiArea;
    const auto gh = guiHash (detail::state (engine), guiArea);
    if (gh != lastGui)
    {
        // The old box is repainted as well, so that a window that moved or closed leaves nothing
        // behind.
        damage.add (lastGuiArea);
        damage.add (guiArea);
    }
    lastGui = gh;
    lastGuiArea = guiArea;

    if (everything)
    {
        damage.clear();
        damage.add (screen);
    }
    damage.clipTo (screen);
    // Many small areas cost more to clip than the pixels they save.
    if (damage.getNumRectangles() > 48)
        damage.consolidate();
    // Refers to a member that the next call overwrites.
    return damage;
}

juce::Image renderImage (Engine& engine, int width, int height)
{
    auto& s = detail::state (engine);
    // Rendering sets the engine's screen size to that of the picture, so the old one is kept and
    // put back afterwards.
    const int oldW = s.screenW, oldH = s.screenH;
    // The software image type keeps the pixels in ordinary memory, where they can be read back.
    juce::Image img (juce::Image::ARGB, std::max (1, width), std::max (1, height), true, juce::SoftwareImageType());
    {
        // The block ends the graphics context before the finished image is used.
        juce::Graphics g (img);
        render (engine, g, width, height);
    }
    if (oldW != width || oldH != height)
        setScreenSize (engine, oldW, oldH);
    return img;
}

RenderedImage renderPixels (Engine& engine, int width, int height)
{
    RenderedImage out;
    const auto img = renderImage (engine, width, height);
    out.width = img.getWidth();
    out.height = img.getHeight();
    out.pixels.resize (static_cast<std::size_t> (out.width) * static_cast<std::size_t> (out.height));
    const juce::Image::BitmapData data (img, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < out.height; ++y)
    {
        // The cast relies on `renderImage` giving an ARGB image.
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        for (int x = 0; x < out.width; ++x)
        {
            juce::PixelARGB p = line[x];
            // Works on a copy of the pixel. The result holds plain colours, not ones multiplied by
            // alpha, row by row from the top.
            p.unpremultiply();
            out.pixels[static_cast<std::size_t> (y * out.width + x)] = p.getNativeARGB();
        }
    }
    return out;
}

const std::string& fallbackFontFamily() { return detail::fallbackFamily(); }

bool screenshot (Engine& engine, const std::filesystem::path& file, int width, int height)
{
    std::string error;
    if (screenshot (engine, file, width, height, error))
        return true;
    log().error ("screenshot: " + error);
    return false;
}

bool screenshot (Engine& engine, const std::filesystem::path& file, int width, int height, std::string& error)
{
    // At the upper limit the picture alone takes 16384 * 16384 * 4 bytes, which is 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    {
        error = "bad size " + std::to_string (width) + "x" + std::to_string (height);
        return false;
    }
    // Refused before the picture is drawn, and again when it is put in place.
    if (auto why = files::whyNotReplaceable (file); ! why.empty())
    {
        error = why;
        return false;
    }
    const auto img = renderImage (engine, width, height);
    // Passing an error code keeps `create_directories` from throwing; the outcome reported to the
    // caller is that of the final write.
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories (file.parent_path(), ec);
    // The PNG is built in memory first, so a failed encoding returns before the target file is
    // touched.
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (img, stream))
    {
        error = "cannot encode " + file.string();
        return false;
    }
    return files::writeReplacing (file, std::string_view (static_cast<const char*> (stream.getData()), stream.getDataSize()), error);
}
} // namespace engine::ui
