// The real-time devices: JUCE's device manager with the device the user chose (output and input
// together), and the null device that keeps real-time pace whenever no real device plays.
#include "engine/audio/device_panel.h"
#include "engine/audio/internal.h"
#include "engine/audio/rt/alarm.h"

#include "engine/core/log.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace engine::audio
{
std::string describe (const DeviceSetup& s)
{
    auto orDefault = [] (const std::string& v) { return v.empty() ? std::string ("default") : v; };
    return (s.type.empty() ? std::string ("default type") : s.type) + ": output " + orDefault (s.output) + ", input "
           + orDefault (s.input) + ", " + (s.sampleRate > 0 ? std::to_string (s.sampleRate) + " Hz" : std::string ("default rate"))
           + ", " + (s.bufferSize > 0 ? std::to_string (s.bufferSize) + " frames" : std::string ("default buffer"));
}
} // namespace engine::audio

namespace engine::audio::detail
{
namespace
{
// JUCE's device state attributes.
constexpr const char* typeAttr = "deviceType";
constexpr const char* outputAttr = "audioOutputDeviceName";
constexpr const char* inputAttr = "audioInputDeviceName";
constexpr const char* rateAttr = "audioDeviceRate";
constexpr const char* bufferAttr = "audioDeviceBufferSize";

// Adapts the engine's interleaved stereo render to a JUCE device callback. The device's first
// input channel goes with the block to the engine, for the microphone.
class EngineCallback final : public juce::AudioIODeviceCallback
{
public:
    // Room for one full stereo block is allocated here, so the audio callback never has to
    // allocate.
    explicit EngineCallback (rt::Engine& e) : engine (e), buffer ((std::size_t) rt::Engine::maxBlock * 2) {}

    // Called by whichever thread starts or stops the device (the main thread for a choice made
    // in the panel or by applyDeviceSetup; a JACK thread when the server goes away): before the
    // device's first callback, and after its last.
    std::function<void (juce::AudioIODevice&)> onStart;
    std::function<void()> onStop;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        const auto began = noteGap (numSamples);
        const float* input = numInputs > 0 ? inputs[0] : nullptr;
        if (input != nullptr)
            inputCallbacks.fetch_add (1, std::memory_order_relaxed);
        int done = 0;
        while (done < numSamples)
        {
            const int n = std::min (numSamples - done, rt::Engine::maxBlock);
            engine.render (buffer.data(), n, input != nullptr ? input + done : nullptr);
            for (int ch = 0; ch < numOutputs; ++ch)
            {
                if (outputs[ch] == nullptr)
                    continue;
                const int src = numOutputs == 1 ? -1 : std::min (ch, 1);
                for (int j = 0; j < n; ++j)
                    outputs[ch][done + j] = src < 0 ? 0.5f * (buffer[(size_t) (2 * j)] + buffer[(size_t) (2 * j + 1)])
                                                    : (ch < 2 ? buffer[(size_t) (2 * j + src)] : 0.0f);
            }
            done += n;
        }
        noteWork (began, numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* d) override
    {
        rate.store (d != nullptr ? d->getCurrentSampleRate() : 0.0, std::memory_order_relaxed);
        previous = 0;
        if (d != nullptr && onStart)
            onStart (*d);
    }
    void audioDeviceStopped() override
    {
        if (onStop)
            onStop();
    }

