#pragma once
// The engine's audio: clips, voices, the mixer with its effect groups, the listener (output tap,
// spectrum, global pause), the loop clock, the devices and offline renderer, the file loaders and
// the microphone. This is the only header of the module that app code includes; it names no
// platform library. Threads and units are described in docs/audio.md.
//
// Threads: everything here is called on the main thread unless a comment says otherwise. The
// audio thread (a device callback, the null device's thread, or the caller of renderFor in offline
// mode) mixes; the two meet only through a lock-free command queue and atomics.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/device_setup.h"
#include "engine/core/object.h"

namespace engine::audio
{
namespace detail
{
class StreamSource;
struct ClipView;
class Core;
class LoadTask;
class CaptureImpl;
} // namespace detail

//==================================================================================================
// A sound: shared, immutable interleaved float samples with a channel count and a frequency.
// A streamed clip holds no samples; it decodes from its file while a voice plays it.
class Clip final
{
public:
    // Any thread. Samples are interleaved; a trailing partial frame is dropped. Channels 1..8,
    // frequency 1000..384000 Hz; other values give an empty clip of 1 channel at 44100 Hz.
    static std::shared_ptr<const Clip> fromSamples (std::vector<float> interleaved, int channels,
                                                    int frequency, std::string name = {});

    int channels() const noexcept                { return numChannels; }
    int frequency() const noexcept               { return rate; }
    const std::string& name() const noexcept     { return clipName; }
    std::int64_t frames() const noexcept         { return numFrames; }
    double lengthSeconds() const noexcept;
    bool isStreamed() const noexcept             { return stream != nullptr; }

    // All samples, interleaved (empty for a streamed clip).
    std::span<const float> samples() const noexcept;

    // Copies frames starting at offsetFrames into out (interleaved); what lies past the end is
    // zero. Returns false for a streamed clip (whose samples are not in memory).
    bool getData (std::span<float> out, std::int64_t offsetFrames) const;

    // The same sound under another name (shares the samples).
    std::shared_ptr<const Clip> renamed (std::string newName) const;

    // Internal: built by the loaders.
    Clip (std::shared_ptr<const std::vector<float>> data, int channels, int frequency,
          std::int64_t frames, std::string name,
          std::shared_ptr<const detail::StreamSource> streamSource);
    const std::shared_ptr<const detail::StreamSource>& streamSource() const noexcept { return stream; }
    const std::shared_ptr<const std::vector<float>>& sampleData() const noexcept { return data; }

private:
    std::shared_ptr<const std::vector<float>> data;
    int numChannels = 1;
    int rate = 44100;
    std::int64_t numFrames = 0;
    std::string clipName;
    std::shared_ptr<const detail::StreamSource> stream;
};

using ClipPtr = std::shared_ptr<const Clip>;

//==================================================================================================
// Mixer groups. The pad groups (plain, filter, flanger, echo and their low-passed twins) feed the
// main group, which carries the reverb and feeds the master. A voice starts on the master.
enum class Group : std::uint8_t
{
    master, main,
    plain, filter, flanger, echo,
    plainLP, filterLP, flangerLP, echoLP,
};
constexpr int groupCount = 10;

// "plain", "filterLP", "main", "master"... Unknown names give nullopt.
std::optional<Group> groupFromName (std::string_view name) noexcept;
const char* groupName (Group group) noexcept;
// The low-passed twin of a pad group (plain -> plainLP ...); other groups map to themselves.
Group lowPassedTwin (Group group) noexcept;

//==================================================================================================
// One playing sound. Main thread only. Every setter is carried out on the audio thread at the
// start of the next block (or at the commit of the enclosing CommandBatch); the state reads
// (isPlaying, position) reflect the last mixed block.
//
// play() restarts from 0 if the voice is playing, otherwise starts from its current position;
// pause() keeps the position; stop() rewinds to 0; a non-looping voice that reaches its end
// stops and rewinds to 0. Starts at a position other than 0, stops, pauses and seeks are
// de-clicked with a ramp of 64 frames.
class Voice final
{
public:
    Voice();
    ~Voice();
    Voice (const Voice&) = delete;
    Voice& operator= (const Voice&) = delete;

