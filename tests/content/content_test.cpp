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
// The environment variable wins over the path compiled in, so one binary can check another assets
// folder. A variable that is set but empty counts as unset.
fs::path assets()
{
    if (const char* env = std::getenv ("TRAXELO_ASSETS_DIR"); env != nullptr && *env != 0) return env;
    return TRAXELO_ASSETS_DIR;
}

// Exceptions are off in the parser, so a missing or malformed file gives a discarded value. That
// value is neither object nor array, which is why callers assert the type before they look up
// keys.
nlohmann::json readJson (const fs::path& file)
{
    std::ifstream in (file);
    return nlohmann::json::parse (in, nullptr, false);
}

// Relative to full scale 1.0: samples must stay below about 0.891.
constexpr double kPeakLimitDb = -1.0;
// The step across the wrap may be up to four times the 95th percentile of the steps near it.
constexpr double kClickRatio = 4.0;
// Around A4 this allows about 1.27 Hz either way.
constexpr double kCentsLimit = 5.0;

// Averages the channels, since the pitch estimate takes a single one. Dividing by the channel
// count keeps the range: 0.5 and 0.3 give 0.4.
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
        // Fatal, because the lookups below throw on a value that is not an object.
        ASSERT_TRUE (info.is_object());
        ASSERT_TRUE (info["name"].is_string() && !info["name"].get<std::string>().empty());
        ASSERT_TRUE (info["key"].is_string());
        const double bpm = info["tempo"].get<double>();
        ASSERT_GT (bpm, 40.0);
        // Stays -1 until the first loop, A1, sets it; the other loops of the preset are compared
        // with that length.
        long common = -1;
        for (char row : std::string ("ABCDEF"))
            for (int v = 1; v <= 4; ++v)
            {
                const std::string name = std::string (1, row) + std::to_string (v) + ".wav";
                SCOPED_TRACE (name);
                checks::Audio a = checks::readWav (dir / name);
                // Fatal, because a file that could not be opened has no frames or samples to
                // measure.
                ASSERT_TRUE (a.ok);
                EXPECT_EQ (a.rate, 44100);
                EXPECT_EQ (a.channels, 2);
                if (common < 0) common = a.frames;
                EXPECT_EQ (a.frames, common) << "loops of one preset must have one length";
                EXPECT_LT (checks::peakDb (a), kPeakLimitDb);
                // About 0.0056 of full scale, averaged over the whole loop.
                EXPECT_GT (checks::rmsDb (a), -45.0) << "a loop that is practically silent";
                EXPECT_LT (checks::wrapClickRatio (a), kClickRatio) << "click where the loop wraps";
            }
        // Whole bars: the common length is a whole number of 4/4 bars at the preset's tempo.
        const double bars = double (common) / 44100.0 * bpm / 240.0;
        // Frames / 44100 is seconds; times bpm / 60 gives beats and a quarter of that bars, hence
        // 240. At 120 bpm, 705600 frames are 16 s, or 8 bars. The tolerance is 8 frames expressed
        // in bars, so it allows for rounding the length to whole frames.
        EXPECT_NEAR (bars, std::round (bars), 2.0 / 44100.0 * bpm / 240.0 * 4.0);
        // Without this a loop of almost no length would pass, since it rounds to zero bars within
        // the tolerance.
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
            // The last frame must be below -60 dB in each channel; a sound that stops at a higher
            // level ends in a click.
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
            // In the sets that begin with A, slots 0 to 2 are 69 to 71 (A4 to B4) and slots 3 to
            // 11 drop back to 60 to 68 (C4 to G#4). The start-up set simply rises from 60 to 71.
            const int midi = set.fromC ? 60 + slot : (slot < 3 ? 69 + slot : 57 + slot);
            // Equal temperament from A4: slot 3 of a set is note 60, nine semitones down, which
            // gives 261.63 Hz.
            const double expected = 440.0 * std::pow (2.0, (midi - 69) / 12.0);
            char file[16];
            // Files are numbered from 01, slots from 0: slot 0 is 01.wav and slot 11 is 12.wav.
            std::snprintf (file, sizeof (file), "%02d.wav", slot + 1);
            // The note name is left out for the start-up set because `names` begins at A and would
            // label its slots wrongly.
            SCOPED_TRACE (std::string (set.folder) + "/" + file + " " + (set.fromC ? "" : names[slot]));
            checks::Audio a = checks::readWav (assets() / "piano" / set.folder / file);
            ASSERT_TRUE (a.ok);
            EXPECT_LT (checks::peakDb (a), kPeakLimitDb);
            double hz = checks::estimatePitch (monoOf (a), a.rate);
            // The estimate is 0 when no frame has a clear period, and the cents of 0 Hz would be
            // minus infinity.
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
        // The title must be the file name without its extension, so either one can be derived from
        // the other.
        EXPECT_EQ (d["title"].get<std::string>() + ".wav", file);
        checks::Audio a = checks::readWav (assets() / "demos" / file);
        ASSERT_TRUE (a.ok);
        // The cast keeps the fraction; an integer division would turn 90.9 s into 90 and let it
        // pass.
        const double secs = double (a.frames) / a.rate;
        EXPECT_GE (secs, 30.0);
        EXPECT_LE (secs, 90.0);
        EXPECT_LT (checks::peakDb (a), kPeakLimitDb);
    }
}

