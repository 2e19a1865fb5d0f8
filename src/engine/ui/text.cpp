// Text: font families with a fallback for scripts the main family lacks, line breaking, and the
// label widget's layout and drawing.
#include "engine/ui/render.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

namespace engine::ui
{
namespace detail
{
namespace
{
// The font list is read once per process, so a family installed while the program runs is not
// seen.
const std::set<std::string>& installedFamilies()
{
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        for (auto& n : juce::Font::findAllTypefaceNames())
            out.insert (n.toStdString());
        return out;
    }();
    return names;
}
} // namespace

// Matches family names exactly, including case. Any name that is not installed ends up as the
// fallback, so callers always get a usable name and never an error.
std::string resolveFamily (const std::string& name)
{
    static const std::string fallback = "DejaVu Sans";
    if (name.empty() || name == "Arial" || name == "arial" || name == "System")
        return fallback;
    return installedFamilies().count (name) != 0 ? name : fallback;
}

namespace
{
// A font file that draws `probe`, found through fontconfig (JUCE lists only .ttf/.otf files by
// name, while the CJK fonts of Debian come as .ttc collections).
struct Fallback
{
    std::string family;
    juce::Typeface::Ptr typeface;
};

// Asks fontconfig for the best bold match for the probe character and language, then loads that
// file into memory. Every failure gives an empty Fallback with a null typeface.
Fallback findFallback (FcChar32 probe, const char* lang)
{
    Fallback out;
    // A private configuration for the one lookup, destroyed after it (no process-wide state).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return out;
    FcPattern* pat = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar (cs, probe);
    FcPatternAddCharSet (pat, FC_CHARSET, cs);
    FcPatternAddString (pat, FC_LANG, reinterpret_cast<const FcChar8*> (lang));
    FcPatternAddInteger (pat, FC_WEIGHT, FC_WEIGHT_BOLD);
    // Fontconfig expects both substitutions before a match: first the configuration's rules, then
    // defaults for whatever is still unset.
    FcConfigSubstitute (config, pat, FcMatchPattern);
    FcDefaultSubstitute (pat);
    FcResult res = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch (config, pat, &res))
    {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        FcChar8* fam = nullptr;
        int index = 0;
        FcPatternGetInteger (match, FC_INDEX, 0, &index);
        // FcFontMatch returns the closest font even if it lacks the probe, so the character set is
        // checked again. Only face 0 is accepted, because the typeface is created from the whole
        // file's data with no face index to pass along.
        if (FcPatternGetCharSet (match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar (has, probe)
            && FcPatternGetString (match, FC_FILE, 0, &file) == FcResultMatch && index == 0)
        {
            juce::MemoryBlock data;
            if (juce::File (juce::String::fromUTF8 (reinterpret_cast<const char*> (file))).loadFileAsData (data) && data.getSize() > 0)
            {
                out.typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
                // The strings read from the match belong to it, so the family is copied before
                // FcPatternDestroy.
                if (FcPatternGetString (match, FC_FAMILY, 0, &fam) == FcResultMatch)
                    out.family = reinterpret_cast<const char*> (fam);
            }
        }
        FcPatternDestroy (match);
    }
    FcCharSetDestroy (cs);
    FcPatternDestroy (pat);
    FcConfigDestroy (config);
    // Keeps the pair consistent: a family name is reported only when its typeface was really
    // created.
    if (out.typeface == nullptr)
        out.family.clear();
    return out;
}

const Fallback& cjkFallback()
{
    // The search runs on first use and its result is kept for the whole process, including a
    // failed one. This one font serves every character that needsFallback() picks.
    static const Fallback f = findFallback (0x6F22, "zh-cn");     // 漢
    return f;
}
} // namespace

const std::string& fallbackFamily() { return cjkFallback().family; }

juce::Typeface::Ptr fallbackTypeface() { return cjkFallback().typeface; }
} // namespace detail

