// Output devices: a real one through JUCE, and the null device that keeps real-time pace when no
// sound card exists.
#include "engine/audio/internal.h"
#include "engine/audio/rt/alarm.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace engine::audio::detail
{
namespace
{
// Adapts the engine's interleaved stereo render to a JUCE device callback.
class EngineCallback final : public juce::AudioIODeviceCallback
{
public:
    explicit EngineCallback (rt::Engine& e) : engine (e), buffer ((std::size_t) rt::Engine::maxBlock * 2) {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        noteGap (numSamples);
        int done = 0;
        while (done < numSamples)
        {
            const int n = std::min (numSamples - done, rt::Engine::maxBlock);
            engine.render (buffer.data(), n);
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
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* d) override
    {
        rate.store (d != nullptr ? d->getCurrentSampleRate() : 0.0, std::memory_order_relaxed);
        previous = 0;
    }
    void audioDeviceStopped() override {}

    // Main thread: the timing so far (the audio thread's counters are read as they stand).
    AudioSystem::DeviceTiming timing (int blockFrames) const
    {
        AudioSystem::DeviceTiming t;
        t.callbacks = callbacks.load (std::memory_order_relaxed);
        t.late = late.load (std::memory_order_relaxed);
        for (std::size_t i = 0; i < t.gaps.size(); ++i)
            t.gaps[i] = gaps[i].load (std::memory_order_relaxed);
        const auto n = gapCount.load (std::memory_order_relaxed);
        t.meanGapMs = n > 0 ? static_cast<double> (gapSumNs.load (std::memory_order_relaxed)) / n * 1e-6 : 0.0;
        t.maxGapMs = static_cast<double> (gapMaxNs.load (std::memory_order_relaxed)) * 1e-6;
        const double r = rate.load (std::memory_order_relaxed);
        t.blockMs = r > 0.0 ? 1000.0 * blockFrames / r : 0.0;
        return t;
    }

private:
    // Audio thread: the gap since the previous callback, against the block's duration. Atomics
    // only, so the callback neither locks nor allocates.
    void noteGap (int frames) noexcept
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
    }

    rt::Engine& engine;
    std::vector<float> buffer;
    std::atomic<double> rate { 0.0 };
    std::int64_t previous = 0;                  // audio thread only
    std::atomic<std::int64_t> callbacks { 0 }, late { 0 }, gapSumNs { 0 }, gapCount { 0 }, gapMaxNs { 0 };
    std::array<std::atomic<std::int64_t>, 7> gaps {};
};

class RealDevice final : public DeviceDriver
{
public:
    RealDevice (rt::Engine& e) : callback (e) {}
    ~RealDevice() override
    {
        manager.removeAudioCallback (&callback);
        manager.closeAudioDevice();
    }
    std::string name() const override { return deviceName; }
    bool isNull() const override { return false; }
    std::string state() const override
    {
        auto xml = manager.createStateXml();
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()).toStdString() : std::string();
    }
    std::string type() const override { return manager.getCurrentAudioDeviceType().toStdString(); }
    AudioSystem::DeviceTiming timing() const override
    {
        auto* d = manager.getCurrentAudioDevice();
        auto t = callback.timing (d != nullptr ? d->getCurrentBufferSizeSamples() : 0);
        t.xruns = d != nullptr ? d->getXRunCount() : -1;
        return t;
    }

    juce::AudioDeviceManager manager;
    EngineCallback callback;
    std::string deviceName;
};

class NullDevice final : public DeviceDriver
{
public:
    NullDevice (rt::Engine& e, int r, int b) : engine (e), rate (r), block (b), buffer ((std::size_t) b * 2)
    {
        thread = std::thread ([this] { run(); });
    }
    ~NullDevice() override
    {
        quit = true;
        alarm.ring();
        if (thread.joinable())
            thread.join();
    }
    std::string name() const override { return "null device"; }
    bool isNull() const override { return true; }
    void commandsSent() noexcept override
    {
        sent.fetch_add (1);
        if (dozing.exchange (false))
            alarm.ring();
    }

private:
    // While the engine is quiet (see rt::Engine::isQuiet) nobody can hear or read what it renders
    // but silence, so the thread sleeps several blocks at a time and renders the blocks it owes
    // in one go when it wakes; a command wakes it at once, so the command takes effect as soon
    // as it would with a block-by-block pace.
    static constexpr int quietBlocksPerWake = 8;

    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        std::int64_t blocks = 0;
        auto due = [&] (std::int64_t n) { return start + std::chrono::nanoseconds ((std::int64_t) ((double) n * block * 1e9 / rate)); };
        while (! quit.load())
        {
            const auto seen = sent.load();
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
            dozing.store (true);
            if (sent.load() == seen)
                (void) alarm.sleepUntil (due (blocks + quietBlocksPerWake - 1));
            dozing.store (false);
        }
    }

    rt::Engine& engine;
    int rate, block;
    std::vector<float> buffer;
    std::thread thread;
    std::atomic<bool> quit { false };
    std::atomic<bool> dozing { false };
    std::atomic<std::uint64_t> sent { 0 };
    rt::Alarm alarm;
};
} // namespace

