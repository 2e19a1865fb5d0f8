// traxelo-content: generates the factory assets (preset loops and one-shots, piano sets, demo
// tracks, textures, atlases, resource folders, language tables and the configuration files) into
// one folder.
//
//   traxelo-content --out DIR --lang SOURCE_DIR
//
// The work is split into independent jobs that a pool of threads (one per core the process may
// run on) takes in turn. Every job seeds its own random source, so the output does not depend on
// the order in which the jobs run.
#include "config.h"
#include "demos.h"
#include "music.h"
#include "output.h"
#include "piano.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <sched.h>
#include <thread>

#ifndef TRAXELO_CONTENT_NO_ART
#include "art.h"
#include "lang.h"
#endif

namespace fs = std::filesystem;
using namespace content;

namespace
{
// Held across both the print and the flush in note(), so lines from jobs on different threads
// cannot interleave.
std::mutex logMutex;
void note (const std::string& s)
{
    std::lock_guard<std::mutex> lock (logMutex);
    std::fprintf (stdout, "traxelo-content: %s\n", s.c_str());
    std::fflush (stdout);
}

// Counts the cores in the process's affinity mask, so a run pinned to 2 cores of a 16-core machine
// gets 2. If the mask cannot be read, the hardware count is used; that may be 0 when unknown,
// hence the floor of 1.
unsigned usableCores()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof (set), &set) == 0) return std::max (1, CPU_COUNT (&set));
    return std::max (1u, std::thread::hardware_concurrency());
}

// Puts a backslash before each quote and backslash and copies other characters as they are, so a"b
// becomes a\"b.
std::string jsonEscape (const std::string& s)
{
    std::string o;
    for (char c : s)
    {
        if (c == '"' || c == '\\') o += '\\';
        o += c;
    }
    return o;
}

std::string twoDigits (int v)
{
    char b[8];
    std::snprintf (b, sizeof (b), "%02d", v);
    return b;
}

