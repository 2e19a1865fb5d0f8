#pragma once
// The piano's twelve keys in one table: key index, note, the object each key is built as, where
// it sits, its default hardware key, its start-up sound, its slot in a sound set and the help
// label that names its hardware key.
//
// The key index is the position in `A12KeysScr::Obj_keys` and `A12KeysScr::Keyboard`: the seven
// white keys left to right, then the five black keys left to right. A sound set (what
// `Update_key_sounds` takes) is ordered A, A#, B, C, C#, D, D#, E, F, F#, G, G#; the start-up
// sounds chromatically from C.
//
// `hardwareKeys` is the piano's computer-keyboard binding: other key maps of the screen (the pads'
// computer-keyboard map, for instance) must leave these codes alone while the piano panel is
// open. The codes are the engine's key codes (engine/core/input.h: a letter key's code is its
// lower-case character).
#include <array>
#include <string_view>

namespace piano
{
enum class Shape
{
    whiteLeft,      // white key with a black key on its right (C, F)
    whiteMiddle,    // white key between two black keys (D, G, A)
    whiteRight,     // white key with a black key on its left (E, B)
    black,
};

struct KeyEntry
{
    int index;                  // key index
    std::string_view note;      // "C", "C#" …
    std::string_view object;    // the key's object name, "Key_C" …
    Shape shape;
    int border;                 // white keys: position 0 … 6; black keys: the border after white key `border`
    int defaultKey;             // engine key code
    int startupSound;           // index into A12KeysScr::Keys_sounds
    int setSlot;                // index into a sound set
    std::string_view helpLabel; // "Label_1" … "Label_12" in the help panel
};

inline constexpr int keyCount = 12;
inline constexpr int whiteKeyCount = 7;

inline constexpr std::array<KeyEntry, keyCount> keyTable { {
    { 0, "C", "Key_C", Shape::whiteLeft, 0, 'a', 0, 3, "Label_1" },
    { 1, "D", "Key_D", Shape::whiteMiddle, 1, 's', 2, 5, "Label_3" },
    { 2, "E", "Key_E", Shape::whiteRight, 2, 'd', 4, 7, "Label_5" },
    { 3, "F", "Key_F", Shape::whiteLeft, 3, 'f', 5, 8, "Label_6" },
    { 4, "G", "Key_G", Shape::whiteMiddle, 4, 'g', 7, 10, "Label_8" },
    { 5, "A", "Key_A", Shape::whiteMiddle, 5, 'h', 9, 0, "Label_10" },
    { 6, "B", "Key_B", Shape::whiteRight, 6, 'j', 11, 2, "Label_12" },
    { 7, "C#", "Key_C#", Shape::black, 1, 'w', 1, 4, "Label_2" },
    { 8, "D#", "Key_D#", Shape::black, 2, 'e', 3, 6, "Label_4" },
    { 9, "F#", "Key_F#", Shape::black, 4, 't', 6, 9, "Label_7" },
    { 10, "G#", "Key_G#", Shape::black, 5, 'y', 8, 11, "Label_9" },
    { 11, "A#", "Key_A#", Shape::black, 6, 'u', 10, 1, "Label_11" },
} };

// The default hardware key of each piano key, in key-index order.
inline constexpr std::array<int, keyCount> hardwareKeys = [] {
    std::array<int, keyCount> codes {};
    for (const auto& k : keyTable)
        codes[(std::size_t) k.index] = k.defaultKey;
    return codes;
}();

// Whether `code` is one of the piano's default hardware keys.
constexpr bool isPianoKey (int code) noexcept
{
    for (int c : hardwareKeys)
        if (c == code)
            return true;
    return false;
}

// The piano's note of a key index as a MIDI number in the factory octave (C4 = 60 … B4 = 71).
constexpr int midiNote (int keyIndex) noexcept
{
    constexpr int semitone[keyCount] = { 0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10 };
    return keyIndex >= 0 && keyIndex < keyCount ? 60 + semitone[keyIndex] : -1;
}
} // namespace piano
