#pragma once
// Whether a window is covered by others on its X server. JUCE follows a window's mapping and
// minimising but not what covers it, so this watches the window on an X connection of its own
// (Xlib loaded at run time, the way JUCE loads it) for the server's visibility notices: fully
// obscured, partly obscured, unobscured. The connection's descriptor goes into the caller's event
// loop; read() takes what arrived. Private to the window host; main thread only.
#include <memory>

namespace engine::host
{
class CoverWatch final
{
public:
    // Null when no X connection can be made (no Xlib, no display).
    static std::unique_ptr<CoverWatch> open (unsigned long window);
    ~CoverWatch();
    CoverWatch (const CoverWatch&) = delete;
    CoverWatch& operator= (const CoverWatch&) = delete;

    int descriptor() const noexcept;
    // Takes the notices that arrived; true when the covered state changed.
    bool read();
    // Every pixel of the window is covered by other windows (the server sends no exposures to
    // draw until it is uncovered). False until the server says otherwise.
    bool covered() const noexcept { return fullyCovered; }

private:
    struct Lib;
    CoverWatch() = default;
    std::unique_ptr<Lib> lib;
    bool fullyCovered = false;
};
} // namespace engine::host
