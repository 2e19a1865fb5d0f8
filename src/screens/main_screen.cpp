// The main screen's layout. Every position is in UI units of the 1920 x 1080 design, relative to
// the region (its centre) that holds it; the regions are anchored to the screen.
#include "screens/main_screen.h"

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <array>
#include <string>

namespace screens
{
namespace
{
namespace ui = engine::ui;
using engine::Colour;
using engine::SceneObject;

// Depths: backgrounds below the panels, pads and buttons above them, captions on top.
constexpr int depthBack = -100, depthPanel = -50, depthPad = 10, depthBar = 12, depthCaption = 20;
// Panel groups: the centre's tool panels over the screen, overlays over everything.
constexpr int groupTools = 2, groupEffects = 3, groupGyro = 15, groupRecordings = 20, groupFollowUs = 25,
              groupMessage = 30, groupTutorial = 40, groupPause = 50;

const Colour white { 1, 1, 1, 1 };
// `dim` is for secondary captions, `orange` for titles and readouts.
const Colour dim { 0.72f, 0.74f, 0.8f, 1 };
const Colour orange = Colour::fromHex ("#EFC589");

// Carries what the region functions share, with helpers that add a component, set it up and return
// it for further changes. `atlas` and `root` start empty: the atlas must be loaded before the
// first sprite is made, and the root set before the first region is anchored.
class Builder
{
public:
    Builder (engine::Screen& s, engine::Engine& eng) : screen (s), e (eng) {}

    engine::Screen& screen;
    engine::Engine& e;
    std::shared_ptr<ui::Atlas> atlas;
    SceneObject* root = nullptr;

    // Theme art, as opposed to `res`, which loads art kept outside the theme folder: res ("Bkg1/01
    // top bar") reads "resources/Bkg1/01 top bar".
    std::shared_ptr<ui::Texture> tex (const std::string& name) { return ui::loadTexture (e, "textures/orange/" + name); }
    std::shared_ptr<ui::Texture> res (const std::string& path) { return ui::loadTexture (e, "resources/" + path); }

    // Position is an offset from the parent, with y growing upwards. The order of calls sets the
    // child index, which some callers rely on.
    SceneObject& child (SceneObject& parent, const std::string& name, const std::string& tag = {}, float x = 0, float y = 0)
    {
        auto& o = parent.createChild (name, tag);
        o.localPosition = { x, y, 0 };
        return o;
    }

    // A widget with a size but no picture. It gives a region bounds that others can anchor to, and
    // an alpha that can hide everything beneath it.
    ui::Widget& box (SceneObject& o, float w, float h, int depth = 0)
    {
        auto& wd = o.addComponent<ui::Widget>();
        wd.setSize (w, h);
        wd.depth = depth;
        return wd;
    }

    // Takes the texture by value and moves it on, so the widget gets this reference without an
    // extra copy.
    ui::TextureWidget& texture (SceneObject& o, std::shared_ptr<ui::Texture> t, float w, float h, int depth)
    {
        auto& wd = o.addComponent<ui::TextureWidget>();
        wd.setTexture (std::move (t));
        wd.setSize (w, h);
        wd.depth = depth;
        return wd;
    }

    // A texture drawn with fixed corners (panels and bars stretched to any size).
    ui::TextureWidget& sliced (SceneObject& o, std::shared_ptr<ui::Texture> t, float w, float h, int depth, int border, float scale = 1.0f)
    {
        auto& wd = texture (o, std::move (t), w, h, depth);
        wd.borderLeft = wd.borderRight = wd.borderTop = wd.borderBottom = border;
        wd.borderScale = scale;
        return wd;
    }

    // The name refers to a sprite in `atlas`. The size is set after the name, so the caller's size
    // is the one that stands.
    ui::Sprite& sprite (SceneObject& o, const std::string& name, float w, float h, int depth)
    {
        auto& s = o.addComponent<ui::Sprite>();
        s.atlas = atlas;
        s.setSprite (name);
        s.setSize (w, h);
        s.depth = depth;
        return s;
    }

    // Here w and h are limits rather than a guide: text too long for them, such as a longer
    // translation, is shrunk to fit.
    ui::Label& label (SceneObject& o, const std::string& text, float w, float h, int size, int depth = depthCaption)
    {
        auto& l = o.addComponent<ui::Label>();
        l.setText (text);
        l.setSize (w, h);
        l.fontSize = size;
        l.depth = depth;
        l.colour = white;
        l.overflow = ui::Overflow::shrinkContent;
        return l;
    }

    // A label whose text comes from the language table.
    ui::Label& localized (SceneObject& o, const std::string& key, float w, float h, int size, int depth = depthCaption)
    {
        // The translation is read at once, so a language must be selected before the first call.
        // The key stays on the object in LocalizedText.
        auto& l = label (o, ui::localization (e).get (key), w, h, size, depth);
        o.addComponent<ui::LocalizedText> (key);
        return l;
    }

    std::string text (const std::string& key) { return ui::localization (e).get (key); }

    // Reuses an existing touch area, so calling it twice on an object does not stack a second one.
    ui::TouchArea& touch (SceneObject& o)
    {
        if (auto* t = o.getComponent<ui::TouchArea>())
            return *t;
        return o.addComponent<ui::TouchArea>();
    }

    // A square icon button with a caption under it (child "Caption", tagged "Labels").
    SceneObject& iconButton (SceneObject& parent, const std::string& name, const std::string& texName, float x, float y,
                             const std::string& captionKey, float size = 112, const std::string& tag = {})
    {
        // The button's origin is its centre, so the caption hangs half the size plus 20 below it:
        // at the default 112 that is 56 + 20 = 76 units. An empty key makes no caption child at
        // all.
        auto& b = child (parent, name, tag, x, y);
        texture (b, tex (texName), size, size, depthPad);
        touch (b);
        if (! captionKey.empty())
        {
            auto& c = child (b, "Caption", names::labelTag, 0, -size * 0.5f - 20);
            auto& l = localized (c, captionKey, size + 48, 30, 24);
            l.colour = dim;
        }
        return b;
    }

