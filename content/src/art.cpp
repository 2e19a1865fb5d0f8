#include "art.h"

#include "output.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;
using juce::Colour;
using juce::Graphics;
using juce::Image;
using juce::Path;
using R = juce::Rectangle<float>;

namespace content
{
namespace
{
// ---- palette ---------------------------------------------------------------------------------
const Colour kInk (0xff0f1115);        // the darkest background
const Colour kPanel (0xff1b1e25);
const Colour kPanelHi (0xff272b34);
const Colour kLine (0xff363b46);
const Colour kMuted (0xff8d94a0);
const Colour kText (0xffeef0f3);
const Colour kOrange (0xffefc589);
const Colour kGreen (0xffc9eb31);

// One colour per loop row, the same in both themes: drums, tune, vocals, bass, percussion,
// background.
const Colour kRowColour[6] = { Colour (0xffff7a59), Colour (0xffffc24b), Colour (0xffff6fb1),
                               Colour (0xff9b7bff), Colour (0xff45d0c0), Colour (0xff5aa9ff) };

// These values steer more than paths: drawPreview compares the name with "green" to choose
// sprites, and drawTheme lights the clock display when the number is 3. Renaming or renumbering a
// theme therefore changes its pictures too.
struct Theme
{
    std::string name;     // folder name
    Colour accent;
    int number;           // resource folder suffix: 1 orange, 3 green
};

// Guards both the first load in boldFace and the release in ~ArtRuntime.
std::mutex faceMutex;
juce::Typeface::Ptr face;   // loaded on first use, dropped by ~ArtRuntime

// Loads the font under the lock, so threads that ask at the same moment share one load. The
// returned Ptr is counted by reference, so the caller's typeface stays alive after the lock is
// released.
juce::Typeface::Ptr boldFace()
{
    std::lock_guard<std::mutex> lock (faceMutex);
    if (face == nullptr)
    {
        juce::MemoryBlock data;
        juce::File ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf").loadFileAsData (data);
        // A file that is missing, unreadable or empty leaves the block at size zero, so this one
        // test covers all three. The throw happens before the face is set, so a later call tries
        // the load again.
        if (data.getSize() == 0) throw std::runtime_error ("DejaVu Sans Bold not found (package fonts-dejavu-core)");
        face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }
    return face;
}

// One pointer for the whole process: an ArtRuntime stores JUCE's initialiser here and its
// destructor clears it, so keep just one ArtRuntime alive at a time.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> runtime;

// Goes through boldFace, so anything that draws text can throw when the font file is absent.
juce::Font font (float height) { return juce::Font (boldFace()).withHeight (height); }

// Creates missing parent folders and replaces an existing file. Failure to open or encode becomes
// an exception that names the path, which ends the job that called it.
void savePng (const Image& img, const fs::path& file)
{
    fs::create_directories (file.parent_path());
    // FileOutputStream opens an existing file and continues at its end. Without this removal the
    // new PNG would be appended to the old bytes.
    fs::remove (file);
    // juce::File expects an absolute path, while the output path may be relative.
    juce::File f (fs::absolute (file).string());
    juce::FileOutputStream os (f);
    juce::PNGImageFormat png;
    if (!os.openedOk() || !png.writeImageToStream (img, os)) throw std::runtime_error ("cannot write " + file.string());
}

// The last argument clears the pixels to transparent. The drawings rely on it, since most of them
// leave margins and rounded corners untouched.
Image canvas (int w, int h) { return Image (Image::ARGB, w, h, true); }

// A drop shadow with no offset spreads evenly on all sides and so reads as light in colour c. It
// also paints under the shape, so call it before filling that shape. The radius must be at least
// 1.
void glow (Graphics& g, const Path& p, Colour c, int radius)
{
    juce::DropShadow (c, radius, {}).drawForPath (g, p);
}

Path roundRect (R r, float radius)
{
    Path p;
    p.addRoundedRectangle (r, radius);
    return p;
}

// A raised dark plate: the base of every control.
void plate (Graphics& g, R r, float radius, Colour rim, float rimAlpha)
{
    // Both gradient points share the same x, so the shading runs straight down from the top edge
    // to the bottom edge.
    g.setGradientFill (juce::ColourGradient (kPanelHi, r.getX(), r.getY(), kPanel.darker (0.25f), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, radius);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // The inner line is inset by 1.5 and its radius shrinks by the same 1.5, which keeps its
    // corners parallel to the outer rim.
    g.drawRoundedRectangle (r.reduced (1.5f), radius - 1.5f, 1.5f);
    g.setColour (rim.withAlpha (rimAlpha));
    g.drawRoundedRectangle (r, radius, 2.5f);
}

// A lit plate in colour `c`, with a glow around it and a soft highlight.
void litPlate (Graphics& g, R r, float radius, Colour c)
{
    Path p = roundRect (r, radius);
    // The glow goes down first so that the plate covers its middle. Its radius follows the width:
    // a pad plate 212 wide gives 19.08, cut to 19, which fits in the pad's margin of 22. A plate
    // narrower than 12 would give a radius of 0.
    glow (g, p, c.withAlpha (0.65f), int (r.getWidth() * 0.09f));
    g.setGradientFill (juce::ColourGradient (c.brighter (0.18f), r.getX(), r.getY(), c.darker (0.45f), r.getRight(), r.getBottom(), false));
    g.fillPath (p);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.35f), r.getX() + r.getWidth() * 0.3f, r.getY(),
                                             juce::Colours::white.withAlpha (0.0f), r.getX() + r.getWidth() * 0.3f, r.getCentreY(), false));
    // The highlight is already fully transparent at the plate's centre line, and this shape ends 3
    // pixels below it, so its lower edge doesn't show. On a pad the fade ends at y 128 and the
    // shape at y 131.
    g.fillRoundedRectangle (r.reduced (3.0f).withHeight (r.getHeight() * 0.5f), radius - 3.0f);
    g.setColour (c.brighter (0.6f).withAlpha (0.9f));
    g.drawRoundedRectangle (r, radius, 2.0f);
}

// ---- icons -----------------------------------------------------------------------------------
enum class Icon { Piano, Shots, Volume, Pitch, Pan, Fx, LowPass, Spin, Sync, Preset, Reset, Pause, Play, Stop, Delete,
                  Record, List, Theme, Tutorial, Follow, Up, File, Folder, Mic, Help, Plus, Filter, Flanger, Echo, Settings };

