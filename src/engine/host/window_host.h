#pragma once
// The window host: the program as a user runs it. A resizable landscape window shows the current
// screen, scaled from the 1920 x 1080 design to fit; the mouse and touches are fingers, Escape is
// the back key and other keys reach engine::Input; a timer runs about 60 frames per second of real
// time; sound goes to the real output device (or the null device when none opens).
// Main thread only; the window's thread is the engine's main thread.
#include <cstdint>
#include <string>

namespace engine
{
class Engine;
} // namespace engine

namespace engine::host
{
// What the window did, updated while it runs (benchmarks and checks read it).
struct WindowStats
{
    std::uint64_t frames = 0;           // engine frames run
    std::uint64_t paints = 0;           // paints of the window (each covers one or more areas)
    double paintedPixels = 0.0;         // pixels covered by those paints
};

struct WindowOptions
{
    int width = 1280, height = 720;     // initial size of the window's content
    std::string title = "Traxelo";
    bool audio = true;                  // start the audio output device
    double seconds = -1.0;              // close by itself after this much real time (< 0: never)
    WindowStats* stats = nullptr;       // filled while the window runs, when given
    std::string finalShot;              // a PNG of a whole frame of the last state, when it closes
};

// Whether a display can be opened (an X server at $DISPLAY).
bool displayAvailable();

// Opens the window and runs until it is closed or the app quits. Returns the exit status:
// 0 normally, 1 when no window can be opened.
int runWindow (Engine& engine, const WindowOptions& options = {});

// Fills engine::uiHooks().runWindow with runWindow.
void installWindowHost();
} // namespace engine::host