namespace
{
// Scripts DejaVu does not cover: Thai, Hangul, CJK and their punctuation, full-width forms.
bool needsFallback (juce::juce_wchar c) noexcept
{
    return (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x9FFF)
        || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF)
        || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

// Characters after which a line may break even without a space (ideographs and kana).
bool breaksAnywhere (juce::juce_wchar c) noexcept
{
    // Each range here also lies inside needsFallback(). Thai and Hangul syllables are left out, so
    // those wrap at spaces like Latin words.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
}

// Needs a non-null fallback typeface; layoutText() checks that first and uses the main font
// otherwise.
juce::Font makeFallbackFont (float size, float spacingX)
{
    juce::Font f (detail::fallbackTypeface());
    f.setHeight (std::max (1.0f, size));
    // JUCE takes kerning as a share of the font height, so 2 units at size 40 become 0.05. The
    // size test avoids a division by zero.
    if (spacingX != 0.0f && size > 0.0f)
        f.setExtraKerningFactor (spacingX / size);
    return f;
}

juce::Font makeFont (const std::string& family, float size, bool bold, bool italic, float spacingX)
{
    int style = juce::Font::plain;
    if (bold)
        style |= juce::Font::bold;
    if (italic)
        style |= juce::Font::italic;
    juce::Font f (juce::String (family), std::max (1.0f, size), style);
    if (spacingX != 0.0f && size > 0.0f)
        f.setExtraKerningFactor (spacingX / size);
    return f;
}

// A stretch of text that wraps as one unit and is drawn in one font. A newline token has no text.
struct Token
{
    juce::String text;
    bool space = false;
    bool fallback = false;
    bool newline = false;
};

// Splits where spaces, the font choice or a line break change. With a fallback font present, "ab
// 漢字\nc" gives "ab", " ", "漢", "字", a newline and "c".
std::vector<Token> tokenize (const juce::String& s)
{
    std::vector<Token> out;
    Token cur;
    auto flush = [&] {
        if (cur.text.isNotEmpty())
            out.push_back (cur);
        cur = {};
    };
    for (auto p = s.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const juce::juce_wchar c = *p;
        if (c == '\n')
        {
            flush();
            Token nl;
            nl.newline = true;
            out.push_back (nl);
            continue;
        }
        const bool sp = c == ' ' || c == '\t';
        // The order of the test matters: plain Latin text never reaches fallbackTypeface() and so
        // never triggers the font search.
        const bool fb = needsFallback (c) && detail::fallbackTypeface() != nullptr;
        // Must flush before the flags below are overwritten, or the finished token would carry the
        // new character's kind.
        if (cur.text.isNotEmpty() && (cur.space != sp || cur.fallback != fb))
            flush();
        cur.space = sp;
        cur.fallback = fb;
        cur.text += (c == '\t' ? juce::juce_wchar (' ') : c);
        // Ending the token here makes every ideograph a unit of its own, so a line can break on
        // either side of it.
        if (breaksAnywhere (c))
            flush();
    }
    flush();
    return out;
}
} // namespace

