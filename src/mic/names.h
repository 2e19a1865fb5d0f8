#pragma once
// Names the microphone components share with the rest of the app: setting keys, child names and
// the texts they log. Declared once.
#include <string>
#include <string_view>

namespace mic
{
namespace key
{
inline constexpr const char* micro = "micro";         // 1 while a microphone pad records
inline constexpr const char* listener = "Listener";   // 1 while the mix recorder writes a file
// The record request of a microphone pad: "rec" + the pad's name.
inline std::string rec (std::string_view pad) { return "rec" + std::string (pad); }
} // namespace key

namespace name
{
inline constexpr const char* progressBar = "LAFM_progress_bar";
inline constexpr const char* progressLine = "LAFM_progress_line";
inline constexpr const char* errorDisplay = "Error";          // optional diagnostic label
inline constexpr const char* recordedClip = "RecordedSound";  // a microphone pad's sound
inline constexpr const char* sampledClip = "NewClip";         // a sampler pad's sound
} // namespace name

namespace text
{
inline constexpr const char* noMicrophone = "Microphone not Connected";
} // namespace text

// Time limits compare frame times summed in floating point: 1200 frames of 1/60 s add up to a
// hair over 20 s. A limit is passed only by more than this, so that it falls on the first frame
// past it in exact time.
inline constexpr double timeSlack = 1e-9;

// Requested capture format. The device may deliver another rate; the capture reports what it
// holds, and every clip made from it takes the capture's rate.
inline constexpr int captureRate = 44100;
} // namespace mic