void icon (Graphics& g, Icon k, R r, Colour c)
{
    const float s = std::min (r.getWidth(), r.getHeight());
    const float cx = r.getCentreX(), cy = r.getCentreY();
    const float th = std::max (2.0f, s * 0.075f);
    const juce::PathStrokeType stroke (th, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    R b = R (s, s).withCentre ({ cx, cy }).reduced (s * 0.12f);
    g.setColour (c);
    Path p;
    switch (k)
    {
        case Icon::Piano:
        {
            R keys = b.reduced (0, b.getHeight() * 0.1f);
            g.drawRoundedRectangle (keys, th, th * 0.8f);
            for (int i = 1; i < 4; ++i)
            {
                float x = keys.getX() + keys.getWidth() * i / 4.0f;
                g.drawLine (x, keys.getY() + keys.getHeight() * 0.55f, x, keys.getBottom(), th * 0.7f);
            }
            for (int i : { 1, 3 })
                g.fillRoundedRectangle (R (keys.getWidth() * 0.16f, keys.getHeight() * 0.55f)
                                            .withCentre ({ keys.getX() + keys.getWidth() * i / 4.0f, keys.getY() + keys.getHeight() * 0.275f }),
                                        th * 0.4f);
            return;
        }
        case Icon::Shots:
            for (int i = 0; i < 4; ++i)
            {
                float x = b.getX() + (i % 2) * b.getWidth() * 0.55f, y = b.getY() + (i / 2) * b.getHeight() * 0.55f;
                g.fillRoundedRectangle (x, y, b.getWidth() * 0.45f, b.getHeight() * 0.45f, th);
            }
            return;
        case Icon::Volume:
            p.startNewSubPath (b.getX(), cy - s * 0.12f);
            p.lineTo (b.getX() + s * 0.16f, cy - s * 0.12f);
            p.lineTo (b.getX() + s * 0.36f, cy - s * 0.3f);
            p.lineTo (b.getX() + s * 0.36f, cy + s * 0.3f);
            p.lineTo (b.getX() + s * 0.16f, cy + s * 0.12f);
            p.lineTo (b.getX(), cy + s * 0.12f);
            p.closeSubPath();
            g.fillPath (p);
            for (float rad : { 0.16f, 0.28f })
            {
                Path a;
                a.addCentredArc (b.getX() + s * 0.36f, cy, s * rad, s * rad, 0.0f, 0.25f * juce::MathConstants<float>::pi,
                                 0.75f * juce::MathConstants<float>::pi, true);
                g.strokePath (a, stroke);
            }
            return;
        case Icon::Pitch:
            p.startNewSubPath (b.getX(), cy);
            for (int i = 0; i <= 40; ++i)
            {
                float x = b.getX() + b.getWidth() * i / 40.0f;
                float f = 1.0f + 2.5f * i / 40.0f;
                p.lineTo (x, cy - std::sin (i / 40.0f * f * 6.2832f) * s * 0.22f);
            }
            g.strokePath (p, stroke);
            return;
        case Icon::Pan:
            p.startNewSubPath (b.getX() + s * 0.1f, cy);
            p.lineTo (b.getRight() - s * 0.1f, cy);
            p.startNewSubPath (b.getX() + s * 0.25f, cy - s * 0.15f);
            p.lineTo (b.getX() + s * 0.1f, cy);
            p.lineTo (b.getX() + s * 0.25f, cy + s * 0.15f);
            p.startNewSubPath (b.getRight() - s * 0.25f, cy - s * 0.15f);
            p.lineTo (b.getRight() - s * 0.1f, cy);
            p.lineTo (b.getRight() - s * 0.25f, cy + s * 0.15f);
            g.strokePath (p, stroke);
            g.fillEllipse (R (s * 0.16f, s * 0.16f).withCentre ({ cx, cy }));
            return;
        case Icon::Fx:
            for (int i = 0; i < 3; ++i)
            {
                float x = b.getX() + b.getWidth() * (0.2f + 0.3f * i);
                g.drawLine (x, b.getY(), x, b.getBottom(), th * 0.8f);
                float y = b.getY() + b.getHeight() * (i == 1 ? 0.3f : (i == 0 ? 0.65f : 0.5f));
                g.fillRoundedRectangle (R (s * 0.18f, s * 0.1f).withCentre ({ x, y }), th * 0.4f);
            }
            return;
        case Icon::LowPass:
        case Icon::Filter:
            p.startNewSubPath (b.getX(), cy - s * 0.1f);
            p.lineTo (cx, cy - s * 0.1f);
            p.quadraticTo (cx + s * 0.12f, cy - s * 0.3f, cx + s * 0.18f, cy - s * 0.05f);
            p.quadraticTo (cx + s * 0.25f, cy + s * 0.25f, b.getRight(), cy + s * 0.3f);
            g.strokePath (p, stroke);
            return;
        case Icon::Flanger:
            for (int w = 0; w < 2; ++w)
            {
                Path q;
                for (int i = 0; i <= 40; ++i)
                {
                    float x = b.getX() + b.getWidth() * i / 40.0f;
                    float y = cy + (w ? 1.0f : -1.0f) * s * 0.08f + std::sin (i / 40.0f * 12.566f + w * 1.2f) * s * 0.14f;
                    if (i == 0) q.startNewSubPath (x, y); else q.lineTo (x, y);
                }
                g.setColour (c.withAlpha (w ? 0.55f : 1.0f));
                g.strokePath (q, stroke);
            }
            return;
        case Icon::Echo:
            for (int i = 0; i < 3; ++i)
            {
                float x = b.getX() + b.getWidth() * (0.12f + 0.33f * i), hgt = s * (0.5f - 0.13f * i);
                g.setColour (c.withAlpha (1.0f - 0.3f * i));
                g.fillRoundedRectangle (R (th * 1.4f, hgt).withCentre ({ x, cy }), th * 0.7f);
            }
            return;
        case Icon::Spin:
        case Icon::Reset:
        {
            float rad = s * 0.3f;
            p.addCentredArc (cx, cy, rad, rad, 0.0f, 0.35f, k == Icon::Spin ? 2.9f : 5.6f, true);
            if (k == Icon::Spin) p.addCentredArc (cx, cy, rad, rad, 0.0f, 3.49f, 6.04f, true);
            g.strokePath (p, stroke);
            auto head = [&] (float ang) {
                float x = cx + rad * std::sin (ang), y = cy - rad * std::cos (ang);
                Path t;
                t.addTriangle (x - s * 0.09f, y - s * 0.02f, x + s * 0.09f, y - s * 0.02f, x, y + s * 0.12f);
                t.applyTransform (juce::AffineTransform::rotation (ang + 1.5708f, x, y));
                g.fillPath (t);
            };
            head (k == Icon::Spin ? 2.9f : 5.6f);
            if (k == Icon::Spin) head (6.04f);
            return;
        }
        case Icon::Sync:
            for (int i = 0; i < 3; ++i)
                g.fillRoundedRectangle (R (s * 0.12f, s * (0.2f + 0.12f * (i % 2 == 0))).withCentre ({ b.getX() + b.getWidth() * (0.2f + 0.3f * i), cy }), th * 0.5f);
            g.drawLine (b.getX(), cy + s * 0.3f, b.getRight(), cy + s * 0.3f, th * 0.6f);
            return;
        case Icon::Preset:
            for (int i = 0; i < 3; ++i)
            {
                R layer = R (b.getWidth(), b.getHeight() * 0.22f).withCentre ({ cx, b.getY() + b.getHeight() * (0.25f + 0.25f * i) });
                g.setColour (c.withAlpha (1.0f - 0.28f * i));
                g.fillRoundedRectangle (layer, th);
            }
            return;
        case Icon::Pause:
            g.fillRoundedRectangle (R (s * 0.13f, s * 0.5f).withCentre ({ cx - s * 0.12f, cy }), th * 0.5f);
            g.fillRoundedRectangle (R (s * 0.13f, s * 0.5f).withCentre ({ cx + s * 0.12f, cy }), th * 0.5f);
            return;
        case Icon::Play:
            p.addTriangle (cx - s * 0.17f, cy - s * 0.26f, cx - s * 0.17f, cy + s * 0.26f, cx + s * 0.27f, cy);
            g.fillPath (p);
            return;
        case Icon::Stop:
            g.fillRoundedRectangle (R (s * 0.42f, s * 0.42f).withCentre ({ cx, cy }), th * 0.7f);
            return;
        case Icon::Delete:
            g.drawLine (cx - s * 0.2f, cy - s * 0.2f, cx + s * 0.2f, cy + s * 0.2f, th * 1.1f);
            g.drawLine (cx + s * 0.2f, cy - s * 0.2f, cx - s * 0.2f, cy + s * 0.2f, th * 1.1f);
            return;
        case Icon::Record:
            g.fillEllipse (R (s * 0.42f, s * 0.42f).withCentre ({ cx, cy }));
            return;
        case Icon::List:
            for (int i = 0; i < 3; ++i)
            {
                float y = b.getY() + b.getHeight() * (0.2f + 0.3f * i);
                g.fillEllipse (R (th * 1.4f, th * 1.4f).withCentre ({ b.getX() + th, y }));
                g.drawLine (b.getX() + th * 3.0f, y, b.getRight(), y, th);
            }
            return;
        case Icon::Theme:
            g.drawEllipse (R (s * 0.56f, s * 0.56f).withCentre ({ cx, cy }), th);
            p.addPieSegment (R (s * 0.56f, s * 0.56f).withCentre ({ cx, cy }), 0.0f, 3.1416f, 0.0f);
            g.fillPath (p);
            return;
        case Icon::Settings:
        {
            // A gear: a thick ring with eight teeth.
            const float ring = s * 0.2f, toothOut = s * 0.35f, toothW = s * 0.12f;
            g.drawEllipse (R (ring * 2.0f, ring * 2.0f).withCentre ({ cx, cy }), th * 1.6f);
            for (int i = 0; i < 8; ++i)
            {
                Path tooth;
                tooth.addRoundedRectangle (-toothW * 0.5f, -toothOut, toothW, toothOut - ring, th * 0.35f);
                g.fillPath (tooth, juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * (float) i / 8.0f).translated (cx, cy));
            }
            return;
        }
        case Icon::Tutorial:
        case Icon::Help:
            g.setFont (font (s * 0.62f));
            g.drawText ("?", r, juce::Justification::centred);
            return;
        case Icon::Follow:
            p.startNewSubPath (cx, cy + s * 0.26f);
            p.cubicTo (cx - s * 0.5f, cy - s * 0.05f, cx - s * 0.22f, cy - s * 0.42f, cx, cy - s * 0.14f);
            p.cubicTo (cx + s * 0.22f, cy - s * 0.42f, cx + s * 0.5f, cy - s * 0.05f, cx, cy + s * 0.26f);
            g.fillPath (p);
            return;
        case Icon::Up:
            p.startNewSubPath (cx, cy + s * 0.28f);
            p.lineTo (cx, cy - s * 0.26f);
            p.startNewSubPath (cx - s * 0.22f, cy - s * 0.04f);
            p.lineTo (cx, cy - s * 0.26f);
            p.lineTo (cx + s * 0.22f, cy - s * 0.04f);
            g.strokePath (p, stroke);
            return;
        case Icon::File:
        {
            R f = R (s * 0.5f, s * 0.64f).withCentre ({ cx, cy });
            p.startNewSubPath (f.getX(), f.getY());
            p.lineTo (f.getRight() - s * 0.16f, f.getY());
            p.lineTo (f.getRight(), f.getY() + s * 0.16f);
            p.lineTo (f.getRight(), f.getBottom());
            p.lineTo (f.getX(), f.getBottom());
            p.closeSubPath();
            g.strokePath (p, stroke);
            Path note;
            note.addEllipse (R (s * 0.13f, s * 0.1f).withCentre ({ cx - s * 0.04f, cy + s * 0.13f }));
            g.fillPath (note);
            g.drawLine (cx + s * 0.02f, cy + s * 0.13f, cx + s * 0.02f, cy - s * 0.12f, th * 0.8f);
            g.drawLine (cx + s * 0.02f, cy - s * 0.12f, cx + s * 0.12f, cy - s * 0.06f, th * 0.8f);
            return;
        }
        case Icon::Folder:
        {
            R f = R (s * 0.7f, s * 0.5f).withCentre ({ cx, cy + s * 0.04f });
            p.startNewSubPath (f.getX(), f.getY() - s * 0.08f);
            p.lineTo (f.getX() + s * 0.24f, f.getY() - s * 0.08f);
            p.lineTo (f.getX() + s * 0.3f, f.getY());
            p.lineTo (f.getRight(), f.getY());
            p.lineTo (f.getRight(), f.getBottom());
            p.lineTo (f.getX(), f.getBottom());
            p.closeSubPath();
            g.fillPath (p);
            return;
        }
        case Icon::Mic:
            g.fillRoundedRectangle (R (s * 0.22f, s * 0.38f).withCentre ({ cx, cy - s * 0.08f }), s * 0.11f);
            p.addCentredArc (cx, cy - s * 0.02f, s * 0.2f, s * 0.2f, 0.0f, 1.75f, 4.53f, true);
            g.strokePath (p, stroke);
            g.drawLine (cx, cy + s * 0.18f, cx, cy + s * 0.3f, th);
            return;
        case Icon::Plus:
            g.drawLine (cx - s * 0.2f, cy, cx + s * 0.2f, cy, th * 1.1f);
            g.drawLine (cx, cy - s * 0.2f, cx, cy + s * 0.2f, th * 1.1f);
            return;
    }
}