    void setClip (ClipPtr clip);          // stops the voice and rewinds it to 0
    const ClipPtr& clip() const noexcept { return current; }

    void play();
    // Starts the voice at the loop clock's position (seconds into the clock's cycle, wrapped to
    // the clip's length), taken by the audio thread at the very frame the voice starts.
    void playInPhase();
    void pause();
    void stop();

    void setPosition (double seconds);    // clamped to 0 .. clip length
    double position() const;              // seconds, as of the last mixed block
    bool isPlaying() const;               // as of the last mixed block

    void setVolume (float v);             // 0..1 (clamped)
    float volume() const noexcept         { return vol; }
    void setPitch (float p);              // playback rate, 1 = normal; clamped to 0..8
    float pitch() const noexcept          { return pitchValue; }
    // -1 left .. 1 right: a constant-power law for a mono clip, a balance for a stereo clip
    // (0 leaves both sides at unity).
    void setPan (float p);
    float pan() const noexcept            { return panValue; }
    void setLoop (bool loop);
    bool loop() const noexcept            { return looping; }
    void setMute (bool mute);
    bool mute() const noexcept            { return muted; }
    void setGroup (Group group);
    Group group() const noexcept          { return outGroup; }

    // Audio-engine slot of this voice (tests and diagnostics).
    int slot() const noexcept             { return slotIndex; }

private:
    void send (int type, double value = 0.0, const void* ptr = nullptr);
    int slotIndex = -1;
    std::uint32_t generation = 0;
    ClipPtr current;
    std::shared_ptr<detail::ClipView> view;
    float vol = 1.0f, pitchValue = 1.0f, panValue = 0.0f;
    bool looping = false, muted = false;
    Group outGroup = Group::master;
    double lastSetPosition = 0.0;
};

//==================================================================================================
// Several changes that reach the audio at the same frame: every command sent while a batch is
// alive is published to the audio thread at once when the outermost batch ends.
class CommandBatch final
{
public:
    CommandBatch();
    ~CommandBatch();
    CommandBatch (const CommandBatch&) = delete;
    CommandBatch& operator= (const CommandBatch&) = delete;
};

//==================================================================================================
// Exposed effect parameters, set and read by name. Main thread only.
//   "Cut"       filter cut-off, Hz              start 5150   used 300..10000      held 20..20000
//   "Res"       filter resonance                start 0.575  used 0..1.15         held 0..1.5
//   "Rate"      flanger sweep rate, Hz          start 1      used 0..2            held 0..10
//   "Depth"     flanger depth (1..5 ms sweep)   start 0.5    used 0..1            held 0..1
//   "Delay"     echo delay, ms                  start 150    used 0..300          held 0..1000
//   "Decay"     echo level of each repeat       start 0.15   used 0..0.3          held 0..0.95
//   "RoomLevel" reverb level, millibels         start -10000 used -10000,-1600..0 held -10000..0
// Values outside the held range are clamped; getParameter returns the value as held.
class Mixer final
{
public:
    bool setParameter (std::string_view name, float value);    // false for an unknown name
    std::optional<float> getParameter (std::string_view name) const;
    // Puts every parameter back to its start value.
    void resetParameters();

    // The master's peak limiter (on at start): no output sample beyond its ceiling (-0.5 dBFS),
    // and the output unchanged, bit for bit, while the mix stays below it, delayed by its short
    // look-ahead. Off is a measuring switch (tests, benchmarks): the master goes straight to the
    // output, the look-ahead's delay included, so switching moves the output in time.
    void setLimiter (bool on);
    bool limiter() const noexcept;
    static constexpr float limiterCeiling = 0.944f;
    // Frames from the mix to the output (the limiter's look-ahead while it is on), as of the
    // last mixed block.
    int latencyFrames() const noexcept;
};

//==================================================================================================
// The final mix. The tap and the spectrum see what the output device gets.
class Listener final
{
public:
    // Called on the audio thread for every output block: interleaved samples and channel count.
    // It gets its own copy of the block, so it cannot change what is heard. It must not block,
    // allocate or touch files.
    using Tap = std::function<void (std::span<const float> interleaved, int channels)>;
    using TapToken = std::uint64_t;
    TapToken subscribe (Tap tap);
    void unsubscribe (TapToken token);

