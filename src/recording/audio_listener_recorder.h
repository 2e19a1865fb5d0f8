#pragma once
// AudioListenerRecorder: the mix recorder on the listener's object (the main camera's object).
// It hears every block of the final mix, after the effects, and writes it into a 16-bit stereo
// WAV file; when a recording ends the file is remembered in the next recording slot, from which
// the recordings list is built.
//
// States:
//   Idle       no file open, recOutput false, "Listener" 0.
//   Recording  file open, recOutput true, "Listener" 1: every block is appended.
//   Suspended  file open, recOutput false (the pause control clears and restores the flag): blocks
//              are dropped, so the paused stretch is absent from the file.
// StartRecording leads from Idle to Recording; StopRecording from Recording to Idle (it does
// nothing in the other two). Quitting, destroying the screen or a failed write from Recording or
// Suspended completes the file and lists it as StopRecording would.
//
// The file is a valid WAV at every moment: its header is written when it is created and its size
// fields refreshed while it records. A recording cut short by a crash is repaired and listed when
// the recorder next starts. Main thread, apart from the tap (see MixWriter).
#include "engine/core/object.h"
#include "recording/audio_tap.h"
#include "recording/mix_writer.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace recording
{
// "TRAXELO_2_MM-dd-yy_hh-mm-ss.wav" for a local time, the hour on the 12-hour clock (01 … 12).
// With `suffix` 2 or more, "_<suffix>" goes before ".wav".
std::string recordingFileName (const std::tm& local, int suffix = 1);

class AudioListenerRecorder final : public engine::Component
{
    // Declared first: recOutput below refers into it. Shared with the tap, which may run a little
    // after the recorder is gone.
    std::shared_ptr<MixWriter> writer = std::make_shared<MixWriter>();

public:
    // True while blocks are appended. The pause control sets it false while the performance is
    // paused and restores it; the recording control reads it to know whether it records.
    std::atomic<bool>& recOutput = writer->recOutput;
    std::string filename;                   // file name of the current recording (no folder)
    std::string filepath;                   // full path of the current recording
    std::string filedir;                    // folder chosen by the storage root search
    std::int32_t dataSourceLenght = 2048;   // the engine's block length in frames, read on start
    std::int32_t numbuffers = 2;
    std::int32_t rescaleFactor = wav::rescaleFactor;

    // Set before start: where the mix comes from, and the clock that names the files.
    AudioTap tap = listenerTap();
    std::function<std::tm()> localTime;

    // Main thread.
    void StartRecording();
    void StopRecording();
    // The folder for new recordings: "Music/Traxelo2/" under the first storage root that exists,
    // else the private data folder itself.
    std::filesystem::path SearchRootPathAndroid() const;

    // A file is open (Recording or Suspended).
    bool fileOpen() const noexcept { return writer->isOpen(); }
    // How many recordings ended on their own because the file could not be written.
    int stopsOnError() const noexcept { return errorStops; }
    // Where the recorder notes the file it is writing, to repair it after a crash.
    std::filesystem::path markerPath() const;
    MixWriter& mixWriter() noexcept { return *writer; }

    void start() override;
    void update() override;
    void onApplicationQuit() override;
    void onDestroy() override;

private:
    bool StartWriting();
    void WriteHeader();
    void SaveRecord();
    void complete();
    void repairUnfinished();
    void readOutputFormat();
    void noteOpenFile (const std::filesystem::path& path);
    void setListener (int value);

    std::uint64_t tapToken = 0;
    bool subscribed = false;
    int sampleRate = 44100;
    int errorStops = 0;
    std::uint64_t droppedLogged = 0;
    double lastDropLog = -1.0e9;
};
} // namespace recording
