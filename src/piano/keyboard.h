#pragma once
// The twelve-key keyboard: one octave of seven white and five black keys built at start from a
// key template, played through a fixed pool of voices taken strictly in turn, at the volume and
// pitch of two vertical sliders. Main thread only (touch and key events, frames, fixed steps).
//
//   A12KeysScr           on the keyboard object: builds the keys and voices, routes notes
//   A12KeysKeyScr        on each key: pressed state (sampled every fixed step), texture, clip
//   A12KeysColliderScr   on each touch area of a key: held by a finger or not
//   A12KeysSounderScr    on each voice: plays a note, or fades the sounding one out first
//   A12KeysKeyboard      on each key: its hardware key presses the key's upper touch area
//   KeyboardKeySet       on any button: a hardware key presses the button
//
// A key's sound starts on its released-to-pressed transition; holding does not repeat it and
// releasing does not stop it. A busy voice is never cut: its note fades over `V_back_max` frames
// (gains 0.8, 0.6, 0.4, 0.2, 0) and the waiting note starts on the next frame.
#include "piano/key_table.h"

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/ui/ui.h"

#include <array>
#include <memory>
#include <vector>

namespace piano
{
using ClipPtr = engine::audio::ClipPtr;
using TexturePtr = std::shared_ptr<engine::ui::Texture>;

class A12KeysColliderScr;
class A12KeysKeyScr;
class A12KeysSounderScr;

class A12KeysScr final : public engine::Component
{
public:
    float V_black_size_x = 0.5f;                // black key width, fraction of a white key's
    float V_black_size_y = 0.5f;                // black key height, fraction of the keyboard's
    TexturePtr Tex_white_left_off, Tex_white_left_on;
    TexturePtr Tex_white_middle_off, Tex_white_middle_on;
    TexturePtr Tex_white_right_off, Tex_white_right_on;
    TexturePtr Tex_black_off, Tex_black_on;
    std::array<ClipPtr, keyCount> Keys_sounds;  // start-up sounds, chromatically from C
    float V_volume = 1.0f;                      // 0..1
    float V_pitch = 1.0f;                       // playback rate of every voice
    float V_pan = 0.0f;                         // -1..1
    bool isKeyboard = true;                     // hardware keys bound (recomputed on start)
    bool isKeyboard_test = false;               // forces isKeyboard on
    std::array<int, keyCount> Keyboard = hardwareKeys;
    std::array<engine::SceneObject*, keyCount> Obj_keys {};
    std::vector<engine::SceneObject*> Obj_sounder = std::vector<engine::SceneObject*> (keyCount, nullptr);
    int V_snd_num = 0;                          // the voice that plays the next note
    engine::SceneObject* PitchSlider = nullptr; // objects carrying a pads::SliderMainScript
    engine::SceneObject* VolumeSlider = nullptr;

    // The lowest pitch the keyboard passes to its voices: a voice at pitch 0 would never end.
    static constexpr float minPitch = 0.125f;

    // Plays a clip on the next voice (a key without a clip plays nothing and takes no voice).
    void Play_sound (const ClipPtr& sound);
    // Gives each key the clip of its sound-set slot from a set ordered A, A# … G#. Keys whose slot
    // the set lacks (or holds no clip for) fall silent, with one error in the log. A set applied
    // before the keys exist is kept and given to them when they are built.
    void Update_key_sounds (const std::vector<ClipPtr>& V_new_audio);
    // Replaces the key textures from 8: white-left on, off, white-middle on, off, white-right on,
    // off, black on, off. Each key shows its new pair at its next fixed step.
    void Update_key_textures (const std::vector<TexturePtr>& V_new_tex);
    // Replaces the 12 hardware keys (key-index order) and writes their names into the help labels.
    void Update_keyboards (const std::array<int, keyCount>& KeyCodes);

    // Whether the keys and voices have been built.
    bool isBuilt() const noexcept { return built; }
    // The voices' components, in pool order (built on start).
    const std::vector<A12KeysSounderScr*>& voices() const noexcept { return sounders; }
    A12KeysKeyScr* key (int index) const;

    void awake() override;
    void update() override;

private:
    void build();
    engine::SceneObject* copyKey (engine::SceneObject& keyTemplate, engine::SceneObject& anchor, const KeyEntry& entry);
    void buildVoices();
    void applySounds (const std::vector<ClipPtr>& set);
    void writeHelpLabels();
    bool built = false;
    bool hasPendingSet = false;
    std::vector<ClipPtr> pendingSet;
    std::vector<A12KeysSounderScr*> sounders;
};

class A12KeysKeyScr final : public engine::Component
{
public:
    TexturePtr Tex_on;                  // shown while pressed
    TexturePtr Tex_off;                 // shown while released (taken from the widget on start)
    bool isActive = false;              // pressed now
    bool isActive_old = false;          // pressed at the previous fixed step
    bool isNewTextures = false;         // textures replaced, to be shown at the next fixed step
    ClipPtr clip;                       // the key's sound

    void SetTexOn (TexturePtr Tex) { Tex_on = std::move (Tex); }
    void SetClip (ClipPtr new_clip) { clip = std::move (new_clip); }
    void SetTextures (TexturePtr Tex_new_On, TexturePtr Tex_new_Off);

    void start() override;
    void fixedUpdate() override;

private:
    void show (const TexturePtr& t);
    std::vector<A12KeysColliderScr*> areas;
    bool areasFound = false;
};

class A12KeysColliderScr final : public engine::Component
{
public:
    bool isPressed = false;

    // A press sets the flag to the pressed state; a finger sliding onto the area sets it, one
    // sliding off clears it, so sliding across the keyboard releases one key and presses the next.
    void onPress (bool pressed) override { isPressed = pressed; }
    void onDragOver (engine::SceneObject*) override { isPressed = true; }
    void onDragOut (engine::SceneObject*) override { isPressed = false; }
};

class A12KeysSounderScr final : public engine::Component
{
public:
    int V_back = 0;                     // frames left in the fade-out
    int V_back_max = 5;                 // length of the fade-out in frames
    ClipPtr new_clip;                   // the note waiting for the fade-out
    float V_vol = 1.0f;                 // the voice's own gain

    // Starts the note at once on a silent voice, or queues it behind a fade of the sounding one.
    void ScrPlay (const ClipPtr& V_clip);
    // The voice's volume = V_vol x the keyboard's volume; its pitch and pan the keyboard's.
    void ScrUp();

    // Playing, or started during this frame (a voice's state follows the mixed blocks).
    bool sounding() const;
    engine::audio::Voice* voice() const noexcept { return source; }

    void awake() override;
    void update() override;

private:
    void startNote (const ClipPtr& c);
    A12KeysScr* keyboard() const;
    engine::audio::Voice* source = nullptr;
    mutable A12KeysScr* board = nullptr;
    std::uint64_t startedFrame = ~std::uint64_t { 0 };
};

// Presses the key's upper touch area while its hardware key is held. With `V_key2` set too,
// either key going down presses and either coming up releases. Hardware keys play the piano only
// while the keyboard is visible (its panel open); a key held when the panel closes is released.
class A12KeysKeyboard final : public engine::Component
{
public:
    int V_key = 0;                      // key codes; 0 means none
    int V_key2 = 0;
    bool isPressed = false;

    void start() override;
    void update() override;

private:
    engine::SceneObject* area = nullptr;    // the key's upper touch area, looked up on start
};

// The same for any button, on every platform: the press and release go to its own object.
class KeyboardKeySet final : public engine::Component
{
public:
    int V_key = 0;
    int V_key2 = 0;
    bool isPressed = false;

    void update() override;
};
} // namespace piano