// Places tokens greedily from left to right and starts a new line when one does not fit. A
// maxWidth of 0 turns wrapping off and a maxLines of 0 means no limit. Without breakWords an
// overlong word stays whole, and the block may come out wider than maxWidth.
TextBlock layoutText (const std::string& text, const std::string& family, float size, bool bold, bool italic,
                      float spacingX, float spacingY, float maxWidth, int maxLines, bool breakWords)
{
    TextBlock block;
    const juce::Font mainFont = makeFont (detail::resolveFamily (family), size, bold, italic, spacingX);
    // The fallback font is looked up (and loaded) only for text that needs it.
    std::optional<juce::Font> fbFont;
    auto fallbackFont = [&] () -> const juce::Font& {
        if (! fbFont)
            fbFont = detail::fallbackTypeface() == nullptr ? mainFont : makeFallbackFont (size, spacingX);
        return *fbFont;
    };
    block.lineHeight = size + spacingY;
    // Taken from the main font alone, so runs in the fallback font sit on the same baseline.
    block.ascent = mainFont.getAscent();

    // Starting with one line keeps lines.back() valid. It also means empty text still measures one
    // line high.
    std::vector<TextLine> lines (1);
    float x = 0.0f;
    auto addPiece = [&] (const juce::Font& f, const juce::String& piece, float width) {
        auto& runs = lines.back().runs;
        // Neighbouring pieces in the same font are joined into one run, which keeps the position
        // of its first piece.
        if (! runs.empty() && runs.back().font == f)
        {
            runs.back().text += piece;
            runs.back().width += width;
        }
        else
            runs.push_back ({ f, piece, x, width });
        x += width;
    };
    auto newLine = [&] {
        lines.emplace_back();
        x = 0.0f;
    };
    for (auto& t : tokenize (juce::String::fromUTF8 (text.c_str())))
    {
        if (t.newline)
        {
            newLine();
            continue;
        }
        const juce::Font& f = t.fallback ? fallbackFont() : mainFont;
        const float wt = f.getStringWidthFloat (t.text);
        // The 0.01 absorbs rounding in the summed widths. The test on x keeps a word that is too
        // wide from leaving an empty line before it.
        if (maxWidth > 0.0f && x + wt > maxWidth + 0.01f && x > 0.0f)
        {
            if (t.space)
                continue;           // a space at a break is dropped
            newLine();
        }
        // Any text already on the line has caused a break above, so an overlong word starts here
        // at x = 0.
        if (breakWords && maxWidth > 0.0f && wt > maxWidth + 0.01f && ! t.space)
        {
            // A word longer than the line: break it between characters.
            juce::String piece;
            float pw = 0.0f;
            for (auto p = t.text.getCharPointer(); ! p.isEmpty(); ++p)
            {
                const juce::String ch = juce::String::charToString (*p);
                const float cw = f.getStringWidthFloat (ch);
                // Requiring something on the line first guarantees at least one character per
                // line, even when a single glyph is wider than the limit. With a width of 50 and
                // characters of 20, "abcde" becomes "ab", "cd" and "e".
                if (x + pw + cw > maxWidth + 0.01f && (x > 0.0f || pw > 0.0f))
                {
                    if (piece.isNotEmpty())
                        addPiece (f, piece, pw);
                    newLine();
                    piece = {};
                    pw = 0.0f;
                }
                piece += ch;
                pw += cw;
            }
            // The rest stays on the open line, so the next token can continue after it.
            if (piece.isNotEmpty())
                addPiece (f, piece, pw);
            continue;
        }
        addPiece (f, t.text, wt);
    }
    // Cut before the widths are taken, so dropped lines do not count towards the block's width.
    if (maxLines > 0 && static_cast<int> (lines.size()) > maxLines)
        lines.resize (static_cast<std::size_t> (maxLines));
    for (auto& l : lines)
    {
        // Trailing spaces do not count for alignment.
        while (! l.runs.empty() && l.runs.back().text.trimEnd().isEmpty())
            l.runs.pop_back();
        if (! l.runs.empty())
        {
            auto& last = l.runs.back();
            const auto trimmed = last.text.trimEnd();
            if (trimmed.length() != last.text.length())
            {
                last.text = trimmed;
                // Measured again because the stored width still includes the spaces just removed.
                last.width = last.font.getStringWidthFloat (trimmed);
            }
            l.width = last.x + last.width;
        }
        block.width = std::max (block.width, l.width);
    }
    block.lines = std::move (lines);
    const auto n = static_cast<float> (block.lines.size());
    // Spacing counts only between lines: three lines of size 40 with spacing 10 are 120 + 20 = 140
    // high.
    block.height = n > 0 ? n * size + (n - 1) * spacingY : 0.0f;
    return block;
}

// Works in text space, with y down and (x, y) as the box's top left corner; the transform takes
// the result to the screen. A 150 wide line in a 200 wide box starts at 25 when centred and at 50
// when right-aligned.
void drawText (juce::Graphics& g, const TextBlock& block, float x, float y, float boxWidth, HAlign align,
               juce::Colour colour, const juce::AffineTransform& t)
{
    juce::GlyphArrangement ga;
    for (std::size_t i = 0; i < block.lines.size(); ++i)
    {
        const auto& line = block.lines[i];
        float off = x;
        if (align == HAlign::centre)
            off += (boxWidth - line.width) * 0.5f;
        else if (align == HAlign::right)
            off += boxWidth - line.width;
        const float baseline = y + static_cast<float> (i) * block.lineHeight + block.ascent;
        for (auto& r : line.runs)
            ga.addLineOfText (r.font, r.text, off + r.x, baseline);
    }
    g.setColour (colour);
    ga.draw (g, t);
}

// ---- labels ----------------------------------------------------------------------------------

struct Label::Layout
{
    // What the layout was made from.
    std::string text, font;
    int fontSize = 0;
    bool bold = false, italic = false;
    float spacingX = 0, spacingY = 0, w = 0, h = 0;
    Overflow overflow {};
    int maxLines = 0;

