// Devices and the output file: the real device or, without a sound card, the null device; the
// listener's output written as a 16-bit stereo WAV.
#include "audio_test_util.h"
#include "sound_files.h"

#include <chrono>
#include <thread>

using namespace audiotest;

namespace
{
// Waits (bounded) until the audio system has rendered at least `frames`.
bool waitForFrames (std::int64_t frames)
{
    for (int i = 0; i < 5000 && AudioSystem::instance().framesRendered() < frames; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return AudioSystem::instance().framesRendered() >= frames;
}

// The threads of this process now.
std::size_t threadCount()
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& t : std::filesystem::directory_iterator ("/proc/self/task"))
        ++n;
    return n;
}

struct WavFile
{
    SF_INFO info {};
    std::vector<short> samples;
};

WavFile readWav16 (const std::filesystem::path& p)
{
    WavFile w;
    SNDFILE* f = sf_open (p.c_str(), SFM_READ, &w.info);
    if (f == nullptr)
        return w;
    w.samples.resize ((std::size_t) (w.info.frames * w.info.channels));
    sf_readf_short (f, w.samples.data(), w.info.frames);
    sf_close (f);
    return w;
}
} // namespace

TEST (Devices, RealtimeStartsOnADeviceOrTheNullDeviceAndPullsBlocks)
{
    auto& sys = AudioSystem::instance();
    sys.shutdown();
    const auto threadsBefore = threadCount();
    ASSERT_TRUE (sys.startRealtime (48000, 256));
    EXPECT_TRUE (sys.isRunning());
    EXPECT_FALSE (sys.isOffline());
    if (sys.usesNullDevice())
        EXPECT_EQ (sys.deviceName(), "null device");
    else
        EXPECT_FALSE (sys.deviceName().empty());
    EXPECT_GT (sys.sampleRate(), 0);

    Voice v;
    v.setClip (sine (440, 0.5, 48000));
    v.setLoop (true);
    v.play();
    ASSERT_TRUE (waitForFrames (48000 / 4));
    for (int i = 0; i < 2000 && ! v.isPlaying(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_TRUE (v.isPlaying());
    sys.renderFor (1.0);                 // not offline: does nothing
    const bool nullDevice = sys.usesNullDevice();
    sys.shutdown();
    EXPECT_FALSE (sys.isRunning());
    // Shutting down joins the null device's thread: no thread of the audio system is left, so
    // nothing renders any more. (A real device's library may keep threads of its own.)
    if (nullDevice)
    {
        EXPECT_EQ (threadCount(), threadsBefore);
    }
}

TEST (Devices, OutputFileHoldsWhatTheListenerHeard)
{
    auto& sys = AudioSystem::instance();
    const auto path = scratchDir() / "render.wav";
    for (bool realtime : { false, true })
    {
        ASSERT_TRUE (realtime ? sys.startRealtime (44100, 512) : sys.startOffline (44100, 512));
        Voice v;
        v.setClip (sine (1000, 1, 44100, 0.9f, 2));
        v.setLoop (true);
        v.setPan (-0.5f);
        v.play();
        std::vector<float> heard;
        std::mutex m;
        ASSERT_TRUE (sys.writeOutputTo (path.string()));
        // Tap after the output opens; the file may start a block earlier in real time.
        const auto token = sys.listener().subscribe ([&] (std::span<const float> s, int) {
            if (m.try_lock())
            {
                heard.insert (heard.end(), s.begin(), s.end());
                m.unlock();
            }
        });
        if (realtime)
            ASSERT_TRUE (waitForFrames (44100 / 2));
        else
            for (int f = 0; f < 30; ++f) sys.renderFor (1.0 / 60);
        sys.listener().unsubscribe (token);
        sys.closeOutput();
        sys.shutdown();

        const auto w = readWav16 (path);
        EXPECT_EQ (w.info.channels, 2);
        EXPECT_EQ (w.info.samplerate, 44100);
        EXPECT_EQ (w.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ASSERT_GT (w.info.frames, 10000);
        EXPECT_EQ (std::filesystem::file_size (path), 44u + (std::uintmax_t) w.info.frames * 4);
        if (! realtime)
        {
            // Offline, the file and the tap saw the same blocks: each sample is the tap's value
            // in 16 bits (times 32768, the inverse of reading a 16-bit file).
            ASSERT_EQ ((std::size_t) w.info.frames * 2, heard.size());
            int worst = 0;
            for (std::size_t i = 0; i < heard.size(); ++i)
                worst = std::max (worst, std::abs (w.samples[i] - (int) std::clamp (std::lrint (heard[i] * 32768.0f), -32768L, 32767L)));
            EXPECT_EQ (worst, 0);
        }
        short peak = 0;
        for (short s : w.samples) peak = std::max<short> (peak, (short) std::abs (s));
        EXPECT_GT (peak, 20000) << (realtime ? "real time" : "offline");
    }
}
