#pragma once
// A small screen for the microphone tests: microphone pads "M1" and "M2" (tag "TopBtns") with
// their indicator, light and progress bar children, and the sampler "SamplerPads" with pads
// "Sampler1" and "Sampler2". The microphone is a WAV file written for the test; the audio renders
// offline after every frame of 1/60 s, as in the headless host.
#include "mic/go_mic.h"
#include "mic/microphoner.h"
#include "mic/names.h"
#include "mic/sampler.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mictest
{
namespace audio = engine::audio;
namespace ui = engine::ui;

inline constexpr int rate = 44100;

// A 1 kHz sine of amplitude 0.5 (the microphone's input in most tests).
std::vector<float> tone (double seconds, double amplitude = 0.5, int r = rate);
// Silence of `seconds`.
std::vector<float> silence (double seconds, int r = rate);
// Writes mono float samples as a 32-bit float WAV file.
void writeWav (const std::filesystem::path& path, const std::vector<float>& mono, int r = rate);

class Screen
{
public:
    // `input`: what the microphone hears from the start of each capture (empty: no microphone).
    explicit Screen (const std::vector<float>& input);
    ~Screen();

    engine::Engine& engine() noexcept { return *eng; }
    engine::Settings& settings() noexcept { return eng->settings(); }
    engine::SceneObject& obj (const std::string& name) const;
    mic::goMic& pad (const std::string& name) const;
    mic::Microphoner& recorder (const std::string& name) const;
    mic::LAFM_MainScr& sampler() const;
    mic::LAFM_ButtonSample& samplerPad (const std::string& name) const;
    audio::Voice& voice (const std::string& name) const;

    // A finger on the object, delivered as the host delivers it to an object without a router.
    void down (const std::string& name);
    void up (const std::string& name);
    void press (const std::string& name) { down (name); up (name); }

    void frame();
    void frames (int n) { for (int i = 0; i < n; ++i) frame(); }

    // What the listener heard since the start (left channel).
    const std::vector<float>& heard() const noexcept { return left; }
    // Log lines written since the screen was made.
    std::vector<std::string> logged() const { return lines; }
    bool loggedLine (const std::string& text) const;

    std::filesystem::path dir;

private:
    std::unique_ptr<engine::Engine> eng;
    std::vector<float> left;
    std::vector<std::string> lines;
    audio::Listener::TapToken tap = 0;
    engine::Log::Token logToken = 0;
};

// rms of a stretch of samples.
double rms (const float* samples, std::size_t n);
} // namespace mictest
