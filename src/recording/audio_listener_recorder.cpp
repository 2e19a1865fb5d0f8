#include "recording/audio_listener_recorder.h"

#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "shell/app_analyti.h"
#include "recording/own_files.h"
#include "recording/slots.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace recording
{
namespace
{
constexpr const char* markerName = "recording.open";
constexpr int maxNameSuffix = 999;

std::tm nowLocal()
{
    const std::time_t t = std::time (nullptr);
    std::tm out {};
    localtime_r (&t, &out);
    return out;
}
} // namespace

std::string recordingFileName (const std::tm& t, int suffix)
{
    // Hour 0 and hour 12 both become 12, and 15 becomes 3. The name has no AM or PM part, so
    // 03:04:09 and 15:04:09 on one day give the same name, and StartWriting() tells them apart by
    // a suffix.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char buf[64];
    std::snprintf (buf, sizeof buf, "TRAXELO_2_%02d-%02d-%02d_%02d-%02d-%02d", (t.tm_mon + 1) % 100,
                   t.tm_mday % 100, (t.tm_year + 1900) % 100, hour12, t.tm_min % 100, t.tm_sec % 100);
    std::string name (buf);
    if (suffix >= 2)
        name += "_" + std::to_string (suffix);
    return name + ".wav";
}

std::filesystem::path AudioListenerRecorder::markerPath() const
{
    return engine().app().dataDir / markerName;
}

void AudioListenerRecorder::setListener (int value)
{
    engine().settings().setInt (slots::listenerKey, value);
}

void AudioListenerRecorder::start()
{
    // Clears a 1 that a run cut short while recording may have left in the settings.
    setListener (0);
    readOutputFormat();
    engine().resources().releaseUnused();
    // Needs the format read above, because the ring is sized from the rate and the block length.
    writer->prepare (sampleRate, dataSourceLenght);
    repairUnfinished();
    if (tap.subscribe && ! subscribed)
    {
        // The block function holds the writer, so a block that arrives after the recorder is
        // destroyed still finds it (and drops the block, as no file is open then).
        tapToken = tap.subscribe ([w = writer] (std::span<const float> block, int channels) {
            w->onBlock (block, channels);
        });
        subscribed = true;
    }
}

void AudioListenerRecorder::readOutputFormat()
{
    // A missing function or a result of 0 keeps the earlier value, so the defaults of 2048 frames
    // and 44100 Hz stand until the output reports its own.
    if (const int block = tap.blockSize ? tap.blockSize() : 0; block > 0)
        dataSourceLenght = block;
    if (const int rate = tap.sampleRate ? tap.sampleRate() : 0; rate > 0)
        sampleRate = rate;
}

namespace
{
// The marker's text is the path's bytes and a newline: the path may hold any byte but NUL, a
// newline included, so everything but the last newline is the path.
constexpr std::size_t maxMarkerBytes = 64 * 1024;

// The path noted in the marker. False with the reason when the marker is not a note the recorder
// could have written (a link, a folder, a FIFO, too long, a NUL inside).
bool readMarker (const std::filesystem::path& marker, std::string& path, std::string& why)
{
    const int fd = ::open (marker.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
    {
        why = errno == ELOOP ? marker.string() + " is a link" : "cannot read " + marker.string() + ": " + std::strerror (errno);
        return false;
    }
    struct stat st {};
    if (::fstat (fd, &st) != 0 || ! S_ISREG (st.st_mode) || static_cast<std::uint64_t> (st.st_size) > maxMarkerBytes)
    {
        why = marker.string() + " is not a note of the recorder";
        ::close (fd);
        return false;
    }
    std::string text (static_cast<std::size_t> (st.st_size), '\0');
    const ssize_t got = ::pread (fd, text.data(), text.size(), 0);
    ::close (fd);
    if (got < 0)
    {
        why = "cannot read " + marker.string() + ": " + std::strerror (errno);
        return false;
    }
    text.resize (static_cast<std::size_t> (got));
    if (! text.empty() && text.back() == '\n')
        text.pop_back();
    if (text.find ('\0') != std::string::npos)
    {
        why = marker.string() + " is not a note of the recorder";
        return false;
    }
    path = std::move (text);
    return true;
}

// The folder a path is in, with links in the folders resolved; empty when it does not exist.
std::filesystem::path realFolder (const std::filesystem::path& folder)
{
    std::error_code ec;
    auto p = std::filesystem::canonical (folder, ec);
    return ec ? std::filesystem::path() : p;
}
} // namespace

void AudioListenerRecorder::repairUnfinished()
{
    const auto marker = markerPath();
    std::error_code ec;
    if (std::filesystem::symlink_status (marker, ec).type() == std::filesystem::file_type::not_found)
        return;
    auto dropMarker = [&] {
        // Ours to remove when it is a file or a link (a link goes, not what it names).
        const auto type = std::filesystem::symlink_status (marker, ec).type();
        if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::symlink)
            std::filesystem::remove (marker, ec);
    };
    std::string path, why;
    if (! readMarker (marker, path, why))
    {
        engine::log().warning ("recorder: " + why + "; nothing is repaired");
        dropMarker();
        return;
    }
    if (path.empty() || std::filesystem::symlink_status (path, ec).type() == std::filesystem::file_type::not_found)
    {
        dropMarker();                           // the recording is gone: nothing to do
        return;
    }

    // Only a file of the recorder's own, in a folder it records into, is touched.
    const std::filesystem::path file (path);
    bool inOurFolder = false;
    if (const auto folder = realFolder (file.parent_path()); ! folder.empty())
    {
        inOurFolder = folder == realFolder (engine().app().dataDir);
        for (const auto& root : engine().app().storageRoots)
            inOurFolder = inOurFolder || folder == realFolder (root / "Music" / "Traxelo2");
    }
    if (! file.is_absolute() || ! inOurFolder)
        why = path + " is not in a recordings folder";
    else if (! isRecorderName (file.filename().string()))
        why = path + " is not named as a recording";
    if (! why.empty())
    {
        engine::log().warning ("recorder: " + why + "; the note of an unfinished recording names it, and it is left untouched");
        dropMarker();
        return;
    }
    const auto fixed = wav::repair (file);
    if (fixed.inUse)
    {
        // Another instance is recording it and will complete it: the note is its own.
        engine::log().warning ("recorder: " + fixed.error + "; it is left to that instance");
        return;
    }
    dropMarker();
    if (! fixed.ok)
    {
        engine::log().warning ("recorder: " + fixed.error + "; the note of an unfinished recording names it, and it is left untouched");
        return;
    }
    auto& settings = engine().settings();
    if (slots::findPath (settings, path) >= 0)
        return;
    const std::string name = file.filename().string();
    if (slots::save (settings, name, path) < 0)
        engine::log().warning ("recorder: every recording slot is taken; " + path + " is not listed");
    engine::log().info ("recorder: recovered the unfinished recording " + path + " ("
                        + std::to_string (fixed.frames) + " frames)");
}

std::filesystem::path AudioListenerRecorder::SearchRootPathAndroid() const
{
    std::error_code ec;
    // The error_code form makes a root that cannot be read count as absent instead of throwing.
    for (const auto& root : engine().app().storageRoots)
        if (std::filesystem::is_directory (root, ec))
            return root / "Music" / "Traxelo2";
    return engine().app().dataDir;
}

void AudioListenerRecorder::StartRecording()
{
    if (writer->isOpen())
    {
        // A recording suspended by the pause control is still open: finish it before the next.
        engine::log().info ("recorder: completing the suspended recording " + filepath);
        complete();
    }
    App_Analyti::InsertEvent ("bRec");
    // Must follow complete() above, which may still add its stop entry to the old funnel; this
    // call empties it for the new recording.
    App_Analyti::InitData();
    App_Analyti::dataRecord["RecordStart"] = "start";
    engine::log().info ("alifirst");
    filename = recordingFileName (localTime ? localTime() : nowLocal());
    setListener (1);
    readOutputFormat();                         // the output may have started after the recorder
    if (! StartWriting())
    {
        recOutput = false;
        setListener (0);
        return;
    }
    // Set last, when the file is open. The writer drops blocks while this flag is false.
    recOutput = true;
}

bool AudioListenerRecorder::StartWriting()
{
    // Stored paths are absolute: the list plays them by file address, whatever the working folder.
    std::error_code ec;
    const auto dir = std::filesystem::absolute (SearchRootPathAndroid(), ec);
    filedir = dir.string();
    std::filesystem::create_directories (dir, ec);
    if (ec)
    {
        engine::log().error ("recorder: cannot create the folder " + filedir + ": " + ec.message());
        return false;
    }
    // The format may have changed since start(); the ring is only reallocated if it has become too
    // small.
    writer->prepare (sampleRate, dataSourceLenght);
    const std::string base = filename;
    // Cuts the four characters of ".wav", which recordingFileName() puts at the end. The second
    // try for "a.wav" is then "a_2.wav".
    const std::string stem = base.substr (0, base.size() - 4);
    std::string error;
    for (int suffix = 1; suffix <= maxNameSuffix; ++suffix)
    {
        const std::string name = suffix == 1 ? base : stem + "_" + std::to_string (suffix) + ".wav";
        const auto path = dir / name;
        if (std::filesystem::exists (path, ec))
            continue;
        // The note comes first, so that a crash at any moment after the file exists finds it.
        noteOpenFile (path);
        if (writer->open (path, sampleRate, error))
        {
            filename = name;
            filepath = path.string();
            engine::log().info (filepath);
            return true;
        }
        // No file was opened for the noted path, so the note is withdrawn. If the path exists by
        // now, the failure is treated as a name clash and the next suffix is tried.
        std::filesystem::remove (markerPath(), ec);
        if (! std::filesystem::exists (path, ec))
            break;                              // not a name clash: the folder cannot be written
    }
    engine::log().error ("recorder: " + (error.empty() ? "no free file name for " + base : error));
    return false;
}

void AudioListenerRecorder::noteOpenFile (const std::filesystem::path& path)
{
    // Through a new temporary file renamed into place: a link at either name is never followed.
    const auto marker = markerPath();
    std::string error;
    if (! engine::files::writeReplacing (marker, path.string() + "\n", error, true))
        engine::log().warning ("recorder: cannot note the open recording: " + error + "; a crash would leave it unlisted");
}

void AudioListenerRecorder::StopRecording()
{
    // This also returns for a suspended recording, whose file stays open until it is resumed or
    // completed.
    if (! recOutput)
        return;
    if (! writer->isOpen())
    {
        recOutput = false;                      // the flag was restored with no file behind it
        return;
    }
    complete();
}

// Ends the open recording. The order matters: the writer is closed before the file is listed, and
// the marker is removed last, so that a crash in between leaves the file to be found by
// repairUnfinished().
void AudioListenerRecorder::complete()
{
    App_Analyti::InsertEvent ("bRecStop");
    // The stop step is added only to a funnel that still holds entries; an emptied one is not
    // started again by a lone stop.
    if (! App_Analyti::dataRecord.empty())
    {
        App_Analyti::dataRecord["RecordStop"] = "stop";
        engine::log().info ("stopRec");
    }
    recOutput = false;
    WriteHeader();
    setListener (0);
    SaveRecord();
    std::error_code ec;
    std::filesystem::remove (markerPath(), ec);
}

void AudioListenerRecorder::WriteHeader()
{
    // Closing waits until the writer thread has taken the blocks still queued. An error is logged
    // but does not keep SaveRecord() from listing what was written.
    const auto result = writer->close();
    if (! result.ok)
        engine::log().error ("recorder: " + result.error + "; the recording keeps its first "
                             + std::to_string (result.frames) + " frames");
    engine().resources().releaseUnused();
}

void AudioListenerRecorder::SaveRecord()
{
    if (slots::save (engine().settings(), filename, filepath) < 0)
        engine::log().warning ("recorder: every recording slot is taken; " + filepath + " is not listed");
}

void AudioListenerRecorder::update()
{
    const auto dropped = writer->droppedBlocks();
    // Logs at most once a second, and only the new drops: with 3 reported earlier and 10 now, the
    // message says 7.
    if (writer->isOpen() && dropped > droppedLogged && engine().unscaledTime() - lastDropLog >= 1.0)
    {
        engine::log().warning ("recorder: " + std::to_string (dropped - droppedLogged)
                               + " audio blocks dropped, the writer fell behind");
        droppedLogged = dropped;
        lastDropLog = engine().unscaledTime();
    }
    if (writer->isOpen() && writer->writeFailed())
    {
        engine::log().error ("recorder: recording stopped: " + writer->writeError());
        // AllAudioRecorder compares this count with the last one it saw to notice that the
        // recording ended without its button.
        ++errorStops;
        complete();
    }
    // The writer's own count starts again from 0 with the next file, so the reported part must do
    // so too.
    if (! writer->isOpen())
        droppedLogged = 0;
}

void AudioListenerRecorder::onApplicationQuit()
{
    if (writer->isOpen())
        complete();
}

void AudioListenerRecorder::onDestroy()
{
    // Does nothing if onApplicationQuit() has already completed the file.
    if (writer->isOpen())
        complete();
    if (subscribed && tap.unsubscribe)
        tap.unsubscribe (tapToken);
    subscribed = false;
}
} // namespace recording