// ---- controls --------------------------------------------------------------------------------
Image pad (Colour c, bool on)
{
    // Both states use the same plate and put the bar at the same place, so swapping the on and off
    // images doesn't shift the control. The 22 pixel margin holds the glow of the lit one.
    Image img = canvas (256, 256);
    Graphics g (img);
    R r (22, 22, 212, 212);
    if (on)
    {
        litPlate (g, r, 34, c);
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.fillRoundedRectangle (R (70, 8).withCentre ({ 128, 206 }), 4);
    }
    else
    {
        plate (g, r, 34, c, 0.55f);
        g.setColour (c.withAlpha (0.45f));
        g.fillRoundedRectangle (R (70, 8).withCentre ({ 128, 206 }), 4);
    }
    return img;
}

Image oneShot (Colour c, bool on)
{
    Image img = canvas (200, 200);
    Graphics g (img);
    // A corner radius of 82 is half of 164, which turns the plate into a circle.
    R r (18, 18, 164, 164);
    if (on) litPlate (g, r, 82, c);
    else plate (g, r, 82, c, 0.5f);
    g.setColour (on ? kInk.withAlpha (0.55f) : c.withAlpha (0.6f));
    g.fillEllipse (R (26, 26).withCentre ({ 100, 100 }));
    return img;
}

// Builds a plate with an icon in the middle. At size 160 the margin is 14.4, the plate 131.2 and
// the icon's square 73.6. The icon is dark on a lit plate and light on a dark one, so it stays
// readable in both states. The accent shows only when on is true; the unlit plate has a neutral
// rim.
Image button (Colour accent, Icon k, bool on, int size = 160, bool round = false)
{
    Image img = canvas (size, size);
    Graphics g (img);
    const float m = size * 0.09f;
    R r (m, m, size - 2 * m, size - 2 * m);
    float radius = round ? r.getWidth() * 0.5f : size * 0.2f;
    if (on) litPlate (g, r, radius, accent);
    else plate (g, r, radius, kLine, 1.0f);
    icon (g, k, r.reduced (size * 0.18f), on ? kInk : kMuted.brighter (0.2f));
    return img;
}

// A plate with no icon or text: labels are drawn over it afterwards, as drawPreview does for its
// tabs. The corner radius follows the height, so changing w alone keeps the shape of the ends.
Image wideButton (Colour accent, bool on, int w = 320, int h = 112)
{
    Image img = canvas (w, h);
    Graphics g (img);
    R r (8, 8, w - 16.0f, h - 16.0f);
    if (on) litPlate (g, r, h * 0.3f, accent);
    else plate (g, r, h * 0.3f, kLine, 1.0f);
    return img;
}

// The selected tab of a list carries its caption in the theme's colour, so it is a dark plate
// with a rim in that colour, never a fill of the same colour the caption would vanish into.
Image tabButton (Colour accent, bool on, int w = 320, int h = 112)
{
    Image img = canvas (w, h);
    Graphics g (img);
    R r (8, 8, w - 16.0f, h - 16.0f);
    plate (g, r, h * 0.3f, on ? accent : kLine, 1.0f);
    if (on)
    {
        g.setColour (accent.withAlpha (0.35f));
        g.drawRoundedRectangle (r.reduced (4.0f), h * 0.3f - 4.0f, 3.0f);
    }
    return img;
}

// The filled bar and the empty groove have the same geometry, so one can be laid exactly over the
// other. The bar takes the middle 40% of the height: with h = 40 it runs from y 12 to y 28, and
// the rest stays transparent. The groove doesn't use c.
Image horizontalBar (Colour c, int w, int h, bool fill)
{
    Image img = canvas (w, h);
    Graphics g (img);
    R r (2, h * 0.3f, w - 4.0f, h * 0.4f);
    if (fill)
    {
        g.setGradientFill (juce::ColourGradient (c.darker (0.3f), r.getX(), 0, c.brighter (0.2f), r.getRight(), 0, false));
        g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
    }
    else
    {
        g.setColour (kInk);
        g.fillRoundedRectangle (r, r.getHeight() * 0.5f);
        g.setColour (kLine);
        g.drawRoundedRectangle (r, r.getHeight() * 0.5f, 1.5f);
    }
    return img;
}

