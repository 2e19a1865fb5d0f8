/*
 * Loads the WAV clips of a preset from its folder and copies them into the bank's tables. The work
 * is driven by fill: it completes a background load already under way for the requested preset, or
 * reads the files on the calling thread if none was started, then drops the presets outside its
 * window, publishes the clips and begins decoding the next preset. A slot in held goes from empty
 * through pending to loaded, or straight to loaded, and becomes empty again when dropped. A file
 * that fails leaves a null clip and a log line.
 */
#include "pads/preset_library.h"

#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <vector>

namespace pads
{
// One job per table entry, indexed like the clip tables in Held. A null job means that the file
// was absent when loading started.
struct PresetLibrary::Pending
{
    std::array<std::shared_ptr<engine::audio::LoadJob>, PresetScr::loopCount> loops;
    std::array<std::shared_ptr<engine::audio::LoadJob>, PresetScr::shotCount> shots;
};

namespace
{
// Passes the clip through unchanged, null included, so callers can store the result without a
// check of their own.
engine::audio::ClipPtr clipOrLog (const std::filesystem::path& file, engine::audio::ClipPtr clip,
                                  const std::string& error)
{
    if (clip == nullptr)
        engine::log().warning ("Preset file " + file.string() + " could not be loaded ("
                               + (error.empty() ? std::string ("no clip") : error) + "); its pad has no clip");
    return clip;
}

engine::audio::ClipPtr loadFile (const std::filesystem::path& file)
{
    // With an error_code, a filesystem error makes the test false instead of throwing, so it ends
    // up reported as missing.
    std::error_code ec;
    if (! std::filesystem::is_regular_file (file, ec))
        return clipOrLog (file, nullptr, "missing");
    auto r = engine::audio::loadClipNow (file.string());
    return clipOrLog (file, r.clip, r.error);
}

engine::audio::ClipPtr finishJob (const std::filesystem::path& file, const std::shared_ptr<engine::audio::LoadJob>& job)
{
    if (job == nullptr)
        return clipOrLog (file, nullptr, "missing");
    // The job's clip and error are read after this wait, which blocks the caller until the decode
    // is done.
    job->wait();
    return clipOrLog (file, job->clip(), job->error());
}
} // namespace

PresetLibrary::PresetLibrary (std::filesystem::path presetsDir, bool preloadNext)
    : dir (std::move (presetsDir)), preload (preloadNext)
{
}

PresetLibrary::~PresetLibrary()
{
    // Worker loads still running finish on their own; their results are dropped.
    for (auto& h : held)
        if (h.pending != nullptr)
        {
            // Blocks until each outstanding job is done, so destruction can last as long as the
            // slowest decode.
            for (auto& j : h.pending->loops)
                if (j != nullptr) j->wait();
            for (auto& j : h.pending->shots)
                if (j != nullptr) j->wait();
        }
}

std::string PresetLibrary::loopFileName (int row, int loop)
{
    // Row 2, loop 1 gives "C2.wav": the row becomes a letter and the loop number starts at 1.
    return std::string (1, (char) ('A' + row)) + std::to_string (loop + 1) + ".wav";
}

std::string PresetLibrary::shotFileName (int shot)
{
    return "S" + std::to_string (shot + 1) + ".wav";
}

std::string PresetLibrary::presetName (int pr) const
{
    std::ifstream in (dir / std::to_string (pr) / "preset.json");
    if (! in)
        return {};
    // With exceptions switched off, malformed JSON comes back as a discarded value, which the next
    // test turns into an empty name.
    auto j = nlohmann::json::parse (in, nullptr, false);
    if (j.is_discarded() || ! j.is_object() || ! j.contains ("name") || ! j["name"].is_string())
        return {};
    return j["name"].get<std::string>();
}

int PresetLibrary::heldCount() const noexcept
{
    int n = 0;
    // A preset counts from the moment its background load starts, before it has clips to hand out.
    for (auto& h : held)
        n += (h.loaded || h.pending != nullptr) ? 1 : 0;
    return n;
}

// Decodes all files of the preset one after another on the calling thread. It serves a preset that
// was not preloaded, such as the first one or a jump past the next.
void PresetLibrary::loadNow (int pr)
{
    auto& h = held[(std::size_t) pr];
    const auto folder = dir / std::to_string (pr);
    for (int row = 0; row < PresetScr::rowCount; ++row)
        for (int loop = 0; loop < PresetScr::loopsPerRow; ++loop)
            h.loops[(std::size_t) (row * PresetScr::loopsPerRow + loop)] = loadFile (folder / loopFileName (row, loop));
    for (int k = 0; k < PresetScr::shotCount; ++k)
        h.shots[(std::size_t) k] = loadFile (folder / shotFileName (k));
    h.loaded = true;
    checkLengths (pr);
}

void PresetLibrary::startLoading (int pr)
{
    auto& h = held[(std::size_t) pr];
    // Makes repeated calls harmless: after a step back from 4 to 3, preset 4 is still loaded and
    // is not decoded again.
    if (h.loaded || h.pending != nullptr)
        return;
    h.pending = std::make_unique<Pending>();
    const auto folder = dir / std::to_string (pr);
    std::error_code ec;
    auto job = [&] (const std::string& file) -> std::shared_ptr<engine::audio::LoadJob> {
        const auto path = folder / file;
        return std::filesystem::is_regular_file (path, ec) ? engine::audio::loadClip (path.string()) : nullptr;
    };
    for (int row = 0; row < PresetScr::rowCount; ++row)
        for (int loop = 0; loop < PresetScr::loopsPerRow; ++loop)
            h.pending->loops[(std::size_t) (row * PresetScr::loopsPerRow + loop)] = job (loopFileName (row, loop));
    for (int k = 0; k < PresetScr::shotCount; ++k)
        h.pending->shots[(std::size_t) k] = job (shotFileName (k));
}

// Turns the jobs of startLoading into clips, in the same index order, waiting for those still
// running.
void PresetLibrary::finishLoading (int pr)
{
    auto& h = held[(std::size_t) pr];
    if (h.pending == nullptr)
        return;
    const auto folder = dir / std::to_string (pr);
    for (int row = 0; row < PresetScr::rowCount; ++row)
        for (int loop = 0; loop < PresetScr::loopsPerRow; ++loop)
        {
            const auto i = (std::size_t) (row * PresetScr::loopsPerRow + loop);
            h.loops[i] = finishJob (folder / loopFileName (row, loop), h.pending->loops[i]);
        }
    for (int k = 0; k < PresetScr::shotCount; ++k)
        h.shots[(std::size_t) k] = finishJob (folder / shotFileName (k), h.pending->shots[(std::size_t) k]);
    // The jobs are released after their clips have been taken; from here on loaded marks the slot
    // as held.
    h.pending.reset();
    h.loaded = true;
    checkLengths (pr);
}

void PresetLibrary::checkLengths (int pr) const
{
    const auto& loops = held[(std::size_t) pr].loops;
    // A negative value means that no clip has been measured yet; null entries are skipped and
    // never become the reference.
    std::int64_t first = -1;
    for (auto& c : loops)
    {
        if (c == nullptr)
            continue;
        // The value is in whole microseconds, so 2.5 s becomes 2500000; smaller differences vanish
        // in the rounding.
        const auto frames = (std::int64_t) std::llround (c->lengthSeconds() * 1.0e6);
        if (first < 0)
            first = frames;
        else if (frames != first)
        {
            engine::log().warning ("Preset " + std::to_string (pr) + " has loops of unequal length ("
                                   + c->name() + "); they drift against the loop clock");
            // One warning per check is enough, so the remaining loops are not compared.
            return;
        }
    }
}

void PresetLibrary::fill (PresetScr& bank, int pr)
{
    // The private loaders index held without a check, so the range is enforced here.
    if (pr < 0 || pr >= PresetScr::presetCount)
        return;
    auto& h = held[(std::size_t) pr];
    if (h.pending != nullptr)
        finishLoading (pr);
    else if (! h.loaded)
        loadNow (pr);

    // Wraps around, so preset 7 is followed by 0. With preloading, fill for 3 keeps 3 and 4 and
    // empties the other six.
    const int next = (pr + 1) % PresetScr::presetCount;
    for (int k = 0; k < PresetScr::presetCount; ++k)
    {
        if (k == pr || (preload && k == next))
            continue;
        // Dropping a preset frees its clips once no voice plays them any more.
        auto& other = held[(std::size_t) k];
        // Waits for the jobs of a preset that is about to be dropped, so none is still decoding
        // when its slot is cleared.
        if (other.pending != nullptr)
            finishLoading (k);
        // The bank has its own copy of the table, so both this slot and the bank's entries must be
        // cleared to let go of the clips.
        other = Held {};
        bank.loopsOf (k).fill (nullptr);
        bank.shotsOf (k).fill (nullptr);
    }
    bank.loopsOf (pr) = h.loops;
    bank.shotsOf (pr) = h.shots;
    if (preload)
        startLoading (next);
}
} // namespace pads