// Runs every job even when some fail, and returns only after all threads have joined, so jobs may
// hold references to the caller's locals. Each job has its own error slot, which lets workers
// store failures without a lock.
void runJobs (std::vector<std::function<void()>>& jobs, unsigned threads)
{
    std::atomic<size_t> next { 0 };
    std::vector<std::exception_ptr> errors (jobs.size());
    auto worker = [&] {
        // fetch_add returns the old value, so each index goes to exactly one worker, in ascending
        // order. That order matters to main: presets are queued ahead of demos, so a demo never
        // waits for a preset that nobody has taken.
        for (size_t i; (i = next.fetch_add (1)) < jobs.size();)
        {
            // An exception leaving a thread's function would end the process, so it is kept here
            // and rethrown on the calling thread.
            try { jobs[i](); }
            catch (...) { errors[i] = std::current_exception(); }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back (worker);
    for (auto& t : pool) t.join();
    // The failure with the lowest job index is the one reported; later ones are dropped. A failed
    // preset therefore shows up itself, not through the demos that depended on it.
    for (auto& e : errors)
        if (e) std::rethrow_exception (e);
}
} // namespace

int main (int argc, char** argv)
{
    fs::path out, langSource;
    // Arguments are read in pairs, and the bound guarantees that argv[i + 1] is a real value.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        std::string a = argv[i];
        if (a == "--out") out = argv[i + 1];
        else if (a == "--lang") langSource = argv[i + 1];
    }
    if (out.empty())
    {
        std::fprintf (stderr, "usage: traxelo-content --out DIR [--lang SOURCE_DIR]\n");
        return 2;
    }
    const auto t0 = std::chrono::steady_clock::now();
    try
    {
#ifndef TRAXELO_CONTENT_NO_ART
        // Declared at the top of the try block so that it outlives runJobs and every art job.
        ArtRuntime artRuntime;
#endif
        fs::create_directories (out);
        // Earlier contents of these folders are lost. This must come before anything is written
        // into them.
        for (const char* d : { "presets", "piano", "demos", "streaming", "CustomCode" }) freshFolder (out / d);
        writeConfiguration (out / "streaming");
        writePluginList (out / "CustomCode");

        // Presets are rendered first; the demo jobs then arrange the loops they need.
        std::vector<std::shared_future<RenderedPreset>> rendered;
        // One promise per preset, indexed by preset number. The futures are shared because several
        // demos may read the same preset.
        std::vector<std::promise<RenderedPreset>> promises (kPresetCount);
        for (auto& p : promises) rendered.push_back (p.get_future().share());

        std::vector<std::function<void()>> jobs;
        for (int k = 0; k < kPresetCount; ++k)
            jobs.push_back ([&, k] {
              try
              {
                RenderedPreset r = renderPreset (k);
                fs::path dir = out / "presets" / std::to_string (k);
                fs::create_directories (dir);
                // One letter per row, so a change to kRows needs a matching change here.
                const char rows[] = "ABCDEF";
                // Row 2, variation 1 is loop 2 * 4 + 1 = 9 and becomes C2.wav.
                for (int row = 0; row < kRows; ++row)
                    for (int v = 0; v < kVariations; ++v)
                        writeWav (dir / (std::string (1, rows[row]) + std::to_string (v + 1) + ".wav"), r.loops[size_t (row * 4 + v)]);
                for (int s = 0; s < kShots; ++s) writeWav (dir / ("S" + std::to_string (s + 1) + ".wav"), r.shots[size_t (s)]);
                PresetInfo info = presetInfo (k);
                char tempo[32];
                // %g drops trailing zeros: 120.0 is written as 120 and 92.5 stays 92.5.
                std::snprintf (tempo, sizeof (tempo), "%g", info.bpm);
                writeText (dir / "preset.json", "{\n  \"name\": \"" + jsonEscape (info.name) + "\",\n  \"tempo\": " + tempo
                                                  + ",\n  \"key\": \"" + jsonEscape (info.key) + "\",\n  \"style\": \"" + jsonEscape (info.style)
                                                  + "\",\n  \"bars\": " + std::to_string (kBars) + ",\n  \"frames\": "
                                                  + std::to_string (loopFrames (k)) + "\n}\n");
                note ("preset " + std::to_string (k) + " (" + info.name + ") done");
                // Releases the waiting demos. It moves the loops out of r, so it has to follow the
                // last use of r.
                promises[size_t (k)].set_value (std::move (r));
              }
              catch (...)
              {
                  // The promises live until runJobs returns, so without this a demo would wait
                  // forever and the join would never finish. The rethrow then records the failure
                  // for this job as well.
                  promises[size_t (k)].set_exception (std::current_exception());  // a waiting demo fails too
                  throw;
              }
            });
        const std::pair<const char*, PianoSet> sets[] = { { "set1", PianoSet::ElectricPiano }, { "set2", PianoSet::Mallet },
                                                          { "set3", PianoSet::SynthPluck }, { "startup", PianoSet::Startup } };
        // Each job takes its own copies of name and set, since the loop variables are gone by the
        // time it runs.
        for (auto [name, set] : sets)
            jobs.push_back ([&, name = std::string (name), set = set] {
                fs::path dir = out / "piano" / name;
                fs::create_directories (dir);
                for (int slot = 0; slot < 12; ++slot)
                    writeWav (dir / (twoDigits (slot + 1) + ".wav"), renderPianoNote (set, pianoSlotNote (set, slot)));
            });
#ifndef TRAXELO_CONTENT_NO_ART
        addArtJobs (jobs, out);
        jobs.push_back ([&] { writeLanguages (langSource, out / "lang"); });
#endif
        // Demo jobs go last so that, with few threads, they wait for presets already under way.
        std::string list = "[\n";
        for (size_t i = 0; i < demoTracks().size(); ++i)
        {
            const DemoTrack& d = demoTracks()[i];
            // A comma follows every entry but the last, as JSON allows no trailing one.
            list += "  { \"file\": \"" + jsonEscape (d.title) + ".wav\", \"title\": \"" + jsonEscape (d.title) + "\", \"preset\": "
                  + std::to_string (d.preset) + " }" + (i + 1 < demoTracks().size() ? ",\n" : "\n");
            // The track is copied into the job because d ends with this loop pass.
            jobs.push_back ([&, d] {
                // Blocks until the preset is rendered, or rethrows the exception that its job
                // stored.
                Stereo s = renderDemo (d, rendered[size_t (d.preset)].get());
                writeWav (out / "demos" / (d.title + ".wav"), s);
                note ("demo \"" + d.title + "\" " + std::to_string (double (s.size()) / kRate) + " s");
            });
        }
        writeText (out / "demos" / "demos.json", list + "]\n");

        // A demo job blocks on its preset; make sure enough threads exist for that wait.
        runJobs (jobs, std::max (2u, usableCores()));
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "traxelo-content: %s\n", e.what());
        return 1;
    }
    const double secs = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
    note ("all assets written to " + out.string() + " in " + std::to_string (secs) + " s");
    return 0;
}
