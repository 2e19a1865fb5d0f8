// The audio thread neither allocates, nor locks a mutex, nor writes a file, while the main thread
// starts and stops voices, switches groups and moves every parameter, with the tap, the spectrum,
// the output file, a streamed clip and the microphone file all in use.
#include "audio_test_util.h"
#include "rt_counters.h"
#include "sound_files.h"

#include <chrono>
#include <random>
#include <thread>

using namespace audiotest;

namespace
{
// Waits until the device thread has mixed `frames` in all; false after ten seconds, which a
// working device needs a small part of.
bool renderedAtLeast (std::int64_t frames)
{
    const auto& sys = AudioSystem::instance();
    for (int i = 0; i < 10000 && sys.framesRendered() < frames; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return sys.framesRendered() >= frames;
}

// Drives the mixer from the main thread with a repeatable stream of changes. Call setUp once the
// audio system is started, then step before each stretch of rendering, and tearDown before
// shutdown. The tap captures this object's address, so a Workload must stay in place, and alive,
// until tearDown has unsubscribed it.
struct Workload
{
    std::vector<std::unique_ptr<Voice>> voices;
    std::vector<ClipPtr> clips;
    ClipPtr streamed;
    // The fixed seed gives each Workload the same sequence of actions, so a failure can be
    // repeated.
    std::mt19937 random { 5 };
    // Fixed storage lets the tap copy samples on the audio thread without allocating; samples past
    // 8192 are dropped.
    std::array<float, 8192> tapSink {};
    Listener::TapToken tap = 0;
    std::shared_ptr<engine::audio::Capture> mic;

    // Returns void because the ASSERT macros leave the function with a plain return.
    void setUp (int rate)
    {
        auto& sys = AudioSystem::instance();
        const auto dir = scratchDir();
        ASSERT_TRUE (writeSound (dir / "stream.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 2, testTone (rate, 2, 6.0)));
        ASSERT_TRUE (writeSound (dir / "mic.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, 1, testTone (rate, 1, 3.0)));
        auto r = loadClipNow ((dir / "stream.wav").string(), LoadMode::streamed);
        ASSERT_TRUE (r.clip != nullptr) << r.error;
        streamed = r.clip;
        clips = { sine (110, 1, rate, 0.3f, 2), noise (0.25, rate), sine (880, 0.1, rate), streamed };
        for (int i = 0; i < 24; ++i)
        {
            voices.push_back (std::make_unique<Voice>());
            auto& v = *voices.back();
            // With 24 voices and 4 clips, each clip goes to 6 voices; the streamed one is shared
            // by voices 3, 7, 11 and so on.
            v.setClip (clips[(size_t) i % clips.size()]);
            // Every third voice plays once and the other 16 loop, so clips reach their end as well
            // as wrap.
            v.setLoop (i % 3 != 0);
            // Pitches run from 0.75 to 1.20 in steps of 0.05; voice 5 gets 1.0.
            v.setPitch (0.75f + 0.05f * (float) (i % 10));
        }
        tap = sys.listener().subscribe ([this] (std::span<const float> s, int) {
            for (std::size_t i = 0; i < s.size() && i < tapSink.size(); ++i) tapSink[i] = s[i];
        });
        ASSERT_TRUE (sys.writeOutputTo ((dir / "out.wav").string()));
        ASSERT_TRUE (sys.setMicrophoneFile ((dir / "mic.wav").string()));
        mic = Microphone::start (Microphone::devices().at (0), true, 5, 44100);
        ASSERT_NE (mic, nullptr);
    }

    // One virtual frame of main-thread activity.
    void step (int frame)
    {
        auto& sys = AudioSystem::instance();
        auto& v = *voices[(size_t) (random() % voices.size())];
        // One random voice gets one random action per frame, while the mixer parameters further
        // down all move on every frame.
        switch (random() % 9)
        {
            case 0: v.play(); break;
            case 1: v.playInPhase(); break;
            case 2: v.pause(); break;
            case 3: v.stop(); break;
            case 4: v.setPosition ((double) (random() % 100) / 100.0); break;
            case 5: v.setGroup ((Group) (random() % groupCount)); break;
            case 6: v.setClip (clips[random() % clips.size()]); v.play(); break;
            case 7: v.setPan ((float) (random() % 200) / 100.0f - 1.0f); v.setVolume ((float) (random() % 100) / 100.0f); break;
            case 8: v.setMute (random() % 2 == 0); break;
        }
        struct Range { const char* name; float lo, hi; };
        static const Range ranges[] = { { "Cut", 300, 10000 }, { "Res", 0, 1.15f }, { "Rate", 0, 2 }, { "Depth", 0, 1 },
                                        { "Delay", 0, 300 }, { "Decay", 0, 0.3f }, { "RoomLevel", -1600, 0 } };
        // Picks one of 1000 steps from lo up to just below hi: a draw of 500 for Cut gives 300 +
        // 9700 * 0.5 = 5150.
        for (const auto& r : ranges)
            sys.mixer().setParameter (r.name, r.lo + (r.hi - r.lo) * (float) (random() % 1000) / 1000.0f);
        // Must follow the loop, which also sets RoomLevel and would overwrite this value, far
        // below the table's range.
        if (frame % 97 == 0) sys.mixer().setParameter ("RoomLevel", -10000);
        // Paused on frame 0 and resumed on frame 3, so three frames out of each 50 are rendered
        // while paused.
        if (frame % 50 == 0) sys.listener().setPaused (true);
        if (frame % 50 == 3) sys.listener().setPaused (false);
        if (frame % 70 == 0) sys.clock().reset();
        if (frame % 40 == 0)
        {
            // The batch object lives until the closing brace, so it spans the group changes of all
            // 24 voices.
            CommandBatch batch;
            for (auto& each : voices) each->setGroup (lowPassedTwin ((Group) (2 + frame % 4)));
        }
        sys.listener().spectrum (frame % 2);
    }

    // The capture is ended first, while its device is still listed, since at (0) throws on an
    // empty list. The voices go last but still before the caller shuts the system down.
    void tearDown()
    {
        auto& sys = AudioSystem::instance();
        Microphone::end (Microphone::devices().at (0));
        sys.listener().unsubscribe (tap);
        sys.closeOutput();
        sys.setMicrophoneFile ("");
        voices.clear();
    }
};
} // namespace

// Proves that the counters react, without which unchanged counts in the next test would mean
// nothing.
TEST (AudioThread, CountersSeeWhatTheCallbackDoes)
{
    // The counting itself: an allocation, a lock and a write made inside a tap are all seen.
    auto& sys = AudioSystem::instance();
    ASSERT_TRUE (sys.startOffline (44100, 256));
    std::mutex m;
    // Taken before subscribe: whatever subscribe allocates on this thread is outside the callback
    // and does not count.
    const auto before = rtcount::now();
    const auto token = sys.listener().subscribe ([&m] (std::span<const float>, int) {
        auto* p = new std::vector<int> (8);
        asm volatile ("" : : "g"(p) : "memory");     // keep the compiler from eliding the pair
        delete p;
        std::lock_guard lock (m);
        std::fwrite ("", 1, 0, stderr);
    });
    sys.renderFrames (256);
    sys.listener().unsubscribe (token);
    const auto after = rtcount::now();
    // The vector object and its 8 ints are two allocations, and deleting them adds two frees, so 2
    // is a loose lower bound. The exact 1 for locks and writes also requires that the tap ran just
    // once for the 256 frames.
    EXPECT_GE (after.allocations - before.allocations, 2);
    EXPECT_EQ (after.locks - before.locks, 1);
    EXPECT_EQ (after.writes - before.writes, 1);
    sys.shutdown();
}

TEST (AudioThread, NoAllocationLockOrFileWriteWhileMixing)
{
    auto& sys = AudioSystem::instance();
    ASSERT_TRUE (sys.startOffline (44100, 256));
    Workload w;
    w.setUp (44100);
    // Warm up: the first block of each kind of work.
    for (int f = 0; f < 30; ++f)
    {
        w.step (f);
        sys.renderFor (1.0 / 60);
    }
    const auto before = rtcount::now();
    for (int f = 30; f < 3000; ++f)
    {
        w.step (f);
        sys.renderFor (1.0 / 60);
    }
    EXPECT_EQ (rtcount::now(), before) << "offline";
    EXPECT_GT (w.mic->position(), 0);
    w.tearDown();
    sys.shutdown();

    // The same on the null device's own thread, at real-time pace.
    ASSERT_TRUE (sys.startRealtime (44100, 256));
    Workload rt;
    rt.setUp (44100);
    ASSERT_TRUE (renderedAtLeast (4096)) << "the device thread renders nothing";
    const auto start = rtcount::now();
    // Each step of the workload is followed by at least one block the device thread mixed.
    for (int f = 0; f < 60; ++f)
    {
        const auto mixed = sys.framesRendered();
        rt.step (f);
        ASSERT_TRUE (renderedAtLeast (mixed + 2 * 256)) << "the device thread stopped at step " << f;
    }
    EXPECT_EQ (rtcount::now(), start) << "real time";
    rt.tearDown();
    sys.shutdown();
}