    static constexpr int spectrumBins = 128;
    // Magnitude spectrum of the last 256 output frames of a channel (0 left, 1 right), lowest
    // frequency first, Blackman-Harris window; a sine of amplitude A centred on a bin reads A/2.
    std::array<float, spectrumBins> spectrum (int channel) const;

    // Global pause: silences the output (with a one-block fade) and freezes voices and the clock.
    void setPaused (bool paused);
    bool paused() const noexcept;

    int sampleRate() const noexcept;
    int blockSize() const noexcept;
    int channels() const noexcept { return 2; }
};

//==================================================================================================
// The loop clock: the frames the mixer has rendered while neither the listener nor the clock was
// paused, and its position modulo a loop length. Commands take effect at a block start.
class LoopClock final
{
public:
    void setLoopLength (double seconds);   // 0 = no length: position() is the running time
    // The cycle is exactly `frames` at `frequency` Hz (a loop clip's length): positions are
    // computed from the frame count by integer arithmetic, so rows started any number of cycles
    // apart stay together at every output rate. 0 frames = no length.
    void setLoop (std::int64_t frames, int frequency);
    void setLoop (const Clip* clip);       // the clip's length; null = no length
    double loopLength() const noexcept;    // seconds
    void setPaused (bool paused);          // freezes the clock
    bool paused() const noexcept;
    void reset();                          // back to 0

    std::int64_t frames() const noexcept;  // as of the last mixed block
    double position() const noexcept;      // seconds into the cycle, as of the last mixed block
};

//==================================================================================================
// Decoding WAV and MP3 files into clips.
enum class LoadMode : std::uint8_t { whole, streamed };

// A load running on a worker thread. Any thread may poll it.
class LoadJob final
{
public:
    float progress() const noexcept;   // 0..1; 1 once the clip is ready
    bool done() const noexcept;        // finished, with a clip or an error
    void wait() const;                 // blocks until done
    std::string error() const;         // empty unless the load failed (valid once done)
    ClipPtr clip() const;              // the result (valid once done), null on error

    explicit LoadJob (std::shared_ptr<detail::LoadTask> task);
    ~LoadJob();

private:
    std::shared_ptr<detail::LoadTask> task;
};

// Starts loading a path, a "file://" or "file:///" address. The container is checked by content;
// a malformed file yields an error text, never a crash, a hang or unbounded memory.
std::shared_ptr<LoadJob> loadClip (std::string pathOrUrl, LoadMode mode = LoadMode::whole);

// A load that a person waits for (a track import). With a device it is loadClip. Offline (the
// headless host's virtual clock) it runs on a worker thread that reads the file at
// `offlineBytesPerSecond` of virtual time, granted as renderFor and renderUntil render, so a
// performance sees its progress frame by frame and the same on every run. Its progress is how far
// the reading has come through the file (a streamed MP3 is read through once to index it).
// wait() lifts the limit.
std::shared_ptr<LoadJob> loadClipPaced (std::string pathOrUrl, LoadMode mode, double offlineBytesPerSecond);

struct LoadResult
{
    ClipPtr clip;
    std::string error;
    std::string format;       // "WAV 16-bit PCM", "MP3", ...
};
// The same load on the calling thread; progress (0..1) is reported if given.
LoadResult loadClipNow (const std::string& pathOrUrl, LoadMode mode = LoadMode::whole,
                        const std::function<void (float)>& progress = {});

//==================================================================================================
// Microphone capture into a looping buffer with a write position.
class Capture final
{
public:
    int frequency() const noexcept;
    int channels() const noexcept { return 1; }
    std::int64_t frames() const noexcept;          // buffer length
    std::int64_t position() const noexcept;        // next frame to be written (wraps if looping)
    bool isCapturing() const noexcept;
    double lengthSeconds() const noexcept;
    // Copies frames from offset (wrapping around the buffer) into out. Any thread.
    void read (std::int64_t offsetFrames, std::span<float> out) const;
    // The first frameCount frames (or the whole buffer) as a new, unstreamed clip with the
    // capture's channels and frequency.
    ClipPtr toClip (std::string name, std::int64_t frameCount = -1) const;
    // Main thread. Ends this capture if it still runs; a newer capture on the same device (which
    // has already ended this one) goes on. What was captured stays readable.
    void stop();

