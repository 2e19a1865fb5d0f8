#pragma once
// The main-thread side of the audio system: the producer end of the command queue, the deferred
// release of what the audio thread may still use, voice slots, the devices, the output file and
// the microphone state. Private to the module.
#include "engine/audio/audio.h"
#include "engine/audio/rt/engine.h"
#include "engine/audio/rt/stream_reader.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace juce
{
class AudioDeviceManager;
}

namespace engine::audio::detail
{
// What a voice plays, as the audio thread sees it; owned by the main thread.
struct ClipView
{
    ClipPtr clip;
    std::unique_ptr<rt::StreamReader> reader;
    rt::SourceView view;
};

// The real-time devices (main thread unless a comment says otherwise).
class DeviceDriver
{
public:
    virtual ~DeviceDriver() = default;
    virtual std::string name() const = 0;
    virtual bool isNull() const = 0;                // the null device plays (any thread)
    virtual std::string state() const { return {}; }
    virtual std::string type() const { return {}; }
    virtual AudioSystem::DeviceTiming timing() const { return {}; }
    // The open device's input that feeds the microphone; empty without one.
    virtual std::string inputName() const { return {}; }
    virtual DeviceSetup setup() const { return {}; }
    virtual bool apply (const DeviceSetup&, std::string&, std::string& error) { error = "no real-time device"; return false; }
    virtual std::uint64_t changes() const { return 0; }     // any thread
    virtual juce::AudioDeviceManager* deviceManager() { return nullptr; }
};
// The real-time devices: the device kept in `savedState` (or of `type`, or the system's first),
// and the null device whenever no real device plays; `why` says why none opened. `type` and
// `savedState` as in AudioSystem::chooseDevice. Never null.
std::unique_ptr<DeviceDriver> openRealtime (rt::Engine& engine, int rate, int block, const std::string& type,
                                            const std::string& savedState, std::string& why);
// The state text that opens `setup` at a start (its empty fields: the defaults).
std::string stateOf (const DeviceSetup& setup);
// Input device names seen by JUCE (empty on a machine without one).
std::vector<std::string> realInputDevices();

class OutputWriter;

class CaptureImpl
{
public:
    std::shared_ptr<rt::CaptureBuffer> buffer;
    std::string device;
    std::shared_ptr<void> input;            // a separate input device, while it captures
    bool onDevice = false;                  // fed by the open device's input instead
};

class Core final
{
public:
    Core();
    ~Core();

    rt::Engine engine;

    // Producer side: any main-thread call that changes audio state goes through send().
    std::recursive_mutex producer;
    int batchDepth = 0;
    std::uint64_t send (rt::Command c);
    void commit();
    // Keeps `keep` alive until the audio thread has processed command `seq`.
    void retain (std::shared_ptr<const void> keep, std::uint64_t seq);
    void freeSlotAfter (int slot, std::uint64_t seq);
    void collect();
    // Waits until the audio thread has processed everything sent so far (or applies it here when
    // nothing renders concurrently).
    void sync();

    int allocateSlot (std::uint32_t& gen);

    // Lifecycle.
    enum class Mode { stopped, offline, realtime } mode = Mode::stopped;
    std::unique_ptr<DeviceDriver> device;
    std::string deviceType, deviceState;        // the choice for the next real-time start
    long double offlineSeconds = 0.0L;
    std::int64_t offlineFrames = 0;
    std::vector<float> renderBuffer;
    bool concurrentRendering() const noexcept { return mode == Mode::realtime; }
    void renderOffline (std::int64_t frames, bool wholeBlocksOnly);

    // Parameters as set (for getParameter).
    float parameters[rt::paramCount] {};
    bool listenerPaused = false, clockPaused = false, limiterOn = true;
    double loopLengthSeconds = 0.0;

    // Taps.
    std::shared_ptr<rt::TapList> taps;
    std::uint64_t nextTapToken = 1;

    // Spectrum (main-thread reader side).
    std::mutex spectrumMutex;
    std::array<std::array<float, Listener::spectrumBins>, 2> lastSpectrum {};
    bool spectrumValid = false;
    std::shared_ptr<void> fft;

    // Output file.
    std::unique_ptr<OutputWriter> writer;
    std::shared_ptr<rt::OutputSink> sink;
    void waitForOutputSpace (std::size_t floats);

    // Microphone.
    enum class MicSource { device, file, none } micSource = MicSource::device;
    std::string micFileName;
    std::shared_ptr<const std::vector<float>> micFileSamples;   // mono
    int micFileRate = 0;
    std::map<std::string, std::shared_ptr<CaptureImpl>> captures;
    std::shared_ptr<rt::MicFeed> micFeed;

private:
    struct Retained
    {
        std::uint64_t seq;
        std::shared_ptr<const void> keep;
        int slot;
    };
    std::deque<Retained> graveyard;
    std::vector<int> freeSlots;
    std::array<std::uint32_t, rt::Engine::maxVoices> slotGen {};
    std::uint64_t nextSeq = 1;
};

Core& core();
// False once the process-wide audio system is destroyed (objects that outlive it at exit then
// let go without it).
bool systemAlive() noexcept;
// Offline: lets every paced load read what `seconds` more of virtual time allow and waits until
// each has used it (loader.cpp). Called by renderFor on the main thread.
void advancePacedLoads (double seconds);
} // namespace engine::audio::detail