namespace
{
// The defaults describe a failed read, so returning `{}` means not a PNG, with size 0 by 0.
struct PngSize
{
    bool ok = false;
    unsigned w = 0, h = 0;
};
// Reads the signature and the IHDR chunk of a PNG file.
PngSize pngSize (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    // 24 bytes hold the 8-byte signature, the chunk length, the chunk type at 12, the width at 16
    // and the height at 20. Nothing after them is read, so `ok` says nothing about the pixel data.
    unsigned char b[24] {};
    // Fails for a missing file and also for one shorter than 24 bytes.
    if (!in.read (reinterpret_cast<char*> (b), 24)) return {};
    const unsigned char sig[8] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (!std::equal (sig, sig + 8, b) || std::string (reinterpret_cast<char*> (b + 12), 4) != "IHDR") return {};
    // PNG integers are big-endian: 00 00 00 C8 is 200. Each byte is made unsigned before the shift
    // so that a high top byte does not run into the sign bit of an int.
    auto be = [&] (int at) { return unsigned (b[at]) << 24 | unsigned (b[at + 1]) << 16 | unsigned (b[at + 2]) << 8 | unsigned (b[at + 3]); };
    return { true, be (16), be (20) };
}

// Texture names the screens look up, in both themes. Names with a trailing blank keep it.
const std::vector<std::string>& requiredTextures()
{
    // Built once, on the first call; later calls return the same list, so the reference stays
    // valid for the whole run.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {
            "knob no spin ", "knob", "knob pointer", "lights on", "lights on green", "Touch", "Touch green", "indic ", "indic green",
            "icon-up", "icon-file", "icon-folder", "File icon off@2x", "Oval 90@3x", "OvalGray 90@3x", "theme off", "scroll ",
            "scroll side", "scroll wite", "fade", "logo-cyrcle", "sv-fb", "sv-twitter", "sv-soundcloud", "sv-youtube", "sv-instagram",
            "oneshot on", "oneshot off", "slider track", "slider back", "slider thumb", "vslider track", "vslider fill", "vslider thumb",
            "tab on", "tab off", "fx button on", "fx button off", "key black on", "key black off", "background main", "xy pad",
            "effects panel", "play", "stop", "delete", "pause overlay", "message", "dialog", "file entry", "tutorial overlay",
            "hint panel", "spectrum frame", "panel", "cell", "bar fill", "bar back", "preset button", "reset button", "pause button",
            "theme button", "follow us", "piano preset" };
        // These controls have one texture for each state, so row A adds "pad A on" and "pad A
        // off".
        for (char row : std::string ("ABCDEF"))
            for (const char* s : { " on", " off" }) n.push_back (std::string ("pad ") + row + s);
        for (const char* k : { "left", "middle", "right" })
            for (const char* s : { " on", " off" }) n.push_back (std::string ("key white ") + k + s);
        for (const char* b : { "tool piano", "tool shots", "tool volume", "tool pitch", "tool pan", "fx toggle", "lowpass", "spin", "sync",
                               "record", "recordings", "tutorial", "key help", "mic pad", "sampler pad", "track pad", "mute", "center",
                               "filter", "flanger", "echo" })
            for (const char* s : { " on", " off" }) n.push_back (std::string (b) + s);
        return n;
    }();
    return names;
}

std::vector<std::string> fileNames (const fs::path& dir)
{
    std::vector<std::string> out;
    // A folder that does not exist gives an empty list and no error. Two missing folders therefore
    // compare equal, so a caller must check for content separately.
    if (fs::is_directory (dir))
        for (auto& e : fs::directory_iterator (dir)) out.push_back (e.path().filename().string());
    // Directory iteration has no fixed order; without the sort, equal folders could compare as
    // different.
    std::sort (out.begin(), out.end());
    return out;
}
} // namespace

TEST (Art, EveryTextureTheScreensNeedExistsInBothThemes)
{
    for (const char* theme : { "orange", "green" })
        for (const std::string& name : requiredTextures())
        {
            SCOPED_TRACE (std::string (theme) + " \"" + name + "\"");
            PngSize p = pngSize (assets() / "textures" / theme / (name + ".png"));
            EXPECT_TRUE (p.ok) << "missing or not a PNG";
            EXPECT_GT (p.w, 0u);
            EXPECT_GT (p.h, 0u);
        }
    // Both themes hold the same set of names, so a lookup that works in one works in the other.
    EXPECT_EQ (fileNames (assets() / "textures" / "orange"), fileNames (assets() / "textures" / "green"));
}

