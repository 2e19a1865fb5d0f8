#pragma once
// The effect chain, on the main camera's object: which mixer group every pad voice (loop rows
// "ABC", top pads "TopBtns", one-shot pads "fx") plays into, the effects' exposed parameters, and
// the tilt control of the main group's reverb.
//
// Routing states: `main` after start; `m[i]` once an effect switch chose group i (0 plain,
// 1 filter, 2 flanger, 3 echo); `him[i]`, the low-passed twin of the current group, while the
// low-pass button is held. Tilt control: while `gyro` is on, every frame sets "RoomLevel" from the
// device's x acceleration (0 flat, -1600 on its side); `oncegyro` asks for one frame that sets
// -10000 (reverb silent) and is served only while `gyro` is off.
//
// Main thread only; routes and parameters are carried out by the audio engine at its next block.
#include "engine/audio/audio.h"
#include "engine/core/object.h"

#include <array>
#include <string_view>

namespace fx
{
class Mixer final : public engine::Component
{
public:
    using Group = engine::audio::Group;

    // The effect groups and their low-passed twins, index for index.
    std::array<Group, 4> m { Group::plain, Group::filter, Group::flanger, Group::echo };
    std::array<Group, 4> him { Group::plainLP, Group::filterLP, Group::flangerLP, Group::echoLP };
    Group main = Group::main;          // carries the reverb
    Group c = Group::main;             // the group chosen by the effect switches
    bool gyro = false;                 // tilt control on
    bool oncegyro = false;             // silence the reverb on the next frame
    float q = 0.0f;                    // last room level computed from the tilt
    float w = 0.0f;                    // present in the editor data, unused

    // Group m[i] for i in 0 … 3 (another i keeps the current group), pads routed into it; the
    // tilt control stops and the room level stays where it was.
    void OnOff (int i);
    // true: pads into the low-passed twin of the current group (nothing while it is `main`);
    // false: back into the current group.
    void HiOn (bool fi);
    // Every pad voice into `amg`; playing voices go on, only their route changes.
    void GoMix (Group amg);

    // The exposed parameters; values are passed on unchanged (the audio engine clamps them to
    // what it can hold).
    void biquad (float cut, float res);
    void flanger (float rate, float depth);
    void delay (float delayMs, float decay);
    void Room (float dist);

    // The group the pads were last routed into.
    Group routed() const noexcept { return lastRoute; }

    void start() override;
    void update() override;

private:
    static void set (std::string_view name, float value);
    Group lastRoute = Group::main;
};
} // namespace fx