    explicit Capture (std::shared_ptr<detail::CaptureImpl> impl);
    ~Capture();
    const std::shared_ptr<detail::CaptureImpl>& impl() const noexcept { return state; }

private:
    std::shared_ptr<detail::CaptureImpl> state;
};

// Main thread. Sources: the input of the open real-time device (the one the audio settings
// chose; it is then the only device listed), else an input device opened on its own for each
// capture, a WAV file (AudioSystem::setMicrophoneFile), or none.
class Microphone final
{
public:
    static std::vector<std::string> devices();
    // Starts capturing from the device into a buffer of lengthSeconds at frequency Hz (a real
    // device that runs at another rate captures at its own rate: see Capture::frequency). Null if
    // the device is unknown or cannot be opened. A device captures into one buffer at a time: a
    // new start ends the capture running on it.
    static std::shared_ptr<Capture> start (const std::string& device, bool loop, int lengthSeconds,
                                           int frequency);
    static void end (const std::string& device);
    static bool isRecording (const std::string& device);
    static std::int64_t position (const std::string& device);
};

//==================================================================================================
// The process-wide audio system that the hosts drive.
class AudioSystem final
{
public:
    static AudioSystem& instance();

    // No device: the headless host renders with renderFor after each virtual frame.
    // The formats the engine takes.
    static constexpr int minRate = 8000, maxRate = 384000, maxBlock = 4096;
    bool startOffline (int sampleRate, int blockSize);
    // The real output device; when none opens, a null device that pulls blocks at real-time pace.
    bool startRealtime (int sampleRate, int blockSize);
    void shutdown();

    bool isRunning() const noexcept;
    bool isOffline() const noexcept;
    bool usesNullDevice() const noexcept;
    std::string deviceName() const;

    // Which real device startRealtime opens. `type` names a JUCE device type ("ALSA", "JACK"; empty:
    // the system's order, ALSA first); `savedState` is a setup kept from deviceState(), tried
    // first. The environment variable TRAXELO_AUDIO_TYPE overrides `type` (checks, scripts).
    void chooseDevice (const std::string& type, const std::string& savedState);
    // The open real device's setup (type, device, rate, buffer) as text for the settings store;
    // empty with the null device.
    std::string deviceState() const;
    // The device type of the open real device ("ALSA", "JACK"; empty with the null device).
    std::string deviceType() const;

    // The open real device's setup as it runs (type, output, input or DeviceSetup::noInput, rate,
    // buffer); an empty type while the null device plays, offline or stopped.
    DeviceSetup deviceSetup() const;
    // Opens another device setup, as the audio settings panel does. In real time the device opens
    // at once in place of the running one: a field left empty keeps what runs now (after a change
    // of type: the new type's default). False with the reason when it does not open; the device
    // that ran goes on (or, when it cannot be reopened, the null device). Offline or stopped, no
    // device is opened and nothing is checked: the setup is kept for the next real-time start (an
    // empty field then means the default device). `keptState` is the state text for the settings
    // store (deviceSettingKey) that opens this setup at the next start; empty on failure.
    bool applyDeviceSetup (const DeviceSetup& setup, std::string& keptState, std::string& error);
    // Counts the times a real device started or stopped, or the null device took over (the panel,
    // applyDeviceSetup, a JACK server that went away). Any thread.
    std::uint64_t deviceChanges() const noexcept;

