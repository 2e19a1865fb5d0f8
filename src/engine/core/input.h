#pragma once
// Device input other than touch: hardware keys by code (the back key is Escape on a desktop),
// device acceleration in g and the gyroscope switch. Hosts feed it; the headless host and tests
// use the same calls as a simulated source. Main thread only.
#include "engine/core/math.h"

#include <set>
#include <string>
#include <string_view>

namespace engine
{
// Key codes: printable keys use their lower-case character code ('a', '1', ' '); the rest:
namespace key
{
constexpr int back = 27;        // Escape on a desktop, the back key on a phone
constexpr int enter = 13;
constexpr int tab = 9;
constexpr int backspace = 8;
constexpr int space = 32;
constexpr int left = 1001, right = 1002, up = 1003, down = 1004;
constexpr int f1 = 1101;        // f1 … f12 are f1 + 0 … f1 + 11
// "back", "escape", "enter", "space", "left", "f1", a single character "a" -> code; -1 if unknown.
int fromName (std::string_view name);
std::string toName (int code);
} // namespace key

class Input final
{
public:
    // Host side.
    void keyDown (int code);
    void keyUp (int code);
    void setAcceleration (Vec3 g) noexcept { accel = g; }
    // Called by the engine when a frame ends: "went down this frame" flags are cleared.
    void endFrame();

    // App side.
    bool getKey (int code) const { return held.count (code) != 0; }
    bool getKeyDown (int code) const { return downs.count (code) != 0; }
    bool getKeyUp (int code) const { return ups.count (code) != 0; }
    Vec3 acceleration() const noexcept { return accel; }
    bool gyroEnabled = false;

    // MIDI notes 0 … 127 from a MIDI input (the window host) or a script (perform's `midi`).
    // A note-on with velocity 0 is a note-off, as MIDI has it. Host side:
    void noteOn (int note, int velocity);
    void noteOff (int note);
    // App side, like the keys: held now, went down or up during this frame.
    bool getNote (int note) const { return notesHeld.count (note) != 0; }
    bool getNoteDown (int note) const { return noteDowns.count (note) != 0; }
    bool getNoteUp (int note) const { return noteUps.count (note) != 0; }

private:
    std::set<int> held, downs, ups;
    std::set<int> notesHeld, noteDowns, noteUps;
    Vec3 accel { 0.0f, 0.0f, -1.0f };   // lying flat, screen up
};
} // namespace engine
