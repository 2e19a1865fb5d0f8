#pragma once
// The program's main screen with the piano attached (the screen builder's layout, the factory
// sounds and art), the piano panel open, the audio rendered offline after every frame of 1/60 s
// in blocks that divide a frame exactly (so a change made in a frame is heard from the start of
// that frame's audio), and a tap that keeps what the listener hears.
#include "piano/changepiano.h"
#include "piano/key_help.h"
#include "piano/key_table.h"
#include "piano/keyboard.h"
#include "pads/slider_main_script.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pianotest
{
namespace audio = engine::audio;
namespace ui = engine::ui;

inline constexpr int rate = 44100;
inline constexpr int spanFrames = 735;      // one frame of 1/60 s
inline constexpr int block = 147;           // five blocks a frame

bool haveAssets();

struct Options
{
    bool mobile = false;                    // the app runs on a phone
    bool openPanel = true;
    // Runs while the screen is built, after the piano is attached (before anything wakes).
    std::function<void (engine::Screen&)> whileBuilding;
};

class Piano
{
public:
    explicit Piano (Options o = {});
    ~Piano();

    engine::Engine& engine() noexcept { return *eng; }
    engine::SceneObject& obj (const std::string& name) const;
    piano::A12KeysScr& keyboard() const;
    piano::A12KeysKeyScr& key (int index) const;
    piano::changepiano& switcher() const;
    piano::A12KeysSounderScr& voice (int index) const;
    pads::SliderMainScript& slider (const std::string& name) const;

    // Fingers through the touch router, at the centre of an object's touch area (or a point).
    void down (int finger, const std::string& object);
    void downAt (int finger, engine::Vec2 screen);
    void moveTo (int finger, const std::string& object);
    void up (int finger);
    // A tap: down, one frame, up, one frame.
    void tap (const std::string& object);

    // One frame (updates and fixed steps), then its audio.
    void frame();
    void frames (int n) { for (int i = 0; i < n; ++i) frame(); }

    // What the listener heard, interleaved stereo, and the number of frames so far.
    const std::vector<float>& heard() const noexcept { return out; }
    std::int64_t heardFrames() const noexcept { return (std::int64_t) out.size() / 2; }
    // Amplitude of a sine of `hz` in the left channel over frames [first, first + count).
    double amplitudeAt (double hz, std::int64_t first, std::int64_t count) const;
    // The left channel over [first, first + count).
    std::vector<float> left (std::int64_t first, std::int64_t count) const;

    std::vector<std::string> errors;        // errors logged since the start

private:
    Options opts;
    std::unique_ptr<engine::Engine> eng;
    std::vector<float> out;
    audio::Listener::TapToken tap_ = 0;
    std::uint64_t logToken = 0;
    engine::Vec2 fingerPos[10] {};
};

// A sine of `hz` lasting `seconds`, mono, amplitude `a`.
audio::ClipPtr sine (double hz, double seconds, float a = 0.05f, std::string name = {});
} // namespace pianotest
