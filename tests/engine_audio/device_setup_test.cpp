// The device setup the audio settings choose: the device's input reaching the microphone's
// capture sample for sample, the loop clock kept in place when a device takes over at another
// rate, a choice kept for the next start when nothing can be opened, and a choice that cannot
// open leaving the device that plays alone.
#include "audio_test_util.h"

#include "engine/audio/rt/engine.h"
#include "support/log_capture.h"

#include <chrono>
#include <thread>

using namespace audiotest;
namespace rt = engine::audio::rt;

namespace
{
void send (rt::Engine& e, rt::Command c)
{
    ASSERT_TRUE (e.commands().push (c));
    e.commands().commit();
}

void setCapture (rt::Engine& e, rt::CaptureBuffer* capture)
{
    rt::Command c;
    c.type = rt::Cmd::setDeviceCapture;
    c.ptr = capture;
    send (e, c);
}
} // namespace

TEST (DeviceInput, TheInputReachesTheCaptureSampleForSampleInBlocksOfAnySize)
{
    rt::Engine e;
    e.prepare (44100, 256);
    auto capture = std::make_shared<rt::CaptureBuffer> (20000, 44100, false);
    std::vector<float> out (2 * 8000);
    std::vector<float> input (8000);
    float next = 0.0f;
    auto feed = [&] (int frames, bool withInput) {
        for (int i = 0; i < frames; ++i)
            input[(std::size_t) i] = (next += 1.0f) / 65536.0f;     // every sample its own value
        e.render (out.data(), frames, withInput ? input.data() : nullptr);
    };
    feed (300, true);                       // no capture named yet: nothing is written
    EXPECT_EQ (capture->position(), 0);
    setCapture (e, capture.get());
    const float first = next + 1.0f;
    std::int64_t expected = 0;
    // Odd sizes, one larger than the engine's largest block (split inside the render).
    for (int frames : { 1, 255, 256, 257, 4096 + 300, 63 })
    {
        feed (frames, true);
        expected += frames;
    }
    ASSERT_EQ (capture->position(), expected);
    for (std::int64_t i = 0; i < expected; ++i)
        ASSERT_EQ (capture->at (i), (first + (float) i) / 65536.0f) << "frame " << i;
    feed (100, false);                      // a block without input (the null device) writes nothing
    EXPECT_EQ (capture->position(), expected);
    setCapture (e, nullptr);
    feed (100, true);
    EXPECT_EQ (capture->position(), expected);

    // A device that takes over at the same rate (another buffer size) goes on feeding it; one at
    // another rate does not (the capture's samples are at the old rate), nor does a new start,
    // which lets go of a capture its owner may have dropped.
    setCapture (e, capture.get());
    e.prepare (44100, 512, true);
    e.render (out.data(), 10, input.data());
    EXPECT_EQ (capture->position(), expected + 10);
    struct Case { int rate; bool keepClock; };
    for (const auto c : { Case { 48000, true }, Case { 44100, false } })
    {
        setCapture (e, capture.get());
        e.render (out.data(), 1, input.data());
        const auto before = capture->position();
        e.prepare (c.rate, 256, c.keepClock);
        e.render (out.data(), 10, input.data());
        EXPECT_EQ (capture->position(), before) << c.rate;
    }
}

TEST (DeviceInput, ADeviceAtAnotherRateKeepsTheLoopClockInPlace)
{
    struct Case { int from, to; };
    for (const auto c : { Case { 44100, 48000 }, Case { 48000, 44100 }, Case { 44100, 96000 }, Case { 96000, 22050 } })
    {
        rt::Engine e;
        e.prepare (c.from, 256);
        rt::Command cycle;
        cycle.type = rt::Cmd::clockLength;
        cycle.count = 88200;                // 2 s of a 44.1 kHz loop
        cycle.value = 44100;
        send (e, cycle);
        std::vector<float> out (2 * 4096);
        for (int i = 0; i < 37; ++i)
            e.render (out.data(), 1000);
        const double seconds = (double) e.clockFrames() / c.from;
        e.prepare (c.to, 256, true);
        EXPECT_NEAR ((double) e.clockFrames() / c.to, seconds, 1.0 / c.to) << c.from << " -> " << c.to;
        EXPECT_EQ (e.loopFrames(), (std::int64_t) std::llround (2.0 * c.to)) << c.from << " -> " << c.to;
        e.prepare (c.to, 256);              // a new start begins the clock again
        EXPECT_EQ (e.clockFrames(), 0);
    }
}

