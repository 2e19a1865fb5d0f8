// The microphone: the device list and capture into a looping buffer. Sources: the input of the
// open device (the audio thread writes it), another input device JUCE opens on its own, a WAV file
// fed by the mixer at its render pace, or none.
#include "engine/audio/internal.h"

#include "engine/core/log.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <filesystem>

namespace engine::audio
{
namespace
{
// devices() lists this name and start() compares the requested one against it, so both must build
// it here. Folders are dropped: music/voice.wav gives "Microphone file voice.wav".
std::string fileDeviceName (const std::string& file)
{
    return "Microphone file " + std::filesystem::path (file).filename().string();
}

// A real input device writing its first channel into a capture buffer. It opens first, so that
// the buffer can be made at the rate the device actually runs at; the callback is added once the
// buffer is attached.
class InputCapture final : public juce::AudioIODeviceCallback
{
public:
    ~InputCapture() override
    {
        manager.removeAudioCallback (this);
        manager.closeAudioDevice();
    }
    // The device's rate, or 0 when it cannot be opened.
    int open (const std::string& device, int rate)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = device;
        setup.sampleRate = rate;
        setup.useDefaultInputChannels = true;
        manager.initialise (1, 0, nullptr, false, {}, &setup);
        auto* current = manager.getCurrentAudioDevice();
        if (current == nullptr)
            return 0;
        const int actual = (int) current->getCurrentSampleRate();
        return actual >= 1000 && actual <= 384000 ? actual : rate;
    }
    void attach (std::shared_ptr<rt::CaptureBuffer> b)
    {
        buffer = std::move (b);
        manager.addAudioCallback (this);
    }
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const*, int,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        buffer->write (numInputs > 0 ? inputs[0] : nullptr, numSamples);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    juce::AudioDeviceManager manager;
    std::shared_ptr<rt::CaptureBuffer> buffer;
};

// Linear resampling of the whole file to the capture's rate (main thread, once per start).
std::shared_ptr<const std::vector<float>> resampleTo (const std::vector<float>& in, int fromRate, int toRate)
{
    // An empty input must leave here, because in.size() - 1 below would wrap around.
    if (fromRate == toRate || in.empty())
        return std::make_shared<const std::vector<float>> (in);
    // step is the distance in source samples between two outputs. From 22050 to 44100 Hz it is
    // 0.5, so 4 samples become 8, and output 5 sits at 2.5, halfway between in[2] and in[3].
    const double step = (double) fromRate / toRate;
    const auto n = (std::size_t) ((double) in.size() / step);
    std::vector<float> out (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double p = (double) i * step;
        const auto k = (std::size_t) p;
        const float f = (float) (p - (double) k);
        // The last outputs have no right-hand neighbour and repeat the final sample: in that
        // example output 7 sits at 3.5, and index 4 is held at 3.
        const float a = in[std::min (k, in.size() - 1)], b = in[std::min (k + 1, in.size() - 1)];
        out[i] = a + (b - a) * f;
    }
    return std::make_shared<const std::vector<float>> (std::move (out));
}

// Names the buffer that the device's input fills (null: none); `released` is kept until the
// audio thread has let go of it.
void setDeviceCapture (detail::Core& c, const std::shared_ptr<rt::CaptureBuffer>& buffer,
                       std::shared_ptr<rt::CaptureBuffer> released = nullptr)
{
    std::lock_guard lock (c.producer);
    rt::Command cmd;
    cmd.type = rt::Cmd::setDeviceCapture;
    cmd.ptr = buffer.get();
    const auto seq = c.send (cmd);
    c.retain (std::move (released), seq);
}

// Gives the audio thread a raw pointer while the core holds the owning one. The replaced feed goes
// to retain with the sequence number of the command that replaces it, so it can outlive the audio
// thread's use of it. A null feed sends a null pointer.
void setFeed (detail::Core& c, std::shared_ptr<rt::MicFeed> feed)
{
    std::lock_guard lock (c.producer);
    rt::Command cmd;
    cmd.type = rt::Cmd::setMicFeed;
    cmd.ptr = feed.get();
    const auto seq = c.send (cmd);
    c.retain (std::move (c.micFeed), seq);
    c.micFeed = std::move (feed);
}
} // namespace

//-------------------------------------------------------------------------------------------------
Capture::Capture (std::shared_ptr<detail::CaptureImpl> impl) : state (std::move (impl)) {}
// Dropping a Capture does not end the recording: the core's captures map shares the same state
// until end().
Capture::~Capture() = default;
int Capture::frequency() const noexcept { return state->buffer->rate(); }
std::int64_t Capture::frames() const noexcept { return state->buffer->frames(); }
std::int64_t Capture::position() const noexcept { return state->buffer->position(); }
bool Capture::isCapturing() const noexcept { return state->buffer->isCapturing(); }
double Capture::lengthSeconds() const noexcept { return (double) frames() / frequency(); }

void Capture::read (std::int64_t offset, std::span<float> out) const
{
    const auto n = state->buffer->frames();
    // % keeps the sign of the offset, so with n = 100 an offset of -1 stays -1 and then becomes
    // 99. n is at least 1, as the buffer's constructor enforces.
    offset %= n;
    if (offset < 0)
        offset += n;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = state->buffer->at ((offset + (std::int64_t) i) % n);
}

ClipPtr Capture::toClip (std::string name, std::int64_t frameCount) const
{
    // A negative count means the whole buffer, and a larger one is cut to it. Copying starts at
    // index 0, not at the write position, so a looped capture that has wrapped comes out in buffer
    // order.
    const auto n = frameCount < 0 ? frames() : std::min (frameCount, frames());
    std::vector<float> samples ((std::size_t) std::max<std::int64_t> (0, n));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = state->buffer->at ((std::int64_t) i);
    return Clip::fromSamples (std::move (samples), 1, frequency(), std::move (name));
}

