#pragma once
// A choice of audio device, as the audio settings panel makes it and as the script command
// `audio-device` states it. Plain values only: the hosts use it without the audio module.
#include <string>

namespace engine::audio
{
struct DeviceSetup
{
    // "none" as the input: no input device at all.
    static constexpr const char* noInput = "none";

    std::string type;           // device type ("ALSA", "JACK"); empty: the open device's type
    std::string output;         // output device; empty: the type's default output
    std::string input;          // input device; empty: the type's default input; noInput: none
    int sampleRate = 0;         // Hz; 0: the device's own choice
    int bufferSize = 0;         // frames; 0: the device's own choice
};

// The persistent setting that keeps the open device's setup (JUCE's device state) for the next
// start of the window or of a real-time performance.
inline constexpr const char* deviceSettingKey = "AudioDevice";

// One line for the log and the panel: "JACK: output system, input none, 44100 Hz, 256 frames";
// what the setup leaves to the device reads "default".
std::string describe (const DeviceSetup& setup);
} // namespace engine::audio
