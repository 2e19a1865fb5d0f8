// The recorder on the audio engine's own listener, driven by the offline renderer: the file holds
// exactly what the listener hears while recording, converted sample by sample, at any block size.
#include "engine/audio/audio.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using engine::audio::AudioSystem;

// Collects what the listener hears into room reserved up front (a tap must not allocate).
struct Heard
{
    std::vector<float> samples;
    // Identifies the subscription, so that the destructor can end it.
    std::uint64_t token = 0;
    Heard()
    {
        // Four seconds of stereo at 48 kHz, 384000 samples; the listening below lasts about 1.6 s.
        samples.reserve (48000 * 2 * 4);
        token = AudioSystem::instance().listener().subscribe ([this] (std::span<const float> s, int) {
            // Takes no more than the room left, so the insert cannot reallocate inside the tap;
            // samples past it are dropped.
            const std::size_t n = std::min (s.size(), samples.capacity() - samples.size());
            samples.insert (samples.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t> (n));
        });
    }
    // The callback holds this object's address, so it must be unsubscribed before the object goes.
    ~Heard() { AudioSystem::instance().listener().unsubscribe (token); }
};

engine::audio::ClipPtr chirp (int rate)
{
    // Two seconds of interleaved stereo: rate * 2 seconds * 2 channels.
    std::vector<float> s (static_cast<std::size_t> (rate) * 2 * 2);
    for (std::size_t i = 0; i < s.size() / 2; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        s[2 * i] = static_cast<float> (1.6 * std::sin (2 * 3.14159265 * (200 + 400 * t) * t));   // past full scale after the pan law
        // A quieter, steady tone on the right, so swapped or merged channels would show in the
        // comparison.
        s[2 * i + 1] = static_cast<float> (0.4 * std::sin (2 * 3.14159265 * 330 * t));
    }
    return engine::audio::Clip::fromSamples (std::move (s), 2, rate, "chirp");
}
} // namespace

TEST (RecorderOnListener, FileHoldsWhatTheListenerHears)
{
    struct Case { int rate, block; };
    for (const Case c : { Case { 48000, 256 }, Case { 44100, 333 }, Case { 22050, 1024 } })
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz, blocks of " + std::to_string (c.block));
        auto& sys = AudioSystem::instance();
        ASSERT_TRUE (sys.startOffline (c.rate, c.block));
        // The chirp goes past the recorder's clamp: the master limiter, which would hold it
        // below, is off here.
        sys.mixer().setLimiter (false);
        {
            rectest::ScratchDir d;
            engine::EngineConfig cfg = rectest::config (d.path / "data", { d.path / "none" });
            engine::Engine eng (cfg);
            auto& rec = eng.createObject ("Main Camera").addComponent<recording::AudioListenerRecorder>();
            eng.tick (1.0 / 60.0);
            EXPECT_EQ (rec.dataSourceLenght, c.block);

            engine::audio::Voice voice;
            voice.setClip (chirp (c.rate));
            voice.setLoop (true);
            voice.play();
            sys.renderFor (0.1);                    // before: not recorded

            Heard heard;
            const auto from = sys.framesRendered();
            rec.StartRecording();
            for (int frame = 0; frame < 90; ++frame)    // 1.5 s in frames of the app
            {
                eng.tick (1.0 / 60.0);
                sys.renderFor (1.0 / 60.0);
            }
            const auto to = sys.framesRendered();
            rec.StopRecording();
            sys.renderFor (0.1);                    // after: not recorded either

            const auto wav = rectest::readWav (rec.filepath);
            ASSERT_TRUE (wav.header);
            EXPECT_EQ (wav.header->sampleRate, static_cast<std::uint32_t> (c.rate));
            EXPECT_EQ (wav.header->dataSize, wav.bytes.size() - 44);
            const auto recorded = static_cast<std::size_t> (to - from) * 2;
            ASSERT_EQ (wav.samples.size(), recorded);
            ASSERT_GT (heard.samples.size(), recorded);
            EXPECT_NEAR (static_cast<double> (wav.frames()), 1.5 * c.rate, c.block);
            std::size_t differ = 0;
            bool clipped = false;
            for (std::size_t i = 0; i < recorded; ++i)
            {
                differ += wav.samples[i] != recording::wav::toPcm16 (heard.samples[i]);
                clipped = clipped || wav.samples[i] == 31128;
            }
            EXPECT_EQ (differ, 0u);
            EXPECT_TRUE (clipped);
            EXPECT_EQ (rec.mixWriter().droppedBlocks(), 0u);
        }
        sys.mixer().setLimiter (true);
        sys.shutdown();
    }
}
