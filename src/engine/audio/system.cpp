/*
 * Turns calls from the program into numbered commands for the audio engine and drives rendering,
 * either through a device or offline on the calling thread. The mixer, listener and loop clock
 * setters keep their own copy of a value in the shared Core and send the change through
 * Core::send, which queues it for whoever renders. The producer mutex guards the queue, the
 * sequence numbers, the free slots and the list of things waiting for release. What the audio
 * thread may still use is held until the engine reports the matching sequence number as done.
 * Starting in either mode shuts down the previous one first, and shutdown applies what is left in
 * the queue itself.
 */
#include "engine/audio/internal.h"

#include <cstdlib>
#include "engine/audio/output_writer.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace engine::audio
{
namespace detail
{
namespace
{
// An atomic flag with no destructor to run, so it can still be read while static objects are being
// destroyed. It is true from the end of the AudioSystem constructor until its destructor has
// finished shutdown().
std::atomic<bool> alive { false };
}

Core& core() { return AudioSystem::instance().core(); }
bool systemAlive() noexcept { return alive.load(); }

Core::Core()
{
    // Pushed from high to low because allocateSlot takes from the back: the first slot handed out
    // is 0, then 1.
    for (int i = rt::Engine::maxVoices - 1; i >= 0; --i)
        freeSlots.push_back (i);
    for (int i = 0; i < rt::paramCount; ++i)
        parameters[i] = rt::parameterStart[i];
    // The order must stay in step with rt::SpectrumFrames::size, as spectrum() passes arrays of
    // that length to perform(). The type matters too: spectrum() casts this pointer back to
    // juce::dsp::FFT.
    fft = std::make_shared<juce::dsp::FFT> (8);      // 256 points
}

Core::~Core() = default;

// Numbering and pushing happen under one lock, so queue order is sequence order and "done up to n"
// covers all earlier commands. The returned number is what retain() and freeSlotAfter() need. The
// producer lock has to be re-entrant: collect() takes it again here, and callers such as
// subscribe() and CommandBatch already hold it.
std::uint64_t Core::send (rt::Command c)
{
    std::lock_guard lock (producer);
    c.seq = nextSeq++;
    auto& q = engine.commands();
    int waited = 0;
    while (! q.push (c))
    {
        // Full: let the consumer catch up. When nothing renders concurrently this thread is the
        // audio thread's stand-in and may apply the commands itself.
        q.commit();
        // Without a concurrent renderer nobody else would empty the queue, and waiting here would
        // never end.
        if (! concurrentRendering())
            engine.applyPending();
        else
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
            // Compared with == so that one call warns once, after 2000 sleeps of a millisecond,
            // and then goes on waiting; the command is not dropped.
            if (++waited == 2000)
                engine::log().warning ("audio: the command queue stays full; is the audio device stalled?");
        }
    }
    // Inside a CommandBatch the command stays unpublished here; the outermost batch commits when
    // it ends.
    if (batchDepth == 0)
        committed();
    // Each send also recycles what earlier commands have released, so the graveyard empties
    // without a separate timer.
    collect();
    return c.seq;
}

void Core::commit()
{
    std::lock_guard lock (producer);
    committed();
}

// The caller holds the producer lock. It protects the device pointer as well, which shutdown()
// moves out under the same lock.
void Core::committed()
{
    engine.commands().commit();
    // A command may start or move a voice: what dozes while nothing plays looks again now.
    rt::nudgeStreamWorker();
    if (device != nullptr)
        device->commandsSent();
}

// Keeps an object alive until the command numbered seq has been applied. Pass the number of the
// command that replaces the object: up to then the audio thread may still read it through a raw
// pointer. Null is ignored, as when the first tap list replaces nothing.
void Core::retain (std::shared_ptr<const void> keep, std::uint64_t seq)
{
    if (keep == nullptr)
        return;
    std::lock_guard lock (producer);
    graveyard.push_back ({ seq, std::move (keep), -1 });
}

// The slot goes through the same queue as retained objects, marked by a slot number of 0 or more,
// and becomes free again only once seq is done.
void Core::freeSlotAfter (int slot, std::uint64_t seq)
{
    std::lock_guard lock (producer);
    graveyard.push_back ({ seq, nullptr, slot });
}

void Core::collect()
{
    std::lock_guard lock (producer);
    const auto done = engine.completedSeq();
    // Stops at the first entry that is not done. Entries added out of sequence order are therefore
    // released late, never early: with 7 then 5 queued and 6 done, both wait for 7.
    while (! graveyard.empty() && graveyard.front().seq <= done)
    {
        if (graveyard.front().slot >= 0)
            freeSlots.push_back (graveyard.front().slot);
        graveyard.pop_front();
    }
}

// Returns when the commands sent so far have been applied, or after 2000 sleeps of a millisecond.
// With no concurrent renderer it applies them on this thread instead.
void Core::sync()
{
    std::uint64_t target;
    {
        std::lock_guard lock (producer);
        engine.commands().commit();
        target = nextSeq - 1;
        if (! concurrentRendering())
        {
            engine.applyPending();
            collect();
            return;
        }
    }
    // Waits after the lock is released, so other threads can go on sending; their commands have
    // higher numbers than target and do not prolong the wait.
    for (int i = 0; i < 2000 && engine.completedSeq() < target; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    collect();
}

// Collects first, so a slot whose last command has just completed can be reused at once. Returns
// -1 and leaves gen alone when no slot is free. The generation rises with each hand-out, so two
// uses of one slot carry different numbers.
int Core::allocateSlot (std::uint32_t& gen)
{
    std::lock_guard lock (producer);
    collect();
    if (freeSlots.empty())
        return -1;
    const int slot = freeSlots.back();
    freeSlots.pop_back();
    gen = ++slotGen[(std::size_t) slot];
    return slot;
}

void Core::waitForOutputSpace (std::size_t floats)
{
    // Offline rendering waits for the file writer between blocks, never inside one.
    while (sink != nullptr && sink->ring.freeSpace() < floats)
        std::this_thread::sleep_for (std::chrono::microseconds (200));
}

// Renders in blocks of at most the engine's block size. With a block of 512, a request for 1000
// frames gives 512 + 488, or only 512 when wholeBlocksOnly is set. Zero or negative requests
// render nothing, and offlineFrames counts just what was rendered.
void Core::renderOffline (std::int64_t frames, bool wholeBlocksOnly)
{
    const int block = engine.blockSize();
    while (frames > 0)
    {
        const int n = (int) std::min<std::int64_t> (frames, block);
        if (wholeBlocksOnly && n < block)
            break;
        // Two floats per frame, as the output is stereo. Waiting before the block means the sink
        // has room for the whole of it.
        waitForOutputSpace ((std::size_t) n * 2);
        // Apply what was sent first, so a seek of a streamed clip is known to its decoder, then
        // give the decoders time: an offline render never hears a stream underrun.
        engine.applyPending();
        // For a block of 512 this asks for 8 * 512 + 64 = 4160 decoded frames ahead, and waits at
        // most 2000 ms.
        rt::waitForStreams (8 * n + 64, 2000);
        engine.render (renderBuffer.data(), n);
        offlineFrames += n;
        frames -= n;
    }
    collect();
}
} // namespace detail

//==================================================================================================
AudioSystem& AudioSystem::instance()
{
    static AudioSystem system;
    return system;
}

// The flag is set only after Core exists, so whoever sees it true finds a complete Core.
AudioSystem::AudioSystem() : corePtr (std::make_unique<detail::Core>()) { detail::alive = true; }
AudioSystem::~AudioSystem()
{
    shutdown();
    detail::alive = false;
}

// The previous mode is shut down before the format is checked, so a refused format leaves the
// system stopped, not running as before. Frame and time counters restart at zero.
bool AudioSystem::startOffline (int rate, int block)
{
    shutdown();
    auto& c = *corePtr;
    static_assert (maxBlock == rt::Engine::maxBlock);
    if (rate < minRate || rate > maxRate || block < 1 || block > maxBlock)
    {
        engine::log().error ("audio: unsupported offline format " + std::to_string (rate) + " Hz, block " + std::to_string (block));
        return false;
    }
    c.engine.prepare (rate, block);
    c.renderBuffer.assign ((std::size_t) block * 2, 0.0f);
    c.offlineSeconds = 0.0L;
    c.offlineFrames = 0;
    c.mode = detail::Core::Mode::offline;
    return true;
}

bool AudioSystem::startRealtime (int rate, int block)
{
    shutdown();
    auto& c = *corePtr;
    // Unlike the offline start, which refuses a bad block size, this one is clamped: 8 becomes 16.
    block = std::clamp (block, 16, rt::Engine::maxBlock);
    c.engine.prepare (rate, block);
    c.renderBuffer.assign ((std::size_t) block * 2, 0.0f);
    c.mode = detail::Core::Mode::realtime;
    std::string why;
    std::string type = c.deviceType;
    // A non-empty environment variable wins over the type given to chooseDevice(), for this start
    // only; the stored choice does not change.
    if (const char* env = std::getenv ("TRAXELO_AUDIO_TYPE"); env != nullptr && *env != '\0')
        type = env;
    // The result is used without a null check: when no real device opens, a null device is
    // expected, with the reason in why.
    auto device = detail::openRealtime (c.engine, rate, block, type, c.deviceState, why);
    {
        std::lock_guard lock (c.producer);      // senders tell the device about their commands
        c.device = std::move (device);
    }
    if (c.device->isNull())
        engine::log().info ("audio: no output device (" + why + "); using the null device");
    else
        engine::log().info ("audio: output device " + c.device->name() + " (" + engine::audio::describe (c.device->setup()) + ")");
    return true;
}

DeviceSetup AudioSystem::deviceSetup() const
{
    return corePtr->device != nullptr ? corePtr->device->setup() : DeviceSetup {};
}

// Outside real-time mode the choice is only stored, and true does not mean that a device was
// opened. When the running device refuses the setup, the stored state stays as it was, so the next
// start does not pick up the failed choice.
bool AudioSystem::applyDeviceSetup (const DeviceSetup& setup, std::string& keptState, std::string& error)
{
    auto& c = *corePtr;
    keptState.clear();
    if (c.mode != detail::Core::Mode::realtime || c.device == nullptr)
    {
        // Nothing to open now: the choice waits for the next real-time start.
        keptState = detail::stateOf (setup);
        c.deviceState = keptState;
        return true;
    }
    if (! c.device->apply (setup, keptState, error))
        return false;
    c.deviceState = keptState;
    return true;
}

void keepDeviceSetup (engine::Engine& eng)
{
    // The changes come from any thread (a JACK server that goes away); they are looked at here,
    // on the main thread, once per frame.
    auto seen = std::make_shared<std::uint64_t> (0);
    eng.addFrameEndHook ([&eng, seen] {
        auto& audio = AudioSystem::instance();
        const auto now = audio.deviceChanges();
        // The count is marked as seen only past this check, so a change found while stopped or
        // offline is not used up. Several changes between two frames are handled as one.
        if (now == *seen || ! audio.isRunning() || audio.isOffline())
            return;
        *seen = now;
        // Returns before the settings are written: falling back to the null device must not
        // overwrite the device the user chose.
        if (audio.usesNullDevice())
        {
            engine::log().info ("audio: no device plays; the null device keeps the time");
            return;
        }
        engine::log().info ("audio: " + describe (audio.deviceSetup()));
        if (const auto state = audio.deviceState(); ! state.empty() && state != eng.settings().getString (deviceSettingKey))
            eng.settings().setString (deviceSettingKey, state);
    });
}

std::uint64_t AudioSystem::deviceChanges() const noexcept
{
    return corePtr->device != nullptr ? corePtr->device->changes() : 0;
}

void AudioSystem::chooseDevice (const std::string& type, const std::string& savedState)
{
    corePtr->deviceType = type;
    corePtr->deviceState = savedState;
}

std::string AudioSystem::deviceState() const { return corePtr->device != nullptr ? corePtr->device->state() : std::string(); }
std::string AudioSystem::deviceType() const { return corePtr->device != nullptr ? corePtr->device->type() : std::string(); }
AudioSystem::DeviceTiming AudioSystem::deviceTiming() const
{
    return corePtr->device != nullptr ? corePtr->device->timing() : DeviceTiming {};
}

// The label arrays run in parallel with t.gaps and t.work, so a change in the number of buckets
// needs the same change here. Numbers are cut, not rounded: 10.666667 prints as 10.66. A negative
// xrun count means that the driver does not count them.
std::string AudioSystem::describe (const DeviceTiming& t)
{
    static const char* const bucket[] = { "<0.5", "0.5-0.9", "0.9-1.1", "1.1-1.5", "1.5-2", "2-3", ">3" };
    std::string out = std::to_string (t.callbacks) + " callbacks of " + std::to_string (t.blockMs).substr (0, 5) + " ms, "
                      + (t.xruns < 0 ? std::string ("xruns not counted") : std::to_string (t.xruns) + " xruns") + ", "
                      + std::to_string (t.late) + " late; gaps (blocks):";
    for (std::size_t i = 0; i < t.gaps.size(); ++i)
        out += std::string (" ") + bucket[i] + "=" + std::to_string (t.gaps[i]);
    out += "; mean " + std::to_string (t.meanGapMs).substr (0, 5) + " ms, max " + std::to_string (t.maxGapMs).substr (0, 6) + " ms";
    static const char* const share[] = { "<5%", "5-10%", "10-25%", "25-50%", "50-100%", ">100%" };
    out += "; callback time (of a block):";
    for (std::size_t i = 0; i < t.work.size(); ++i)
        out += std::string (" ") + share[i] + "=" + std::to_string (t.work[i]);
    out += "; mean " + std::to_string (t.meanWorkMs).substr (0, 5) + " ms, max " + std::to_string (t.maxWorkMs).substr (0, 6) + " ms";
    return out;
}

// The order matters. Timing is read while the device exists, and the output is closed while the
// device can still render, since closeOutput() waits for the command that detaches the sink. Then
// the device goes, and what remains in the queue is applied here.
void AudioSystem::shutdown()
{
    auto& c = *corePtr;
    if (c.device != nullptr && ! c.device->isNull())
    {
        const auto timing = c.device->timing();
        engine::log().info ("audio: " + c.device->name() + " (" + c.device->type() + "): " + describe (timing));
        if (const auto input = c.device->inputName(); ! input.empty())
            engine::log().info ("audio: input " + input + " (" + c.device->type() + "): " + std::to_string (timing.inputCallbacks)
                                + " callbacks brought input");
    }
    if (const auto why = closeOutput(); ! why.empty())
        engine::log().error ("audio: " + why);
    // Moved out under the lock but destroyed after it is released, so stopping the device thread
    // does not hold up senders.
    std::unique_ptr<detail::DeviceDriver> device;
    {
        std::lock_guard lock (c.producer);
        device = std::move (c.device);
    }
    device.reset();                   // stops the device thread before anything else
    c.mode = detail::Core::Mode::stopped;
    std::lock_guard lock (c.producer);
    // Commands not yet published are committed first, so that applyPending() sees them; collect()
    // can then release what they held.
    c.engine.commands().commit();
    c.engine.applyPending();
    c.collect();
}

bool AudioSystem::isRunning() const noexcept { return corePtr->mode != detail::Core::Mode::stopped; }
bool AudioSystem::isOffline() const noexcept { return corePtr->mode == detail::Core::Mode::offline; }
bool AudioSystem::usesNullDevice() const noexcept { return corePtr->device != nullptr && corePtr->device->isNull(); }
std::string AudioSystem::deviceName() const
{
    if (corePtr->device != nullptr)
        return corePtr->device->name();
    return isOffline() ? "offline" : "";
}

void AudioSystem::renderFor (double seconds)
{
    auto& c = *corePtr;
    // Written as a negated comparison so that NaN is refused too.
    if (c.mode != detail::Core::Mode::offline || ! (seconds > 0.0))
        return;
    c.offlineSeconds += (long double) seconds;
    // The frames that the virtual time covers so far; the tiny epsilon keeps n * (1/60) s from
    // rounding one frame short.
    const auto target = (std::int64_t) std::floor (c.offlineSeconds * (long double) c.engine.sampleRate() + 1e-6L);
    const auto block = c.engine.blockSize();
    const auto owed = target - c.offlineFrames;
    // Frames short of a block stay owed. At 48000 Hz with blocks of 512, steps of 1/60 s owe 800
    // frames and render 512, then owe 1600 - 512 = 1088 and render 1024, leaving 64.
    c.renderOffline (owed - owed % block, true);
    detail::advancePacedLoads (seconds);
}

// Takes a time counted from the start of offline rendering, while renderFor() takes a step.
void AudioSystem::renderUntil (double seconds)
{
    auto& c = *corePtr;
    if (c.mode != detail::Core::Mode::offline || ! (seconds > 0.0))
        return;
    // Whole blocks up to and including the one that holds the instant, as a device renders ahead
    // of the moment it plays: what the main thread sends at that instant lands on the next block.
    const auto block = (std::int64_t) c.engine.blockSize();
    const auto at = (std::int64_t) std::ceil ((long double) seconds * (long double) c.engine.sampleRate() - 1e-6L);
    // Rounds up to a block boundary. At 48000 Hz with blocks of 512, 0.01 s is frame 480 and gives
    // 512; frame 512 also gives 512, and frame 513 gives 1024.
    const auto target = (at + block - 1) / block * block;
    const auto before = c.offlineSeconds;
    if (target > c.offlineFrames)
        c.renderOffline (target - c.offlineFrames, true);
    c.offlineSeconds = (long double) c.offlineFrames / (long double) c.engine.sampleRate();
    // The virtual time is reset to the frames really rendered, which drops any remainder owed by
    // renderFor(). It can therefore come out lower than before, and paced loads are not moved
    // backwards.
    if (c.offlineSeconds > before)
        detail::advancePacedLoads ((double) (c.offlineSeconds - before));
}

// Renders exactly the frames asked for, ending with a short block if need be, and then sets the
// virtual time to match so that renderFor() owes nothing.
void AudioSystem::renderFrames (std::int64_t frames)
{
    auto& c = *corePtr;
    if (c.mode != detail::Core::Mode::offline)
        return;
    c.renderOffline (frames, false);
    c.offlineSeconds = (long double) c.offlineFrames / (long double) c.engine.sampleRate();
}

std::int64_t AudioSystem::framesRendered() const noexcept { return corePtr->engine.framesRendered(); }
// Zero while stopped, even though the engine may still hold the rate of its last start.
int AudioSystem::sampleRate() const noexcept { return isRunning() ? corePtr->engine.sampleRate() : 0; }
int AudioSystem::blockSize() const noexcept { return isRunning() ? corePtr->engine.blockSize() : 0; }

bool AudioSystem::writeOutputTo (const std::string& path)
{
    std::string error;
    if (writeOutputTo (path, error))
        return true;
    engine::log().error ("audio: " + error);
    return false;
}

// Any earlier output is finished first, even if the new one then fails to open. The audio thread
// gets only a raw pointer to the sink; c.sink keeps it alive until closeOutput() has detached it.
bool AudioSystem::writeOutputTo (const std::string& path, std::string& error)
{
    auto& c = *corePtr;
    if (const auto why = closeOutput(); ! why.empty())
        engine::log().error ("audio: " + why);
    if (! isRunning())
    {
        error = "start the audio system before writing its output";
        return false;
    }
    auto sink = std::make_shared<rt::OutputSink> (std::size_t (1) << 21);
    auto writer = detail::OutputWriter::open (path, c.engine.sampleRate(), sink, error);
    if (writer == nullptr)
        return false;
    c.sink = sink;
    c.writer = std::move (writer);
    rt::Command cmd;
    cmd.type = rt::Cmd::setOutput;
    cmd.ptr = sink.get();
    c.send (cmd);
    return true;
}

std::string AudioSystem::outputError() const
{
    const auto& c = *corePtr;
    return c.writer != nullptr && c.writer->failed() ? c.writer->error() : std::string();
}

// Detach, sync, finish, then release: the writer may only finish once no more blocks arrive, and
// the sink must outlive the audio thread's use of it. An empty result means there was no error or
// nothing was open.
std::string AudioSystem::closeOutput()
{
    auto& c = *corePtr;
    if (c.writer == nullptr)
        return {};
    rt::Command cmd;
    cmd.type = rt::Cmd::setOutput;
    cmd.ptr = nullptr;
    c.send (cmd);
    c.sync();                          // the audio thread has let go of the sink
    const std::string error = c.writer->finish();
    if (const auto dropped = c.sink->droppedFrames.load(); dropped > 0)
        engine::log().warning ("audio: the output file lost " + std::to_string (dropped) + " frames (writer too slow)");
    c.writer.reset();
    c.sink.reset();
    return error;
}

//==================================================================================================
CommandBatch::CommandBatch()
{
    auto& c = detail::core();
    c.producer.lock();
    ++c.batchDepth;
}

CommandBatch::~CommandBatch()
{
    auto& c = detail::core();
    if (--c.batchDepth == 0)
        c.engine.commands().commit();
    c.producer.unlock();
}

//==================================================================================================
namespace
{
int parameterIndex (std::string_view name)
{
    for (int i = 0; i < rt::paramCount; ++i)
        if (name == rt::parameterNames[i])
            return i;
    return -1;
}
} // namespace

bool Mixer::setParameter (std::string_view name, float value)
{
    const int i = parameterIndex (name);
    // NaN needs its own test because std::clamp would let it through; infinities are clamped to
    // the range.
    if (i < 0 || std::isnan (value))
        return false;
    auto& c = detail::core();
    c.parameters[i] = std::clamp (value, rt::parameterMin[i], rt::parameterMax[i]);
    rt::Command cmd;
    cmd.type = rt::Cmd::parameter;
    cmd.index = (std::uint8_t) i;
    // Sends the clamped value, so getParameter() reports what the engine is given, possibly before
    // it has been applied.
    cmd.value = c.parameters[i];
    c.send (cmd);
    return true;
}

std::optional<float> Mixer::getParameter (std::string_view name) const
{
    const int i = parameterIndex (name);
    if (i < 0)
        return std::nullopt;
    return detail::core().parameters[i];
}

void Mixer::resetParameters()
{
    // The batch publishes the resets together instead of one by one.
    CommandBatch batch;
    for (int i = 0; i < rt::paramCount; ++i)
        setParameter (rt::parameterNames[i], rt::parameterStart[i]);
}

void Mixer::setLimiter (bool on)
{
    auto& c = detail::core();
    c.limiterOn = on;
    rt::Command cmd;
    cmd.type = rt::Cmd::limiter;
    cmd.value = on ? 1.0 : 0.0;
    c.send (cmd);
}

static_assert (Mixer::limiterCeiling == rt::MasterLimiter::ceiling);
bool Mixer::limiter() const noexcept { return detail::core().limiterOn; }
int Mixer::latencyFrames() const noexcept { return detail::core().engine.latencyFrames(); }

//==================================================================================================
Listener::TapToken Listener::subscribe (Tap tap)
{
    auto& c = detail::core();
    std::lock_guard lock (c.producer);
    auto next = std::make_shared<rt::TapList>();
    if (c.taps != nullptr)
        next->taps = c.taps->taps;
    const auto token = c.nextTapToken++;
    next->taps.emplace_back (token, std::move (tap));
    rt::Command cmd;
    cmd.type = rt::Cmd::setTaps;
    cmd.ptr = next.get();
    const auto seq = c.send (cmd);
    c.retain (c.taps, seq);
    c.taps = std::move (next);
    return token;
}

void Listener::unsubscribe (TapToken token)
{
    auto& c = detail::core();
    std::lock_guard lock (c.producer);
    if (c.taps == nullptr)
        return;
    auto next = std::make_shared<rt::TapList>();
    for (const auto& t : c.taps->taps)
        if (t.first != token)
            next->taps.push_back (t);
    // With no taps left, the engine gets a null pointer rather than an empty list.
    if (next->taps.empty())
        next.reset();
    rt::Command cmd;
    cmd.type = rt::Cmd::setTaps;
    cmd.ptr = next.get();
    const auto seq = c.send (cmd);
    c.retain (c.taps, seq);
    c.taps = std::move (next);
}

std::array<float, Listener::spectrumBins> Listener::spectrum (int channel) const
{
    auto& c = detail::core();
    // Guards the cached result and the reading of new frames; the returned array is copied while
    // the lock is still held.
    std::lock_guard lock (c.spectrumMutex);
    constexpr int n = rt::SpectrumFrames::size;
    static const auto window = [] {
        // Four-term Blackman-Harris.
        std::array<float, n> w {};
        for (int i = 0; i < n; ++i)
        {
            const double x = 2.0 * 3.14159265358979323846 * i / (n - 1);
            w[(size_t) i] = (float) (0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2 * x) - 0.01168 * std::cos (3 * x));
        }
        return w;
    }();
    // Dividing by the sum undoes the window's gain: a constant input of 1 reads 1 in bin 0, and a
    // sine of amplitude 1 centred on a bin reads about 0.5 there.
    static const float windowSum = [] {
        float s = 0;
        for (float v : window) s += v;
        return s;
    }();
    bool fresh = false;
    const auto& frames = c.engine.spectrumFrames().read (&fresh);
    // With no new samples the cached result serves, so asking for left and then right usually
    // costs one transform. The second condition forces the first computation.
    if (fresh || ! c.spectrumValid)
    {
        // Both channels in one complex transform (left real, right imaginary), split by symmetry.
        auto& fft = *static_cast<juce::dsp::FFT*> (c.fft.get());
        std::array<juce::dsp::Complex<float>, n> in, out;
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = { frames.samples[(size_t) i] * window[(size_t) i], frames.samples[(size_t) (n + i)] * window[(size_t) i] };
        fft.perform (in.data(), out.data(), false);
        for (int k = 0; k < spectrumBins; ++k)
        {
            const auto z = out[(size_t) k];
            // The mirrored bin, conjugated; the modulo maps bin 0 onto itself instead of reading
            // past the end. The sum z + m is twice the left spectrum and z - m is twice the right
            // one times i, which does not alter its magnitude. Hence the factor 0.5 below.
            const auto m = std::conj (out[(size_t) ((n - k) % n)]);
            const auto a = z + m, b = z - m;
            c.lastSpectrum[0][(size_t) k] = std::sqrt (a.real() * a.real() + a.imag() * a.imag()) * 0.5f / windowSum;
            c.lastSpectrum[1][(size_t) k] = std::sqrt (b.real() * b.real() + b.imag() * b.imag()) * 0.5f / windowSum;
        }
        c.spectrumValid = true;
    }
    return c.lastSpectrum[(size_t) std::clamp (channel, 0, 1)];
}

