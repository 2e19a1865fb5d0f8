#pragma once
// Names that several components share: tags, object names and persistent setting keys.
#include <string>
#include <string_view>

namespace pads
{
namespace tag
{
inline constexpr const char* rows = "ABC";              // the six loop rows
inline constexpr const char* oneShots = "fx";           // the twelve one-shot pads
inline constexpr const char* topPads = "TopBtns";       // microphone and user track pads
inline constexpr const char* knobs = "KrutilkaMain";    // the knobs
inline constexpr const char* labels = "Labels";         // labels given the system font
} // namespace tag

namespace name
{
inline constexpr const char* presetButton = "PresetButton";
inline constexpr const char* uiRoot = "UI Root";
inline constexpr const char* presetLabel = "Label";     // child of the preset button
inline constexpr const char* neverStuttered = "L1";     // the top pad the stutter leaves alone
inline constexpr const char* knobCaption = "KnobMode";  // the knob panel's caption
} // namespace name

namespace key
{
inline constexpr const char* preset = "preset";
inline constexpr const char* toPause = "toPause";
inline constexpr const char* sync = "sync";
inline constexpr const char* firstSettings = "FirstSettings";
inline std::string volume (std::string_view pad) { return "Volume_" + std::string (pad); }
inline std::string pitch (std::string_view pad)  { return "Pitch_" + std::string (pad); }
inline std::string pan (std::string_view pad)    { return "Pan_" + std::string (pad); }
} // namespace key

// The loop number of a pad ("A3" -> 3): its second character as a decimal digit, or -1.
inline int loopNumber (std::string_view pad)
{
    if (pad.size() < 2 || pad[1] < '0' || pad[1] > '9')
        return -1;
    return pad[1] - '0';
}
} // namespace pads
