/*
 * Turns key names into codes and back, and keeps key and note state as sets: what is held, plus
 * what went down or up since the last endFrame(). An edge is recorded only when the held set
 * really changes, so a repeated down or a stray up adds nothing. A key pressed and released within
 * one frame shows both edges though it is no longer held.
 */
#include "engine/core/input.h"

#include <cctype>
#include <string>

namespace engine
{
namespace key
{
namespace
{
struct Named { const char* name; int code; };
// Lookup by code takes the first match, so 27 becomes "back" and 13 becomes "enter"; their aliases
// must stay second.
constexpr Named names[] = {
    { "back", back }, { "escape", back }, { "enter", enter }, { "return", enter }, { "tab", tab },
    { "backspace", backspace }, { "space", space }, { "left", left }, { "right", right },
    { "up", up }, { "down", down },
};
} // namespace

int fromName (std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    for (auto& n : names)
        if (lower == n.name)
            return n.code;
    if (lower.size() >= 2 && lower[0] == 'f' && std::isdigit (static_cast<unsigned char> (lower[1])))
    {
        // "f5" gives 1101 + 5 - 1 = 1105; "f13" falls through to -1, while a lone "f" is the
        // letter.
        const int n = std::atoi (lower.c_str() + 1);
        if (n >= 1 && n <= 12)
            return f1 + n - 1;
    }
    if (lower.size() == 1 && std::isprint (static_cast<unsigned char> (lower[0])))
        return static_cast<unsigned char> (lower[0]);
    return -1;
}

std::string toName (int code)
{
    for (auto& n : names)
        if (n.code == code)
            return n.name;
    if (code >= f1 && code < f1 + 12)
        return "f" + std::to_string (code - f1 + 1);
    if (code > 32 && code < 127)
        return std::string (1, static_cast<char> (code));
    return "key" + std::to_string (code);
}
} // namespace key

void Input::keyDown (int code)
{
    if (held.insert (code).second)
        downs.insert (code);
}

void Input::keyUp (int code)
{
    if (held.erase (code) != 0)
        ups.insert (code);
}

void Input::noteOn (int note, int velocity)
{
    if (note < 0 || note > 127)
        return;
    if (velocity <= 0)
    {
        noteOff (note);
        return;
    }
    if (notesHeld.insert (note).second)
        noteDowns.insert (note);
}

void Input::noteOff (int note)
{
    if (notesHeld.erase (note) != 0)
        noteUps.insert (note);
}

void Input::endFrame()
{
    downs.clear();
    ups.clear();
    noteDowns.clear();
    noteUps.clear();
}
} // namespace engine