TEST (DeviceSetup, TheLogLineNamesWhatIsLeftToTheDevice)
{
    using engine::audio::DeviceSetup;
    struct Case { DeviceSetup setup; const char* text; };
    const Case cases[] = {
        { { "JACK", "system", "tone", 44100, 256 }, "JACK: output system, input tone, 44100 Hz, 256 frames" },
        { { "ALSA", "hw:1", DeviceSetup::noInput, 48000, 0 }, "ALSA: output hw:1, input none, 48000 Hz, default buffer" },
        { {}, "default type: output default, input default, default rate, default buffer" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (engine::audio::describe (c.setup), c.text);
}

TEST (DeviceSetup, OfflineAChoiceIsOnlyKeptAndTheNextStartOpensIt)
{
    auto& sys = AudioSystem::instance();
    ASSERT_TRUE (sys.startOffline (44100, 256));
    std::string kept, error;
    ASSERT_TRUE (sys.applyDeviceSetup ({ "NOPE", "out 1", engine::audio::DeviceSetup::noInput, 48000, 512 }, kept, error)) << error;
    EXPECT_TRUE (sys.isOffline());
    for (const char* attribute : { "deviceType=\"NOPE\"", "audioOutputDeviceName=\"out 1\"", "audioInputDeviceName=\"none\"",
                                   "audioDeviceRate=\"48000\"", "audioDeviceBufferSize=\"512\"" })
        EXPECT_NE (kept.find (attribute), std::string::npos) << attribute << " in " << kept;
    // Fields left empty stay out: the next start takes the defaults for them.
    ASSERT_TRUE (sys.applyDeviceSetup ({ "JACK", {}, {}, 0, 0 }, kept, error));
    EXPECT_EQ (kept.find ("audioOutputDeviceName"), std::string::npos) << kept;
    EXPECT_EQ (kept.find ("audioInputDeviceName"), std::string::npos) << kept;

    // The kept state is what a real-time start opens: a type that does not exist leaves the null
    // device, and says why.
    ASSERT_TRUE (sys.applyDeviceSetup ({ "NOPE", {}, {}, 0, 0 }, kept, error));
    sys.chooseDevice ({}, kept);
    const testsupport::LogCapture log;
    ASSERT_TRUE (sys.startRealtime (44100, 256));
    EXPECT_TRUE (sys.usesNullDevice());
    EXPECT_TRUE (log.contains ("no device type NOPE (types: ALSA, JACK)"));
    sys.shutdown();
    sys.chooseDevice ({}, {});
}

TEST (DeviceSetup, AChoiceThatDoesNotOpenLeavesWhatPlaysAlone)
{
    auto& sys = AudioSystem::instance();
    ASSERT_TRUE (sys.startRealtime (44100, 256));
    const bool wasNull = sys.usesNullDevice();
    const auto before = sys.deviceSetup();
    struct Case { engine::audio::DeviceSetup setup; const char* reason; };
    const Case cases[] = {
        { { "NOPE", {}, {}, 0, 0 }, "no device type NOPE (types: ALSA, JACK)" },
        { { "ALSA", "no such output", {}, 0, 0 }, "no ALSA output named no such output (outputs: " },
    };
    for (const auto& c : cases)
    {
        std::string kept, error;
        EXPECT_FALSE (sys.applyDeviceSetup (c.setup, kept, error));
        EXPECT_NE (error.find (c.reason), std::string::npos) << error;
        EXPECT_TRUE (kept.empty());
        EXPECT_EQ (sys.usesNullDevice(), wasNull);
        EXPECT_EQ (sys.deviceSetup().output, before.output);
    }
    // The audio still runs: blocks keep coming.
    const auto frames = sys.framesRendered();
    for (int i = 0; i < 5000 && sys.framesRendered() <= frames; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_GT (sys.framesRendered(), frames);
    sys.shutdown();
}