    // Main thread: the timing so far (the audio thread's counters are read as they stand).
    AudioSystem::DeviceTiming timing (int blockFrames) const
    {
        AudioSystem::DeviceTiming t;
        t.callbacks = callbacks.load (std::memory_order_relaxed);
        t.late = late.load (std::memory_order_relaxed);
        t.inputCallbacks = inputCallbacks.load (std::memory_order_relaxed);
        for (std::size_t i = 0; i < t.gaps.size(); ++i)
            t.gaps[i] = gaps[i].load (std::memory_order_relaxed);
        const auto n = gapCount.load (std::memory_order_relaxed);
        t.meanGapMs = n > 0 ? static_cast<double> (gapSumNs.load (std::memory_order_relaxed)) / n * 1e-6 : 0.0;
        t.maxGapMs = static_cast<double> (gapMaxNs.load (std::memory_order_relaxed)) * 1e-6;
        const double r = rate.load (std::memory_order_relaxed);
        t.blockMs = r > 0.0 ? 1000.0 * blockFrames / r : 0.0;
        for (std::size_t i = 0; i < t.work.size(); ++i)
            t.work[i] = work[i].load (std::memory_order_relaxed);
        t.meanWorkMs = t.callbacks > 0 ? static_cast<double> (workSumNs.load (std::memory_order_relaxed)) / t.callbacks * 1e-6 : 0.0;
        t.maxWorkMs = static_cast<double> (workMaxNs.load (std::memory_order_relaxed)) * 1e-6;
        return t;
    }

private:
    // Audio thread: the gap since the previous callback, against the block's duration. Atomics
    // only, so the callback neither locks nor allocates.
    std::int64_t noteGap (int frames) noexcept
    {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        callbacks.fetch_add (1, std::memory_order_relaxed);
        const double r = rate.load (std::memory_order_relaxed);
        if (previous != 0 && r > 0.0 && frames > 0)
        {
            const auto gap = now - previous;
            const double blocks = static_cast<double> (gap) * 1e-9 * r / frames;
            const std::size_t b = blocks < 0.5 ? 0 : blocks < 0.9 ? 1 : blocks < 1.1 ? 2 : blocks < 1.5 ? 3 : blocks < 2.0 ? 4 : blocks < 3.0 ? 5 : 6;
            gaps[b].fetch_add (1, std::memory_order_relaxed);
            if (blocks > 1.5)
                late.fetch_add (1, std::memory_order_relaxed);
            gapSumNs.fetch_add (gap, std::memory_order_relaxed);
            gapCount.fetch_add (1, std::memory_order_relaxed);
            if (gap > gapMaxNs.load (std::memory_order_relaxed))
                gapMaxNs.store (gap, std::memory_order_relaxed);
        }
        previous = now;
        return now;
    }
    // Audio thread: how long this callback took, against the block's duration.
    void noteWork (std::int64_t began, int frames) noexcept
    {
        const auto took = std::chrono::steady_clock::now().time_since_epoch().count() - began;
        const double r = rate.load (std::memory_order_relaxed);
        const double share = r > 0.0 && frames > 0 ? static_cast<double> (took) * 1e-9 * r / frames : 0.0;
        const std::size_t b = share < 0.05 ? 0 : share < 0.1 ? 1 : share < 0.25 ? 2 : share < 0.5 ? 3 : share < 1.0 ? 4 : 5;
        work[b].fetch_add (1, std::memory_order_relaxed);
        workSumNs.fetch_add (took, std::memory_order_relaxed);
        if (took > workMaxNs.load (std::memory_order_relaxed))
            workMaxNs.store (took, std::memory_order_relaxed);
    }

