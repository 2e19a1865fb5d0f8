// Settings: reads are served from memory (a fixed step reads about thirty keys), writes go
// through to SQLite in WAL mode, one autocommit transaction each, skipped when nothing changed.
#include "engine/core/log.h"
#include "engine/core/settings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A store in a temporary folder holding the keys the main screen uses: 24 loop pads, their
// sound settings, and a few switches.
struct Store
{
    fs::path dir;
    engine::Settings settings;
    std::vector<std::string> pads;

    Store()
    {
        std::string pattern = (fs::temp_directory_path() / "traxelo-settings-bench-XXXXXX").string();
        if (::mkdtemp (pattern.data()) == nullptr)
            std::abort();
        dir = pattern;
        engine::log().setStderr (true, true);
        settings.open (dir / "settings.db");
        for (char row = 'A'; row <= 'F'; ++row)
            for (char col = '1'; col <= '4'; ++col)
                pads.push_back (std::string { row, col });
        for (auto& p : pads)
        {
            settings.setInt (p, 0);
            settings.setFloat ("Volume_" + p, 1.0f);
            settings.setFloat ("Pitch_" + p, 1.0f);
            settings.setFloat ("Pan_" + p, 0.0f);
        }
        for (const char* k : { "preset", "toPause", "sync", "FirstSettings", "ali", "micro" })
            settings.setInt (k, 1);
    }
    ~Store()
    {
        settings.close();
        std::error_code ec;
        fs::remove_all (dir, ec);
    }
};

void BM_ReadFromMemory (benchmark::State& state)
{
    Store s;
    for (auto _ : state)
        benchmark::DoNotOptimize (s.settings.getInt ("C3"));
}
BENCHMARK (BM_ReadFromMemory);

// What one fixed step of the main screen reads: every row's four pads, the bank's switches.
void BM_FixedStepReads (benchmark::State& state)
{
    Store s;
    for (auto _ : state)
    {
        int sum = 0;
        for (auto& p : s.pads)
            sum += s.settings.getInt (p);
        sum += s.settings.getInt ("preset") + s.settings.getInt ("toPause") + s.settings.getInt ("sync");
        sum += static_cast<int> (s.settings.getFloat ("Volume_A1") + s.settings.getFloat ("Pitch_A1")
                                 + s.settings.getFloat ("Pan_A1"));
        benchmark::DoNotOptimize (sum);
    }
    state.SetItemsProcessed (state.iterations() * 30);
}
BENCHMARK (BM_FixedStepReads);

void BM_WriteSameValue (benchmark::State& state)
{
    Store s;
    s.settings.setInt ("A1", 1);
    for (auto _ : state)
        s.settings.setInt ("A1", 1);
}
BENCHMARK (BM_WriteSameValue);

void BM_WriteChangedInt (benchmark::State& state)
{
    Store s;
    int v = 0;
    for (auto _ : state)
        s.settings.setInt ("A1", v ^= 1);
}
BENCHMARK (BM_WriteChangedInt)->UseRealTime();

void BM_WriteChangedString (benchmark::State& state)
{
    Store s;
    std::string a (64, 'a'), b (64, 'b');
    bool flip = false;
    for (auto _ : state)
        s.settings.setString ("track", (flip = ! flip) ? a : b);
}
BENCHMARK (BM_WriteChangedString)->UseRealTime();

// Opening the store of the main screen's keys (check, load): once per start of the app.
void BM_Open (benchmark::State& state)
{
    Store s;
    s.settings.close();
    engine::Settings other;
    for (auto _ : state)
    {
        other.open (s.dir / "settings.db");
        other.close();
    }
}
BENCHMARK (BM_Open)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