void Listener::setPaused (bool paused)
{
    auto& c = detail::core();
    c.listenerPaused = paused;
    rt::Command cmd;
    cmd.type = rt::Cmd::listenerPause;
    cmd.value = paused ? 1.0 : 0.0;
    c.send (cmd);
}

bool Listener::paused() const noexcept { return detail::core().listenerPaused; }
int Listener::sampleRate() const noexcept { return AudioSystem::instance().sampleRate(); }
int Listener::blockSize() const noexcept { return AudioSystem::instance().blockSize(); }

//==================================================================================================
void LoopClock::setLoopLength (double seconds)
{
    auto& c = detail::core();
    // Infinite, NaN and negative lengths all become 0, which means no loop.
    c.loopLengthSeconds = std::isfinite (seconds) ? std::max (0.0, seconds) : 0.0;
    rt::Command cmd;
    cmd.type = rt::Cmd::clockLength;
    cmd.value = c.loopLengthSeconds;
    cmd.count = -1;                  // seconds, rounded to output frames by the audio thread
    c.send (cmd);
}

// Sends the length as whole frames and a frequency instead of seconds, so position() can wrap
// without rounding. If either is not positive, both become 0 and the loop is off.
void LoopClock::setLoop (std::int64_t frames, int frequency)
{
    auto& c = detail::core();
    if (frames <= 0 || frequency <= 0)
    {
        frames = 0;
        frequency = 0;
    }
    c.loopLengthSeconds = frequency > 0 ? (double) frames / frequency : 0.0;
    rt::Command cmd;
    cmd.type = rt::Cmd::clockLength;
    cmd.value = frequency;
    cmd.count = frames;
    c.send (cmd);
}

