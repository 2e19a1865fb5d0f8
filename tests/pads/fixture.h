#pragma once
// A small main screen for the pad engine's tests, built as the screen builder would: "UI Root"
// with the settings loader, the preset button with its "Label", the word and name labels, six
// loop rows "A" … "F" (tag "ABC") of four pads with progress indicators, twelve one-shot pads
// "S1" … "S12" (tag "fx"), the stutter button, the top pads "L1" and "M1" (tag "TopBtns") and a
// knob per loop pad ("K_A1" …, tag "KrutilkaMain"). The audio engine renders offline after each
// frame of 1/60 s, and a tap keeps what the listener hears.
//
// Clips are generated. A loop is deterministic noise, different for every preset, row and loop,
// so a row that is one frame off the clock shows in the mix.
#include "pads/fill_amounter.h"
#include "pads/fx_b.h"
#include "pads/loading_script.h"
#include "pads/names.h"
#include "pads/player.h"
#include "pads/preset_scr.h"
#include "pads/scr_button.h"
#include "pads/trigger_script.h"
#include "pads/voice.h"
#include "shell/texturer.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "support/analytics_capture.h"

namespace padtest
{
namespace audio = engine::audio;
namespace ui = engine::ui;

inline constexpr int rate = 44100;
inline constexpr double frame = 1.0 / 60.0;

// Deterministic noise in -0.1 … 0.1: sample n of the clip with this seed.
inline float noise (std::uint32_t seed, std::int64_t n)
{
    std::uint64_t x = (std::uint64_t) seed * 0x9E3779B97F4A7C15ull + (std::uint64_t) n * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31; x *= 0x94D049BB133111EBull; x ^= x >> 29;
    return (float) ((double) (x >> 40) / (double) (1ull << 24) * 0.2 - 0.1);
}
inline std::uint32_t loopSeed (int preset, int row, int loop) { return (std::uint32_t) (1000 + preset * 100 + row * 10 + loop); }

inline audio::ClipPtr noiseClip (std::uint32_t seed, std::int64_t frames, std::string name)
{
    std::vector<float> s ((std::size_t) frames);
    for (std::int64_t n = 0; n < frames; ++n)
        s[(std::size_t) n] = noise (seed, n);
    return audio::Clip::fromSamples (std::move (s), 1, rate, std::move (name));
}

// A clip of constant value (one-shots, top pads).
inline audio::ClipPtr constantClip (float value, std::int64_t frames, std::string name)
{
    return audio::Clip::fromSamples (std::vector<float> ((std::size_t) frames, value), 1, rate, std::move (name));
}

struct Options
{
    std::int64_t loopFrames = rate / 2;                 // every loop of every preset
    std::int64_t shotFrames = rate / 10;
    int block = 256;
    int outputRate = rate;                              // the clips stay at `rate`
    int openingPreset = 0;
    bool knobsBeforeLoader = false;                     // knobs created (and started) first
    std::function<void (pads::PresetScr&)> editTables;  // change the generated tables
};

class Instrument
{
public:
    explicit Instrument (Options o = {});
    ~Instrument();

    engine::Engine& engine() noexcept { return *eng; }
    engine::Settings& settings() noexcept { return eng->settings(); }
    engine::SceneObject& obj (const std::string& name) const;
    pads::PresetScr& bank() const;
    pads::Player& row (char letter) const;
    audio::Voice& voice (const std::string& objectName) const;
    pads::ScrButton& pad (const std::string& name) const;
    pads::FillAmounter& knob (const std::string& padName) const;

    // A finger goes down (and, for press(), up again) on the object; the events reach its
    // components as the touch router delivers them.
    void down (const std::string& name);
    void up (const std::string& name);
    void press (const std::string& name) { down (name); up (name); }

    // One frame: the engine's updates and fixed steps, then the audio of that frame.
    void frame();
    void frames (int n) { for (int i = 0; i < n; ++i) frame(); }
    // Fixed steps only (no frame, no audio).
    void fixedSteps (int n);

    // What the listener heard since the start, interleaved stereo.
    const std::vector<float>& heard() const noexcept { return out; }
    std::int64_t heardFrames() const noexcept { return (std::int64_t) out.size() / 2; }

    // What each frame's audio span looked like to the main thread.
    struct Span
    {
        std::int64_t first = 0, count = 0;       // frames of the output
        std::int64_t clockAtEnd = 0;             // loop clock after the span
        std::int64_t loopLength = 0;             // clock cycle in frames
    };
    const std::vector<Span>& spans() const noexcept { return spanList; }

    std::shared_ptr<ui::Texture> padOn, padOff, shotOn, shotOff, syncOn, syncOff;
    std::vector<std::string> clicks;             // analytics reports
    std::unique_ptr<testsupport::AnalyticsCapture> analytics;
    static std::string labelText (engine::SceneObject& o);
    void build (engine::Screen& s);

private:
    Options opts;
    std::unique_ptr<engine::Engine> eng;
    std::vector<float> out;
    std::vector<Span> spanList;
    audio::Listener::TapToken tap = 0;
};

inline std::string padName (int row, int loop) { return std::string (1, (char) ('A' + row)) + std::to_string (loop + 1); }
} // namespace padtest
