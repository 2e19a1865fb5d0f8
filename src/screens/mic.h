#pragma once
// Attaches the microphone components to the main screen: the recorder of every microphone pad of
// the top row, and the sampler with its pads under the one-shot pads.
namespace engine
{
class Screen;
}

namespace screens
{
void attachMic (engine::Screen& screen);
}