    // How the real device's callbacks came since it opened: their count, the device's own xrun
    // count, and the gaps between callbacks by their ratio to the block's duration (buckets up
    // to 0.5, 0.9, 1.1, 1.5, 2, 3 and above 3). A callback more than 1.5 blocks after the
    // previous one counts as late.
    struct DeviceTiming
    {
        std::int64_t callbacks = 0;
        int xruns = -1;                         // -1: the device does not count them
        std::int64_t late = 0;
        std::int64_t inputCallbacks = 0;        // callbacks that brought input samples
        std::array<std::int64_t, 7> gaps {};
        double meanGapMs = 0.0, maxGapMs = 0.0, blockMs = 0.0;
        // How long the callbacks took, by their share of a block: <5 %, 5-10 %, 10-25 %,
        // 25-50 %, 50-100 %, more than a block.
        std::array<std::int64_t, 6> work {};
        double meanWorkMs = 0.0, maxWorkMs = 0.0;
    };
    DeviceTiming deviceTiming() const;
    // One line for the log: the device, its callbacks, xruns, late callbacks, the gaps and how
    // long the callbacks took.
    static std::string describe (const DeviceTiming& t);

    // Offline only: renders exactly the frames that `seconds` more of virtual time cover, in
    // blocks of the block size; a remainder smaller than a block is carried to the next call.
    void renderFor (double seconds);
    // Offline only: renders whole blocks until the output covers `seconds` of audio time since
    // the start (the block that holds that instant included). What the main thread sends after
    // this lands on the next block, so output frame n is time n / rate exactly.
    void renderUntil (double seconds);
    // Offline only: renders frameCount frames now (in blocks; the last may be shorter).
    void renderFrames (std::int64_t frameCount);
    std::int64_t framesRendered() const noexcept;

    // The listener's output as a 16-bit stereo WAV, written by a worker thread beside its target
    // and renamed into place when closed; a target that is not a regular file is refused. The
    // first form logs a failure, the second gives the reason.
    bool writeOutputTo (const std::string& path);
    bool writeOutputTo (const std::string& path, std::string& error);
    // The first write error of the output so far (full disk, file size limit); empty while fine.
    // The file then keeps the whole frames written before it.
    std::string outputError() const;
    // Completes the output file: empty, or the first error (for the caller to report).
    std::string closeOutput();

    // Microphone source: a WAV file played into the capture at the render pace ("" = back to the
    // real input device). setMicrophoneNone() makes the device list empty.
    bool setMicrophoneFile (const std::string& path);
    void setMicrophoneNone();

    Mixer& mixer() noexcept         { return mixerFacade; }
    Listener& listener() noexcept   { return listenerFacade; }
    LoopClock& clock() noexcept     { return clockFacade; }

    int sampleRate() const noexcept;
    int blockSize() const noexcept;

    detail::Core& core() noexcept   { return *corePtr; }

private:
    AudioSystem();
    ~AudioSystem();
    std::unique_ptr<detail::Core> corePtr;
    Mixer mixerFacade;
    Listener listenerFacade;
    LoopClock clockFacade;
};

//==================================================================================================
// The audio voice of a scene object: obj.getComponent<AudioSource>()->voice(). Main thread.
class AudioSource final : public engine::Component
{
public:
    AudioSource() = default;
    explicit AudioSource (ClipPtr clip) { source.setClip (std::move (clip)); }
    Voice& voice() noexcept { return source; }
    const Voice& voice() const noexcept { return source; }

private:
    Voice source;
};

// From now on `engine`'s settings store keeps the setup of every real device that opens
// (deviceSettingKey: the window and real-time performances open it again at their next start),
// and every device change is logged with its setup. Main thread; checked at each frame's end.
void keepDeviceSetup (engine::Engine& engine);

// Fills the hosts' audio hooks (engine/host/hooks.h) with this audio system. Called once by main.
void installHostHooks();
} // namespace engine::audio
