// Preset folders on disk: complete packs, missing and unreadable files, loops of unequal length,
// and the bounded number of presets held while the presets are cycled.
#include "pads/preset_library.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A 16-bit mono PCM WAV file of `frames` frames at 8000 Hz.
void writeWav (const fs::path& file, int frames)
{
    // The integer helpers copy a value's bytes straight from memory, while WAV fields are
    // little-endian, so the files are valid only when written on a little-endian host.
    std::ofstream out (file, std::ios::binary);
    auto u32 = [&] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const std::uint32_t bytes = (std::uint32_t) frames * 2;
    // The RIFF size counts all that follows its own field: 4 bytes of "WAVE", 24 of the fmt chunk,
    // 8 of the data header, then the samples. With 400 frames that is 36 + 800 = 836.
    out.write ("RIFF", 4); u32 (36 + bytes); out.write ("WAVE", 4);
    out.write ("fmt ", 4); u32 (16); u16 (1); u16 (1); u32 (8000); u32 (16000); u16 (2); u16 (16);
    out.write ("data", 4); u32 (bytes);
    // A ramp from 0 to 4900 that repeats every 50 frames, well inside the 16-bit range.
    for (int i = 0; i < frames; ++i)
        u16 ((std::uint16_t) (std::int16_t) ((i % 50) * 100));
}

// Temporary preset root, wiped before and after use. The process id keeps parallel test processes
// apart, but two Packs alive in one process would share the directory and delete each other's
// files.
struct Pack
{
    fs::path dir = fs::temp_directory_path() / ("traxelo-presets-" + std::to_string (::getpid()));
    Pack() { fs::remove_all (dir); }
    ~Pack() { fs::remove_all (dir); }
    // Writes a complete preset: 24 loops, 12 shots and the name. `frames` sets the loop length
    // only; shots stay at 100 frames.
    void write (int preset, int frames = 400)
    {
        const auto d = dir / std::to_string (preset);
        fs::create_directories (d);
        for (int r = 0; r < 6; ++r)
            for (int l = 0; l < 4; ++l)
                writeWav (d / pads::PresetLibrary::loopFileName (r, l), frames);
        for (int k = 0; k < 12; ++k)
            writeWav (d / pads::PresetLibrary::shotFileName (k), 100);
        std::ofstream (d / "preset.json") << "{\"name\": \"Pack " << preset << "\"}";
    }
};

// Collects warnings for as long as it lives. The subscription captures `this`, so an instance must
// not be copied or moved.
struct Logged
{
    // Declared before `token` so that the list already exists when the callback is subscribed.
    std::vector<std::string> warnings;
    engine::Log::Token token;
    Logged() : token (engine::log().subscribe ([this] (const engine::LogEntry& e) {
        if (e.level == engine::LogLevel::warning) warnings.push_back (e.text);
    })) {}
    ~Logged() { engine::log().unsubscribe (token); }
    bool mentions (const std::string& what) const
    {
        for (auto& w : warnings)
            if (w.find (what) != std::string::npos) return true;
        return false;
    }
};
} // namespace

TEST (PresetLibrary, FileNames)
{
    EXPECT_EQ (pads::PresetLibrary::loopFileName (0, 0), "A1.wav");
    EXPECT_EQ (pads::PresetLibrary::loopFileName (5, 3), "F4.wav");
    EXPECT_EQ (pads::PresetLibrary::shotFileName (11), "S12.wav");
}

TEST (PresetLibrary, DamagedPacksLoadAnyway)
{
    struct Case
    {
        const char* what;
        std::function<void (const fs::path&)> damage;
        // Indices into the bank's tables: a loop is row * 4 + loop, so B1 is 4 and F4 is 23; a
        // shot is its number minus one, so S5 is 4.
        std::vector<int> missingLoops, missingShots;
        const char* warning;
    };
    const Case cases[] = {
        { "complete", [] (const fs::path&) {}, {}, {}, nullptr },
        { "missing files", [] (const fs::path& d) { fs::remove (d / "A2.wav"); fs::remove (d / "S5.wav"); }, { 1 }, { 4 }, "A2.wav" },
        { "unreadable file", [] (const fs::path& d) { std::ofstream (d / "B1.wav") << "not a sound at all"; }, { 4 }, {}, "B1.wav" },
        { "empty file", [] (const fs::path& d) { std::ofstream (d / "F4.wav"); }, { 23 }, {}, "F4.wav" },
        { "unequal lengths", [] (const fs::path& d) { writeWav (d / "C3.wav", 999); }, {}, {}, "unequal length" },
        { "no preset.json", [] (const fs::path& d) { fs::remove (d / "preset.json"); }, {}, {}, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Pack pack;
        pack.write (3);
        c.damage (pack.dir / "3");
        // Subscribed before the library is built, so that warnings from its construction count as
        // well as those from the fill.
        Logged log;
        pads::PresetScr bank;   // a bank outside any screen only holds the tables
        pads::PresetLibrary lib (pack.dir, false);
        lib.fill (bank, 3);
        for (int i = 0; i < 24; ++i)
        {
            const bool missing = std::count (c.missingLoops.begin(), c.missingLoops.end(), i) != 0;
            EXPECT_EQ (bank.loopsOf (3)[(std::size_t) i] == nullptr, missing) << "loop " << i;
        }
        for (int k = 0; k < 12; ++k)
        {
            const bool missing = std::count (c.missingShots.begin(), c.missingShots.end(), k) != 0;
            EXPECT_EQ (bank.shotsOf (3)[(std::size_t) k] == nullptr, missing) << "shot " << k;
        }
        // A null warning demands complete silence, which covers the pack without preset.json too:
        // its absence shows only as an empty name.
        if (c.warning != nullptr)
            EXPECT_TRUE (log.mentions (c.warning)) << c.warning;
        else
            EXPECT_TRUE (log.warnings.empty());
        EXPECT_EQ (lib.presetName (3), std::string (c.what) == "no preset.json" ? "" : "Pack 3");
    }
}

TEST (PresetLibrary, CyclingThePresetsHoldsAtMostTwo)
{
    Pack pack;
    // Each preset gets its own loop length, 300 to 307 frames, so a clip's length tells which
    // preset it came from.
    for (int p = 0; p < 8; ++p)
        pack.write (p, 300 + p);
    pads::PresetScr bank;
    pads::PresetLibrary lib (pack.dir);
    // Steps 0 to 16 make two full rounds and end on preset 0, crossing the wrap from 7 to 0 twice.
    for (int step = 0; step < 17; ++step)
    {
        const int p = step % 8;
        lib.fill (bank, p);
        EXPECT_LE (lib.heldCount(), 2);
        ASSERT_NE (bank.loopsOf (p)[0], nullptr);
        EXPECT_EQ (bank.loopsOf (p)[0]->frames(), 300 + p);     // its own clips, also when preloaded
        for (int other = 0; other < 8; ++other)
        {
            if (other != p)
            {
                EXPECT_EQ (bank.loopsOf (other)[0], nullptr) << other;
            }
        }
    }
    // A jump to a preset that was not preloaded loads it at once.
    lib.fill (bank, 5);
    // Index 23 is the last loop, F4.
    ASSERT_NE (bank.loopsOf (5)[23], nullptr);
    EXPECT_EQ (lib.heldCount(), 2);
}