// The same scheme as horizontalBar, turned upright: the bar takes the middle 40% of the width and
// the fill is brightest at the top.
Image verticalBar (Colour c, int w, int h, bool fill)
{
    Image img = canvas (w, h);
    Graphics g (img);
    R r (w * 0.3f, 2, w * 0.4f, h - 4.0f);
    if (fill)
    {
        g.setGradientFill (juce::ColourGradient (c.brighter (0.2f), 0, r.getY(), c.darker (0.35f), 0, r.getBottom(), false));
        g.fillRoundedRectangle (r, r.getWidth() * 0.5f);
    }
    else
    {
        g.setColour (kInk);
        g.fillRoundedRectangle (r, r.getWidth() * 0.5f);
        g.setColour (kLine);
        g.drawRoundedRectangle (r, r.getWidth() * 0.5f, 1.5f);
    }
    return img;
}

Image thumb (Colour c, int size)
{
    Image img = canvas (size, size);
    Graphics g (img);
    R r = R (size * 0.7f, size * 0.7f).withCentre ({ size * 0.5f, size * 0.5f });
    Path p;
    p.addEllipse (r);
    // The glow fits inside the margin around the disc. At size 96 the disc is 67.2 wide, which
    // leaves 14.4 on each side for a radius of 12. The integer division needs a size of at least 8
    // to give a radius.
    glow (g, p, c.withAlpha (0.7f), size / 8);
    g.setGradientFill (juce::ColourGradient (juce::Colours::white, r.getCentreX(), r.getY(), c, r.getCentreX(), r.getBottom(), false));
    g.fillPath (p);
    g.setColour (kInk.withAlpha (0.6f));
    // Insetting by 36% on each side leaves a dark centre spot with 28% of the disc's diameter.
    g.fillEllipse (r.reduced (r.getWidth() * 0.36f));
    return img;
}

Image pianoKey (Colour accent, int shape, bool on)
{
    // shape 0 left, 1 middle, 2 right (the notch for the black keys), 3 black
    const bool black = shape == 3;
    // Black keys have their own, smaller canvas. The key body starts at the top edge, with margins
    // only at the sides and the bottom.
    Image img = canvas (black ? 96 : 160, black ? 320 : 512);
    Graphics g (img);
    R r (4, 0, img.getWidth() - 8.0f, img.getHeight() - 6.0f);
    Path p = roundRect (r, black ? 12.0f : 18.0f);
    if (black)
    {
        g.setGradientFill (juce::ColourGradient (on ? accent.darker (0.2f) : Colour (0xff2a2e36), 0, 0, on ? accent.darker (0.7f) : Colour (0xff121418), 0, r.getBottom(), false));
        g.fillPath (p);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (r.reduced (3), 10, 2);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (on ? accent.brighter (0.3f) : Colour (0xfff4f5f7), 0, 0, on ? accent.darker (0.15f) : Colour (0xffc9ccd3), 0, r.getBottom(), false));
        g.fillPath (p);
        g.setColour (Colour (0xff8a8f99));
        g.strokePath (p, juce::PathStrokeType (2.0f));
        (void) shape;  // the black keys are drawn over the white ones; all white shapes look alike
    }
    if (on)
    {
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.fillRoundedRectangle (R (r.getWidth() * 0.5f, 8).withCentre ({ r.getCentreX(), r.getBottom() - 26 }), 4);
    }
    return img;
}

Image panel (int w, int h, Colour accent, float accentAlpha)
{
    Image img = canvas (w, h);
    Graphics g (img);
    R r (4, 4, w - 8.0f, h - 8.0f);
    g.setGradientFill (juce::ColourGradient (kPanel.brighter (0.04f), 0, 0, kInk.brighter (0.02f), 0, float (h), false));
    g.fillRoundedRectangle (r, 24);
    g.setColour (accent.withAlpha (accentAlpha));
    g.drawRoundedRectangle (r, 24, 2.5f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // Inset by 3 with a radius of 24 - 3 = 21, so the faint inner line stays parallel to the
    // accent line.
    g.drawRoundedRectangle (r.reduced (3), 21, 1.5f);
    return img;
}

Image background (int w, int h, Colour accent)
{
    Image img = canvas (w, h);
    Graphics g (img);
    // The vertical gradient is opaque and covers the whole image. The layers after it are
    // translucent, so the result has no see-through pixels.
    g.setGradientFill (juce::ColourGradient (Colour (0xff161920), 0, 0, kInk, 0, float (h), false));
    g.fillAll();
    // For a radial gradient the first point is the centre and the distance to the second is the
    // radius. At 1280 by 720 the halo is centred near (998, 72) with a radius of 576. Both ends
    // have the same hue and only the opacity changes, so the edge fades without darkening.
    juce::ColourGradient halo (accent.withAlpha (0.16f), w * 0.78f, h * 0.1f, accent.withAlpha (0.0f), w * 0.78f + h * 0.8f, h * 0.1f, true);
    g.setGradientFill (halo);
    g.fillAll();
    juce::ColourGradient low (Colour (0xff5aa9ff).withAlpha (0.07f), w * 0.1f, h * 1.0f, Colour (0x005aa9ff), w * 0.1f + h * 0.9f, h * 1.0f, true);
    g.setGradientFill (low);
    g.fillAll();
    // a faint grid, like the rows of a sequencer
    g.setColour (juce::Colours::white.withAlpha (0.025f));
    for (int x = 0; x < w; x += 48) g.drawVerticalLine (x, 0.0f, float (h));
    for (int y = 0; y < h; y += 48) g.drawHorizontalLine (y, 0.0f, float (w));
    return img;
}

// Draws a bar with a 3 pixel accent line along the edge that faces the middle of the screen: the
// bottom edge of a top bar and the top edge of a bottom bar.
Image bar (int w, int h, Colour accent, bool top)
{
    Image img = canvas (w, h);
    Graphics g (img);
    g.setGradientFill (juce::ColourGradient (kPanelHi, 0, 0, kPanel, 0, float (h), false));
    g.fillRect (0, 0, w, h);
    // The line is made of two halves that meet at w / 2 with the same opacity of 0.9, so it is
    // brightest in the middle and fades out towards both ends without a visible seam.
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.0f), 0, 0, accent.withAlpha (0.9f), w * 0.5f, 0, false));
    g.fillRect (0.0f, top ? h - 3.0f : 0.0f, w * 0.5f, 3.0f);
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (0.9f), w * 0.5f, 0, accent.withAlpha (0.0f), float (w), 0, false));
    g.fillRect (w * 0.5f, top ? h - 3.0f : 0.0f, w * 0.5f, 3.0f);
    return img;
}

// The knob: a dark face with the unlit ring of the 270-degree sweep (from 7:30 clockwise to
// 4:30); "lights on" is the lit ring alone, filled by the knob's value over the same sweep.
constexpr float kSweepFrom = -0.75f * juce::MathConstants<float>::pi;
// drawPreview repeats this sweep as plain numbers in its clip wedge, so a change here must be made
// there as well.
constexpr float kSweepTo = 0.75f * juce::MathConstants<float>::pi;

