#pragma once
// The main screen's layout (build index 1): every object, name, tag and child order that the
// screen's components rely on, styled with the factory art of the orange theme. The components
// themselves are attached by their subsystems; this builder only lays the screen out.
//
// The layout is for the 1920 x 1080 design: a top bar (spectrum, top pads, preset), the loop
// panel on the left (six rows of four pads, or the knob panel in their place), the tool panels in
// the centre (one-shots, piano, effects), the right-hand buttons, and a bottom bar with the tool
// buttons and the recording clock. Regions are anchored to the screen's edges, so wider screens
// give the centre more room. The full list of names is in the README ("Object names").
#include <string>
#include <vector>

namespace engine
{
class Screen;
class SceneObject;
} // namespace engine

namespace screens
{
void buildMainScreen (engine::Screen& screen);

// Names shared by the builder, the subsystems and the tests.
namespace names
{
inline constexpr const char* uiRoot = "UI Root";
inline constexpr const char* camera = "Main Camera";
inline constexpr const char* rowTag = "ABC";
inline constexpr const char* oneShotTag = "fx";
inline constexpr const char* topPadTag = "TopBtns";
inline constexpr const char* knobTag = "KrutilkaMain";
inline constexpr const char* knobSpriteTag = "KrutilkaSlider";
inline constexpr const char* toolTag = "ToolsBtns";
inline constexpr const char* knobPanelTag = "Volumes";
inline constexpr const char* labelTag = "Labels";
inline constexpr const char* rowLetters = "ABCDEF";
} // namespace names
} // namespace screens