    rt::Engine& engine;
    std::vector<float> buffer;
    std::atomic<double> rate { 0.0 };
    std::int64_t previous = 0;                  // audio thread only
    std::atomic<std::int64_t> callbacks { 0 }, late { 0 }, gapSumNs { 0 }, gapCount { 0 }, gapMaxNs { 0 };
    std::atomic<std::int64_t> inputCallbacks { 0 };
    std::array<std::atomic<std::int64_t>, 7> gaps {};
    std::atomic<std::int64_t> workSumNs { 0 }, workMaxNs { 0 };
    std::array<std::atomic<std::int64_t>, 6> work {};
};

// Tells a dozing null device that commands came: they may make it sound. Lives with the
// real-time device, so a sender never meets a null device that is going away.
struct NullWake
{
    rt::Alarm alarm;
    std::atomic<bool> dozing { false };
    std::atomic<std::uint64_t> sent { 0 };
    void commandsSent() noexcept
    {
        sent.fetch_add (1);
        if (dozing.exchange (false))
            alarm.ring();
    }
};

// Pulls blocks at real-time pace on its own thread, sleeping to absolute deadlines. While the
// engine is quiet (see rt::Engine::isQuiet) nobody can hear or read what it renders but silence,
// so the thread sleeps several blocks at a time and renders the blocks it owes in one go when it
// wakes; commands wake it at once, so they take effect as soon as with a block-by-block pace.
class NullDevice final
{
public:
    NullDevice (rt::Engine& e, int r, int b, NullWake& w) : engine (e), rate (r), block (b), buffer ((std::size_t) b * 2), wake (w)
    {
        thread = std::thread ([this] { run(); });
    }
    ~NullDevice()
    {
        quit = true;
        wake.alarm.ring();
        if (thread.joinable())
            thread.join();
    }

private:
    static constexpr int quietBlocksPerWake = 8;

    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        std::int64_t blocks = 0;
        auto due = [&] (std::int64_t n) { return start + std::chrono::nanoseconds ((std::int64_t) ((double) n * block * 1e9 / rate)); };
        while (! quit.load())
        {
            const auto seen = wake.sent.load();
            engine.render (buffer.data(), block);
            ++blocks;
            // Deadlines count from the start, so sleeping late never accumulates into drift.
            const auto deadline = due (blocks);
            const auto now = clock::now();
            if (now - deadline > std::chrono::milliseconds (200))
            {
                // Far behind (the machine stalled): skip ahead instead of rushing to catch up.
                blocks = (std::int64_t) (std::chrono::duration<double> (now - start).count() * rate / block);
                continue;
            }
            if (now >= deadline)
                continue;               // behind: the next block is owed already
            if (! engine.isQuiet())
            {
                std::this_thread::sleep_until (deadline);
                continue;
            }
            // Dozing is said before the last look at the commands: a command either comes before
            // that look and is seen, or finds the thread dozing and wakes it.
            wake.dozing.store (true);
            if (wake.sent.load() == seen && ! quit.load())
                (void) wake.alarm.sleepUntil (due (blocks + quietBlocksPerWake - 1));
            wake.dozing.store (false);
        }
    }

    rt::Engine& engine;
    int rate, block;
    std::vector<float> buffer;
    NullWake& wake;
    std::thread thread;
    std::atomic<bool> quit { false };
};

std::string join (const juce::StringArray& names)
{
    return names.isEmpty() ? std::string ("none") : names.joinIntoString (", ").toStdString();
}

// The real-time side of the audio system: one JUCE device manager for the whole run, whose
// device the user may change at any time (the panel works on this manager directly), and the
// null device, which renders whenever no real device plays. The two never render at once: the
// null device is stopped before a real device's first callback and started after its last.
class RealtimeDevice final : public DeviceDriver
{
public:
    RealtimeDevice (rt::Engine& e) : engine (e), callback (e)
    {
        callback.onStart = [this] (juce::AudioIODevice& d) { started (d); };
        callback.onStop = [this] { stopped(); };
        manager.addAudioCallback (&callback);
        // Before any device opens, the manager learns that the app takes one input channel (the
        // microphone's) and two outputs, so that an input picked in the panel brings its channel
        // even when nothing opened at the start; it opens nothing yet, and the panel shows the
        // system's first device type with devices (or its first type).
        const auto& types = manager.getAvailableDeviceTypes();
        juce::XmlElement none ("DEVICESETUP");
        none.setAttribute (typeAttr, manager.getCurrentAudioDeviceType().isNotEmpty() || types.isEmpty()
                                         ? manager.getCurrentAudioDeviceType() : types[0]->getTypeName());
        none.setAttribute (outputAttr, juce::String());
        none.setAttribute (inputAttr, juce::String());
        manager.initialise (1, 2, &none, false);
    }
    ~RealtimeDevice() override
    {
        closing = true;
        manager.removeAudioCallback (&callback);
        manager.closeAudioDevice();
        const std::lock_guard l (lock);
        null.reset();
    }