Image knobFace()
{
    Image img = canvas (256, 256);
    Graphics g (img);
    Path track;
    track.addCentredArc (128, 128, 108, 108, 0.0f, kSweepFrom, kSweepTo, true);
    g.setColour (kInk);
    // The same arc is stroked twice, 16 wide in dark and then 10 wide in grey, which leaves a
    // border of 3 pixels on each side. knobLights uses the same centre, radius and inner width, so
    // the lit ring covers the grey one exactly.
    g.strokePath (track, juce::PathStrokeType (16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (kLine);
    g.strokePath (track, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    R body = R (160, 160).withCentre ({ 128, 128 });
    Path b;
    b.addEllipse (body);
    // The shadow is drawn before the body so that only its outer part shows, 6 pixels lower than
    // the knob.
    juce::DropShadow (juce::Colours::black.withAlpha (0.8f), 18, { 0, 6 }).drawForPath (g, b);
    g.setGradientFill (juce::ColourGradient (Colour (0xff3a3f4a), 128, 48, Colour (0xff15171c), 128, 208, false));
    g.fillPath (b);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawEllipse (body.reduced (2), 2);
    g.setGradientFill (juce::ColourGradient (Colour (0xff262a32), 128, 70, Colour (0xff1d2027), 128, 190, false));
    g.fillEllipse (body.reduced (22));
    return img;
}

Image knobLights (Colour c)
{
    Image img = canvas (256, 256);
    Graphics g (img);
    Path arc;
    arc.addCentredArc (128, 128, 108, 108, 0.0f, kSweepFrom, kSweepTo, true);
    Path stroked;
    // The glow needs a closed area, so the arc is first turned into the outline of its own stroke.
    // Passing the bare arc would light the whole region between the curve and its chord. The ring
    // ends at 108 + 5 = 113 from the centre, and with the glow at 125, still inside the 128
    // available.
    juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (stroked, arc);
    glow (g, stroked, c.withAlpha (0.8f), 12);
    g.setColour (c);
    g.fillPath (stroked);
    return img;
}

Image knobPointer (Colour c)
{
    Image img = canvas (256, 256);
    Graphics g (img);
    g.setColour (c);
    // The pointer stands at twelve o'clock, from y 55 to y 101. The canvas matches knobFace and
    // has the same centre, so turning the whole image about its middle moves the pointer around
    // the knob.
    g.fillRoundedRectangle (R (12, 46).withCentre ({ 128, 78 }), 6);
    return img;
}

Image touchHandle (Colour c)
{
    Image img = canvas (128, 128);
    Graphics g (img);
    Path ring;
    // The radius is 42; with half the stroke and a glow of 16 it reaches 61, just inside the half
    // width of 64.
    ring.addEllipse (R (84, 84).withCentre ({ 64, 64 }));
    glow (g, ring, c, 16);
    g.setColour (c.withAlpha (0.25f));
    g.fillPath (ring);
    g.setColour (c);
    g.strokePath (ring, juce::PathStrokeType (6.0f));
    g.fillEllipse (R (22, 22).withCentre ({ 64, 64 }));
    return img;
}

Image pill (Colour c, int w, int h)
{
    Image img = canvas (w, h);
    Graphics g (img);
    R r (2, 2, w - 4.0f, h - 4.0f);
    g.setColour (c);
    // Half of the shorter side gives fully round ends in either direction. With equal sides the
    // result is a disc: 32 by 32 gives one 28 wide.
    g.fillRoundedRectangle (r, std::min (r.getWidth(), r.getHeight()) * 0.5f);
    return img;
}

Image dot (Colour c)
{
    Image img = canvas (90, 90);
    Graphics g (img);
    g.setColour (c);
    g.fillEllipse (R (60, 60).withCentre ({ 45, 45 }));
    return img;
}

// An icon on its own, without a plate. It gets the full canvas, and the inset inside the icon
// function supplies the margin.
Image iconSprite (Icon k, Colour c, int size = 96)
{
    Image img = canvas (size, size);
    Graphics g (img);
    icon (g, k, R (0, 0, float (size), float (size)), c);
    return img;
}

Image emptyTrackPad()
{
    Image img = canvas (200, 200);
    Graphics g (img);
    R r (16, 16, 168, 168);
    g.setColour (kPanel);
    g.fillRoundedRectangle (r, 36);
    g.setColour (kMuted.withAlpha (0.7f));
    float dashes[] = { 10.0f, 8.0f };
    Path outline = roundRect (r.reduced (2), 34);
    Path dashed;
    // The array alternates drawn and skipped lengths, here 10 on and 8 off, and the 2 is its
    // number of entries. The call yields the outlines of the dashes, which is why the result is
    // filled and not stroked.
    juce::PathStrokeType (3.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.fillPath (dashed);
    icon (g, Icon::File, r.reduced (46), kMuted);
    return img;
}

// Follow-us buttons: round badges with simple glyphs of our own.
Image badge (const std::string& which)
{
    // The name selects both the base colour and the glyph. A name that matches no branch gives a
    // plain disc without an error, so a new entry in followUsSprites also needs a branch here.
    Image img = canvas (256, 256);
    Graphics g (img);
    R r (12, 12, 232, 232);
    Colour base = which == "logo-cyrcle" ? kOrange : Colour (0xff2b2f38);
    g.setGradientFill (juce::ColourGradient (base.brighter (0.15f), 128, 12, base.darker (0.35f), 128, 244, false));
    g.fillEllipse (r);
    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawEllipse (r.reduced (2), 3);
    g.setColour (which == "logo-cyrcle" ? kInk : kText);
    const float cx = 128, cy = 128;
    Path p;
    if (which == "logo-cyrcle")
    {
        // the Traxelo mark: a T over three bars of a level meter
        g.setFont (font (120));
        g.drawText ("T", R (0, 18, 256, 150), juce::Justification::centred);
        // Heights of 18, 32 and 46 with centres at 190, 183 and 176 put the foot of each bar at y
        // 199. The step of 7 for the centre must stay half the step of 14 for the height.
        for (int i = 0; i < 3; ++i) g.fillRoundedRectangle (R (26, 18.0f + i * 14).withCentre ({ 92.0f + i * 36, 190.0f - i * 7 }), 5);
    }
    else if (which == "sv-fb")
    {
        g.setFont (font (150));
        g.drawText ("f", R (10, 20, 236, 236), juce::Justification::centred);
    }
    else if (which == "sv-twitter")
    {
        // a small bird: round body, head and a pointed wing
        p.addEllipse (R (96, 66).withCentre ({ cx - 4, cy + 14 }));
        p.addEllipse (R (46, 46).withCentre ({ cx + 36, cy - 22 }));
        p.addTriangle (cx + 56, cy - 30, cx + 86, cy - 22, cx + 56, cy - 14);
        p.addTriangle (cx - 40, cy - 2, cx - 78, cy - 56, cx + 6, cy - 4);
        g.fillPath (p);
        // The eye is painted in the badge's base colour, so it reads as a hole in the light shape.
        g.setColour (Colour (0xff2b2f38));
        g.fillEllipse (R (8, 8).withCentre ({ cx + 42, cy - 26 }));
    }
    else if (which == "sv-soundcloud")
    {
        p.addEllipse (R (70, 70).withCentre ({ cx + 10, cy - 8 }));
        p.addEllipse (R (54, 54).withCentre ({ cx + 46, cy + 10 }));
        p.addRoundedRectangle (R (96, 40).withCentre ({ cx + 20, cy + 22 }), 20);
        g.fillPath (p);
        // The bars share a foot at y 169: the height grows by 8 per bar while the centre rises by
        // 4.
        for (int i = 0; i < 4; ++i) g.fillRoundedRectangle (R (9, 26.0f + i * 8).withCentre ({ cx - 70.0f + i * 14, cy + 28 - i * 4.0f }), 4);
    }
    else if (which == "sv-youtube")
    {
        g.fillRoundedRectangle (R (150, 104).withCentre ({ cx, cy }), 30);
        g.setColour (Colour (0xff2b2f38));
        p.addTriangle (cx - 20, cy - 28, cx - 20, cy + 28, cx + 30, cy);
        g.fillPath (p);
    }
    else if (which == "sv-instagram")
    {
        g.drawRoundedRectangle (R (132, 132).withCentre ({ cx, cy }), 38, 12);
        g.drawEllipse (R (60, 60).withCentre ({ cx, cy }), 12);
        g.fillEllipse (R (16, 16).withCentre ({ cx + 38, cy - 38 }));
    }
    return img;
}

// The colours are fixed and don't follow a theme, so one pair of images, saved outside drawTheme,
// serves both.
Image checkbox (bool ticked)
{
    Image img = canvas (200, 200);
    Graphics g (img);
    R r (24, 24, 152, 152);
    if (ticked)
    {
        g.setColour (kOrange);
        g.fillRoundedRectangle (r, 28);
        Path t;
        t.startNewSubPath (62, 102);
        t.lineTo (90, 130);
        t.lineTo (142, 72);
        g.setColour (kInk);
        g.strokePath (t, juce::PathStrokeType (16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    else
    {
        g.setColour (kPanel);
        g.fillRoundedRectangle (r, 28);
        g.setColour (kMuted);
        g.drawRoundedRectangle (r.reduced (4), 24, 8);
    }
    return img;
}

// Clock: ring, display and hand. In the orange theme the display is dark and its label orange;
// in the green theme the display is lit and its label black (the theme switcher colours it).
Image clockRing (Colour c)
{
    Image img = canvas (256, 256);
    Graphics g (img);
    Path ring;
    ring.addEllipse (R (220, 220).withCentre ({ 128, 128 }));
    g.setColour (kPanel);
    g.fillPath (ring);
    g.setColour (c.withAlpha (0.9f));
    g.strokePath (ring, juce::PathStrokeType (6.0f));
    for (int i = 0; i < 12; ++i)
    {
        // Twelve marks, one per 30 degrees, clockwise from the top, hence sine for x and minus
        // cosine for y. Each third mark starts further in, at 84 instead of 92, and takes the
        // accent colour. For i = 3 the line runs from (212, 128) to (228, 128).
        float a = i * juce::MathConstants<float>::twoPi / 12.0f;
        float r0 = i % 3 == 0 ? 84.0f : 92.0f;
        g.setColour (i % 3 == 0 ? c : kMuted);
        g.drawLine (128 + r0 * std::sin (a), 128 - r0 * std::cos (a), 128 + 100 * std::sin (a), 128 - 100 * std::cos (a), i % 3 == 0 ? 5.0f : 3.0f);
    }
    return img;
}

Image clockDisplay (Colour c, bool lit)
{
    Image img = canvas (320, 120);
    Graphics g (img);
    R r (8, 8, 304, 104);
    if (lit) litPlate (g, r, 28, c);
    else
    {
        g.setColour (kInk);
        g.fillRoundedRectangle (r, 28);
        g.setColour (c.withAlpha (0.8f));
        g.drawRoundedRectangle (r, 28, 3);
    }
    return img;
}

Image clockHand (Colour c)
{
    Image img = canvas (256, 256);
    Graphics g (img);
    Path hand;
    // The blade points to twelve o'clock and runs from y 47 to y 133, a little past the centre, so
    // that the hub covers its lower end. The hub marks the middle of the canvas, which is the
    // point to turn the image about.
    hand.addRoundedRectangle (R (10, 86).withCentre ({ 128, 128 - 38 }), 5);
    glow (g, hand, c.withAlpha (0.8f), 8);
    g.setColour (c);
    g.fillPath (hand);
    g.fillEllipse (R (22, 22).withCentre ({ 128, 128 }));
    return img;
}

Image xyPad (Colour c)
{
    Image img = canvas (512, 512);
    Graphics g (img);
    R r (6, 6, 500, 500);
    g.setColour (kInk);
    g.fillRoundedRectangle (r, 28);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // Seven lines each way give eight by eight cells of 62.5 pixels. The fourth line falls on the
    // centre, where the accent cross is drawn over it.
    for (int i = 1; i < 8; ++i)
    {
        g.drawLine (r.getX() + r.getWidth() * i / 8, r.getY(), r.getX() + r.getWidth() * i / 8, r.getBottom(), 1.5f);
        g.drawLine (r.getX(), r.getY() + r.getHeight() * i / 8, r.getRight(), r.getY() + r.getHeight() * i / 8, 1.5f);
    }
    g.setColour (c.withAlpha (0.35f));
    g.drawLine (r.getCentreX(), r.getY() + 16, r.getCentreX(), r.getBottom() - 16, 2.0f);
    g.drawLine (r.getX() + 16, r.getCentreY(), r.getRight() - 16, r.getCentreY(), 2.0f);
    g.setColour (c.withAlpha (0.8f));
    g.drawRoundedRectangle (r, 28, 3);
    return img;
}

Image message (int w, int h)
{
    Image img = canvas (w, h);
    Graphics g (img);
    R r (10, 10, w - 20.0f, h - 20.0f);
    // The shadow comes first; the body then covers it and, being slightly translucent, lets a
    // trace of it through.
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 20, { 0, 6 }).drawForPath (g, roundRect (r, 26));
    g.setColour (kPanel.withAlpha (0.96f));
    g.fillRoundedRectangle (r, 26);
    g.setColour (kLine);
    g.drawRoundedRectangle (r, 26, 2);
    return img;
}

Image shade (Colour c, float alpha)
{
    // The colour is uniform, so this small image can be stretched to any size without loss.
    Image img = canvas (64, 64);
    Graphics g (img);
    g.setColour (c.withAlpha (alpha));
    g.fillAll();
    return img;
}

// ---- atlas packing ---------------------------------------------------------------------------
using Sprites = std::vector<std::pair<std::string, Image>>;

// Packs sprites on shelves: tallest first, left to right, with a new shelf when the row is full.
// Each sprite must be at most 1020 wide, the sheet width less the padding on both sides. Names go
// into the JSON unescaped, so they must not contain quotes or backslashes, and they should be
// unique because they are the keys.
void writeAtlas (const Sprites& sprites, const fs::path& png, const fs::path& json)
{
    const int width = 1024, pad = 2;
    std::vector<size_t> order (sprites.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indices leaves the list itself alone. The stable sort keeps sprites of equal height
    // in list order, so the same input gives the same layout.
    std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) { return sprites[a].second.getHeight() > sprites[b].second.getHeight(); });
    std::vector<juce::Rectangle<int>> at (sprites.size());
    int x = pad, y = pad, shelf = 0;
    for (size_t i : order)
    {
        const Image& im = sprites[i].second;
        // With the follow-us list, badges 256 wide land at x 2, 260 and 518. The fourth would need
        // 776 + 256 + 2 = 1034, more than 1024, so it starts a new shelf at y 260. The 64 pixel
        // fade, sorted last, fits at the end of that shelf.
        if (x + im.getWidth() + pad > width) { x = pad; y += shelf + pad; shelf = 0; }
        // Stored under the sprite's original index, so the drawing and the JSON below can run in
        // list order whatever order was used for packing.
        at[i] = { x, y, im.getWidth(), im.getHeight() };
        x += im.getWidth() + pad;
        shelf = std::max (shelf, im.getHeight());
    }
    // The height is whatever the last shelf needs: 260 + 256 + 2 = 518 for the follow-us list. An
    // empty list still gives a valid sheet, 4 pixels high, and an empty JSON object.
    Image atlas = canvas (width, y + shelf + pad);
    {
        // The inner block ends the drawing context before the sheet is encoded.
        Graphics g (atlas);
        for (size_t i = 0; i < sprites.size(); ++i) g.drawImageAt (sprites[i].second, at[i].getX(), at[i].getY());
    }
    savePng (atlas, png);
    std::string text = "{\n";
    for (size_t i = 0; i < sprites.size(); ++i)
    {
        text += "  \"" + sprites[i].first + "\": { \"x\": " + std::to_string (at[i].getX()) + ", \"y\": " + std::to_string (at[i].getY())
              + ", \"w\": " + std::to_string (at[i].getWidth()) + ", \"h\": " + std::to_string (at[i].getHeight()) + " }"
              + (i + 1 < sprites.size() ? ",\n" : "\n");
    }
    writeText (json, text + "}\n");
}

// Sprites of the main atlas "UI". Names that carry a theme ("lights on" orange, "lights on
// green") are the same image in both themes.
Sprites uiSprites()
{
    // The names are exact keys, including trailing spaces and unusual spellings. They serve as
    // JSON keys here and as file names in drawTheme, and drawPreview loads "knob no spin " with
    // its space, so tidying one breaks its lookup.
    Sprites s;
    s.push_back ({ "knob no spin ", knobFace() });
    s.push_back ({ "knob", knobFace() });
    s.push_back ({ "lights on", knobLights (kOrange) });
    s.push_back ({ "lights on green", knobLights (kGreen) });
    s.push_back ({ "knob pointer", knobPointer (kText) });
    s.push_back ({ "Touch", touchHandle (kOrange) });
    s.push_back ({ "Touch green", touchHandle (kGreen) });
    s.push_back ({ "indic ", pill (kOrange, 24, 128) });
    s.push_back ({ "indic green", pill (kGreen, 24, 128) });
    s.push_back ({ "scroll ", pill (kText.withAlpha (0.85f), 24, 128) });
    s.push_back ({ "theme off", pill (kMuted.withAlpha (0.6f), 24, 128) });
    s.push_back ({ "scroll side", pill (kOrange, 24, 128) });
    s.push_back ({ "scroll wite", pill (kText, 24, 128) });
    s.push_back ({ "icon-up", iconSprite (Icon::Up, kText) });
    s.push_back ({ "icon-file", iconSprite (Icon::File, kText) });
    // Moves 40% of the way from orange to the text colour.
    s.push_back ({ "icon-folder", iconSprite (Icon::Folder, kOrange.interpolatedWith (kText, 0.4f)) });
    s.push_back ({ "File icon off@2x", emptyTrackPad() });
    s.push_back ({ "Oval 90@3x", dot (kText) });
    s.push_back ({ "OvalGray 90@3x", dot (kMuted.withAlpha (0.55f)) });
    s.push_back ({ "cell", pill (juce::Colours::white, 32, 32) });
    s.push_back ({ "bar fill", horizontalBar (juce::Colours::white, 256, 24, true) });
    s.push_back ({ "bar back", horizontalBar (juce::Colours::white, 256, 24, false) });
    return s;
}

Sprites followUsSprites()
{
    // Each badge name is passed on to badge, which chooses the glyph from it, so the file name and
    // the picture are tied together.
    Sprites s;
    s.push_back ({ "fade", shade (juce::Colours::black, 0.72f) });
    for (const char* n : { "logo-cyrcle", "sv-fb", "sv-twitter", "sv-soundcloud", "sv-youtube", "sv-instagram" }) s.push_back ({ n, badge (n) });
    return s;
}

void drawTheme (const Theme& t, const fs::path& out)
{
    const fs::path dir = out / "textures" / t.name;
    auto put = [&] (const std::string& name, const Image& img) { savePng (img, dir / (name + ".png")); };
    const Colour a = t.accent;

    const char rows[] = "ABCDEF";
    for (int r = 0; r < 6; ++r)
    {
        put (std::string ("pad ") + rows[r] + " on", pad (kRowColour[r], true));
        put (std::string ("pad ") + rows[r] + " off", pad (kRowColour[r], false));
    }
    put ("oneshot on", oneShot (a, true));
    put ("oneshot off", oneShot (a, false));

    const std::pair<const char*, Icon> twoState[] = {
        { "tool piano", Icon::Piano }, { "tool shots", Icon::Shots }, { "tool volume", Icon::Volume }, { "tool pitch", Icon::Pitch },
        { "tool pan", Icon::Pan }, { "fx toggle", Icon::Fx }, { "lowpass", Icon::LowPass }, { "spin", Icon::Spin }, { "sync", Icon::Sync },
        { "record", Icon::Record }, { "recordings", Icon::List }, { "tutorial", Icon::Tutorial }, { "key help", Icon::Help },
        { "mic pad", Icon::Mic }, { "sampler pad", Icon::Mic }, { "track pad", Icon::File }, { "mute", Icon::Volume },
        { "center", Icon::Pitch }, { "filter", Icon::Filter }, { "flanger", Icon::Flanger }, { "echo", Icon::Echo } };
    for (auto [name, ic] : twoState)
    {
        put (std::string (name) + " on", button (a, ic, true));
        put (std::string (name) + " off", button (a, ic, false));
    }
    const std::pair<const char*, Icon> single[] = { { "preset button", Icon::Preset }, { "reset button", Icon::Reset }, { "pause button", Icon::Pause },
                                                    { "theme button", Icon::Theme }, { "follow us", Icon::Follow }, { "piano preset", Icon::Piano },
                                                    { "audio settings", Icon::Settings } };
    for (auto [name, ic] : single) put (name, button (a, ic, false));
    put ("play", button (a, Icon::Play, false, 120, true));
    put ("stop", button (a, Icon::Stop, true, 120, true));
    put ("delete", button (a, Icon::Delete, false, 120, true));
    put ("tab on", tabButton (a, true));
    put ("tab off", tabButton (a, false));
    put ("fx button on", wideButton (a, true, 240, 96));
    put ("fx button off", wideButton (a, false, 240, 96));

    put ("slider track", horizontalBar (a, 512, 40, true));
    put ("slider back", horizontalBar (a, 512, 40, false));
    put ("slider thumb", thumb (a, 64));
    put ("vslider track", verticalBar (a, 48, 512, false));
    put ("vslider fill", verticalBar (a, 48, 512, true));
    put ("vslider thumb", thumb (a, 96));

    const char* keyNames[3] = { "left", "middle", "right" };
    for (int s = 0; s < 3; ++s)
    {
        put (std::string ("key white ") + keyNames[s] + " on", pianoKey (a, s, true));
        put (std::string ("key white ") + keyNames[s] + " off", pianoKey (a, s, false));
    }
    put ("key black on", pianoKey (a, 3, true));
    put ("key black off", pianoKey (a, 3, false));

    put ("background main", background (1280, 720, a));
    put ("panel", panel (512, 512, a, 0.35f));
    put ("dialog", panel (900, 1200, a, 0.6f));
    put ("file entry", wideButton (a, false, 800, 110));
    put ("message", message (800, 220));
    put ("hint panel", message (700, 300));
    put ("tutorial overlay", shade (kInk, 0.78f));
    put ("pause overlay", shade (kInk, 0.82f));
    put ("spectrum frame", panel (512, 256, a, 0.25f));
    put ("effects panel", panel (1024, 640, a, 0.5f));
    put ("xy pad", xyPad (a));

    // Every atlas sprite is also a texture of its own name.
    for (auto& sp : uiSprites()) put (sp.first, sp.second);
    for (auto& sp : followUsSprites()) put (sp.first, sp.second);

    // Resource folders loaded by position (file names sort in that order).
    const fs::path res = out / "resources";
    const std::string n = std::to_string (t.number);
    savePng (bar (1920, 120, a, true), res / ("Bkg" + n) / "01 top bar.png");
    savePng (panel (1400, 900, a, 0.3f), res / ("Bkg" + n) / "02 loop panel.png");
    savePng (panel (420, 900, a, 0.3f), res / ("Bkg" + n) / "03 side panel.png");
    savePng (bar (1920, 140, a, false), res / ("Bkg" + n) / "04 bottom bar.png");
    const std::pair<const char*, Icon> right[] = { { "01 preset", Icon::Preset }, { "02 record", Icon::Record }, { "03 recordings", Icon::List },
                                                   { "04 theme", Icon::Theme }, { "05 tutorial", Icon::Tutorial } };
    for (auto [name, ic] : right) savePng (button (a, ic, true), res / ("RightPanel" + n) / (std::string (name) + ".png"));
    savePng (clockRing (a), res / ("Clock" + n) / "01 clock ring.png");
    savePng (clockDisplay (a, t.number == 3), res / ("Clock" + n) / "02 clock display.png");
    savePng (clockHand (a), res / ("Clock" + n) / "03 clock hand.png");
    savePng (panel (1024, 640, a, 0.5f), res / ("FX" + n) / "01 panel.png");
    savePng (xyPad (a), res / ("FX" + n) / "02 xy pad.png");
    savePng (wideButton (a, true, 240, 96), res / ("FX" + n) / "03 filter on.png");
    savePng (wideButton (a, true, 240, 96), res / ("FX" + n) / "04 flanger on.png");
    savePng (wideButton (a, true, 240, 96), res / ("FX" + n) / "05 echo on.png");
}

// A mock of the main screen made from the textures, to judge the look of a theme as a whole
// (written to preview/, not used by the app).
void drawPreview (const Theme& t, const fs::path& out)
{
    const fs::path dir = out / "textures" / t.name;
    // Reads the saved PNGs back, so drawTheme must have run for this theme with the same output
    // folder. A file that can't be loaded gives an invalid image, which JUCE doesn't draw, so a
    // wrong name shows up as a gap in the preview and not as an error.
    auto load = [&] (const std::string& name) { return juce::ImageFileFormat::loadFrom (juce::File (fs::absolute (dir / (name + ".png")).string())); };
    Image screen = canvas (1280, 720);
    Graphics g (screen);
    // The background has the same 1280 by 720 size as the screen and is placed unscaled; the
    // textures after it are stretched to their rectangles.
    g.drawImageAt (load ("background main"), 0, 0);
    g.drawImage (load ("spectrum frame"), R (24, 18, 300, 70));
    g.setColour (t.accent);
    for (int i = 0; i < 24; ++i)
    {
        // A made-up spectrum: the product of two waves stays between 0 and 1, so bars are 8 to 48
        // high, and they stand on a common line at y 78. Being a fixed formula, it gives the same
        // picture on each run.
        float h = 8.0f + 40.0f * std::fabs (std::sin (i * 0.7f) * std::cos (i * 0.23f));
        g.fillRoundedRectangle (R (40.0f + i * 11.0f, 78.0f - h, 7, h), 2);
    }
    g.setFont (font (30));
    g.setColour (kText);
    g.drawText ("Preset: Deep House", R (360, 28, 420, 44), juce::Justification::centredLeft);
    g.drawImage (load ("preset button"), R (300 + 480, 20, 60, 60));
    const char rows[] = "ABCDEF";
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 4; ++k)
        {
            // A fixed pattern that scatters the lit pads: row 0 lights column 0, row 1 column 1 (7
            // + 3 = 10), and row 4 none.
            bool on = (r * 7 + k * 3) % 5 == 0;
            g.drawImage (load (std::string ("pad ") + rows[r] + (on ? " on" : " off")), R (30.0f + k * 96, 104.0f + r * 96, 92, 92));
        }
    for (int k = 0; k < 12; ++k)
        g.drawImage (load (k == 4 ? "oneshot on" : "oneshot off"), R (440.0f + (k % 4) * 92, 110.0f + (k / 4) * 92, 88, 88));
    Image knob = load ("knob no spin "), lights = load ("lights on");
    for (int k = 0; k < 4; ++k)
    {
        R kr (440.0f + k * 92, 400, 88, 88);
        g.drawImage (knob, kr);
        // fill the lit ring up to the knob's value, clockwise from 7:30
        float v = 0.2f + 0.22f * k;
        Path wedge;
        // A value of 0 ends the wedge at -0.75 pi and 1 at 0.75 pi; v = 0.2 gives -0.45 pi. The
        // wedge is 4 pixels larger than the knob image on each side, so that its curved edge
        // doesn't trim the ring or its glow.
        wedge.addPieSegment (kr.expanded (4), -0.75f * juce::MathConstants<float>::pi, (-0.75f + 1.5f * v) * juce::MathConstants<float>::pi, 0.0f);
        // Clip regions only shrink. Without this save and the restore below, the next wedge would
        // be cut by this one and the rest of the screen would be clipped as well.
        g.saveState();
        g.reduceClipRegion (wedge);
        g.drawImage (t.name == "green" ? load ("lights on green") : lights, kr);
        g.restoreState();
    }
    const char* tools[] = { "tool piano on", "tool shots off", "tool volume off", "tool pitch off", "tool pan off", "fx toggle off" };
    for (int k = 0; k < 6; ++k) g.drawImage (load (tools[k]), R (440.0f + k * 62, 500, 60, 60));
    g.drawImage (load ("xy pad"), R (830, 104, 250, 250));
    g.drawImage (load (t.name == "green" ? "Touch green" : "Touch"), R (920, 160, 64, 64));
    const char* fx[] = { "filter on", "flanger off", "echo off" };
    for (int k = 0; k < 3; ++k) g.drawImage (load (fx[k]), R (830.0f + k * 84, 362, 80, 80));
    const char* right[] = { "record off", "recordings off", "sync off", "lowpass on", "spin off", "tutorial off" };
    for (int k = 0; k < 6; ++k) g.drawImage (load (right[k]), R (1190, 104.0f + k * 96, 80, 80));
    for (int k = 0; k < 7; ++k) g.drawImage (load (k == 2 ? "key white middle on" : "key white middle off"), R (440.0f + k * 56, 580, 56, 130));
    // Drawn after the white keys so that they lie on top. Skipping 3 leaves the gap between the
    // groups of two and three. The offset of 15 is half the width of 30, which centres each on a
    // border: b = 1 spans 481 to 511 around 496.
    for (int b : { 1, 2, 4, 5, 6 }) g.drawImage (load ("key black off"), R (440.0f + b * 56 - 15, 580, 30, 78));
    g.drawImage (load ("tab on"), R (830, 470, 130, 46));
    g.drawImage (load ("tab off"), R (964, 470, 130, 46));
    g.setFont (font (18));
    g.setColour (kInk);
    g.drawText ("Records", R (830, 470, 130, 46), juce::Justification::centred);
    g.setColour (kText);
    g.drawText ("Demos", R (964, 470, 130, 46), juce::Justification::centred);
    g.drawImage (load ("slider back"), R (830, 530, 264, 24));
    // The fill is squeezed into the first 150 of the 264 pixels over the full groove, which shows
    // the slider at a little over half.
    g.drawImage (load ("slider track"), R (830, 530, 150, 24));
    g.drawImage (load ("play"), R (830, 560, 56, 56));
    g.drawText ("Night Drive", R (892, 560, 200, 56), juce::Justification::centredLeft);
    savePng (screen, out / "preview" / (t.name + ".png"));
}
} // namespace

// Create this before the jobs run and keep it until they have finished.
ArtRuntime::ArtRuntime() { runtime = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }

ArtRuntime::~ArtRuntime()
{
    {
        std::lock_guard<std::mutex> lock (faceMutex);
        // The typeface is held in a static variable, which would otherwise release it at program
        // exit, after JUCE has shut down. The block limits the lock to this step.
        face = nullptr;
    }
    // JUCE's own cache can hold references to typefaces too, so it is emptied while the runtime
    // still exists. The runtime must go last.
    juce::Typeface::clearTypefaceCache();
    runtime.reset();
}

void addArtJobs (std::vector<std::function<void()>>& jobs, const fs::path& out)
{
    // This runs at once, when the jobs are being collected, and not inside the queued job. The
    // four folders are thus dealt with before any of the drawing below starts.
    for (const char* d : { "textures", "atlases", "resources", "preview" }) freshFolder (out / d);
    // The path is captured by copy, since the job runs later, when the caller's own path may be
    // gone. The steps stay in one job because their order matters; split up, a preview could run
    // before its textures exist. An exception from any step leaves the job and skips the steps
    // after it.
    jobs.push_back ([out] {
        drawTheme ({ "orange", kOrange, 1 }, out);
        drawTheme ({ "green", kGreen, 3 }, out);
        // The theme values must match those given to drawTheme, as the name picks the folder that
        // is read.
        drawPreview ({ "orange", kOrange, 1 }, out);
        drawPreview ({ "green", kGreen, 3 }, out);
        // The atlases are written once, not per theme, because they hold the orange and green
        // variants side by side under different names.
        writeAtlas (uiSprites(), out / "atlases" / "UI.png", out / "atlases" / "UI.json");
        writeAtlas (followUsSprites(), out / "atlases" / "FollowUs.png", out / "atlases" / "FollowUs.json");
        // The follow-us panel loads its atlas by the resource path "FollowUs/FollowUs".
        writeAtlas (followUsSprites(), out / "resources" / "FollowUs" / "FollowUs.png", out / "resources" / "FollowUs" / "FollowUs.json");
        savePng (checkbox (true), out / "resources" / "Image" / "checkbox_true.png");
        savePng (checkbox (false), out / "resources" / "Image" / "checkbox_false.png");
    });
}
} // namespace content