    // The progress indicator every pad carries as its first child: a dark track with the sprite
    // "Up" growing from the left, hidden until the pad plays.
    void padBar (SceneObject& pad, float padW, float padH)
    {
        // It lies over the dash the pad art draws near its bottom edge.
        auto& bar = child (pad, "Bar", {}, 0, -padH * 0.5f + padH * 0.2f);
        // For a pad 118 high the bar's centre lies at -59 + 23.6 = -35.4. Its width is half the
        // pad's, 59 units.
        auto& back = sprite (bar, "bar back", padW * 0.5f, 8, depthBar);
        back.colour = Colour { 0.05f, 0.05f, 0.07f, 0.45f };
        auto& up = child (bar, "Up");
        auto& fill = sprite (up, "bar fill", 8, 8, depthBar + 1);
        fill.pivot = { 0.0f, 0.5f };
        // Left and right edges are both tied to the bar's left end, so the fill starts with no
        // width. Moving the right anchor from 0 towards 1 makes it grow; bottom and top keep it at
        // the bar's height.
        fill.setAnchor (ui::Edge::left, &bar, 0.0f);
        fill.setAnchor (ui::Edge::right, &bar, 0.0f);
        fill.setAnchor (ui::Edge::bottom, &bar, 0.0f);
        fill.setAnchor (ui::Edge::top, &bar, 1.0f);
        bar.setActive (false);
    }

