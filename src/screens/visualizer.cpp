#include "screens/visualizer.h"

#include "engine/core/engine.h"
#include "shell/skins.h"
#include "visualizer/visualizer_init.h"

namespace screens
{
void attachVisualizer (engine::Screen& screen)
{
    auto* holder = screen.find ("Visualizer");
    if (holder == nullptr)
        return;
    auto& grid = holder->addComponent<visualizer::VisualizerInit>();
    // Ten bands of 24 level steps (cells of about 15 × 9 units inside the 396 × 116 frame),
    // shading from the theme colour to white toward the loud end, brightest in the middle bands.
    // A gain of 2: four rows of a factory preset reach about half the width, six rows fill the
    // upper bands.
    grid.V_xnum = 24;
    grid.V_ynum = 10;
    grid.V_dark = 0.45f;
    grid.V_mnog = 2.0f;
    grid.C_down = shell::orangeColour();
    grid.C_up = engine::Colour { 1.0f, 1.0f, 1.0f, 1.0f };
    grid.Obj_aud_list = screen.find ("Main Camera");
    grid.Obj_timer = screen.find ("PresetButton");
}
} // namespace screens
