#pragma once
// The mixer core that runs on the audio thread: voice slots, group buses and their effects, the
// master with the global pause, the loop clock, the output tap, the spectrum history, the output
// file ring and the microphone-file feed. The main thread reaches it only through the command
// queue and the published atomics below.
#include "engine/audio/audio.h"
#include "engine/audio/rt/capture_buffer.h"
#include "engine/audio/rt/effects.h"
#include "engine/audio/rt/limiter.h"
#include "engine/audio/rt/spsc.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio::rt
{
class StreamReader;
struct Sink;

enum class Param : std::uint8_t { cut, res, rate, depth, delay, decay, roomLevel, count };
constexpr int paramCount = (int) Param::count;

enum class Cmd : std::uint8_t
{
    voiceAssign, voiceRelease, voiceClip, voicePlay, voicePlayInPhase, voicePause, voiceStop,
    voicePosition, voiceVolume, voicePitch, voicePan, voiceLoop, voiceMute, voiceGroup,
    parameter, listenerPause, clockPause, clockReset, clockLength,
    setTaps, setOutput, setMicFeed, setDeviceCapture,
    flanger, reverbShape,      // render-bench settings in the peers' terms
    echoLPSettings, heldLowPassCutoff,
    limiter,
};

// One change for the audio thread: small and trivially copyable.
struct Command
{
    Cmd type {};
    std::uint8_t index = 0;        // parameter index, group
    std::int32_t slot = -1;
    std::uint32_t gen = 0;
    std::uint64_t seq = 0;
    double value = 0.0;
    std::int64_t count = 0;        // a frame count (the loop clock's cycle)
    const void* ptr = nullptr;
    float extra[3] {};
};

struct TapList
{
    std::vector<std::pair<std::uint64_t, Listener::Tap>> taps;
};

struct OutputSink
{
    explicit OutputSink (std::size_t capacity) : ring (capacity) {}
    FloatRing ring;
    std::atomic<std::uint64_t> droppedFrames { 0 };
};

// Immutable description of what a voice plays, made by the main thread.
struct SourceView
{
    const float* data = nullptr;       // whole clips: interleaved samples
    StreamReader* reader = nullptr;    // streamed clips
    std::int64_t frames = 0;
    int channels = 1;
    int rate = 44100;
};

struct SpectrumFrames
{
    static constexpr int size = 256;
    std::array<float, size * 2> samples {};   // left then right, oldest first
};

class Engine final
{
public:
    static constexpr int maxVoices = 256;
    static constexpr int maxBlock = 4096;
    static constexpr int declickFrames = 64;
    // A playing voice that gets another clip crossfades: the old sound fades out over this time
    // while the new one fades in (or starts at its beginning).
    static constexpr double crossfadeSeconds = 0.01;
    // ... and a new clip that starts at its beginning ramps in over this time.
    static constexpr double onsetSeconds = 0.002;
    static constexpr int groupFadeFrames = 256;
    static constexpr int gatherFrames = 1 << 16;

    Engine();
    ~Engine();

    // Main thread, while nothing renders. A new start sets the clock back to 0; a device that
    // takes over at another rate (`keepClock`) keeps the clock where it is in seconds, so that rows
    // started later stay in phase with those that play.
    void prepare (int sampleRate, int blockSize, bool keepClock = false);
    // Applies the queued commands without rendering (while nothing renders, e.g. at shutdown).
    void applyPending() noexcept;

    // Audio thread: renders frames of interleaved stereo into out (any count; split internally).
    // `input` is the device's first input channel for the same frames (null: none); it goes to
    // the capture that setDeviceCapture names, if any.
    void render (float* out, int frames, const float* input = nullptr) noexcept;

    SpscQueue<Command>& commands() noexcept { return queue; }

    // Published state, any thread.
    std::uint64_t completedSeq() const noexcept { return doneSeq.load (std::memory_order_acquire); }
    std::int64_t framesRendered() const noexcept { return rendered.load (std::memory_order_acquire); }
    std::int64_t clockFrames() const noexcept { return clockPub.load (std::memory_order_acquire); }
    // The clock's cycle in output frames, rounded (diagnostics); the cycle itself is exact.
    std::int64_t loopFrames() const noexcept { return loopPub.load (std::memory_order_acquire); }
    // The cycle as set: `frames` at `frequency` Hz (0 frames: no cycle).
    std::int64_t cycleFrames() const noexcept { return cycleFramesPub.load (std::memory_order_acquire); }
    int cycleFrequency() const noexcept { return cycleRatePub.load (std::memory_order_acquire); }
    // Frames the output runs behind the mix (the master limiter's look-ahead).
    int latencyFrames() const noexcept { return limiterPub.load (std::memory_order_acquire) ? limiter.latency() : 0; }
    bool isPaused() const noexcept { return pausedPub.load (std::memory_order_acquire); }
    int sampleRate() const noexcept { return rate; }
    int blockSize() const noexcept { return block; }

    struct VoiceState
    {
        std::atomic<std::uint32_t> gen { 0 };
        std::atomic<bool> playing { false };
        std::atomic<double> position { 0.0 };
    };
    const VoiceState& voiceState (int slot) const noexcept { return published[(std::size_t) slot]; }

    TripleBuffer<SpectrumFrames>& spectrumFrames() noexcept { return spectrum; }

private:
    struct Playhead
    {
        double pos = 0.0;
        int fadeIn = 0;            // frames left of a start ramp
        int fadeInLength = 0;      // the start ramp's whole length
        int fadeOut = 0;           // frames left of a stop ramp (tail only)
        int fadeOutLength = 0;
    };
    struct VoiceRt
    {
        bool assigned = false;
        std::uint32_t gen = 0;
        const SourceView* source = nullptr;
        bool playing = false, loop = false, muted = false;
        Playhead head, tail;
        bool tailActive = false;
        bool crossfadeNext = false;    // the next start follows a clip change of a playing voice
        float volume = 1.0f, pitch = 1.0f, pan = 0.0f;
        float gainL = 0.0f, gainR = 0.0f;
        bool gainsSet = false;
        Group group = Group::master, previousGroup = Group::master;
        int groupFade = 0;
        // A tail plays a copy of the frames it needs, taken when it starts: the voice may get
        // another clip (whose predecessor the main thread then frees) or its stream moves on.
        // It keeps the speed and the gains it had.
        SourceView tailSource;
        double tailStep = 1.0;
        float tailGainL = 0.0f, tailGainR = 0.0f;
    };
    // Source frames a tail may copy: a 10 ms crossfade of a 96 kHz clip at pitch 1, or of a
    // 44.1 kHz clip up to pitch 2.3; a faster tail is shortened to fit.
    static constexpr int tailCopyFrames = 1024 + 8;
    struct Bus
    {
        std::unique_ptr<float[]> l, r;
        std::unique_ptr<float[]> mix;          // voices add here, interleaved
        bool hasInput = false;
        std::int64_t quietFrames = 0;
        bool active = false;
    };

    void renderBlock (float* out, int n) noexcept;
    void apply (const Command& c) noexcept;
    void startTail (VoiceRt& v, int fadeFrames) noexcept;
    double voiceStep (const VoiceRt& v) const noexcept;
    double clockInClip (int clipRate) const noexcept;
    void jumpTo (VoiceRt& v, double pos) noexcept;
    void startRamp (VoiceRt& v, bool midClip) noexcept;
    void renderVoice (VoiceRt& v, int n) noexcept;
    int readSource (const SourceView& s, double& pos, double step, bool loop, int n, const Sink& to) noexcept;
    void gather (const SourceView& s, std::int64_t first, int count, bool loop, float* dst) noexcept;
    void processGroups (int n) noexcept;
    void applyParameter (int index, float value) noexcept;
    Bus& bus (Group g) noexcept { return buses[(std::size_t) g]; }
    void publish() noexcept;

    SpscQueue<Command> queue;
    int rate = 44100, block = 512;
    std::array<VoiceRt, maxVoices> voices {};
    std::unique_ptr<float[]> tailCopies;       // tailCopyFrames x 2 per voice
    std::array<VoiceState, maxVoices> published {};
    std::array<Bus, groupCount> buses {};
    std::unique_ptr<float[]> tmpL, srcL, gatherBuf, tapCopy, outScratch;

    FilterFx filter, filterLP;
    FlangerFx flanger, flangerLP;
    EchoFx echo, echoLP;
    HeldLowPassFx lowPass[4];
    ReverbFx reverb;
    MasterLimiter limiter;
    bool limiterOn = true;
    std::atomic<bool> limiterPub { true };
    int crossfadeFrames = 441, onsetFrames = 88;
    float params[paramCount] {};
    bool echoLPSeparate = false;        // render bench: the low-passed echo has its own settings

    // Global pause: 0 running, 1 fading out this block, 2 paused, 3 fading in this block.
    int pauseState = 0;
    std::int64_t clock = 0, loopLength = 0;
    // The cycle: cycleFrames frames at cycleRate Hz. Positions are computed from the clock by
    // integer arithmetic on these, never from the rounded loopLength.
    std::int64_t cycleFrames_ = 0;
    int cycleRate = 0;
    bool clockHeld = false;

    const TapList* taps = nullptr;
    OutputSink* output = nullptr;
    MicFeed* micFeed = nullptr;
    CaptureBuffer* deviceCapture = nullptr;     // the microphone on the device's input

    std::array<float, SpectrumFrames::size> history[2] {};
    int historyPos = 0;
    TripleBuffer<SpectrumFrames> spectrum;

    std::uint64_t lastSeq = 0;
    std::atomic<std::uint64_t> doneSeq { 0 };
    std::atomic<std::int64_t> rendered { 0 };
    std::atomic<std::int64_t> clockPub { 0 }, loopPub { 0 }, cycleFramesPub { 0 };
    std::atomic<int> cycleRatePub { 0 };
    std::atomic<bool> pausedPub { false };
};

// Start values of the exposed parameters, in Param order.
constexpr float parameterStart[paramCount] = { 5150.0f, 0.575f, 1.0f, 0.5f, 150.0f, 0.15f, -10000.0f };
constexpr float parameterMin[paramCount]   = { 20.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -10000.0f };
constexpr float parameterMax[paramCount]   = { 20000.0f, 1.5f, 10.0f, 1.0f, 1000.0f, 0.95f, 0.0f };
constexpr const char* parameterNames[paramCount] = { "Cut", "Res", "Rate", "Depth", "Delay", "Decay", "RoomLevel" };
} // namespace engine::audio::rt
