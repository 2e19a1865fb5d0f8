#pragma once
// Names the effect components share with the screen and the panels: setting keys and the
// analytics names of their buttons.
namespace fx
{
namespace key
{
inline constexpr const char* lowPass = "lowPass";   // 1 while the low-pass button is held
inline constexpr const char* forGyro = "forgyro";   // 1: the tilt control logs every level it sets
} // namespace key

namespace click
{
inline constexpr const char* lowPass = "bLowPass";
inline constexpr const char* spin = "bSpin";
inline constexpr const char* filter = "bFilter_FX";
inline constexpr const char* flanger = "bFlanger_FX";
inline constexpr const char* echo = "bDelay_FX";
} // namespace click

// Room level that silences the reverb, and the quietest level the tilt gives (millibels).
inline constexpr float roomSilent = -10000.0f;
inline constexpr float roomTiltFloor = -1600.0f;
} // namespace fx
