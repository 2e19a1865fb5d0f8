#pragma once
// iTunes: a user track pad in the top row ("L1", "L2"). It plays a sound file the user chose.
// Pressing the empty pad opens the file browser; the chosen MP3 or WAV file is decoded streamed
// into the pad's own voice (which the effect chain routes like the other pads), with the import's
// progress and failures shown in the message overlay. Once loaded, a short press starts or stops
// the track and holding the pad for more than a second opens the browser again to replace it.
// The platform's media library answers by engine messages to the pad, by name:
// "fileWasExportedFromLibrary" (a path), "mediaPlayerCancelled", "mediaPlayerFinished".
//
// State lives in two persistent integers that other components may also write: the pad's name
// (1 = the track should play) and "iTunes" + the name (1 = open the browser / an import is under
// way). They are polled every frame.
//
// States: empty -> browser open (request 1) -> loading (overlay shows progress) -> loaded (short
// presses play and stop, a long press reopens the browser) -> replaced by a newer load. The load
// belongs to the pad; a newer import wins over an older one still loading. A failed import keeps
// the previous clip. Main thread only.
#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/ui/ui.h"
#include "shell/messenger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tracks
{
class iTunes final : public engine::Component
{
public:
    static constexpr const char* tempMP3filename = "temp.mp3";
    static constexpr const char* tempWAVfilename = "temp.wav";

    shell::Messenger* FadeMessanger = nullptr;
    std::int32_t fi = 0;                    // play state last acted on
    std::int32_t fiTunes = 0;               // open-request state last acted on
    std::int32_t maxMinutes = 10;
    float micTimer = 0.0f;                  // time of the last press on a loaded pad
    float fakeduration = 0.0f;
    bool isPressed_mic = false;             // the finger is down on a loaded pad
    engine::SceneObject* dialog_root = nullptr;
    // Makes a file browser (an object with a UIOpenFileDialog) as a root of the current screen.
    std::function<engine::SceneObject& (engine::Engine&)> fileDialog_prefab;
    std::string s;                          // "iTunes" + the pad's name: the open-request key
    // The face a loaded pad shows over its empty-pad icon (a texture widget, hidden while the pad
    // is empty): `Tex_on` while the track plays, `Tex_off` while it is stopped. May be absent.
    engine::SceneObject* face = nullptr;
    std::shared_ptr<engine::ui::Texture> Tex_on, Tex_off;

    void goTunes();
    void stopTunes();
    void ShowOpenFileDialog();
    engine::Task toCoroutine (std::string path);
    void iTunesClose();
    void iClose();
    void fileWasExportedFromLibrary (const std::string& path);
    void mediaPlayerCancelled();
    void mediaPlayerFinished (bool s);
    void inittexture();

    // The pad's voice and the clip it holds (nullptr while empty).
    engine::audio::Voice* voice() const;
    engine::audio::ClipPtr clip() const;
    // An import is being decoded.
    bool loading() const noexcept { return activeLoads > 0; }

    // How fast an import reads its file in a performance on the virtual clock (bytes per second
    // of virtual time), so that its progress shows as it would on a device, the same every run.
    double offlineBytesPerSecond = 32.0 * 1024 * 1024;

    void awake() override;
    void update() override;
    void onPress (bool pressed) override;

private:
    void showFace();
    void show (const std::string& key, const std::string& exact);
    void fail (const std::string& key, const std::string& exact, const std::string& logText);
    bool recording() const;
    std::uint64_t loadGeneration = 0;
    int activeLoads = 0;
    bool heardPlaying = false;              // the voice was seen playing since it was started
};
} // namespace tracks
