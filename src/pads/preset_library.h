#pragma once
// The factory presets on disk, filling the preset bank's clip tables on demand. A preset is a
// folder "presets/<n>/" of WAV files: A1.wav … F4.wav (row letter, loop number) and S1.wav …
// S12.wav (one-shot pads), with preset.json giving its "name". A pack with a missing or
// unreadable file loads anyway: the file is logged and that pad has no clip. Loops of unequal
// length are logged as a warning, since they drift against the loop clock.
//
// Memory stays bounded while the presets are cycled: only the current preset and the next one
// (the preset button steps upwards) are held; the next is decoded on worker threads while the
// current one plays. Main thread only.
#include "pads/preset_scr.h"

#include "engine/audio/audio.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace pads
{
class PresetLibrary final
{
public:
    // `presetsDir` holds the folders 0 … 7.
    explicit PresetLibrary (std::filesystem::path presetsDir, bool preloadNext = true);
    ~PresetLibrary();

    // Fills the bank's tables of preset `pr` (loading it if needed), empties the tables of the
    // presets it no longer holds, and starts loading the next preset.
    void fill (PresetScr& bank, int pr);

    // The name in the folder's preset.json (empty if it has none).
    std::string presetName (int pr) const;
    // How many presets hold clips now (tests).
    int heldCount() const noexcept;

    static std::string loopFileName (int row, int loop);     // row 0 … 5, loop 0 … 3: "A1.wav"
    static std::string shotFileName (int shot);              // 0 … 11: "S1.wav"

private:
    struct Pending;
    struct Held
    {
        bool loaded = false;
        PresetScr::LoopTable loops;
        PresetScr::ShotTable shots;
        std::unique_ptr<Pending> pending;   // worker loads under way
    };
    void loadNow (int pr);
    void startLoading (int pr);
    void finishLoading (int pr);
    void checkLengths (int pr) const;

    std::filesystem::path dir;
    bool preload;
    std::array<Held, PresetScr::presetCount> held;
};
} // namespace pads