    TextBlock block;
    // The font size the text was laid out at, which is below fontSize after shrinking.
    float finalSize = 0.0f;

    // Glyphs at screen size for the last pixel scale (drawn with a translation only, so that the
    // glyph cache serves them).
    float glyphScale = -1.0f;
    // The cached glyph positions already include the alignment offsets, so both alignments are
    // part of the cache's key.
    HAlign glyphAlign {};
    VAlign glyphVAlign {};
    juce::GlyphArrangement glyphs;
    juce::Rectangle<float> glyphBox;
};

Label::~Label() = default;

void Label::setText (std::string t)
{
    if (t == str)
        return;
    str = std::move (t);
    // In these two modes the text decides the widget's size, so it is updated at once and callers
    // can read the new size straight away. The other modes wait until layout() is next needed.
    if (overflow == Overflow::resizeFreely || overflow == Overflow::resizeHeight)
        update();
}

// Returns the cached layout if every input still matches, and otherwise builds a new one. The
// inputs are compared by value because font, fontSize and the rest are public fields that can
// change without a call.
const Label::Layout& Label::layout() const
{
    auto& c = cache;
    // A side that the mode computes itself is left out of the comparison. Otherwise update() would
    // make the layout stale just by storing the measured size.
    const bool fresh = c && c->text == str && c->font == font && c->fontSize == fontSize && c->bold == bold && c->italic == italic
                    && c->spacingX == spacingX && c->spacingY == spacingY && c->overflow == overflow && c->maxLines == maxLines
                    && (overflow == Overflow::resizeFreely || c->w == w) && (overflow == Overflow::resizeFreely || overflow == Overflow::resizeHeight || c->h == h);
    if (fresh)
        return *c;
    // A fresh Layout also starts with a glyphScale of -1, which makes draw() rebuild the screen
    // glyphs.
    auto l = std::make_shared<Layout>();
    l->text = str;
    l->font = font;
    l->fontSize = fontSize;
    l->bold = bold;
    l->italic = italic;
    l->spacingX = spacingX;
    l->spacingY = spacingY;
    l->w = w;
    l->h = h;
    l->overflow = overflow;
    l->maxLines = maxLines;
    float size = static_cast<float> (std::max (1, fontSize));
    switch (overflow)
    {
        case Overflow::resizeFreely:
            l->block = layoutText (str, font, size, bold, italic, spacingX, spacingY, 0.0f, maxLines);
            break;
        case Overflow::resizeHeight:
            l->block = layoutText (str, font, size, bold, italic, spacingX, spacingY, w, maxLines);
            break;
        case Overflow::clampContent:
        {
            // Solves n * size + (n - 1) * spacingY <= h for n, with half a unit of tolerance. For
            // h = 140, size 40 and spacing 10 that is 150.5 / 50, so 3 lines.
            int fit = static_cast<int> (std::floor ((h + spacingY + 0.5f) / std::max (1.0f, size + spacingY)));
            // A box lower than one line still shows its first line.
            fit = std::max (1, fit);
            if (maxLines > 0)
                fit = std::min (fit, maxLines);
            l->block = layoutText (str, font, size, bold, italic, spacingX, spacingY, w, fit);
            break;
        }
        case Overflow::shrinkContent:
            for (;;)
            {
                // Letter spacing shrinks with the font, so 2 units at size 40 become 1 at size 20;
                // line spacing keeps its full value. Words are not broken here, so one that is too
                // wide fails the width test and forces a smaller size.
                l->block = layoutText (str, font, size, bold, italic, spacingX * size / static_cast<float> (std::max (1, fontSize)),
                                       spacingY, w, maxLines, false);
                const bool fits = l->block.height <= h + 0.5f && l->block.width <= w + 0.5f;
                if (fits || size <= 4.0f)
                {
                    if (! fits)     // still too long at the smallest size: break inside words
                        l->block = layoutText (str, font, size, bold, italic, spacingX, spacingY, w, maxLines, true);
                    break;
                }
                // Steps down by about 8 percent: 40, 36, 33, 30 and so on. Rounding down makes
                // each step strictly smaller, and the floor of 4 ends the loop.
                size = std::max (4.0f, std::floor (size * 0.92f));
            }
            break;
    }
    l->finalSize = size;
    c = std::move (l);
    return *c;
}

