/*
 * Builds the stage for the microphone tests: synthetic input goes out as a WAV file, the audio
 * system takes it as its microphone, and a small registered screen of pads is loaded into a fresh
 * engine. Tests press pads by name and step time with frame(), which ticks the engine and then
 * renders the same stretch of sound. A listener tap and a log subscription gather what was heard
 * and logged, for checking afterwards.
 */
#include "fixture.h"

#include "pads/voice.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace mictest
{
std::vector<float> tone (double seconds, double amplitude, int r)
{
    // Rounded rather than truncated, so a product a hair under a whole number loses no sample: 3.5
    // s at 44100 gives 154350.
    std::vector<float> s ((std::size_t) std::llround (seconds * r));
    // The phase starts at 0, so the first sample is exactly 0; the sampler tests count on its cut
    // dropping that one.
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = (float) (amplitude * std::sin (2.0 * 3.14159265358979323846 * 1000.0 * (double) i / r));
    return s;
}

std::vector<float> silence (double seconds, int r)
{
    return std::vector<float> ((std::size_t) std::llround (seconds * r), 0.0f);
}

void writeWav (const std::filesystem::path& path, const std::vector<float>& mono, int r)
{
    std::ofstream out (path, std::ios::binary);
    // The bytes go out in the host's own order, which matches WAV only on a little-endian machine.
    auto u32 = [&] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const auto bytes = (std::uint32_t) (mono.size() * 4);
    out.write ("RIFF", 4);
    // The size leaves out the first 8 of the 44 header bytes, hence 36; a single sample gives 40.
    u32 (36 + bytes);
    out.write ("WAVEfmt ", 8);
    u32 (16);
    u16 (3);                    // IEEE float
    u16 (1);
    u32 ((std::uint32_t) r);
    u32 ((std::uint32_t) r * 4);
    u16 (4);
    u16 (32);
    out.write ("data", 4);
    u32 (bytes);
    out.write (reinterpret_cast<const char*> (mono.data()), bytes);
}

double rms (const float* s, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += (double) s[i] * s[i];
    return n == 0 ? 0.0 : std::sqrt (sum / (double) n);
}

namespace
{
void micPad (engine::Screen& s, const std::string& name)
{
    auto& pad = s.createObject (name, "TopBtns");
    pad.addComponent<ui::TextureWidget>().setAlpha (0.5f);
    // Children are looked up by index as well as by name, so the order of creation matters.
    pad.createChild ("Bar").setActive (false);          // child 0: shown while the sound plays
    pad.createChild ("Name").addComponent<ui::Widget>();
    pad.createChild ("RecLight").addComponent<ui::Widget>();   // child 2
    auto& bar = pad.createChild (mic::name::progressBar);
    bar.addComponent<ui::Widget>();
    // The right anchor starts at 0.01 and grows to 1 over 20 s: after 3.5 s the tests expect 3.5 *
    // 0.99 / 20 + 0.01 = 0.18325.
    bar.createChild (mic::name::progressLine).addComponent<ui::Widget>().setAnchors (&bar, 0, 0, 0.01f, 1);
    pad.addComponent<mic::goMic>();
    pad.addComponent<mic::Microphoner>();
}
} // namespace

Screen::Screen (const std::vector<float>& input)
{
    // The process id keeps test processes that run side by side out of each other's files.
    dir = std::filesystem::temp_directory_path() / ("traxelo-mic-tests-" + std::to_string (::getpid()));
    std::filesystem::create_directories (dir);
    // Subscribed before the engine exists, so lines logged during its start are kept too.
    logToken = engine::log().subscribe ([this] (const engine::LogEntry& e) { lines.push_back (e.text); });

    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    eng = std::make_unique<engine::Engine> (cfg);

    auto& sys = audio::AudioSystem::instance();
    // The audio system is one shared instance, so whatever ran before is ended before the offline
    // start.
    sys.shutdown();
    sys.startOffline (rate, 256);
    if (input.empty())
        sys.setMicrophoneNone();
    else
    {
        const auto file = dir / "input.wav";
        writeWav (file, input);
        if (! sys.setMicrophoneFile (file.string()))
            throw std::runtime_error ("cannot use the microphone file");
    }
    // Samples are interleaved; stepping by the channel count picks the first channel of each
    // frame.
    tap = sys.listener().subscribe ([this] (std::span<const float> block, int channels) {
        for (std::size_t i = 0; i + 1 < block.size(); i += (std::size_t) channels)
            left.push_back (block[i]);
    });
    // Room for 40 s, 1764000 samples, before the buffer has to grow.
    left.reserve ((std::size_t) rate * 40);

    eng->registerScreen ("Main", 1, [] (engine::Screen& s) {
        micPad (s, "M1");
        micPad (s, "M2");
        auto& samplerObject = s.createObject ("SamplerPads");
        samplerObject.addComponent<mic::LAFM_MainScr>();
        for (const char* n : { "Sampler1", "Sampler2" })
        {
            auto& pad = samplerObject.createChild (n);
            pad.addComponent<ui::TextureWidget>();
            auto& bar = pad.createChild (mic::name::progressBar);
            bar.addComponent<ui::Widget>();
            bar.createChild (mic::name::progressLine).addComponent<ui::Widget>().setAnchors (&bar, 0, 0, 0.2f, 1);
            pad.addComponent<mic::LAFM_ButtonSample>().Obj_LAFM = &samplerObject;
        }
    });
    eng->loadScreen (1);
    frame();
}

Screen::~Screen()
{
    // The tap and the log callback write into members, so both are removed before those die. The
    // log goes after the engine and the audio, so their closing lines still have a listener.
    auto& sys = audio::AudioSystem::instance();
    sys.listener().unsubscribe (tap);
    eng.reset();
    sys.setMicrophoneFile ("");
    sys.shutdown();
    engine::log().unsubscribe (logToken);
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all (dir, ec);
}

engine::SceneObject& Screen::obj (const std::string& name) const
{
    auto* o = eng->findIncludingInactive (name);
    if (o == nullptr)
        throw std::runtime_error ("no object " + name);
    return *o;
}

// These accessors throw for an unknown name, but the object must also carry the component asked
// for: the pointer is dereferenced unchecked.
mic::goMic& Screen::pad (const std::string& name) const { return *obj (name).getComponent<mic::goMic>(); }
mic::Microphoner& Screen::recorder (const std::string& name) const { return *obj (name).getComponent<mic::Microphoner>(); }
mic::LAFM_MainScr& Screen::sampler() const { return *obj ("SamplerPads").getComponent<mic::LAFM_MainScr>(); }
mic::LAFM_ButtonSample& Screen::samplerPad (const std::string& name) const { return *obj (name).getComponent<mic::LAFM_ButtonSample>(); }
audio::Voice& Screen::voice (const std::string& name) const { return *pads::voiceOf (obj (name)); }

void Screen::down (const std::string& name)
{
    for (auto& c : obj (name).components())
        c->onPress (true);
}

void Screen::up (const std::string& name)
{
    for (auto& c : obj (name).components())
        c->onPress (false);
}

void Screen::frame()
{
    // The tick comes first, so the audio rendered next, 735 samples per channel at 44100, follows
    // what this frame changed.
    eng->tick (1.0 / 60.0);
    audio::AudioSystem::instance().renderFor (1.0 / 60.0);
}

bool Screen::loggedLine (const std::string& text) const
{
    // The whole line must match, not a part of it.
    for (const auto& l : lines)
        if (l == text)
            return true;
    return false;
}
} // namespace mictest