void LoopClock::setLoop (const Clip* clip)
{
    if (clip == nullptr)
        setLoop (0, 0);
    else
        setLoop (clip->frames(), clip->frequency());
}

double LoopClock::loopLength() const noexcept { return detail::core().loopLengthSeconds; }

void LoopClock::setPaused (bool paused)
{
    auto& c = detail::core();
    c.clockPaused = paused;
    rt::Command cmd;
    cmd.type = rt::Cmd::clockPause;
    cmd.value = paused ? 1.0 : 0.0;
    c.send (cmd);
}

bool LoopClock::paused() const noexcept { return detail::core().clockPaused; }

void LoopClock::reset()
{
    rt::Command cmd;
    cmd.type = rt::Cmd::clockReset;
    detail::core().send (cmd);
}

std::int64_t LoopClock::frames() const noexcept { return detail::core().engine.clockFrames(); }

double LoopClock::position() const noexcept
{
    const auto& e = detail::core().engine;
    const auto rate = e.sampleRate();
    if (rate <= 0)
        return 0.0;
    const auto f = e.clockFrames();
    const auto frames = e.cycleFrames();
    const auto cycleRate = e.cycleFrequency();
    // Without a loop the position is simply the time since the clock's zero.
    if (frames <= 0 || cycleRate <= 0)
        return (double) f / rate;
    // As the audio thread computes it: exact remainder in units of 1 / (rate * cycleRate) s.
    const auto units = (__int128) f * cycleRate % ((__int128) frames * rate);
    return (double) (std::int64_t) units / ((double) rate * (double) cycleRate);
}
} // namespace engine::audio
