#pragma once
// The program's own main screen (layout, instrument, effects, recording) with the factory assets,
// on a memory settings store, its audio rendered offline after every frame of 1/60 s and kept as
// the listener hears it. Touches go through the touch router at the objects' touch points.
//
// Audio tests put generated clips on pad voices directly (a looping sine on row "A"), so what is
// measured is the routing and the effects, not the factory loops.
#include "fx/mixer.h"
#include "fx/xy_pad.h"

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/ui/ui.h"

#include <memory>
#include <string>
#include <vector>
#include "support/analytics_capture.h"

namespace fxtest
{
namespace audio = engine::audio;
namespace ui = engine::ui;
using Group = audio::Group;

inline constexpr int rate = 44100;

class Screen
{
public:
    Screen();
    ~Screen();

    engine::Engine& engine() noexcept { return *eng; }
    engine::Settings& settings() noexcept { return eng->settings(); }
    engine::SceneObject& obj (const std::string& name) const;
    template <class T> T& get (const std::string& name) const
    {
        auto* c = obj (name).getComponent<T>();
        if (c == nullptr)
            throw std::runtime_error ("no such component on " + name);
        return *c;
    }
    fx::Mixer& mixer() const { return get<fx::Mixer> ("Main Camera"); }
    fx::FXSquer_Scr& pad() const { return get<fx::FXSquer_Scr> ("FXPad"); }
    audio::Voice& voice (const std::string& name) const;
    static float param (const char* name);

    // Fingers through the touch router; each step is followed by one frame.
    void down (const std::string& name);
    void up (const std::string& name);
    void press (const std::string& name) { down (name); up (name); }
    // The finger that is down moves by dx, dy screen pixels (y down) in `steps` moves.
    void drag (float dx, float dy, int steps = 1);

    void frame();
    void frames (int n) { for (int i = 0; i < n; ++i) frame(); }
    void seconds (double s) { frames ((int) (s * 60.0 + 0.5)); }

    // Plays a looping clip on a pad voice (the row's own loop is not involved).
    void loop (const std::string& name, audio::ClipPtr clip);
    // What the listener heard since the start, left channel.
    const std::vector<float>& heard() const noexcept { return left; }
    std::size_t heardFrames() const noexcept { return left.size(); }

    std::vector<std::string> clicks;             // analytics reports
    std::unique_ptr<testsupport::AnalyticsCapture> analytics;

private:
    std::unique_ptr<engine::Engine> eng;
    std::vector<float> left;
    audio::Listener::TapToken tap = 0;
    engine::Vec2 finger;
};

// Clips and measures.
audio::ClipPtr sine (double hz, double seconds, float amplitude = 0.25f);
audio::ClipPtr burst (double hz, double burstSeconds, double totalSeconds, float amplitude = 0.5f);
double rms (const std::vector<float>& s, std::size_t from, std::size_t count);

bool haveAssets();
} // namespace fxtest