//-------------------------------------------------------------------------------------------------
std::vector<std::string> Microphone::devices()
{
    auto& c = detail::core();
    switch (c.micSource)
    {
        case detail::Core::MicSource::none: return {};
        case detail::Core::MicSource::file: return { fileDeviceName (c.micFileName) };
        case detail::Core::MicSource::device: break;
    }
    // The input of the open device (chosen with the output in the audio settings), else the
    // input devices JUCE lists, each opened on its own when a capture starts.
    if (c.device != nullptr)
        if (auto input = c.device->inputName(); ! input.empty())
            return { input };
    return detail::realInputDevices();
}

std::shared_ptr<Capture> Microphone::start (const std::string& device, bool loop, int lengthSeconds, int frequency)
{
    auto& c = detail::core();
    if (lengthSeconds <= 0 || lengthSeconds > 3600 || frequency < 1000 || frequency > 384000)
        return nullptr;
    end (device);
    auto impl = std::make_shared<detail::CaptureImpl>();
    impl->device = device;
    auto makeBuffer = [&] (int rate) {
        impl->buffer = std::make_shared<rt::CaptureBuffer> ((std::int64_t) lengthSeconds * rate, rate, loop);
    };
    if (c.micSource == detail::Core::MicSource::file && device == fileDeviceName (c.micFileName))
    {
        makeBuffer (frequency);
        auto feed = std::make_shared<rt::MicFeed>();
        feed->capture = impl->buffer;
        auto samples = resampleTo (*c.micFileSamples, c.micFileRate, frequency);
        feed->source = samples->data();
        feed->sourceFrames = (std::int64_t) samples->size();
        feed->keep = samples;
        setFeed (c, std::move (feed));
    }
    else if (c.micSource == detail::Core::MicSource::device && c.device != nullptr && ! device.empty() && c.device->inputName() == device)
    {
        // The open device's input: the audio thread writes its first channel into the buffer,
        // at the device's rate.
        makeBuffer (c.engine.sampleRate());
        impl->onDevice = true;
        setDeviceCapture (c, impl->buffer);
    }
    else if (c.micSource == detail::Core::MicSource::device)
    {
        auto input = std::make_shared<InputCapture>();
        const int rate = input->open (device, frequency);
        if (rate == 0)
        {
            engine::log().warning ("audio: cannot open the microphone " + device);
            return nullptr;
        }
        makeBuffer (rate);
        input->attach (impl->buffer);
        impl->input = input;
    }
    else
        return nullptr;
    c.captures[device] = impl;
    return std::make_shared<Capture> (impl);
}

void Capture::stop()
{
    auto& c = detail::core();
    const auto it = c.captures.find (state->device);
    if (it != c.captures.end() && it->second == state)
        Microphone::end (state->device);
    else
        state->buffer->stop();
}

void Microphone::end (const std::string& device)
{
    auto& c = detail::core();
    const auto it = c.captures.find (device);
    if (it == c.captures.end())
        return;
    it->second->buffer->stop();
    if (c.micFeed != nullptr && c.micFeed->capture == it->second->buffer)
        setFeed (c, nullptr);
    if (it->second->onDevice)
        setDeviceCapture (c, nullptr, it->second->buffer);
    // A real input device closes here; a file feed keeps its samples and buffer until the audio
    // thread has let go of it.
    c.captures.erase (it);
}

bool Microphone::isRecording (const std::string& device)
{
    auto& c = detail::core();
    const auto it = c.captures.find (device);
    // A non-looping capture that has filled up and stopped stays in the map but reports false
    // here.
    return it != c.captures.end() && it->second->buffer->isCapturing();
}

std::int64_t Microphone::position (const std::string& device)
{
    auto& c = detail::core();
    const auto it = c.captures.find (device);
    return it == c.captures.end() ? 0 : it->second->buffer->position();
}

//-------------------------------------------------------------------------------------------------
bool AudioSystem::setMicrophoneFile (const std::string& path)
{
    auto& c = *corePtr;
    if (path.empty())
    {
        c.micSource = detail::Core::MicSource::device;
        // A running file capture is unaffected, because start() gave its feed its own resampled
        // copy.
        c.micFileSamples.reset();
        return true;
    }
    auto r = loadClipNow (path, LoadMode::whole);
    // Nothing in the core has changed yet, so a failed load keeps the previous source.
    if (r.clip == nullptr)
    {
        engine::log().error ("audio: microphone file " + path + ": " + r.error);
        return false;
    }
    // Mixed down to one channel, as a microphone delivers.
    const auto& clip = *r.clip;
    std::vector<float> mono ((std::size_t) clip.frames());
    const auto s = clip.samples();
    for (std::int64_t i = 0; i < clip.frames(); ++i)
    {
        float sum = 0.0f;
        // Samples are interleaved: frame 3 of a stereo clip is s[6] and s[7], and 0.2 and 0.6
        // average to 0.4.
        for (int ch = 0; ch < clip.channels(); ++ch)
            sum += s[(std::size_t) (i * clip.channels() + ch)];
        mono[(std::size_t) i] = sum / (float) clip.channels();
    }
    c.micFileSamples = std::make_shared<const std::vector<float>> (std::move (mono));
    c.micFileRate = clip.frequency();
    c.micFileName = path;
    c.micSource = detail::Core::MicSource::file;
    return true;
}

void AudioSystem::setMicrophoneNone()
{
    auto& c = *corePtr;
    c.micSource = detail::Core::MicSource::none;
    c.micFileSamples.reset();
}
} // namespace engine::audio