Vec2 Label::printedSize() const
{
    const auto& l = layout();
    return { l.block.width, l.block.height };
}

float Label::finalFontSize() const { return layout().finalSize; }

// Copies the measured text size into the widget. With resizeHeight the width is an input to the
// wrapping and is left alone.
void Label::update()
{
    if (overflow == Overflow::resizeFreely)
    {
        const auto p = printedSize();
        if (p.x != w || p.y != h)
        {
            w = p.x;
            h = p.y;
        }
    }
    else if (overflow == Overflow::resizeHeight)
    {
        const auto p = printedSize();
        if (p.y != h)
            h = p.y;
    }
}

// Draws through one of two paths: an upright, evenly scaled label uses glyphs cached at screen
// size, and any other transform goes through drawText(). Both place the lines by the same
// alignment rules, which drawnBounds() repeats, so a change to one has to be made in all three.
void Label::draw (Canvas& canvas, Colour finalColour) const
{
    if (str.empty())
        return;
    // draw() is const but fills the glyph cache. The write is valid because layout() creates the
    // object as a non-const Layout.
    auto& l = const_cast<Layout&> (layout());
    const Bounds b = localBounds();
    // Distance from the box's top edge down to the text. It goes negative when the text is taller
    // than the box: 140 in a box of 100, in the middle, gives -20.
    float top = 0.0f;
    if (vAlign == VAlign::middle)
        top = (b.height() - l.block.height) * 0.5f;
    else if (vAlign == VAlign::bottom)
        top = b.height() - l.block.height;
    // Text space: y down from the box's top left corner.
    const detail::Affine textToLocal { 1, 0, 0, -1, b.xMin, b.yMax };
    const detail::Affine m = canvas.toScreen().then (textToLocal);
    auto& g = canvas.graphics();
    const juce::Colour main = toJuce (finalColour);
    // The effect fades with the label: an effect alpha of 0.6 on a label at 0.5 is drawn at 0.3.
    const juce::Colour fx = toJuce ({ effectColour.r, effectColour.g, effectColour.b, effectColour.a * finalColour.a });

    // True only without rotation, mirroring or uneven scaling, since one font height has to serve
    // both axes.
    const bool simple = m.isAxisAligned() && m.a > 0.0f && std::abs (m.a - m.d) < 1e-4f;
    if (simple)
    {
        // Glyphs laid out at screen size once per scale and drawn with a translation.
        const float s = m.a;
        if (l.glyphScale != s || l.glyphAlign != hAlign || l.glyphVAlign != vAlign)
        {
            l.glyphs.clear();
            for (std::size_t i = 0; i < l.block.lines.size(); ++i)
            {
                const auto& line = l.block.lines[i];
                float off = 0.0f;
                if (hAlign == HAlign::centre)
                    off = (b.width() - line.width) * 0.5f;
                else if (hAlign == HAlign::right)
                    off = b.width() - line.width;
                const float baseline = top + static_cast<float> (i) * l.block.lineHeight + l.block.ascent;
                for (auto& r : line.runs)
                {
                    juce::Font f = r.font;
                    // The font height and the positions are both multiplied by the scale, so
                    // drawing needs no further scaling. At 1.5 a size 40 font is laid out at 60
                    // pixels.
                    f.setHeight (r.font.getHeight() * s);
                    l.glyphs.addLineOfText (f, r.text, (off + r.x) * s, baseline * s);
                }
            }
            l.glyphScale = s;
            l.glyphAlign = hAlign;
            l.glyphVAlign = vAlign;
        }
        // Colour is not stored with the glyphs, so the effect and the main text share one
        // arrangement.
        auto drawAt = [&] (float dx, float dy, juce::Colour c) {
            g.setColour (c);
            l.glyphs.draw (g, juce::AffineTransform::translation (m.tx + dx, m.ty + dy));
        };
        // Converts the distance from UI units to pixels, as the glyphs are already in pixels.
        const float d = effectDistance * s;
        if (effect == TextEffect::shadow)
            drawAt (d, d, fx);
        else if (effect == TextEffect::outline)
            for (auto [dx, dy] : { std::pair { -d, 0.0f }, { d, 0.0f }, { 0.0f, -d }, { 0.0f, d } })
                drawAt (dx, dy, fx);
        // Drawn last so that the text covers its own shadow or outline.
        drawAt (0, 0, main);
        return;
    }
    // JUCE takes the matrix row by row, so c comes before b: x becomes a * x + c * y + tx.
    const juce::AffineTransform t { m.a, m.c, m.tx, m.b, m.d, m.ty };
    // The offset is applied in text space, so the shadow turns and scales with the label.
    if (effect == TextEffect::shadow)
        drawText (g, l.block, effectDistance, top + effectDistance, b.width(), hAlign, fx, t);
    drawText (g, l.block, 0.0f, top, b.width(), hAlign, main, t);
}

