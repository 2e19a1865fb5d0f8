// Checks of the factory assets that the build generates: what a performer would hear as a fault
// (loops of a preset that drift apart, clipping, a click where a loop wraps, a piano note out of
// tune) and what the screens need to find (files and names).
#include "checks.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace
{
fs::path assets()
{
    if (const char* env = std::getenv ("TRAXELO_ASSETS_DIR"); env != nullptr && *env != 0) return env;
    return TRAXELO_ASSETS_DIR;
}

nlohmann::json readJson (const fs::path& file)
{
    std::ifstream in (file);
    return nlohmann::json::parse (in, nullptr, false);
}

constexpr double kPeakLimitDb = -1.0;
constexpr double kClickRatio = 4.0;
constexpr double kCentsLimit = 5.0;

std::vector<float> monoOf (const checks::Audio& a)
{
    std::vector<float> m (static_cast<size_t> (a.frames));
    for (long i = 0; i < a.frames; ++i)
    {
        double s = 0.0;
        for (int c = 0; c < a.channels; ++c) s += a.at (i, c);
        m[size_t (i)] = float (s / a.channels);
    }
    return m;
}
} // namespace

TEST (Presets, EveryLoopOfAPresetHasTheSameWholeBarLengthAndNoClipOrClick)
{
    for (int k = 0; k < 8; ++k)
    {
        SCOPED_TRACE ("preset " + std::to_string (k));
        const fs::path dir = assets() / "presets" / std::to_string (k);
        nlohmann::json info = readJson (dir / "preset.json");
        ASSERT_TRUE (info.is_object());
        ASSERT_TRUE (info["name"].is_string() && !info["name"].get<std::string>().empty());
        ASSERT_TRUE (info["key"].is_string());
        const double bpm = info["tempo"].get<double>();
        ASSERT_GT (bpm, 40.0);
        long common = -1;
        for (char row : std::string ("ABCDEF"))
            for (int v = 1; v <= 4; ++v)
            {
                const std::string name = std::string (1, row) + std::to_string (v) + ".wav";
                SCOPED_TRACE (name);
                checks::Audio a = checks::readWav (dir / name);
                ASSERT_TRUE (a.ok);
                EXPECT_EQ (a.rate, 44100);
                EXPECT_EQ (a.channels, 2);
                if (common < 0) common = a.frames;
                EXPECT_EQ (a.frames, common) << "loops of one preset must have one length";
                EXPECT_LT (checks::peakDb (a), kPeakLimitDb);
                EXPECT_GT (checks::rmsDb (a), -45.0) << "a loop that is practically silent";
                EXPECT_LT (checks::wrapClickRatio (a), kClickRatio) << "click where the loop wraps";
            }
        // Whole bars: the common length is a whole number of 4/4 bars at the preset's tempo.
        const double bars = double (common) / 44100.0 * bpm / 240.0;
        EXPECT_NEAR (bars, std::round (bars), 2.0 / 44100.0 * bpm / 240.0 * 4.0);
        EXPECT_GE (std::round (bars), 1.0);
    }
}

TEST (Presets, OneShotsExistAndEndQuietly)
{
    for (int k = 0; k < 8; ++k)
        for (int s = 1; s <= 12; ++s)
        {
            SCOPED_TRACE ("preset " + std::to_string (k) + " S" + std::to_string (s));
            checks::Audio a = checks::readWav (assets() / "presets" / std::to_string (k) / ("S" + std::to_string (s) + ".wav"));
            ASSERT_TRUE (a.ok);
            EXPECT_EQ (a.rate, 44100);
            EXPECT_EQ (a.channels, 2);
            EXPECT_LT (checks::peakDb (a), kPeakLimitDb);
            EXPECT_GT (checks::rmsDb (a), -50.0);
            for (int c = 0; c < a.channels; ++c) EXPECT_LT (std::fabs (a.at (a.frames - 1, c)), 0.001f) << "cut off at the end";
        }
}

TEST (Piano, EverySetIsInTuneInItsOrder)
{
    // A set runs A, A#, B, C, C#, D, D#, E, F, F#, G, G# (A4 = 440 Hz, C4 … B4); the start-up
    // sounds run chromatically from C4.
    const char* names[12] = { "A", "A#", "B", "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#" };
    struct Set { const char* folder; bool fromC; };
    for (Set set : { Set { "set1", false }, Set { "set2", false }, Set { "set3", false }, Set { "startup", true } })
        for (int slot = 0; slot < 12; ++slot)
        {
            const int midi = set.fromC ? 60 + slot : (slot < 3 ? 69 + slot : 57 + slot);
            const double expected = 440.0 * std::pow (2.0, (midi - 69) / 12.0);
            char file[16];
            std::snprintf (file, sizeof (file), "%02d.wav", slot + 1);
            SCOPED_TRACE (std::string (set.folder) + "/" + file + " " + (set.fromC ? "" : names[slot]));
            checks::Audio a = checks::readWav (assets() / "piano" / set.folder / file);
            ASSERT_TRUE (a.ok);
            EXPECT_LT (checks::peakDb (a), kPeakLimitDb);
            double hz = checks::estimatePitch (monoOf (a), a.rate);
            ASSERT_GT (hz, 0.0) << "no clear pitch";
            EXPECT_LT (std::fabs (checks::cents (hz, expected)), kCentsLimit) << hz << " Hz, expected " << expected;
        }
}

TEST (Demos, TheListNamesAtLeastThreeTracksOfThirtyToNinetySeconds)
{
    nlohmann::json list = readJson (assets() / "demos" / "demos.json");
    ASSERT_TRUE (list.is_array());
    EXPECT_GE (list.size(), 3u);
    for (auto& d : list)
    {
        const std::string file = d["file"].get<std::string>();
        SCOPED_TRACE (file);
        EXPECT_EQ (d["title"].get<std::string>() + ".wav", file);
        checks::Audio a = checks::readWav (assets() / "demos" / file);
        ASSERT_TRUE (a.ok);
        const double secs = double (a.frames) / a.rate;
        EXPECT_GE (secs, 30.0);
        EXPECT_LE (secs, 90.0);
        EXPECT_LT (checks::peakDb (a), kPeakLimitDb);
    }
}
