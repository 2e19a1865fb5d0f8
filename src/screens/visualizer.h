#pragma once
// The spectrum grid on the main screen: `VisualizerInit` on "Visualizer", driven by the listener
// on "Main Camera" and standing still while the preset bank's performance is paused.
namespace engine { class Screen; }

namespace screens
{
void attachVisualizer (engine::Screen& screen);
} // namespace screens
