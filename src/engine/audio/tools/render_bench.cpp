// traxelo-render-bench: renders the peer benchmark's workload (a voice schedule, effect settings
// and stems) through the engine's own voices, groups, reverb, spectrum reads and 16-bit output,
// on one thread and as fast as it can.
//
//   traxelo-render-bench --voices voices-30.tsv --env workload.env --stems DIR --seconds 60 --out out.wav
#include "engine/audio/audio.h"
#include "engine/audio/internal.h"
#include "engine/audio/output_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

using namespace engine::audio;

namespace
{
// One row of the schedule. A "loop" starts at frame 0 and its start and period go unused; any
// other kind first plays at start and then every period frames, or once when period is 0 or less.
// gl and gr are linear left and right gains.
struct Entry
{
    std::string id, kind, stem, group;
    double gl = 0, gr = 0, speed = 1;
    std::int64_t start = 0, period = 0;
};

int fail (const std::string& text)
{
    std::fprintf (stderr, "traxelo-render-bench: %s\n", text.c_str());
    return 1;
}

// Splits at the first '=', so a value may hold more of them; a repeated key keeps its last value.
// An unreadable file gives an empty map, and the defaults in main() then apply.
std::map<std::string, std::string> readEnv (const std::string& path)
{
    std::map<std::string, std::string> env;
    std::ifstream in (path);
    std::string line;
    while (std::getline (in, line))
    {
        const auto eq = line.find ('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        env[line.substr (0, eq)] = line.substr (eq + 1);
    }
    return env;
}

// Rows need all nine whitespace-separated fields in this order; a row that falls short or does not
// parse is skipped without a message.
std::vector<Entry> readVoices (const std::string& path)
{
    std::vector<Entry> voices;
    std::ifstream in (path);
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream f (line);
        Entry e;
        f >> e.id >> e.kind >> e.stem >> e.gl >> e.gr >> e.speed >> e.group >> e.start >> e.period;
        if (f)
            voices.push_back (e);
    }
    return voices;
}

std::optional<Group> groupOf (const std::string& g)
{
    if (g == "echo_lp") return Group::echoLP;
    return groupFromName (g);
}

// For settings sent past Mixer::setParameter(), so nothing here clamps them.
void send (rt::Cmd type, double value, float a = 0, float b = 0, float c = 0)
{
    rt::Command cmd;
    cmd.type = type;
    cmd.value = value;
    cmd.extra[0] = a;
    cmd.extra[1] = b;
    cmd.extra[2] = c;
    detail::core().send (cmd);
}
} // namespace