    std::string name() const override
    {
        auto* d = manager.getCurrentAudioDevice();
        return isNull() || d == nullptr ? std::string ("null device") : d->getName().toStdString();
    }
    bool isNull() const override { return nullRunning.load(); }
    std::string state() const override
    {
        if (isNull())
            return {};
        auto xml = currentXml();
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString() : std::string();
    }
    std::string type() const override { return isNull() ? std::string() : manager.getCurrentAudioDeviceType().toStdString(); }
    AudioSystem::DeviceTiming timing() const override
    {
        auto* d = manager.getCurrentAudioDevice();
        auto t = callback.timing (d != nullptr ? d->getCurrentBufferSizeSamples() : 0);
        t.xruns = d != nullptr ? d->getXRunCount() : -1;
        return t;
    }
    std::string inputName() const override
    {
        auto* d = manager.getCurrentAudioDevice();
        if (isNull() || d == nullptr || d->getActiveInputChannels().isZero())
            return {};
        return manager.getAudioDeviceSetup().inputDeviceName.toStdString();
    }
    DeviceSetup setup() const override
    {
        DeviceSetup s;
        auto* d = manager.getCurrentAudioDevice();
        if (isNull() || d == nullptr)
            return s;
        const auto current = manager.getAudioDeviceSetup();
        s.type = manager.getCurrentAudioDeviceType().toStdString();
        s.output = current.outputDeviceName.toStdString();
        s.input = d->getActiveInputChannels().isZero() || current.inputDeviceName.isEmpty() ? DeviceSetup::noInput
                                                                                            : current.inputDeviceName.toStdString();
        s.sampleRate = (int) d->getCurrentSampleRate();
        s.bufferSize = d->getCurrentBufferSizeSamples();
        return s;
    }
    std::uint64_t changes() const override { return changeCount.load(); }
    void commandsSent() noexcept override { nullWake.commandsSent(); }
    juce::AudioDeviceManager* deviceManager() override { return &manager; }

    // At start: the kept setup, else the type asked for, else the system's first device type
    // with devices; the input opens with the output. An input that will not open with the output
    // is left out rather than losing the sound. Without any device the null device plays.
    void start (int rate, int block, const std::string& type, const std::string& kept, std::string& why)
    {
        std::unique_ptr<juce::XmlElement> xml = kept.empty() ? nullptr : juce::parseXML (juce::String (kept));
        if (xml != nullptr && (! xml->hasTagName ("DEVICESETUP") || (! type.empty() && xml->getStringAttribute (typeAttr) != juce::String (type))))
            xml.reset();            // not a device state, or another type than the one asked for
        if (xml == nullptr)
        {
            xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
            if (! type.empty())
                xml->setAttribute (typeAttr, juce::String (type));
            xml->setAttribute (rateAttr, rate);
            xml->setAttribute (bufferAttr, block);
        }
        if (complete (*xml, why) && ! open (*xml, why) && xml->getStringAttribute (inputAttr).isNotEmpty())
        {
            const std::string input = xml->getStringAttribute (inputAttr).toStdString(), withInput = why;
            xml->setAttribute (inputAttr, juce::String());
            if (open (*xml, why))
                log().warning ("audio: the input " + input + " did not open with the output (" + withInput + "); playing without an input");
        }
        if (! playing())
            ensureNull();
    }

    // At run time (the `audio-device` command): the choice over what runs now.
    bool apply (const DeviceSetup& choice, std::string& keptState, std::string& error) override
    {
        auto previous = isNull() ? nullptr : currentXml();
        auto xml = previous != nullptr && (choice.type.empty() || choice.type == manager.getCurrentAudioDeviceType().toStdString())
                       ? std::make_unique<juce::XmlElement> (*previous)
                       : std::make_unique<juce::XmlElement> ("DEVICESETUP");
        if (! choice.type.empty())
            xml->setAttribute (typeAttr, juce::String (choice.type));
        else if (! xml->hasAttribute (typeAttr) && ! manager.getCurrentAudioDeviceType().isEmpty())
            xml->setAttribute (typeAttr, manager.getCurrentAudioDeviceType());
        if (! choice.output.empty())
            xml->setAttribute (outputAttr, juce::String (choice.output));
        if (! choice.input.empty())
            xml->setAttribute (inputAttr, choice.input == DeviceSetup::noInput ? juce::String ("none") : juce::String (choice.input));
        if (choice.sampleRate > 0)
            xml->setAttribute (rateAttr, choice.sampleRate);
        if (choice.bufferSize > 0)
            xml->setAttribute (bufferAttr, choice.bufferSize);
        if (complete (*xml, error) && open (*xml, error))
        {
            keptState = state();
            return true;
        }
        // The device that ran goes on, if it still opens.
        if (previous != nullptr && ! playing())
        {
            std::string again;
            if (! open (*previous, again))
                log().warning ("audio: the device that played does not open again (" + again + ")");
        }
        if (! playing())
            ensureNull();
        return false;
    }

private:
    bool playing() const
    {
        auto* d = manager.getCurrentAudioDevice();
        return d != nullptr && d->isPlaying();
    }

