/*
 * Turns computer keys and MIDI notes into virtual fingers on the screen's objects, and labels
 * those objects with their keys. Every update the player walks the binding table: a press finds a
 * point where a touch would really reach the target, takes a free finger and records both under
 * its source, and the release lifts that finger at the recorded point. The labels are made from
 * the same table once, on attaching, and afterwards just change alpha. The "Help" setting links
 * the two: the player switches it and the labels follow it.
 */
#include "screens/key_map.h"

#include "piano/key_table.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/ui/ui.h"

#include <string>

namespace screens
{
namespace ui = engine::ui;

// Notes run on in pad order: with row and column counted from 0, the note is 36 + 4 * row +
// column, so "C2" is 36 + 8 + 1 = 45. Keep the size equal to the number of entries: a spare one
// would be zero-filled, and while key 0 means none, note 0 is a real note.
const std::array<KeyBinding, 40> keyBindings { {
    { '1', 36, "A1", {} }, { 'q', 37, "A2", {} }, { 'a', 38, "A3", {} }, { 'z', 39, "A4", {} },
    { '2', 40, "B1", {} }, { 'w', 41, "B2", {} }, { 's', 42, "B3", {} }, { 'x', 43, "B4", {} },
    { '3', 44, "C1", {} }, { 'e', 45, "C2", {} }, { 'd', 46, "C3", {} }, { 'c', 47, "C4", {} },
    { '4', 48, "D1", {} }, { 'r', 49, "D2", {} }, { 'f', 50, "D3", {} }, { 'v', 51, "D4", {} },
    { '5', 52, "E1", {} }, { 't', 53, "E2", {} }, { 'g', 54, "E3", {} }, { 'b', 55, "E4", {} },
    { '6', 56, "F1", {} }, { 'y', 57, "F2", {} }, { 'h', 58, "F3", {} }, { 'n', 59, "F4", {} },
    { '7', 60, "S1", {} }, { '8', 61, "S2", {} }, { '9', 62, "S3", {} }, { '0', 63, "S4", {} },
    { 'u', 64, "S5", {} }, { 'i', 65, "S6", {} }, { 'o', 66, "S7", {} }, { 'p', 67, "S8", {} },
    { 'j', 68, "S9", {} }, { 'k', 69, "S10", {} }, { 'l', 70, "S11", {} }, { ';', 71, "S12", {} },
    { engine::key::space, 24, "PauseButton", "PauseOverlay" },
    { engine::key::enter, 25, "RecButton_Rec", {} },
    { engine::key::tab, 26, "PresetButton", {} },
    { engine::key::f1 + 1, -1, "AudioButton", {} },
} };

bool keyBelongsToPiano (engine::Engine& engine, int key)
{
    if (! piano::isPianoKey (key))
        return false;
    // A missing panel, or one without a widget, counts as closed.
    auto* panel = engine.find ("PianoPanel");
    auto* w = panel != nullptr ? ui::widgetOf (*panel) : nullptr;
    return w != nullptr && w->isVisible();
}

// Returns the point where a finger would land on the named object, or nothing. A hit on a
// descendant also counts, because the walk goes from the hit object up through its parents; a hit
// elsewhere runs out of parents.
std::optional<engine::Vec2> KeyPlayer::reachable (std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    auto* target = engine().find (name);
    if (target == nullptr)
        return std::nullopt;
    const auto at = ui::touchPoint (engine(), *target);
    if (! at)
        return std::nullopt;            // hidden: no visible touch area
    // Covered by something a finger would hit first (an overlay): the key does nothing either.
    for (auto* hit = ui::hitTest (engine(), *at); hit != nullptr; hit = hit->parent())
        if (hit == target)
            return at;
    return std::nullopt;
}

void KeyPlayer::press (int source, const KeyBinding& b)
{
    // A source that already holds a finger is ignored, so a repeated key-down cannot take a second
    // one.
    if (held.count (source) != 0)
        return;
    auto at = reachable (b.target);
    // This lets space work as a toggle: it presses "PauseButton", and once the overlay covers that
    // button it presses "PauseOverlay".
    if (! at)
        at = reachable (b.alternative);
    if (! at)
        return;
    // Finger 0 is the mouse's; a key takes the lowest finger that no key holds.
    for (int finger = 1; finger < 10; ++finger)
    {
        bool taken = false;
        for (auto& [s, h] : held)
            taken = taken || h.finger == finger;
        // With fingers 1 and 3 held, the next press gets 2. When all nine are held the loop ends
        // and the press is dropped.
        if (taken)
            continue;
        held[source] = { finger, *at };
        ui::fingerDown (engine(), finger, *at);
        return;
    }
}

void KeyPlayer::release (int source)
{
    auto it = held.find (source);
    if (it == held.end())
        return;
    // Copied before the erase invalidates the iterator. The entry is gone before the touch goes
    // out, so a call back into this class finds the source released.
    const auto h = it->second;
    held.erase (it);
    ui::fingerUp (engine(), h.finger, h.at);
}

void KeyPlayer::releaseAll()
{
    // Each release erases its entry, so the first one is fetched afresh instead of iterating over
    // a changing map.
    while (! held.empty())
        release (held.begin()->first);
}

void KeyPlayer::update()
{
    auto& in = engine().input();
    if (in.getKeyDown (engine::key::f1))
    {
        auto& s = engine().settings();
        s.setInt ("Help", s.getInt ("Help") == 1 ? 0 : 1);     // the piano's key help switch
    }
    for (const auto& b : keyBindings)
    {
        if (b.key != 0)
        {
            // A key the piano holds is not the map's, even if the piano panel closes meanwhile.
            if (in.getKeyDown (b.key) && ! keyBelongsToPiano (engine(), b.key))
                press (b.key, b);
            // Not subject to the piano rule: a key pressed before the piano opened must still lift
            // its finger. Without a held finger this does nothing.
            if (in.getKeyUp (b.key))
                release (b.key);
        }
        if (b.note >= 0)
        {
            // The offset keeps notes apart from key codes: note 49 and the key '1', whose
            // character code is 49, would otherwise share an entry.
            if (in.getNoteDown (b.note))
                press (noteSource + b.note, b);
            if (in.getNoteUp (b.note))
                release (noteSource + b.note);
        }
    }
}

void KeyPlayer::onApplicationPause (bool paused)
{
    // A key let go while the application is away might go unnoticed here and leave its pad held.
    if (paused)
        releaseAll();
}

// Forgets the fingers without sending any touch events during teardown.
void KeyPlayer::onDestroy() { held.clear(); }
} // namespace screens

