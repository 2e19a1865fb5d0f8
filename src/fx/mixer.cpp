/*
 * Routes the pad voices between mixer groups and writes the effect parameters to the audio
 * system's mixer. The chosen group is kept in c, apart from the route in force, so the low-pass
 * twin can be entered and left without losing the choice. Tilt runs through two flags that other
 * code raises and update() reads each frame.
 */
#include "fx/mixer.h"

#include "fx/names.h"
#include "pads/names.h"
#include "pads/voice.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace fx
{
void Mixer::set (std::string_view name, float value)
{
    engine::audio::AudioSystem::instance().mixer().setParameter (name, value);
}

void Mixer::start()
{
    // These six values equal what the XY pad sends for its centre: x = 0 gives cut 5150, rate 1
    // and delay 150, y = 0 gives res 0.575, depth 0.5 and decay 0.15.
    set ("Res", 0.575f);
    set ("Cut", 5150.0f);
    set ("Rate", 1.0f);
    set ("Depth", 0.5f);
    set ("Delay", 150.0f);
    set ("Decay", 0.15f);
    set ("RoomLevel", roomSilent);
    gyro = false;
    oncegyro = false;
    c = main;
    GoMix (main);
}

void Mixer::GoMix (Group amg)
{
    // Inactive objects too: a pad that is shown later must not keep an old route.
    engine::audio::CommandBatch batch;     // every voice changes route in the same block
    // The whole scene is visited once per tag, even when amg is already the current route, so pads
    // added since the last call are routed too.
    for (const char* tag : { pads::tag::rows, pads::tag::topPads, pads::tag::oneShots })
        engine().visit ([&] (engine::SceneObject& o) {
            if (o.tag() == tag)
                if (auto* v = pads::voiceOf (o))
                    v->setGroup (amg);
        });
    lastRoute = amg;
}

void Mixer::OnOff (int i)
{
    // With both flags down, update() stops writing RoomLevel, which is why the level stays put.
    gyro = false;
    oncegyro = false;
    if (i >= 0 && i <= 3)
        c = m[(std::size_t) i];
    GoMix (c);
}

void Mixer::HiOn (bool fi)
{
    if (! fi)
    {
        GoMix (c);
        return;
    }
    // Matching by index finds the twin: filter sits at m[1], so him[1] is used. The group main is
    // not in m, so no route changes then.
    for (std::size_t k = 0; k < 4; ++k)
        if (c == m[k])
            GoMix (him[k]);
}

void Mixer::biquad (float cut, float res)
{
    set ("Cut", cut);
    set ("Res", res);
}

void Mixer::flanger (float rate, float depth)
{
    set ("Rate", rate);
    set ("Depth", depth);
}

void Mixer::delay (float delayMs, float decay)
{
    set ("Delay", delayMs);
    set ("Decay", decay);
}

void Mixer::Room (float dist)
{
    set ("RoomLevel", dist);
}

void Mixer::update()
{
    if (gyro)
    {
        const float x = engine().input().acceleration().x;
        // The floor is negative, so more tilt means a lower level: x = 0.5 gives -800, and x =
        // -1.5 gives -2400, clamped to -1600. A NaN passes through std::clamp, hence the check
        // below.
        q = std::clamp (std::abs (x) * roomTiltFloor, roomTiltFloor, 0.0f);
        if (std::isnan (q))
            q = roomTiltFloor;              // a sensor glitch must not reach the mixer
        set ("RoomLevel", q);
        if (engine().settings().getInt (key::forGyro) == 1)
        {
            q = engine::audio::AudioSystem::instance().mixer().getParameter ("RoomLevel").value_or (q);
            std::ostringstream line;
            line << "gyrolast:     " << q;
            engine::log().info (line.str());
        }
    }
    else if (oncegyro)
    {
        oncegyro = false;
        set ("RoomLevel", roomSilent);
    }
}
} // namespace fx