int main (int argc, char** argv)
{
    std::map<std::string, std::string> args;
    // Arguments are taken in pairs, so a lone last one is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
        args[argv[i]] = argv[i + 1];
    for (const char* k : { "--voices", "--env", "--stems", "--out" })
        if (! args.count (k))
            return fail (std::string ("missing ") + k
                         + "\nusage: traxelo-render-bench --voices TSV --env ENV --stems DIR --seconds N --out WAV");
    auto env = readEnv (args["--env"]);
    auto num = [&env] (const char* key, double fallback) {
        const auto it = env.find (key);
        return it == env.end() ? fallback : std::stod (it->second);
    };
    const int rate = (int) num ("SR", 44100);
    const double seconds = args.count ("--seconds") ? std::stod (args["--seconds"]) : num ("SECS", 60);
    const auto frames = (std::int64_t) std::llround (seconds * rate);
    // By default the voices stop one second before the end: at 44100 Hz and 60 s, 2646000 - 44100
    // = 2601900.
    const auto stopFrame = (std::int64_t) num ("STOP_FRAME", (double) frames - rate);
    const int block = (int) num ("BLOCK", 512);
    const auto schedule = readVoices (args["--voices"]);
    if (schedule.empty())
        return fail ("no voices in " + args["--voices"]);

    auto& sys = AudioSystem::instance();
    if (! sys.startOffline (rate, block))
        return fail ("cannot start the offline renderer");

    // Effect settings of the workload in our parameters.
    auto& mixer = sys.mixer();
    mixer.setParameter ("Cut", (float) num ("FILTER_HZ", 2000));
    // Maps Q linearly, from about 0.7071 at Res 0 to 3.2071 at Res 1; the default lands a hair
    // below zero and is raised to 0.
    mixer.setParameter ("Res", (float) std::max (0.0, (num ("FILTER_Q", 0.7071) - 0.70710678) / 2.5));
    mixer.setParameter ("Rate", (float) num ("FLANGER_RATE_HZ", 0.5));
    mixer.setParameter ("Depth", 1.0f);
    send (rt::Cmd::flanger, num ("FLANGER_DELAY_MS", 2), (float) num ("FLANGER_DEPTH_MS", 3),
          (float) num ("FLANGER_FEEDBACK", 0.5), (float) num ("FLANGER_MIX", 0.5));
    mixer.setParameter ("Delay", (float) num ("ECHO_MS", 250));
    mixer.setParameter ("Decay", (float) num ("ECHO_DECAY", 0.3));
    send (rt::Cmd::echoLPSettings, num ("ECHO_LP_MS", 180), (float) num ("ECHO_LP_DECAY", 0.2));
    send (rt::Cmd::heldLowPassCutoff, num ("ECHO_LP_HZ", 4000));
    send (rt::Cmd::reverbShape, num ("REVERB_ROOM", 0.5), (float) num ("REVERB_DAMP", 0.5), (float) num ("REVERB_WIDTH", 1.0));
    // The reverb's wet level w (its own 0..1/3 scale) is room level 2000 log10 (3 w) millibels.
    const double wet = num ("REVERB_WET", 0.15);
    // A wet level of 0.15 gives 2000 * log10 (0.45), about -694; 0 has no logarithm and takes the
    // fixed floor.
    mixer.setParameter ("RoomLevel", wet > 0 ? (float) (2000.0 * std::log10 (3.0 * wet)) : -10000.0f);

    // Stems and voices.
    std::map<std::string, ClipPtr> stems;
    std::vector<std::unique_ptr<Voice>> voices;
    for (const auto& e : schedule)
    {
        // operator[] makes a null entry for a new stem, so each file is loaded once and its clip
        // shared by the voices that use it.
        auto& clip = stems[e.stem];
        if (clip == nullptr)
        {
            auto r = loadClipNow (args["--stems"] + "/" + e.stem);
            if (r.clip == nullptr)
                return fail (e.stem + ": " + r.error);
            clip = r.clip;
        }
        const auto g = groupOf (e.group);
        if (! g)
            return fail ("unknown group " + e.group);
        auto v = std::make_unique<Voice>();
        v->setClip (clip);
        // Volume and constant-power pan that give the schedule's left and right gains.
        v->setVolume ((float) std::hypot (e.gl, e.gr));
        // Equal gains give an angle of pi/4 and pan 0; left alone gives 0 and pan -1; right alone
        // gives pi/2 and pan 1.
        v->setPan ((float) (std::atan2 (e.gr, e.gl) * 4.0 / 3.14159265358979323846 - 1.0));
        v->setPitch ((float) e.speed);
        v->setGroup (*g);
        v->setLoop (e.kind == "loop");
        voices.push_back (std::move (v));
    }

    // The 16-bit output, converted in the tap as each block comes and written between renders.
    std::FILE* out = std::fopen (args["--out"].c_str(), "wb");
    if (out == nullptr)
        return fail ("cannot create " + args["--out"]);
    unsigned char header[44];
    // Holds the place with a data size of 0; the header with the real size is written over it at
    // the end.
    detail::wavHeader16 (header, rate, 2, 0);
    std::fwrite (header, 1, 44, out);
    std::vector<std::int16_t> pcm;
    // Room for two seconds of stereo, so the tap can normally append without allocating.
    pcm.reserve ((std::size_t) rate * 4);
    const auto tap = sys.listener().subscribe ([&pcm] (std::span<const float> s, int) {
        const auto at = pcm.size();
        pcm.resize (at + s.size());
        std::size_t i = 0;
#if defined(__SSE2__)
        // Eight samples at a time: scale, round to nearest, saturate to 16 bits.
        const __m128 scale = _mm_set1_ps (32767.0f);
        for (; i + 8 <= s.size(); i += 8)
        {
            const __m128i a = _mm_cvtps_epi32 (_mm_mul_ps (_mm_loadu_ps (s.data() + i), scale));
            const __m128i b = _mm_cvtps_epi32 (_mm_mul_ps (_mm_loadu_ps (s.data() + i + 4), scale));
            _mm_storeu_si128 ((__m128i*) (pcm.data() + at + i), _mm_packs_epi32 (a, b));
        }
#endif
        // Takes the samples left over from the groups of eight, or all of them without SSE2. The
        // clamp keeps the cast within 16 bits.
        for (; i < s.size(); ++i)
            pcm[at + i] = (std::int16_t) std::lrint (std::clamp (s[i], -1.0f, 1.0f) * 32767.0f);
    });

    // Events: shot triggers, the stop, and the spectrum reads; render up to each in turn so every
    // trigger lands on its exact frame.
    std::vector<std::int64_t> next (schedule.size());
    // next[i] is the frame of voice i's next trigger; the value frames means it does not fire
    // again, as the render loop ends there.
    for (std::size_t i = 0; i < schedule.size(); ++i)
        next[i] = schedule[i].kind == "loop" ? 0 : schedule[i].start;
    // At 44100 Hz and 60 reads a second this is every 735 frames.
    const auto spectrumEvery = std::max<std::int64_t> (1, (std::int64_t) (rate / num ("SPECTRUM_FPS", 60)));
    std::int64_t nextSpectrum = spectrumEvery;
    std::int64_t now = 0;
    bool stopped = false;
    float spectrumSum = 0;
    while (now < frames)
    {
        {
            // The batch has to end before renderFrames(): until then its commands are uncommitted
            // and the engine would render without them.
            CommandBatch batch;
            for (std::size_t i = 0; i < schedule.size(); ++i)
            {
                if (stopped || next[i] != now)
                    continue;
                voices[i]->play();
                next[i] = schedule[i].kind == "loop" || schedule[i].period <= 0 ? frames : now + schedule[i].period;
            }
            // Comes after the triggers, so a voice started on the stop frame is stopped in the
            // same batch.
            if (! stopped && now >= stopFrame)
            {
                for (auto& v : voices)
                    v->stop();
                stopped = true;
            }
        }
        if (now >= nextSpectrum)
        {
            // No frame is rendered between the two reads, so the second channel comes from the
            // cached transform.
            for (int ch = 0; ch < 2; ++ch)
                spectrumSum += sys.listener().spectrum (ch)[8];
            nextSpectrum += spectrumEvery;
        }
        std::int64_t until = std::min (frames, nextSpectrum);
        if (! stopped)
            until = std::min (until, stopFrame);
        // Triggers no longer matter after the stop. The bound now + 1 keeps a trigger from holding
        // the loop on the same frame.
        for (std::size_t i = 0; i < schedule.size() && ! stopped; ++i)
            until = std::min (until, std::max (next[i], now + 1));
        sys.renderFrames (until - now);
        now = until;
        std::fwrite (pcm.data(), sizeof (std::int16_t), pcm.size(), out);
        pcm.clear();
    }
    sys.listener().unsubscribe (tap);
    // Four bytes per frame: two channels of 16 bits.
    detail::wavHeader16 (header, rate, 2, (std::uint32_t) (frames * 4));
    std::fseek (out, 0, SEEK_SET);
    std::fwrite (header, 1, 44, out);
    std::fclose (out);
    // Voices go before shutdown(), which applies the commands still queued.
    voices.clear();
    sys.shutdown();
    if (spectrumSum < 0)
        std::puts ("");       // keeps the spectrum reads from being optimised away
    return 0;
}