    // The state of the device as it runs: JUCE's own when it keeps one, else made from the setup.
    std::unique_ptr<juce::XmlElement> currentXml() const
    {
        if (auto xml = manager.createStateXml())
            return xml;
        auto* d = manager.getCurrentAudioDevice();
        if (d == nullptr)
            return nullptr;
        const auto s = manager.getAudioDeviceSetup();
        auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
        xml->setAttribute (typeAttr, manager.getCurrentAudioDeviceType());
        xml->setAttribute (outputAttr, s.outputDeviceName);
        xml->setAttribute (inputAttr, s.inputDeviceName);
        xml->setAttribute (rateAttr, d->getCurrentSampleRate());
        xml->setAttribute (bufferAttr, d->getCurrentBufferSizeSamples());
        return xml;
    }

    // Fills in what a device state leaves open (the type: the system's first with devices; the
    // output or input: the type's default; an input "none": no input) from a fresh scan of the
    // type's devices, and checks that the names it gives exist. False with the reason.
    bool complete (juce::XmlElement& xml, std::string& why)
    {
        const auto& types = manager.getAvailableDeviceTypes();
        juce::String typeName = xml.getStringAttribute (typeAttr);
        if (typeName.isEmpty())
        {
            typeName = manager.getCurrentAudioDeviceType();
            for (auto* t : types)
                if (typeName.isEmpty() && (! t->getDeviceNames (false).isEmpty()))
                    typeName = t->getTypeName();
        }
        juce::AudioIODeviceType* type = nullptr;
        juce::StringArray typeNames;
        for (auto* t : types)
        {
            typeNames.add (t->getTypeName());
            if (t->getTypeName() == typeName)
                type = t;
        }
        if (type == nullptr)
        {
            why = typeName.isEmpty() ? std::string ("no output device found") : "no device type " + typeName.toStdString() + " (types: " + join (typeNames) + ")";
            return false;
        }
        type->scanForDevices();             // a JACK client that appeared since is listed now
        xml.setAttribute (typeAttr, typeName);
        const auto outputs = type->getDeviceNames (false), inputs = type->getDeviceNames (true);
        auto output = xml.getStringAttribute (outputAttr);
        if (output.isEmpty())
        {
            if (outputs.isEmpty())
            {
                why = "no " + typeName.toStdString() + " output device found";
                return false;
            }
            output = outputs[std::max (0, type->getDefaultDeviceIndex (false))];
        }
        else if (! outputs.contains (output))
        {
            why = "no " + typeName.toStdString() + " output named " + output.toStdString() + " (outputs: " + join (outputs) + ")";
            return false;
        }
        xml.setAttribute (outputAttr, output);
        juce::String input;
        if (! xml.hasAttribute (inputAttr))
            input = inputs.isEmpty() ? juce::String() : inputs[std::max (0, type->getDefaultDeviceIndex (true))];
        else if (auto named = xml.getStringAttribute (inputAttr); named.isNotEmpty() && named != "none")
        {
            if (! inputs.contains (named))
            {
                why = "no " + typeName.toStdString() + " input named " + named.toStdString() + " (inputs: " + join (inputs) + ")";
                return false;
            }
            input = named;
        }
        xml.setAttribute (inputAttr, input);
        return true;
    }