    // Ties all four edges to the target. A positive inset pulls every edge inwards, which is why
    // it is negated for the right and top. The size given to the widget earlier is just a starting
    // value.
    void stretch (ui::Widget& w, SceneObject& target, float inset = 0)
    {
        w.setAnchors (&target, 0, 0, 1, 1, inset, inset, -inset, -inset);
    }
};

// ---- regions ---------------------------------------------------------------------------------

void buildLoopPanel (Builder& b, SceneObject& scroll, SceneObject*& loopPanel)
{
    auto& panel = b.child (scroll, "LoopPanel");
    auto& pw = b.sliced (panel, b.res ("Bkg1/02 loop panel"), 720, 776, depthPanel, 40);
    // The arguments are the relative left, bottom, right and top, then the unit offsets in the
    // same order. From 12 to 732 gives a fixed width of 720; at a height of 1080 the panel runs
    // from 148 to 924, which is 776. The margins leave 12 units to the bars, which are 136 and 144
    // high.
    pw.setAnchors (b.root, 0, 0, 0, 1, 12, 148, 732, -156);
    loopPanel = &panel;

    // Parallel to the row letters: entry r is the caption of row r, so both must change together.
    static const char* rowKeys[] = { "rowDrums", "rowTune", "rowVocals", "rowBass", "rowPercussion", "rowBackground" };
    const float padSize = 118, pitch = 128;
    const float padX0 = -115;               // first pad's centre, relative to the panel
    auto& captions = b.child (panel, "RowLabels");
    b.box (captions, 0, 0);
    for (int r = 0; r < 6; ++r)
    {
        const std::string letter (1, names::rowLetters[r]);
        // Rows run downwards from 320 in steps of 128, which puts the sixth at -320 and centres
        // the block in the panel.
        const float y = 320 - pitch * static_cast<float> (r);
        auto& cap = b.child (captions, "RowLabel_" + letter, names::labelTag, -268, y);
        auto& l = b.localized (cap, rowKeys[r], 150, 60, 30);
        l.hAlign = ui::HAlign::left;
        l.colour = dim;

        // The row: exactly four pads, its widget hides them all.
        auto& row = b.child (panel, letter, names::rowTag, padX0 + 1.5f * pitch, y);
        // Just large enough for its pads: 4 * 118 + 3 * 10 = 502 units.
        b.box (row, 4 * padSize + 3 * (pitch - padSize), padSize);
        for (int k = 0; k < 4; ++k)
        {
            // Offsets are -192, -64, 64 and 192 from the row's centre at 77, so the pads stand at
            // -115, 13, 141 and 269 in the panel. The names, "A1" and so on, are what the
            // instrument and the key map look up.
            auto& pad = b.child (row, letter + std::to_string (k + 1), {}, (static_cast<float> (k) - 1.5f) * pitch, 0);
            b.texture (pad, b.tex ("pad " + letter + " off"), padSize, padSize, depthPad);
            b.touch (pad);
            // Called before the pad gets any other child, which makes the bar child 0.
            b.padBar (pad, padSize, padSize);
        }
    }

    // The knob panel in the rows' place: one knob per loop pad, hidden until a knob tool opens.
    auto& knobs = b.child (panel, "KnobPanel", names::knobPanelTag);
    auto& kw = b.box (knobs, 720, 776);
    // Zero alpha on this one widget hides all the knobs, while the objects stay in place to be
    // found by name.
    kw.setAlpha (0.0f);
    for (int r = 0; r < 6; ++r)
    {
        const std::string letter (1, names::rowLetters[r]);
        for (int k = 0; k < 4; ++k)
        {
            const std::string pad = letter + std::to_string (k + 1);
            // The same grid as the pads, raised by 8 units: knob "K_B2" is at x = -115 + 128 = 13
            // and y = 320 - 128 + 8 = 200.
            auto& knob = b.child (knobs, "K_" + pad, names::knobTag, padX0 + pitch * static_cast<float> (k), 320 - pitch * static_cast<float> (r) + 8);
            b.sprite (knob, "knob no spin ", 104, 104, depthPad);
            b.touch (knob).followWidget = true;
            auto& lightsObj = b.child (knob, "Lights", names::knobSpriteTag);
            auto& lights = b.sprite (lightsObj, "lights on", 104, 104, depthPad + 1);
            lights.type = ui::SpriteType::filled;
            lights.fillDirection = ui::FillDirection::radial360;
            // The lit arc starts at -135 degrees and can cover 270, leaving a quarter circle
            // unlit. An amount of 1 lights the whole arc; 0.5 would light 135 degrees.
            lights.fillOrigin = -135.0f;
            lights.fillSweep = 270.0f;
            lights.fillAmount = 1.0f;
            auto& name = b.child (knob, "Label", names::labelTag, 0, -58);
            b.label (name, pad, 100, 24, 20).colour = dim;
        }
    }
    // Carries the same tag as the knob panel itself, so a search by that tag finds this label too.
    auto& mode = b.child (knobs, "KnobMode", names::knobPanelTag, -268, 368);
    auto& ml = b.localized (mode, "volume", 150, 26, 20);
    ml.hAlign = ui::HAlign::left;
    ml.colour = orange;
}

void buildOneShots (Builder& b, SceneObject& scroll, SceneObject& centre)
{
    // The one tool panel over the centre that starts visible. The piano and the effects start at
    // zero alpha, and the button for this panel starts with its "on" art to match.
    auto& panel = b.child (scroll, "OneShotsPanel");
    auto& bg = b.sliced (panel, b.tex ("panel"), 816, 776, 0, 48);
    b.stretch (bg, centre);
    panel.addComponent<ui::Panel>().panelDepth = groupTools;
    // Three rows of one-shot pads, and under them the row of sampler pads.
    const float size = 150, gap = 22;
    for (int i = 0; i < 12; ++i)
    {
        // Index 6 gives column 2 and row 1: pad "S7" at x = 0.5 * 172 = 86 and y = 24. The 24
        // lifts the block to make room for the sampler row.
        const int col = i % 4, row = i / 4;
        auto& pad = b.child (panel, "S" + std::to_string (i + 1), names::oneShotTag, (static_cast<float> (col) - 1.5f) * (size + gap),
                             (1.0f - static_cast<float> (row)) * (size + gap) + 24);
        // Columns spread over the panel's width (wide screens give them more room).
        auto& pw = b.texture (pad, b.tex ("oneshot off"), size, size, depthPad);
        // Centres the pad on 1/8, 3/8, 5/8 or 7/8 of the panel; the offset is half the pad's size.
        // In a panel 816 wide the centres lie at 102, 306, 510 and 714, 204 units apart instead of
        // the 172 laid out above.
        pw.setAnchor (ui::Edge::left, &panel, (2.0f * static_cast<float> (col) + 1.0f) / 8.0f, -size * 0.5f);
        b.touch (pad);
        b.padBar (pad, size, size);
    }
    auto& title = b.child (panel, "OneShotsTitle", names::labelTag, 0, 318);
    b.localized (title, "oneShots", 500, 44, 32).colour = orange;

    // The sampler pads: each records a sample from the microphone and plays it; the progress line
    // on the pad grows while it records.
    auto& sampler = b.child (panel, "SamplerPads", {}, 0, -316);
    b.box (sampler, 4 * (size + gap), 104);
    auto& caption = b.child (sampler, "SamplerTitle", names::labelTag, 0, 72);
    b.localized (caption, "sampler", 300, 30, 24).colour = dim;
    for (int i = 0; i < 4; ++i)
    {
        auto& pad = b.child (sampler, "Sampler" + std::to_string (i + 1), {}, (static_cast<float> (i) - 1.5f) * (size + gap), 0);
        auto& pw = b.texture (pad, b.tex ("sampler pad off"), 104, 104, depthPad);
        // The same eighths of the same panel as the one-shots, so the columns line up at any
        // width. Anchoring to the sampler box would break that, because its width is fixed.
        pw.setAnchor (ui::Edge::left, &panel, (2.0f * static_cast<float> (i) + 1.0f) / 8.0f, -52);
        b.touch (pad);
        auto& progress = b.child (pad, "LAFM_progress_bar", {}, 0, -34);
        b.sprite (progress, "bar back", 78, 8, depthBar).setAlpha (0.0f);
        auto& line = b.child (progress, "LAFM_progress_line");
        auto& lw = b.sprite (line, "bar fill", 8, 8, depthBar + 1);
        lw.colour = Colour { 1.0f, 0.35f, 0.3f, 1 };
        // Starts over the first fifth of the bar, 15.6 of its 78 units. The right anchor is the
        // value to move for progress.
        lw.setAnchors (&progress, 0, 0, 0.2f, 1);
    }
}

// Builds a vertical slider with a button below and a caption above. The inner names, such as
// "VerticalSliderB_slider", are the same in every slider, so they have to be looked up beneath the
// slider's own named object.
void slider (Builder& b, SceneObject& parent, const std::string& name, float x, float y, const std::string& buttonTex,
             const std::string& captionKey)
{
    auto& s = b.child (parent, name, {}, x, y);
    b.box (s, 96, 520);
    auto& track = b.child (s, "VerticalSliderB_slider", {}, 0, 40);
    b.texture (track, b.tex ("vslider track"), 44, 380, depthPad);
    b.touch (track);
    auto& fill = b.child (track, "Fill");
    b.texture (fill, b.tex ("vslider fill"), 44, 380, depthPad + 1);
    auto& thumb = b.child (track, "Thumb");
    b.texture (thumb, b.tex ("vslider thumb"), 84, 84, depthPad + 2);
    // Track and thumb each have a touch area, so a finger can land on either.
    b.touch (thumb);
    auto& bar = track.addComponent<ui::Slider>();
    // The slider keeps pointers to the fill and the thumb, both children of the track. Parts and
    // direction are set before the value, so the first value is applied to a complete slider.
    bar.foreground = &fill;
    bar.thumb = &thumb;
    bar.direction = ui::BarDirection::bottomToTop;
    // The starting value is chosen by object name: "VolumeSlider" gets 0.782, any other name the
    // middle. Renaming that object would change its start.
    bar.setValue (name == "VolumeSlider" ? 0.782f : 0.5f);
    auto& button = b.child (s, "VerticalSliderB_button", {}, 0, -210);
    b.texture (button, b.tex (buttonTex), 84, 84, depthPad);
    b.touch (button);
    auto& cap = b.child (s, "Caption", names::labelTag, 0, 248);
    b.localized (cap, captionKey, 140, 30, 24).colour = dim;
}

void buildPiano (Builder& b, SceneObject& scroll, SceneObject& centre)
{
    auto& panel = b.child (scroll, "PianoPanel");
    auto& bg = b.sliced (panel, b.tex ("panel"), 816, 776, 0, 48);
    b.stretch (bg, centre);
    // Starts hidden. The key map tests this widget's visibility to decide who owns the piano's
    // keys, so until the panel is shown they all play the pads.
    bg.setAlpha (0.0f);
    panel.addComponent<ui::Panel>().panelDepth = groupTools;

    // The keyboard: its keys are built from the template "12Keys_key" inside "12Keys_anchor".
    auto& kb = b.child (panel, "12Keys", {}, 0, -40);
    b.box (kb, 560, 420);
    auto& anchor = b.child (kb, "12Keys_anchor");
    auto& aw = b.box (anchor, 560, 420);
    b.stretch (aw, kb);
    auto& key = b.child (anchor, "12Keys_key");
    auto& kw = b.texture (key, b.tex ("key white left off"), 80, 420, depthPad);
    // The template is one white key wide: a seventh of the octave, 560 / 7 = 80 units, at full
    // height.
    kw.setAnchors (&anchor, 0, 0, 1.0f / 7.0f, 1);
    // Two touch areas split the key at half height: collider1 takes the upper half, collider2 the
    // lower.
    for (auto [name, lo, hi] : { std::tuple { "12Keys_key_collider1", 0.5f, 1.0f }, std::tuple { "12Keys_key_collider2", 0.0f, 0.5f } })
    {
        auto& c = b.child (key, name);
        auto& cw = b.box (c, 80, 210, depthPad);
        cw.setAnchors (&key, 0, lo, 1, hi);
        b.touch (c);
    }
    auto& sounders = b.child (kb, "12Keys_sounder_anchor");
    b.child (sounders, "12Keys_sounder_element");
    auto& help = b.child (kb, "12Keys_anchor_Help");
    b.box (help, 560, 420);
    auto& helpPanel = b.child (help, "12Keys_anchor_HelpPanel");
    auto& hw = b.box (helpPanel, 560, 420, depthCaption);
    // The help panel covers the same rectangle as the keyboard, so the fractions used for the
    // labels below are fractions of the keyboard.
    b.stretch (hw, kb);
    // Labels over the keys, chromatically from C: white keys near their bottom, black keys higher.
    static const char* keyNames[] = { "A", "W", "S", "E", "D", "F", "T", "G", "Y", "H", "U", "J" };
    // Indexed by semitone from C. An entry of -1 means the note is not of that colour, and each
    // note has a place in exactly one of the two tables.
    static const float whiteAt[] = { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 };
    static const float blackAfter[] = { -1, 1, -1, 2, -1, -1, 4, -1, 5, -1, 6, -1 };
    for (int n = 0; n < 12; ++n)
    {
        auto& l = b.child (helpPanel, "Label_" + std::to_string (n + 1));
        auto& lw = b.label (l, keyNames[n], 60, 40, 28, depthCaption);
        const bool onWhite = whiteAt[n] >= 0;
        // White keys are labelled at the middle of their seventh, black keys on the border between
        // two. Semitone 0 gives 0.5 / 7, or 40 units of 560; semitone 6 gives 4 / 7, or 320 units.
        // The -30 below centres the 60-unit label on that point.
        const float rel = onWhite ? (whiteAt[n] + 0.5f) / 7.0f : blackAfter[n] / 7.0f;
        lw.setAnchor (ui::Edge::left, &helpPanel, rel, -30);
        lw.setAnchor (ui::Edge::bottom, &helpPanel, onWhite ? 0.04f : 0.56f);
        lw.colour = onWhite ? Colour { 0.2f, 0.2f, 0.25f, 1 } : white;
        lw.setAlpha (0.01f);
    }

    // The keyboard reaches 280 units to each side of the centre. A slider 96 wide centred at 340
    // begins at 292, leaving 12 units between them.
    slider (b, panel, "VolumeSlider", -340, -10, "mute off", "volume");
    slider (b, panel, "PitchSlider", 340, -10, "center off", "pitch");

    auto& preset = b.iconButton (panel, "PianoPresetButton", "piano preset", -70, 296, "pianoSound", 96);
    // The number of the sound set, as a badge on the button's corner.
    auto& number = b.child (preset, "Label", {}, 40, 40);
    auto& nl = b.label (number, "1", 40, 34, 28, depthCaption + 1);
    nl.colour = orange;
    nl.bold = true;
    b.iconButton (panel, "KeyHelpButton", "key help off", 70, 296, "keyHelp", 96);
}

void buildEffects (Builder& b, SceneObject& scroll, SceneObject& centre)
{
    // Backdrop and content are sibling panels, not parent and child, so each has an alpha of its
    // own. Both start hidden and have to be shown and hidden together.
    auto& bgObj = b.child (scroll, "FXPanel");
    auto& bg = b.sliced (bgObj, b.res ("FX1/01 panel"), 816, 776, 0, 48);
    b.stretch (bg, centre);
    bg.setAlpha (0.0f);
    bgObj.addComponent<ui::Panel>().panelDepth = groupEffects;

    auto& content = b.child (scroll, "FXContent");
    auto& cw = b.box (content, 816, 776);
    b.stretch (cw, centre);
    cw.setAlpha (0.0f);
    // One group above the backdrop, so the controls are drawn over it.
    content.addComponent<ui::Panel>().panelDepth = groupEffects + 1;

    auto& pad = b.child (content, "FXPad", {}, -120, -20);
    b.texture (pad, b.tex ("xy pad"), 520, 520, depthPad);
    b.touch (pad);
    auto& handle = b.child (pad, "FXHandle");
    // The handle has no touch area of its own; a finger on it is taken by the pad beneath.
    b.sprite (handle, "Touch", 110, 110, depthPad + 2);

    auto& switches = b.child (content, "ButtonsAnchorFX", {}, 250, -20);
    b.box (switches, 240, 400);
    // Pairs of object name and caption key. The buttons stand at 130, 0 and -130 in this order.
    static const std::pair<const char*, const char*> fx[] = { { "FXFilter", "filter" }, { "FXFlanger", "flanger" }, { "FXEcho", "echo" } };
    for (int i = 0; i < 3; ++i)
    {
        auto& s = b.child (switches, fx[i].first, {}, 0, 130 - 130 * static_cast<float> (i));
        b.texture (s, b.tex ("fx button off"), 220, 88, depthPad);
        b.touch (s);
        auto& l = b.child (s, "Label");
        b.localized (l, fx[i].second, 180, 44, 30, depthCaption);
    }
    auto& title = b.child (content, "FXTitle", names::labelTag, 0, 330);
    b.localized (title, "effects", 500, 44, 32).colour = orange;
}

void buildCentre (Builder& b, SceneObject& scroll, SceneObject*& centreOut)
{
    // The centre's backdrop (the main content that the effects panel replaces).
    auto& centre = b.child (scroll, "CentrePanel");
    auto& cw = b.sliced (centre, b.tex ("panel"), 816, 776, depthPanel, 48);
    // Takes up the width the side regions leave: 12 units after the loop panel's end at 732, and
    // 12 before the side panel, which begins 348 from the right. At 1920 that is 1560 - 744 = 816;
    // on a wider screen this is the region that grows.
    cw.setAnchors (b.root, 0, 0, 1, 1, 744, 148, -360, -156);
    auto& hint = b.child (centre, "CentreHint", names::labelTag, 0, 0);
    auto& hl = b.localized (hint, "tutorialUpTools", 560, 160, 30);
    hl.overflow = ui::Overflow::shrinkContent;
    hl.colour = dim;
    centreOut = &centre;

    // The three tool panels share the centre's rectangle and stretch to it, so the centre has to
    // exist first.
    buildOneShots (b, scroll, centre);
    buildPiano (b, scroll, centre);
    buildEffects (b, scroll, centre);
}

void buildBars (Builder& b, SceneObject& scroll, SceneObject& centre, SceneObject& loopPanel)
{
    auto& top = b.child (scroll, "TopBar");
    // Hangs from the top edge with a fixed height of 144 and follows the screen's width; the
    // bottom bar does the same with 136.
    b.sliced (top, b.res ("Bkg1/01 top bar"), 1920, 144, depthPanel, 36).setAnchors (b.root, 0, 1, 1, 1, 0, -144, 0, 0);
    auto& bottom = b.child (scroll, "BottomBar");
    b.sliced (bottom, b.res ("Bkg1/04 bottom bar"), 1920, 136, depthPanel, 36).setAnchors (b.root, 0, 0, 1, 0, 0, 0, 0, 136);

    // The spectrum: its frame's art, and inside the art's border the area the cells tile, which
    // holds the cell template.
    auto& vis = b.child (scroll, "Visualizer");
    // The offsets give 420 - 24 = 396 by 130 - 14 = 116, the size passed in. The frame stays at
    // the left edge at any screen width.
    b.sliced (vis, b.tex ("spectrum frame"), 396, 116, depthPanel + 5, 24).setAnchors (b.root, 0, 1, 0, 1, 24, -130, 420, -14);
    auto& frame = b.child (vis, "Visualizer_BG");
    // An inset of 12 on every side turns 396 by 116 into 372 by 92, matching the size of the box.
    b.stretch (b.box (frame, 372, 92), vis, 12);
    auto& cell = b.child (frame, "Visualizer_element");
    auto& cellSprite = b.sprite (cell, "cell", 16, 16, depthPad);
    cellSprite.colour = orange;
    cellSprite.setAlpha (0.0f);        // the spectrum's cells start hidden; so does their template

    // The top pads: five microphone pads and two user track pads.
    auto& pads = b.child (scroll, "TopPads");
    auto& pw = b.box (pads, 868, 112);
    // Begins 40 units after the spectrum's right edge, so the pads move with it.
    pw.setAnchor (ui::Edge::left, &vis, 1, 40);
    pw.setAnchor (ui::Edge::top, b.root, 1, -16);
    const char* padNames[] = { "M1", "M2", "M3", "M4", "M5", "L1", "L2" };
    for (int i = 0; i < 7; ++i)
    {
        const bool mic = i < 5;
        // Seven pads of 112 at a step of 126: the centres run from -378 to 378, and with half a
        // pad more on each side they fill the 868 units exactly.
        auto& pad = b.child (pads, padNames[i], names::topPadTag, -378 + 126 * static_cast<float> (i), 0);
        if (mic)
            b.texture (pad, b.tex ("mic pad off"), 112, 112, depthPad).setAlpha (0.5f);
        else
            b.sprite (pad, "File icon off@2x", 112, 112, depthPad);
        b.touch (pad);
        b.padBar (pad, 112, 112);                                   // child 0: plays
        // Child indices follow the order of creation, so any further child belongs after these.
        // Track pads end with the name; microphone pads go on with the light and the progress bar.
        auto& name = b.child (pad, "Name", {}, 0, 30);              // child 1
        b.label (name, padNames[i], 60, 26, 20, depthCaption).colour = dim;
        if (mic)
        {
            auto& light = b.child (pad, "RecLight", {}, 38, 38);    // child 2: red while recording
            b.sprite (light, "cell", 14, 14, depthCaption);
            auto& progress = b.child (pad, "LAFM_progress_bar", {}, 0, -40);
            auto& back = b.sprite (progress, "bar back", 84, 8, depthBar);
            back.setAlpha (0.0f);
            auto& line = b.child (progress, "LAFM_progress_line");
            auto& lw = b.sprite (line, "bar fill", 8, 8, depthBar + 1);
            lw.colour = Colour { 1.0f, 0.35f, 0.3f, 1 };
            // Starts at a hundredth of the bar's width, under one unit, so the line is practically
            // empty before recording.
            lw.setAnchors (&progress, 0, 0, 0.01f, 1);
        }
    }

    // The tool buttons under the centre, and the effects panel toggle beside them.
    auto& tools = b.child (scroll, "ToolsRow");
    auto& tw = b.box (tools, 792, 112);
    // Both edges are tied to the middle of the centre panel, 396 to each side, so the row keeps
    // its width of 792 and stays centred when the panel widens.
    tw.setAnchor (ui::Edge::left, &centre, 0.5f, -396);
    tw.setAnchor (ui::Edge::right, &centre, 0.5f, 396);
    tw.setAnchor (ui::Edge::bottom, b.root, 0, 12);
    tw.setAnchor (ui::Edge::top, b.root, 0, 124);
    struct Tool { const char* name; const char* tex; const char* key; };
    // Object name, starting texture and text key. Go by the texture rather than the name:
    // "FXButton" belongs to the one-shots, and its "on" art matches the panel that is open at the
    // start.
    const Tool list[] = { { "PianoButton", "tool piano off", "piano" }, { "FXButton", "tool shots on", "oneShots" },
                          { "VolumeButton", "tool volume off", "volume" }, { "PitchButton", "tool pitch off", "pitch" },
                          { "PanButton", "tool pan off", "pan" } };
    for (int i = 0; i < 5; ++i)
    {
        // Steps of 132 from -330 place the five tools up to 198; the next step, 330, is where the
        // effects toggle goes.
        auto& t = b.iconButton (tools, list[i].name, list[i].tex, -330 + 132 * static_cast<float> (i), 10, {}, 96, names::toolTag);
        (void) t;
    }
    // The audio settings, apart from the tools, between them and the name of the app.
    b.iconButton (tools, "AudioButton", "audio settings", -500, 10, {}, 96);
    auto& fxToggle = b.iconButton (tools, "FXbtnsprt", "fx toggle off", 330, 10, {}, 96);
    auto& trigger = b.child (fxToggle, "FXTrigger", {}, 0, -58);
    b.sprite (trigger, "bar fill", 60, 6, depthCaption).colour = orange;
    // The underline is inactive at the start, in keeping with the toggle's "off" art.
    trigger.setActive (false);

    // The name of the app under the loop panel.
    auto& word = b.child (scroll, "Wordmark");
    auto& wl = b.label (word, "TRAXELO", 600, 60, 44, depthCaption);
    wl.bold = true;
    wl.spacingX = 14;
    wl.colour = Colour { 1, 1, 1, 0.85f };
    // Spans the loop panel's width in place of the 600 given above. From 38 to 98 units above the
    // screen's bottom it is centred at 68, the middle of the 136-unit bar.
    wl.setAnchor (ui::Edge::left, &loopPanel, 0, 0);
    wl.setAnchor (ui::Edge::right, &loopPanel, 1, 0);
    wl.setAnchor (ui::Edge::bottom, b.root, 0, 38);
    wl.setAnchor (ui::Edge::top, b.root, 0, 98);
}

// ---- the right-hand side and the overlays ---------------------------------------------------

void buildRight (Builder& b, SceneObject& unscroll)
{
    auto& side = b.child (unscroll, "SidePanel");
    // Fixed to the right edge: from -348 to -12 is 336 units, whatever the screen's width.
    b.sliced (side, b.res ("Bkg1/03 side panel"), 336, 776, depthPanel, 40).setAnchors (b.root, 1, 0, 1, 1, -348, 148, -12, -156);

    // The preset button in the top right corner, its label to the left of it.
    auto& preset = b.child (unscroll, "PresetButton");
    auto& pw = b.texture (preset, b.res ("RightPanel1/01 preset"), 112, 112, depthPad);
    pw.setAnchor (ui::Edge::right, b.root, 1, -24);
    pw.setAnchor (ui::Edge::top, b.root, 1, -16);
    b.touch (preset);
    // The label is 460 wide and centred 300 to the left, so its right end is 70 from the button's
    // centre, 14 clear of the button's edge. Right alignment keeps short names close to the
    // button.
    auto& lblObj = b.child (preset, "Label", names::labelTag, -300, 0);
    // Joined from two translations, so it is a plain label with no single key attached.
    auto& pl = b.label (lblObj, b.text ("presetWord") + ": " + b.text ("preset0"), 460, 70, 44);
    pl.hAlign = ui::HAlign::right;
    pl.colour = orange;

    auto& grid = b.child (unscroll, "RightButtons");
    auto& gw = b.box (grid, 336, 776);
    // The same rectangle as the side panel, so the buttons lie over its art and their positions
    // count from its centre.
    gw.setAnchors (b.root, 1, 0, 1, 1, -348, 148, -12, -156);
    // Maps a cell to a position: columns at -80 and 80, rows 150 apart from 300 down. Column 0,
    // row 3 gives (-80, -150).
    auto at = [] (int col, int row) { return std::pair { col == 0 ? -80.0f : 80.0f, 300.0f - 150.0f * static_cast<float> (row) }; };
    auto button = [&] (const char* name, const char* texName, int col, int row, const char* key, std::shared_ptr<ui::Texture> t = {}) -> SceneObject& {
        auto [x, y] = at (col, row);
        // The 14 units upwards offset the caption below the icon, so button and caption together
        // sit nearer the middle of the cell.
        auto& o = b.iconButton (grid, name, texName, x, y + 14, key, 108);
        if (t)
            o.getComponent<ui::TextureWidget>()->setTexture (std::move (t));
        return o;
    };
    button ("RecButton_Rec", "record off", 0, 0, "record");
    button ("RecButton_Open", "recordings off", 1, 0, "recordings");
    button ("PauseButton", "pause button", 0, 1, "pause");
    button ("SyncButton", "sync off", 1, 1, "stutter");
    button ("LowPassButton", "lowpass off", 0, 2, "lowPass");
    button ("SpinButton", "spin off", 1, 2, "tilt");
    // The theme button under "ThemeChanger": its own label is the caption, composed from the word
    // under it and the theme names under that (children 0 and 2).
    {
        auto [x, y] = at (0, 3);
        auto& changer = b.child (grid, "ThemeChanger", {}, x, y + 14);
        b.box (changer, 108, 108);
        auto& theme = b.child (changer, "ThemeButton");
        b.texture (theme, b.tex ("theme button"), 108, 108, depthPad);
        b.touch (theme);
        auto& cap = theme.addComponent<ui::Label>();
        cap.setText (b.text ("theme") + " : " + b.text ("themeOrange"));
        cap.setSize (156, 30);
        // The caption shares the button's object and cannot have an offset of its own, so a pivot
        // outside the label moves it down. With a height of 30 its centre lands (2.85 - 0.5) * 30
        // = 70.5 units below the button's centre, close to the 74 of the neighbouring captions.
        cap.pivot = { 0.5f, 2.85f };
        cap.fontSize = 24;
        cap.depth = depthCaption;
        cap.colour = dim;
        // The tag goes on the button itself because the caption is a component of it, not a child
        // as in the other buttons.
        theme.setTag (names::labelTag);
        auto& wordObj = b.child (theme, "ThemeWord");
        // Source of text, not something to look at: zero alpha here hides the word and the theme
        // names beneath it.
        b.localized (wordObj, "theme", 100, 30, 24).setAlpha (0.0f);
        b.localized (b.child (wordObj, "ThemeOrange"), "themeOrange", 100, 30, 24);
        // An empty child that holds index 1, so that "ThemeGreen" stays at index 2.
        b.box (b.child (wordObj, "ThemeSpacer"), 0, 0);
        b.localized (b.child (wordObj, "ThemeGreen"), "themeGreen", 100, 30, 24);
    }
    button ("ResetButton", "reset button", 1, 3, "reset");
    button ("TutLock", "tutorial off", 0, 4, "tutorial");
    button ("FollowUsButton", "follow us", 1, 4, "followUs");
    // The follow-us list opens above its button (its container, a group over the screen with the
    // shade; the links are made at start).
    auto& list = b.child (grid, "FollowUsList", {}, 80, 120);
    auto& lp = list.addComponent<ui::Panel>();
    lp.panelDepth = groupFollowUs;
    // Same column as its button, whose centre is at (80, -286). The 600-unit box is centred at 120
    // and so ends at -180, above the button's top edge at -232.
    lp.setSize (108, 600);
    lp.setAlpha (0.0f);

    // The recording clock in the bottom right corner.
    auto& clock = b.child (unscroll, "Clock");
    auto& cw = b.box (clock, 330, 112);
    cw.setAnchor (ui::Edge::right, b.root, 1, -24);
    cw.setAnchor (ui::Edge::bottom, b.root, 0, 12);
    auto& ring = b.child (clock, "ClockRing", {}, -110, 0);
    b.texture (ring, b.res ("Clock1/01 clock ring"), 100, 100, depthPad);
    auto& display = b.child (clock, "ClockDisplay", {}, 56, 0);
    b.texture (display, b.res ("Clock1/02 clock display"), 216, 82, depthPad);
    auto& dot = b.child (display, "ClockDot", {}, -78, 0);          // child 0
    b.sprite (dot, "cell", 12, 12, depthCaption).colour = Colour { 1.0f, 0.35f, 0.3f, 1 };
    // Has no picture, but it holds index 1 and so keeps the time at index 2.
    b.box (b.child (display, "ClockGlass"), 216, 82);               // child 1
    auto& time = b.child (display, "ClockLabel", {}, 8, 0);         // child 2: the time
    auto& tl = b.label (time, "00:00", 170, 60, 46, depthCaption);
    tl.colour = orange;
    // A fixed-width font keeps the digits from shifting sideways as the time changes.
    tl.font = "DejaVu Sans Mono";
    auto& hand = b.child (clock, "ClockHand", {}, -110, 0);
    // Same centre and size as the ring and one depth above it, so turning the hand about its own
    // centre moves it round the ring.
    b.texture (hand, b.res ("Clock1/03 clock hand"), 100, 100, depthPad + 1);
}

void buildOverlays (Builder& b, SceneObject& unscroll)
{
    // The tilt panel beside the right-hand buttons: its indicator is child 3 of child 0.
    auto& gyro = b.child (unscroll, "GyroPanel");
    auto& gp = gyro.addComponent<ui::Panel>();
    gp.panelDepth = groupGyro;
    gp.setAlpha (0.0f);
    // The panel's right edge is 370 from the screen's edge, 22 units clear of the side panel,
    // which begins at 348.
    gp.setAnchor (ui::Edge::right, b.root, 1, -370);
    gp.setAnchor (ui::Edge::top, b.root, 1, -440);
    gp.setSize (420, 260);
    auto& frame = b.child (gyro, "GyroFrame");
    b.sliced (frame, b.tex ("panel"), 420, 260, 0, 40);
    // Title, text and check take indices 0 to 2, which puts the indicator at 3. A new child of the
    // frame belongs after the indicator.
    b.localized (b.child (frame, "GyroTitle", names::labelTag, 0, 90), "tilt", 300, 40, 30).colour = orange;
    b.label (b.child (frame, "GyroText", {}, 0, 20), "Tilt the device to open the reverb", 360, 60, 24).colour = dim;
    auto& check = b.child (frame, "GyroCheck", {}, -60, -70);
    b.texture (check, b.tex ("spin off"), 72, 72, depthPad);
    b.touch (check);
    auto& ind = b.child (frame, "GyroIndicator", {}, 60, -70);
    b.box (ind, 72, 72);
    auto& light = b.child (ind, "GyroIndicatorLight");
    b.sprite (light, "Oval 90@3x", 40, 40, depthPad);

    // The recordings panel: a shade over the screen with the dialog, two tabs and the lists.
    auto& rec = b.child (unscroll, "RecPanel");
    auto& shade = b.texture (rec, b.tex ("pause overlay"), 1920, 1080, 0);
    b.stretch (shade, *b.root);
    // The dialog and its lists are descendants of the shade, so this one alpha hides or shows the
    // whole panel.
    shade.setAlpha (0.0f);
    // The shade takes touches across the whole screen while visible, so controls underneath cannot
    // be pressed past the dialog.
    b.touch (rec);
    rec.addComponent<ui::Panel>().panelDepth = groupRecordings;
    auto& dialog = b.child (rec, "RecDialog");
    b.sliced (dialog, b.tex ("dialog"), 1000, 860, 1, 60);
    b.localized (b.child (dialog, "RecTitle", names::labelTag, -200, 370), "recordings", 480, 56, 40).colour = orange;
    // Object name, text key, position and whether the tab starts selected. The tabs are 240 wide
    // and 260 apart, which leaves a gap of 20.
    for (auto [name, key, x, on] : { std::tuple { "Records", "tabRecords", -240.0f, true }, std::tuple { "Demos", "tabDemos", 20.0f, false } })
    {
        auto& tab = b.child (dialog, name, {}, x, 280);
        b.texture (tab, b.tex (on ? "tab on" : "tab off"), 240, 84, 5);
        b.touch (tab);
        auto& l = b.child (tab, "Label");
        // The selected tab is filled with the theme colour, so its caption is dark.
        b.localized (l, key, 200, 44, 30, 6).colour = on ? Colour { 0.08f, 0.09f, 0.11f, 1 } : white;
    }
    auto& empty = b.child (dialog, "RecEmpty", names::labelTag, 0, 120);
    b.localized (empty, "noRecordings", 600, 50, 30, 3).colour = dim;
    auto& close = b.child (dialog, "RecClose", {}, 420, 370);
    b.texture (close, b.tex ("delete"), 80, 80, 5);
    b.touch (close);
    auto& list = b.child (dialog, "SpisokPanel", {}, 0, -60);
    auto& lp = list.addComponent<ui::Panel>();
    lp.setSize (900, 600);
    // Rows outside the 900 by 600 window are cut off. The list needs its own panel for this, one
    // group above the dialog so that it is drawn over it.
    lp.clipping = true;
    lp.panelDepth = groupRecordings + 1;
    list.addComponent<ui::ScrollView>().movement = ui::ScrollMovement::vertical;
    b.touch (list);
    for (auto* g : { "gridRecs", "gridDemos" })
    {
        auto& grid = b.child (list, g, {}, 0, 250);
        b.box (grid, 0, 0);
        auto& gc = grid.addComponent<ui::Grid>();
        gc.arrangement = ui::GridArrangement::vertical;
        gc.cellWidth = 850;
        // Five rows of 120 fill the 600-unit window; more than that calls for scrolling.
        gc.cellHeight = 120;
        gc.pivot = { 0.5f, 1.0f };
    }
    // Both grids occupy the same place, so one has to be hidden. This start matches the "Records"
    // tab being the selected one.
    list.find ("gridDemos")->getComponent<ui::Widget>()->setAlpha (0.0f);

    // The message overlay (import progress and errors).
    auto& msg = b.child (unscroll, "Messenger");
    auto& mw = b.texture (msg, b.tex ("message"), 800, 220, 0);
    mw.setAlpha (0.0f);
    msg.addComponent<ui::Panel>().panelDepth = groupMessage;
    // Off at the start, so the message area takes no touches until something enables it.
    b.touch (msg).setEnabled (false);
    auto& fade = msg.addComponent<ui::TweenAlpha>();
    fade.from = 1.0f;
    fade.to = 0.0f;
    fade.duration = 0.6;
    // Prepared but not running: enabled now, it would fade the overlay from opaque to clear over
    // 0.6 seconds as the screen opens.
    fade.setEnabled (false);
    b.label (b.child (msg, "Message"), "", 720, 150, 34);

    // The tour: a dimming overlay with nine hint panels and a row of step dots.
    auto& tour = b.child (unscroll, "Tutorial");
    auto& tw = b.texture (tour, b.tex ("tutorial overlay"), 1920, 1080, 0);
    b.stretch (tw, *b.root);
    tw.setAlpha (0.0f);
    tour.addComponent<ui::Panel>().panelDepth = groupTutorial;
    // The touch area is on the full-screen overlay, not on the hints, so a tap anywhere counts for
    // the tour.
    b.touch (tour);
    // Each hint stands by the area it points at, at any screen width: it is centred `x` units
    // from the point `at` of the way across that area (its height on screen is as laid out).
    struct Hint { const char* name; const char* key; const char* by; float at, x, y; };
    // Object name, text key, the region it refers to, the fraction across that region, and the
    // offsets. `by` has to match the name of an object that an earlier region function created.
    const Hint hints[] = { { "Loops", "tutorialLoops", "LoopPanel", 0.5f, 0, 200 },
                           { "Skins", "tutorialSkins", "RightButtons", 0.0f, -330, -80 },
                           { "FX", "tutorialFx", "CentrePanel", 0.5f, 200, -80 },
                           { "Trigger", "tutorialTrigger", "RightButtons", 0.0f, -330, 120 },
                           { "UpTools", "tutorialUpTools", "CentrePanel", 0.5f, 0, -80 },
                           { "DownTools", "tutorialDownTools", "LoopPanel", 0.5f, 0, 0 },
                           { "RecTrack", "tutorialRecTrack", "RightButtons", 0.0f, -330, 260 },
                           { "RecLoop", "tutorialRecLoop", "RightButtons", 0.0f, -330, 200 },
                           { "Load", "tutorialLoad", "TopPads", 0.5f, 0, 260 } };
    constexpr float hintWidth = 620, hintHeight = 260;
    for (auto& h : hints)
    {
        auto& p = b.child (tour, h.name, {}, h.x, h.y);
        auto& pw = b.texture (p, b.tex ("hint panel"), hintWidth, hintHeight, 1);
        // Each hint starts hidden on its own, apart from the overlay's alpha, so the steps can be
        // shown one at a time.
        pw.setAlpha (0.0f);
        if (auto* area = b.screen.find (h.by))
        {
            // Both edges hang on the same point, half the width to each side. For "Skins" that is
            // the left edge of the right-hand buttons: the hint runs from -330 - 310 = -640 to
            // -330 + 310 = -20 and stops 20 units short of them. If the region is not found, the
            // hint stays at its plain offset.
            pw.setAnchor (ui::Edge::left, area, h.at, h.x - hintWidth * 0.5f);
            pw.setAnchor (ui::Edge::right, area, h.at, h.x + hintWidth * 0.5f);
        }
        b.localized (b.child (p, "Text", names::labelTag), h.key, 540, 180, 32, 2);
    }
    auto& dots = b.child (tour, "DotLine", {}, 0, -300);
    // Nine dots 40 apart run from -160 to 160 inside a box of 360. The first starts with the lit
    // sprite, for the first step.
    b.box (dots, 9 * 40, 30);
    for (int i = 0; i < 9; ++i)
        b.sprite (b.child (dots, "Dot" + std::to_string (i + 1), {}, -160 + 40 * static_cast<float> (i), 0), i == 0 ? "Oval 90@3x" : "OvalGray 90@3x", 22, 22, 2);
    b.localized (b.child (tour, "TutorialHint", names::labelTag, 0, -250), "tutorialNext", 800, 40, 28, 2);
    // Lies exactly over "TutorialHint" and starts hidden; the two are alternatives, and showing
    // both would print one text over the other.
    b.localized (b.child (tour, "TutorialHintDesktop", names::labelTag, 0, -250), "tutorialNext", 800, 40, 28, 2).setAlpha (0.0f);

    // The pause overlay covers everything; a click on it resumes.
    auto& pause = b.child (unscroll, "PauseOverlay");
    auto& pw = b.texture (pause, b.tex ("pause overlay"), 1920, 1080, 0);
    b.stretch (pw, *b.root);
    pw.setAlpha (0.0f);
    // The highest of this layout's panel groups, so it lies over the tour and the messages as
    // well.
    pause.addComponent<ui::Panel>().panelDepth = groupPause;
    // This area covers the screen, which hides "PauseButton" from the key map's hit test; space
    // then falls back to this object and resumes.
    b.touch (pause);
    b.texture (b.child (pause, "PauseIcon", {}, 0, 60), b.tex ("pause button"), 200, 200, 1);
    b.localized (b.child (pause, "PauseText", names::labelTag, 0, -100), "paused", 900, 60, 44, 2);
}
} // namespace

// Sets up what the helpers depend on, then builds the regions in order of dependence: the bars are
// anchored to the loop panel and the centre, and the overlays look up earlier regions by name.
// Moving a call ahead of what it refers to leaves a null pointer or an unanchored hint.
void buildMainScreen (engine::Screen& screen)
{
    // Created before everything else because the builder takes its engine from this object.
    auto& camera = screen.createObject (names::camera);
    Builder b (screen, camera.engine());
    auto& loc = ui::localization (b.e);
    // Has to come before any region: captions read their translation while they are being built. A
    // language that is already selected is kept.
    if (! loc.isSet())
        loc.select ("EN");
    b.atlas = ui::loadAtlas (b.e, "atlases/UI");

    auto& root = screen.createObject (names::uiRoot);
    root.addComponent<ui::UiRoot>();
    b.root = &root;

    auto& back = b.child (root, "Background");
    b.stretch (b.texture (back, b.tex ("background main"), 1920, 1080, depthBack), root);

    auto& scroll = b.child (root, "ScrollPanel");
    // Holds the loop panel, the centre and the bars. The two containers are siblings, each
    // stretched to the whole root, so positions in either count from the screen's centre.
    b.stretch (b.box (scroll, 1920, 1080), root);
    SceneObject* loopPanel = nullptr;
    SceneObject* centre = nullptr;
    buildLoopPanel (b, scroll, loopPanel);
    buildCentre (b, scroll, centre);
    // Both pointers were filled in by the two calls above, so these three calls must keep their
    // order.
    buildBars (b, scroll, *centre, *loopPanel);

    auto& unscroll = b.child (root, "UnscrollObjects");
    b.stretch (b.box (unscroll, 1920, 1080), root);
    buildRight (b, unscroll);
    // Last, because the tour's hints search the screen for "LoopPanel", "CentrePanel", "TopPads"
    // and "RightButtons".
    buildOverlays (b, unscroll);
}
} // namespace screens
