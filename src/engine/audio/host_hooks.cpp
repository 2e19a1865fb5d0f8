/*
 * Fills the host's table of audio hooks with limits and forwarding lambdas, so that rendering,
 * output, microphone and device calls made through the table reach AudioSystem. File paths become
 * strings on the way.
 */
#include "engine/audio/audio.h"

#include "engine/host/hooks.h"

namespace engine::audio
{
void installHostHooks()
{
    auto& h = engine::audioHooks();
    // The lambdas capture the object behind this reference, not the local name, so they stay
    // usable after this function returns, for as long as that object lives.
    auto& sys = AudioSystem::instance();
    h.minRate = AudioSystem::minRate;
    h.maxRate = AudioSystem::maxRate;
    h.maxBlock = AudioSystem::maxBlock;
    h.startOffline = [&sys] (int rate, int block) { return sys.startOffline (rate, block); };
    h.renderFor = [&sys] (double seconds) { sys.renderFor (seconds); };
    h.renderUntil = [&sys] (double seconds) { sys.renderUntil (seconds); };
    h.startRealtime = [&sys] (int rate, int block) { return sys.startRealtime (rate, block); };
    h.shutdown = [&sys] { sys.shutdown(); };
    h.writeOutputTo = [&sys] (const std::filesystem::path& p, std::string& error) { return sys.writeOutputTo (p.string(), error); };
    h.outputError = [&sys] { return sys.outputError(); };
    h.closeOutput = [&sys] { return sys.closeOutput(); };
    h.setMicrophoneFile = [&sys] (const std::filesystem::path& p) { return sys.setMicrophoneFile (p.string()); };
    h.setMicrophoneNone = [&sys] { sys.setMicrophoneNone(); };
    // The empty first argument names no device type, leaving the choice to `kept`.
    h.chooseDevice = [&sys] (const std::string& kept) { sys.chooseDevice ({}, kept); };
    h.keepDeviceSetup = [] (engine::Engine& e) { keepDeviceSetup (e); };
    h.applyDevice = [&sys] (const DeviceSetup& s, bool& opened, std::string& kept, std::string& error) {
        // Read before the setup is applied: true only while running in real time, false when
        // stopped or offline. Success is the separate return value.
        opened = sys.isRunning() && ! sys.isOffline();
        return sys.applyDeviceSetup (s, kept, error);
    };
}
} // namespace engine::audio