    // Opens a complete device state (the device that runs stops first). False with the reason.
    bool open (const juce::XmlElement& xml, std::string& why)
    {
        if (manager.getCurrentAudioDevice() != nullptr && manager.getCurrentAudioDeviceType() != xml.getStringAttribute (typeAttr))
            manager.closeAudioDevice();     // another type: the old device goes before the new one opens
        // One input channel (the microphone's), two output channels, unless the state names others.
        const auto error = manager.initialise (1, 2, &xml, false);
        if (playing())
            return true;
        why = error.isNotEmpty() ? error.toStdString() : "the device did not start";
        why += " (" + xml.getStringAttribute (typeAttr).toStdString() + ": " + xml.getStringAttribute (outputAttr).toStdString() + ")";
        return false;
    }

    // A real device is about to call back: the null device stops (it must not render beside it)
    // and the engine takes the device's rate and block size, keeping the loop clock's place.
    void started (juce::AudioIODevice& d)
    {
        const std::lock_guard l (lock);
        null.reset();
        nullRunning = false;
        const int r = (int) d.getCurrentSampleRate(), b = d.getCurrentBufferSizeSamples();
        if (r >= AudioSystem::minRate && r <= AudioSystem::maxRate && (r != engine.sampleRate() || (b > 0 && b != engine.blockSize())))
            engine.prepare (r, b > 0 ? b : engine.blockSize(), true);
        ++changeCount;
    }

    // The real device made its last call: the null device keeps the time going.
    void stopped()
    {
        if (! closing)
            ensureNull();
    }

    void ensureNull()
    {
        const std::lock_guard l (lock);
        if (null != nullptr)
            return;
        null = std::make_unique<NullDevice> (engine, engine.sampleRate(), engine.blockSize(), nullWake);
        nullRunning = true;
        ++changeCount;
    }

    rt::Engine& engine;
    juce::AudioDeviceManager manager;
    EngineCallback callback;
    std::mutex lock;                        // the null device's start and stop (any thread)
    NullWake nullWake;                      // before the null device, which uses it
    std::unique_ptr<NullDevice> null;
    std::atomic<bool> nullRunning { false }, closing { false };
    std::atomic<std::uint64_t> changeCount { 0 };
};
} // namespace

std::unique_ptr<DeviceDriver> openRealtime (rt::Engine& engine, int rate, int block, const std::string& type,
                                            const std::string& savedState, std::string& why)
{
    auto dev = std::make_unique<RealtimeDevice> (engine);
    dev->start (rate, block, type, savedState, why);
    return dev;
}

std::string stateOf (const DeviceSetup& s)
{
    juce::XmlElement xml ("DEVICESETUP");
    if (! s.type.empty())
        xml.setAttribute (typeAttr, juce::String (s.type));
    if (! s.output.empty())
        xml.setAttribute (outputAttr, juce::String (s.output));
    if (! s.input.empty())
        xml.setAttribute (inputAttr, s.input == DeviceSetup::noInput ? juce::String ("none") : juce::String (s.input));
    if (s.sampleRate > 0)
        xml.setAttribute (rateAttr, s.sampleRate);
    if (s.bufferSize > 0)
        xml.setAttribute (bufferAttr, s.bufferSize);
    return xml.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();
}

std::vector<std::string> realInputDevices()
{
    std::vector<std::string> names;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    juce::AudioDeviceManager manager;
    manager.createAudioDeviceTypes (types);
    for (auto* type : types)
    {
        // JUCE requires a scan before a type can list its names; true selects inputs. A device
        // offered by several types appears once for each.
        type->scanForDevices();
        for (const auto& n : type->getDeviceNames (true))
            names.push_back (n.toStdString());
    }
    return names;
}
} // namespace engine::audio::detail

namespace engine::audio
{
std::unique_ptr<juce::Component> makeDeviceSelector()
{
    auto& c = detail::core();
    auto* manager = c.device != nullptr ? c.device->deviceManager() : nullptr;
    if (manager == nullptr)
        return nullptr;
    // One input channel (the microphone's: ticking another moves it), one or two outputs.
    return std::make_unique<juce::AudioDeviceSelectorComponent> (*manager, 0, 1, 1, 2, false, false, false, false);
}
} // namespace engine::audio
