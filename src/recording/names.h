#pragma once
// Object names and tags the recording screens look up, declared once.
namespace recording::name
{
inline constexpr const char* demosTag = "demos";            // rows of the recordings and demo lists
inline constexpr const char* gridRecs = "gridRecs";         // the grid of the recordings list
inline constexpr const char* gridDemos = "gridDemos";       // the grid of the demo list
inline constexpr const char* spisokPanel = "SpisokPanel";   // the scroll view holding gridRecs
inline constexpr const char* recordsTab = "Records";
inline constexpr const char* demosTab = "Demos";
inline constexpr const char* rowLabel = "Label";            // a row's name text
inline constexpr const char* rowSlider = "Slider";          // a row's position slider
inline constexpr const char* rowDelete = "BtnDelete";       // a row's delete button
} // namespace recording::name