// A new field that changes how the label looks has to be added here. If it also affects line
// breaking, the comparison in layout() needs it too.
std::uint64_t Label::drawState() const noexcept
{
    detail::Hasher h;
    h.add (Widget::drawState()).add (str).add (font).add (fontSize).add (bold).add (italic).add (spacingX).add (spacingY);
    h.add (overflow).add (hAlign).add (vAlign).add (maxLines).add (effect).add (effectColour).add (effectDistance);
    return h.h;
}

Bounds Label::drawnBounds() const
{
    const Bounds b = localBounds();
    if (str.empty())
        return b;
    // The text block as draw() places it (it may overflow the box), with room for glyphs that
    // reach past their advance and for the shadow or outline.
    const auto& l = layout();
    float top = 0.0f;
    if (vAlign == VAlign::middle)
        top = (b.height() - l.block.height) * 0.5f;
    else if (vAlign == VAlign::bottom)
        top = b.height() - l.block.height;
    // Starting from the box means that only overflowing lines widen the range. A 140 wide line
    // centred in a box of 100 starts at -20 and ends at 120.
    float left = 0.0f, right = b.width();
    for (const auto& line : l.block.lines)
    {
        float off = 0.0f;
        if (hAlign == HAlign::centre)
            off = (b.width() - line.width) * 0.5f;
        else if (hAlign == HAlign::right)
            off = b.width() - line.width;
        left = std::min (left, off);
        right = std::max (right, off + line.width);
    }
    // Half a line on each side, plus the effect's distance: size 40 without spacing and a shadow
    // of 2 give 22.
    const float margin = std::max (l.block.lineHeight, static_cast<float> (fontSize)) * 0.5f
                         + (effect != TextEffect::none ? std::abs (effectDistance) : 0.0f);
    // Text offsets run downwards while the bounds have y up, so the vertical offsets are
    // subtracted from yMax.
    Bounds out { b.xMin + left - margin, b.yMax - top - l.block.height - margin, b.xMin + right + margin, b.yMax - top + margin };
    // The result also covers the whole box, even where a short text leaves most of it empty.
    out.xMin = std::min (out.xMin, b.xMin);
    out.yMin = std::min (out.yMin, b.yMin);
    out.xMax = std::max (out.xMax, b.xMax);
    out.yMax = std::max (out.yMax, b.yMax);
    return out;
}

std::string Label::describe() const
{
    std::ostringstream s;
    std::string esc;
    for (char c : str)
    {
        // Quotes and backslashes get a backslash so that they cannot end the JSON string early.
        // Working byte by byte is fine for UTF-8, whose multi-byte characters contain neither of
        // them.
        if (c == '"' || c == '\\')
            esc += '\\';
        if (c == '\n')
        {
            esc += "\\n";
            continue;
        }
        esc += c;
    }
    s << Widget::describe() << ",\"text\":\"" << esc << "\",\"fontSize\":" << fontSize;
    return s.str();
}

// ---- localized text --------------------------------------------------------------------------

void LocalizedText::start() { refresh(); }

// Compares revision numbers in each update, so the text is looked up again only after the tables
// or the language have changed.
void LocalizedText::update()
{
    if (localization (object().engine()).revision() != seenRevision)
        refresh();
}

void LocalizedText::refresh()
{
    auto& loc = localization (object().engine());
    // Recorded before the empty-key return, or a component without a key would refresh on every
    // update. Since only the revision is watched, code that changes the key later has to call
    // refresh() itself.
    seenRevision = loc.revision();
    if (key.empty())
        return;
    if (auto* l = object().getComponent<Label>())
        l->setText (loc.get (key));
}
} // namespace engine::ui