namespace screens
{
std::string keyLabel (int key)
{
    switch (key)
    {
        case engine::key::space: return "Space";
        case engine::key::enter: return "Enter";
        case engine::key::tab: return "Tab";
        default: break;
    }
    if (key >= engine::key::f1 && key < engine::key::f1 + 12)
        return "F" + std::to_string (key - engine::key::f1 + 1);
    // Printable characters, with letters raised to capitals: 'q' is 113 - 97 + 65 = 81, which is
    // 'Q'.
    if (key > 32 && key < 127)
        return std::string (1, static_cast<char> (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key));
    return engine::key::toName (key);
}

void KeyHints::update()
{
    const bool help = engine().settings().getInt ("Help") == 1;
    for (auto& h : hints)
    {
        auto* w = h.target != nullptr ? ui::widgetOf (*h.target) : nullptr;
        const bool show = help && w != nullptr && w->isVisible() && ! keyBelongsToPiano (engine(), h.key);
        // The label's own alpha serves as the remembered state, so it is written just when
        // visibility changes.
        if (auto* l = h.label->getComponent<ui::Label>(); l != nullptr && (l->alpha() > 0.5f) != show)
            l->setAlpha (show ? 1.0f : 0.0f);
    }
}

void attachKeyMap (engine::Screen& screen)
{
    auto& root = screen.createObject ("KeyMap");
    root.addComponent<KeyPlayer>();
    auto& hints = root.addComponent<KeyHints>();
    auto& panel = root.addComponent<ui::Panel>();
    panel.panelDepth = 900;             // over the panels, under nothing the user must reach
    for (const auto& b : keyBindings)
    {
        auto* target = screen.find (b.target);
        if (target == nullptr || b.key == 0)
            continue;
        auto& o = root.createChild ("KeyHint_" + std::string (b.target));
        auto& l = o.addComponent<ui::Label>();
        l.setText (keyLabel (b.key));
        l.fontSize = 26;
        l.bold = true;
        l.setSize (90, 30);
        l.overflow = ui::Overflow::resizeFreely;
        // With the pivot at the top left, longer names such as "Space" grow to the right and
        // downwards from the target's corner.
        l.pivot = { 0.0f, 1.0f };
        l.hAlign = ui::HAlign::left;
        l.effect = ui::TextEffect::outline;
        l.effectColour = { 0.0f, 0.0f, 0.0f, 0.85f };
        l.setAnchor (ui::Edge::left, target, 0.0f, 6.0f);
        l.setAnchor (ui::Edge::top, target, 1.0f, -4.0f);
        l.setAlpha (0.0f);
        // Plain pointers are kept, so targets and labels must live as long as the hints component.
        hints.hints.push_back ({ b.key, target, &o });
    }
}
} // namespace screens
