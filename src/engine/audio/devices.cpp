// Output devices: a real one through JUCE, and the null device that keeps real-time pace when no
// sound card exists.
#include "engine/audio/internal.h"

#include <juce_audio_devices/juce_audio_devices.h>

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
    // Room for one full stereo block is allocated here, so the audio callback never has to
    // allocate.
    explicit EngineCallback (rt::Engine& e) : engine (e), buffer ((std::size_t) rt::Engine::maxBlock * 2) {}

    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        int done = 0;
        // The device may ask for more frames than the buffer holds, so the request is rendered in
        // pieces of at most maxBlock; done is the write offset into the device's channels.
        while (done < numSamples)
        {
            const int n = std::min (numSamples - done, rt::Engine::maxBlock);
            engine.render (buffer.data(), n);
            for (int ch = 0; ch < numOutputs; ++ch)
            {
                if (outputs[ch] == nullptr)
                    continue;
                // A mono device gets the average of both sides (0.8 and 0.2 give 0.5). Otherwise
                // channels 0 and 1 take left and right, and further channels are filled with
                // silence.
                const int src = numOutputs == 1 ? -1 : std::min (ch, 1);
                for (int j = 0; j < n; ++j)
                    outputs[ch][done + j] = src < 0 ? 0.5f * (buffer[(size_t) (2 * j)] + buffer[(size_t) (2 * j + 1)])
                                                    : (ch < 2 ? buffer[(size_t) (2 * j + src)] : 0.0f);
            }
            done += n;
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    rt::Engine& engine;
    std::vector<float> buffer;
};

class RealDevice final : public DeviceDriver
{
public:
    RealDevice (rt::Engine& e) : callback (e) {}
    ~RealDevice() override
    {
        // The callback member is destroyed before the manager, which is declared first, so it must
        // be detached before any member goes away.
        manager.removeAudioCallback (&callback);
        manager.closeAudioDevice();
    }
    std::string name() const override { return deviceName; }
    bool isNull() const override { return false; }

    juce::AudioDeviceManager manager;
    EngineCallback callback;
    std::string deviceName;
};

class NullDevice final : public DeviceDriver
{
public:
    NullDevice (rt::Engine& e, int r, int b) : engine (e), rate (r), block (b), buffer ((std::size_t) b * 2)
    {
        // Started in the body, once all members are initialised: quit is declared after thread,
        // yet run() reads it at once.
        thread = std::thread ([this] { run(); });
    }
    ~NullDevice() override
    {
        // run() checks the flag once per block, so the join may wait out the current sleep.
        quit = true;
        if (thread.joinable())
            thread.join();
    }
    std::string name() const override { return "null device"; }
    bool isNull() const override { return true; }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        std::int64_t blocks = 0;
        while (! quit.load())
        {
            engine.render (buffer.data(), block);
            ++blocks;
            // Deadlines count from the start, so sleeping late never accumulates into drift.
            auto deadline = start + std::chrono::nanoseconds ((std::int64_t) ((double) blocks * block * 1e9 / rate));
            const auto now = clock::now();
            if (now - deadline > std::chrono::milliseconds (200))
            {
                // Far behind (the machine stalled): skip ahead instead of rushing to catch up.
                blocks = (std::int64_t) (std::chrono::duration<double> (now - start).count() * rate / block);
                continue;
            }
            std::this_thread::sleep_until (deadline);
        }
    }

    rt::Engine& engine;
    int rate, block;
    std::vector<float> buffer;
    std::thread thread;
    std::atomic<bool> quit { false };
};
} // namespace

std::unique_ptr<DeviceDriver> openRealDevice (rt::Engine& engine, int rate, int block, std::string& why)
{
    auto dev = std::make_unique<RealDevice> (engine);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.sampleRate = rate;
    setup.bufferSize = block;
    // Asks for no inputs and two outputs, with fallback to the default device. The setup is only a
    // preference, so the rate and block size actually opened are read back below.
    const auto error = dev->manager.initialise (0, 2, nullptr, true, {}, &setup);
    // Without a sound card the manager reports no error but opens nothing: test for the device.
    auto* current = dev->manager.getCurrentAudioDevice();
    if (current == nullptr)
    {
        why = error.isNotEmpty() ? error.toStdString() : "no output device found";
        return nullptr;
    }
    const int actualRate = (int) current->getCurrentSampleRate();
    const int actualBlock = current->getCurrentBufferSizeSamples();
    // Must come before addAudioCallback, while this device is not yet rendering from the engine.
    // An engine at 48000 whose device opened at 44100 is prepared again at 44100; a value the
    // device reports as zero or negative is replaced by the requested one.
    if (actualRate != engine.sampleRate() || actualBlock != engine.blockSize())
        engine.prepare (actualRate > 0 ? actualRate : rate, actualBlock > 0 ? actualBlock : block);
    dev->deviceName = current->getName().toStdString();
    // From here on the device's thread may call render(), so this stays the last step of the
    // setup.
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
        // JUCE requires a scan before a type can list its names; true selects inputs. A device
        // offered by several types appears once for each.
        type->scanForDevices();
        for (const auto& n : type->getDeviceNames (true))
            names.push_back (n.toStdString());
    }
    return names;
}
} // namespace engine::audio::detail
