/*
 * Learns over a second X connection whether other windows cover one window. CoverWatch::open loads
 * libX11 at run time, looks up the functions it needs and asks for visibility notices; a missing
 * library, function or display gives null. The caller then waits on descriptor() and calls read(),
 * which drains the queued notices into fullyCovered.
 */
#include "engine/host/x11_visibility.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

namespace engine::host
{
struct CoverWatch::Lib
{
    void* handle = nullptr;
    Display* display = nullptr;
    ::Window window = 0;
    decltype (&XCloseDisplay) closeDisplay = nullptr;
    decltype (&XPending) pending = nullptr;
    decltype (&XNextEvent) nextEvent = nullptr;

    // The display closes first because closeDisplay points into the library that dlclose may
    // unload. Both checks are needed since open() can give up with only the handle set.
    ~Lib()
    {
        if (display != nullptr && closeDisplay != nullptr)
            closeDisplay (display);
        if (handle != nullptr)
            dlclose (handle);
    }
};

std::unique_ptr<CoverWatch> CoverWatch::open (unsigned long window)
{
    auto lib = std::make_unique<Lib>();
    lib->handle = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (lib->handle == nullptr)
        return nullptr;
    auto openDisplay = reinterpret_cast<decltype (&XOpenDisplay)> (dlsym (lib->handle, "XOpenDisplay"));
    auto selectInput = reinterpret_cast<decltype (&XSelectInput)> (dlsym (lib->handle, "XSelectInput"));
    auto flush = reinterpret_cast<decltype (&XFlush)> (dlsym (lib->handle, "XFlush"));
    lib->closeDisplay = reinterpret_cast<decltype (&XCloseDisplay)> (dlsym (lib->handle, "XCloseDisplay"));
    lib->pending = reinterpret_cast<decltype (&XPending)> (dlsym (lib->handle, "XPending"));
    lib->nextEvent = reinterpret_cast<decltype (&XNextEvent)> (dlsym (lib->handle, "XNextEvent"));
    if (openDisplay == nullptr || selectInput == nullptr || flush == nullptr || lib->closeDisplay == nullptr
        || lib->pending == nullptr || lib->nextEvent == nullptr)
        return nullptr;
    lib->display = openDisplay (nullptr);
    if (lib->display == nullptr)
        return nullptr;
    lib->window = static_cast<::Window> (window);
    // Several clients may listen to one window's visibility; the window's own client (JUCE)
    // keeps its events.
    selectInput (lib->display, lib->window, VisibilityChangeMask);
    // Xlib buffers requests, so without the flush the selection could stay unsent while the caller
    // only waits on the descriptor.
    flush (lib->display);
    std::unique_ptr<CoverWatch> w (new CoverWatch());
    w->lib = std::move (lib);
    return w;
}

CoverWatch::~CoverWatch() = default;

int CoverWatch::descriptor() const noexcept { return ConnectionNumber (lib->display); }

bool CoverWatch::read()
{
    const bool before = fullyCovered;
    // Empties the queue, because Xlib may have read several events at once and the descriptor
    // would not wake the caller for those left.
    while (lib->pending (lib->display) > 0)
    {
        XEvent e;
        lib->nextEvent (lib->display, &e);
        if (e.type == VisibilityNotify && e.xvisibility.window == lib->window)
            fullyCovered = e.xvisibility.state == VisibilityFullyObscured;
    }
    // Only the end state counts: covered, uncovered and covered again within one call reports no
    // change.
    return fullyCovered != before;
}
} // namespace engine::host
