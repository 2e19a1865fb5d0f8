#include "engine/audio/audio.h"

#include "engine/host/hooks.h"

namespace engine::audio
{
void installHostHooks()
{
    auto& h = engine::audioHooks();
    auto& sys = AudioSystem::instance();
    h.startOffline = [&sys] (int rate, int block) { sys.startOffline (rate, block); };
    h.renderFor = [&sys] (double seconds) { sys.renderFor (seconds); };
    h.renderUntil = [&sys] (double seconds) { sys.renderUntil (seconds); };
    h.startRealtime = [&sys] (int rate, int block) { return sys.startRealtime (rate, block); };
    h.shutdown = [&sys] { sys.shutdown(); };
    h.writeOutputTo = [&sys] (const std::filesystem::path& p) { return sys.writeOutputTo (p.string()); };
    h.closeOutput = [&sys] { sys.closeOutput(); };
    h.setMicrophoneFile = [&sys] (const std::filesystem::path& p) { return sys.setMicrophoneFile (p.string()); };
}
} // namespace engine::audio
