#pragma once
// Shared by the recording tests: scratch folders, reading a WAV file back, a small engine with
// a recorder on the camera object and a tap the test drives by hand.
#include "engine/core/engine.h"
#include "recording/audio_listener_recorder.h"
#include "recording/wav.h"
#include "support/log_capture.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rectest
{
// A fresh folder under the system temp folder, removed when the test ends.
struct ScratchDir
{
    std::filesystem::path path;
    ScratchDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "traxelo-rec-XXXXXX").string();
        path = ::mkdtemp (tmpl.data());
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all (path, ec);
    }
};

inline std::vector<std::uint8_t> readBytes (const std::filesystem::path& p)
{
    std::ifstream in (p, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

struct WavContent
{
    std::vector<std::uint8_t> bytes;
    std::optional<recording::wav::HeaderFields> header;
    std::vector<std::int16_t> samples;      // interleaved left/right
    std::size_t frames() const { return samples.size() / 2; }
};

inline WavContent readWav (const std::filesystem::path& p)
{
    WavContent w;
    w.bytes = readBytes (p);
    w.header = recording::wav::parseHeader (w.bytes);
    for (std::size_t i = recording::wav::headerSize; i + 1 < w.bytes.size(); i += 2)
        w.samples.push_back (static_cast<std::int16_t> (w.bytes[i] | (w.bytes[i + 1] << 8)));
    return w;
}

// The block function the recorder subscribed, for the test to call as the audio thread would.
struct ManualTap
{
    recording::AudioTap::Block block;
    int rate = 44100;
    int blockFrames = 256;
    int subscriptions = 0, unsubscriptions = 0;

    recording::AudioTap tap()
    {
        recording::AudioTap t;
        t.subscribe = [this] (recording::AudioTap::Block b) { block = std::move (b); ++subscriptions; return std::uint64_t { 7 }; };
        t.unsubscribe = [this] (std::uint64_t) { ++unsubscriptions; };
        t.sampleRate = [this] { return rate; };
        t.blockSize = [this] { return blockFrames; };
        return t;
    }
    // `frames` stereo frames of one value.
    void feed (float value, int frames)
    {
        std::vector<float> b (static_cast<std::size_t> (frames) * 2, value);
        block (b, 2);
    }
    void feed (const std::vector<float>& interleaved, int channels = 2) { block (interleaved, channels); }
};

inline engine::EngineConfig config (const std::filesystem::path& data, std::vector<std::filesystem::path> roots)
{
    engine::EngineConfig c;
    c.dataDir = data;
    c.storageRoots = std::move (roots);
    c.logToFile = false;
    c.freshSettings = true;
    return c;
}

// An engine whose data folder is `<dir>/data`, with storage roots as given (none: only a root
// that does not exist, so recordings go to the data folder), and the recorder on "Main Camera".
// `log` holds the lines logged from the rig's creation on.
struct RecorderRig
{
    testsupport::LogCapture log;
    std::filesystem::path dir;
    ManualTap manual;
    std::unique_ptr<engine::Engine> eng;
    recording::AudioListenerRecorder* rec = nullptr;
    std::tm clock {};

    // `seed` writes settings before the recorder starts.
    explicit RecorderRig (const std::filesystem::path& d, std::vector<std::filesystem::path> roots = {}, int rate = 44100,
                          const std::function<void (engine::Settings&)>& seed = {})
        : dir (d)
    {
        if (roots.empty())
            roots.push_back (dir / "no-such-root");
        manual.rate = rate;
        eng = std::make_unique<engine::Engine> (config (dir / "data", roots));
        if (seed)
            seed (eng->settings());
        clock.tm_year = 121;
        clock.tm_mon = 4;
        clock.tm_mday = 17;
        clock.tm_hour = 15;
        clock.tm_min = 4;
        clock.tm_sec = 5;
        auto& cam = eng->createObject ("Main Camera");
        rec = &cam.addComponent<recording::AudioListenerRecorder>();
        rec->tap = manual.tap();
        rec->localTime = [this] { return clock; };
        eng->tick (1.0 / 60.0);     // start
    }
    engine::Settings& settings() { return eng->settings(); }
    std::filesystem::path dataDir() const { return dir / "data"; }
};
} // namespace rectest