std::unique_ptr<DeviceDriver> openRealDevice (rt::Engine& engine, int rate, int block, const std::string& type,
                                              const std::string& savedState, std::string& why)
{
    auto dev = std::make_unique<RealDevice> (engine);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.sampleRate = rate;
    setup.bufferSize = block;
    // A kept setup is tried first; a type asked for replaces the system's first choice.
    std::unique_ptr<juce::XmlElement> saved = savedState.empty() ? nullptr : juce::parseXML (juce::String (savedState));
    if (saved != nullptr && ! saved->hasTagName ("DEVICESETUP"))
        saved.reset();
    juce::String error;
    if (saved != nullptr)
        error = dev->manager.initialise (0, 2, saved.get(), true, {}, &setup);
    else if (! type.empty())
    {
        for (auto* t : dev->manager.getAvailableDeviceTypes())     // makes the types
            if (t->getTypeName() == juce::String (type))
                t->scanForDevices();                                // its devices are listed now
        dev->manager.setCurrentAudioDeviceType (juce::String (type), true);
        if (dev->manager.getCurrentAudioDeviceType() != juce::String (type))
        {
            why = "no " + type + " device type";
            return nullptr;
        }
        auto s = dev->manager.getAudioDeviceSetup();
        if (s.outputDeviceName.isEmpty())
            for (auto* t : dev->manager.getAvailableDeviceTypes())
                if (t->getTypeName() == juce::String (type))
                    s.outputDeviceName = t->getDeviceNames (false)[t->getDefaultDeviceIndex (false)];
        s.sampleRate = rate;
        s.bufferSize = block;
        error = dev->manager.setAudioDeviceSetup (s, true);
    }
    else
        error = dev->manager.initialise (0, 2, nullptr, true, {}, &setup);
    // Without a sound card the manager reports no error but opens nothing: test for the device.
    auto* current = dev->manager.getCurrentAudioDevice();
    if (current == nullptr)
    {
        why = error.isNotEmpty() ? error.toStdString() : "no output device found";
        if (! type.empty())
            why += " (" + type + ": " + dev->manager.getAudioDeviceSetup().outputDeviceName.toStdString() + ")";
        return nullptr;
    }
    const int actualRate = (int) current->getCurrentSampleRate();
    const int actualBlock = current->getCurrentBufferSizeSamples();
    if (actualRate != engine.sampleRate() || actualBlock != engine.blockSize())
        engine.prepare (actualRate > 0 ? actualRate : rate, actualBlock > 0 ? actualBlock : block);
    dev->deviceName = current->getName().toStdString();
    dev->manager.addAudioCallback (&dev->callback);
    return dev;
}

std::unique_ptr<DeviceDriver> openNullDevice (rt::Engine& engine, int rate, int block)
{
    return std::make_unique<NullDevice> (engine, rate, block);
}

std::vector<std::string> realInputDevices()
{
    std::vector<std::string> names;
    juce::OwnedArray<juce::AudioIODeviceType> types;
    juce::AudioDeviceManager manager;
    manager.createAudioDeviceTypes (types);
    for (auto* type : types)
    {
        type->scanForDevices();
        for (const auto& n : type->getDeviceNames (true))
            names.push_back (n.toStdString());
    }
    return names;
}
} // namespace engine::audio::detail