TEST (Art, AtlasesNameTheirSpritesInsideTheImage)
{
    struct Atlas { fs::path json; std::vector<std::string> names; };
    const std::vector<std::string> follow = { "fade", "logo-cyrcle", "sv-fb", "sv-twitter", "sv-soundcloud", "sv-youtube", "sv-instagram" };
    const Atlas atlases[] = {
        { assets() / "atlases" / "UI.json", { "knob no spin ", "lights on", "lights on green", "Touch", "Touch green", "indic ", "indic green",
                                              "icon-up", "icon-file", "icon-folder", "File icon off@2x", "Oval 90@3x", "OvalGray 90@3x",
                                              "theme off", "scroll ", "scroll side", "scroll wite" } },
        { assets() / "atlases" / "FollowUs.json", follow },
        { assets() / "resources" / "FollowUs" / "FollowUs.json", follow },
    };
    for (const Atlas& a : atlases)
    {
        SCOPED_TRACE (a.json.string());
        nlohmann::json j = readJson (a.json);
        ASSERT_TRUE (j.is_object());
        // The image lies beside the JSON under the same stem. replace_extension changes the path
        // it is called on, so it works on a copy.
        PngSize img = pngSize (fs::path (a.json).replace_extension (".png"));
        ASSERT_TRUE (img.ok);
        for (const std::string& n : a.names) EXPECT_TRUE (j.contains (n)) << "no sprite \"" << n << "\"";
        // Covers each sprite in the file, not just the required names, so an extra entry with a
        // bad rectangle fails too.
        for (auto& [name, r] : j.items())
        {
            SCOPED_TRACE (name);
            const int x = r["x"], y = r["y"], w = r["w"], h = r["h"];
            EXPECT_GE (x, 0);
            EXPECT_GE (y, 0);
            EXPECT_GT (w, 0);
            EXPECT_GT (h, 0);
            // Equality is allowed because the right edge is exclusive: x 200 with width 56 just
            // fits an image 256 wide.
            EXPECT_LE (unsigned (x + w), img.w);
            EXPECT_LE (unsigned (y + h), img.h);
        }
    }
}

TEST (Art, ThemeResourceFoldersPairUpByPosition)
{
    // The theme switcher pairs the textures of a folder with its widgets by position, so the
    // orange (1) and green (3) folders must hold the same names in the same order.
    for (const char* set : { "Bkg", "RightPanel", "Clock", "FX" })
    {
        SCOPED_TRACE (set);
        auto orange = fileNames (assets() / "resources" / (std::string (set) + "1"));
        auto green = fileNames (assets() / "resources" / (std::string (set) + "3"));
        // Needed beside the comparison below, which two empty or missing folders would pass.
        EXPECT_FALSE (orange.empty());
        EXPECT_EQ (orange, green);
        for (auto& f : orange) EXPECT_TRUE (pngSize (assets() / "resources" / (std::string (set) + "1") / f).ok) << f;
    }
    for (const char* box : { "checkbox_true.png", "checkbox_false.png" })
    {
        PngSize p = pngSize (assets() / "resources" / "Image" / box);
        EXPECT_TRUE (p.ok) << box;
        EXPECT_EQ (p.w, 200u);
        EXPECT_EQ (p.h, 200u);
    }
}

TEST (Languages, EveryTableHasTheKeysOfTheEnglishOne)
{
    nlohmann::json en = readJson (assets() / "lang" / "EN.json");
    ASSERT_TRUE (en.is_object());
    EXPECT_TRUE (en.contains ("presetWord"));
    for (int k = 0; k < 8; ++k)
    {
        const std::string key = "preset" + std::to_string (k);
        ASSERT_TRUE (en.contains (key)) << key;
        // The English table repeats the name stored with each preset, so renaming a preset means
        // changing both files.
        EXPECT_EQ (en[key], readJson (assets() / "presets" / std::to_string (k) / "preset.json")["name"]) << key;
    }
    // EN is also compared with itself: the key checks then hold trivially, but its values still go
    // through the check for empty text.
    for (const char* code : { "EN", "RU", "DE", "FR", "SP", "IT", "PO", "CN", "JP" })
    {
        SCOPED_TRACE (code);
        nlohmann::json t = readJson (assets() / "lang" / (std::string (code) + ".json"));
        ASSERT_TRUE (t.is_object());
        // This loop finds missing keys and the next one finds extra keys; together they require
        // equal key sets.
        for (auto& [k, v] : en.items()) EXPECT_TRUE (t.contains (k)) << "lacks " << k;
        for (auto& [k, v] : t.items())
        {
            EXPECT_TRUE (en.contains (k)) << "extra key " << k;
            // The type test comes first because get<std::string> throws on a value of another
            // type.
            EXPECT_TRUE (v.is_string() && !v.get<std::string>().empty()) << k;
        }
    }
}
