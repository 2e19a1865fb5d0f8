// The mix recorder on a small engine tree: file names and folders, slots, the states, quitting,
// the repair of a recording cut short, and what happens when the file cannot be written.
#include "engine/core/log.h"
#include "shell/app_analyti.h"
#include "recording/slots.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using recording::slots::nameKey;
using recording::slots::pathKey;

namespace
{
// Takes calendar values as a person writes them and shifts the two that std::tm counts
// differently: years from 1900 and months from 0. May 2021 becomes tm_year 121 and tm_mon 4. The
// remaining fields, such as the weekday, stay zero, and nothing here normalizes or checks the
// ranges.
std::tm at (int year, int month, int day, int hour, int minute, int second)
{
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}
} // namespace

// The name carries no mark for morning or afternoon, so 15:04:05 and 03:04:05 on one day give the
// same text. The number at the end has to tell such recordings apart, which is what
// NameClashesGetANumber relies on. A suffix of 1 adds nothing to the name; 2 and 13 appear as "_2"
// and "_13".
TEST (RecorderName, FormatUsesTheTwelveHourClock)
{
    struct Case { std::tm t; int suffix; const char* name; };
    const Case cases[] = {
        { at (2021, 5, 17, 15, 4, 5), 1, "TRAXELO_2_05-17-21_03-04-05.wav" },
        { at (2021, 5, 17, 3, 4, 5), 1, "TRAXELO_2_05-17-21_03-04-05.wav" },       // twelve hours earlier
        { at (2000, 1, 2, 0, 0, 0), 1, "TRAXELO_2_01-02-00_12-00-00.wav" },        // midnight is 12
        { at (2099, 12, 31, 12, 59, 59), 1, "TRAXELO_2_12-31-99_12-59-59.wav" },   // noon is 12
        { at (2021, 5, 17, 15, 4, 5), 2, "TRAXELO_2_05-17-21_03-04-05_2.wav" },
        { at (2021, 5, 17, 15, 4, 5), 13, "TRAXELO_2_05-17-21_03-04-05_13.wav" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (recording::recordingFileName (c.t, c.suffix), c.name);
}

// Walks one start and stop with no audio in between, so what is checked comes from the two calls
// themselves: the flag, the Listener setting, the analytics entries, the slot, the log lines and
// the marker.
TEST (Recorder, StopRightAfterStartGivesAnEmptyValidFile)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path);
    auto& s = rig.settings();
    // The fallback of -1 tells a stored 0 from a key that was never written: building the rig must
    // already have set Listener to 0.
    EXPECT_EQ (s.getInt ("Listener", -1), 0);
    EXPECT_EQ (rig.manual.subscriptions, 1);

    rig.rec->StartRecording();
    EXPECT_TRUE (rig.rec->recOutput);
    EXPECT_EQ (s.getInt ("Listener"), 1);
    // The whole map is compared, so after a start it must hold this single entry. After the stop
    // only the RecordStop entry is looked at, and at() throws if it is absent.
    EXPECT_EQ (App_Analyti::dataRecord, (std::map<std::string, std::string> { { "RecordStart", "start" } }));
    rig.rec->StopRecording();
    EXPECT_FALSE (rig.rec->recOutput);
    EXPECT_EQ (s.getInt ("Listener"), 0);
    EXPECT_EQ (App_Analyti::dataRecord.at ("RecordStop"), "stop");

    const auto path = rig.dataDir() / "TRAXELO_2_05-17-21_03-04-05.wav";
    EXPECT_EQ (rig.rec->filepath, path.string());
    EXPECT_EQ (rig.rec->filename, "TRAXELO_2_05-17-21_03-04-05.wav");
    const auto wav = rectest::readWav (path);
    ASSERT_TRUE (wav.header);
    EXPECT_EQ (wav.bytes.size(), 44u);
    // The RIFF chunk size leaves out the first 8 bytes of the file, so a bare 44-byte header gives
    // 36, and in general it is 36 plus the data size.
    EXPECT_EQ (wav.header->chunkSize, 36u);
    EXPECT_EQ (wav.header->dataSize, 0u);
    EXPECT_EQ (s.getString (nameKey (0)), "TRAXELO_2_05-17-21_03-04-05.wav");
    EXPECT_EQ (s.getString (pathKey (0)), path.string());
    EXPECT_EQ (s.getInt ("SavedSampleNum"), 1);
    EXPECT_TRUE (rig.log.contains ("alifirst"));
    EXPECT_TRUE (rig.log.contains ("stopRec"));
    EXPECT_TRUE (rig.log.contains (path.string()));
    // The marker stands for a recording that was not finished. If it survived a normal stop, the
    // next start would take this file for one cut short.
    EXPECT_FALSE (std::filesystem::exists (rig.rec->markerPath()));
}

// Follows known values from the feed to the bytes on disk at a rate of 48000. 48000 frames of two
// 16-bit samples are 48000 * 4 = 192000 bytes, which is both the data size and, for one second,
// the byte rate.
TEST (Recorder, EdgeValuesAndRateReachTheFile)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path, {}, 48000);
    rig.rec->StartRecording();
    rig.manual.feed (1.0f, 100);
    rig.manual.feed (-1.0f, 100);
    rig.manual.feed (0.5f, 47800);                  // one second in all
    rig.rec->StopRecording();
    const auto wav = rectest::readWav (rig.rec->filepath);
    ASSERT_TRUE (wav.header);
    EXPECT_EQ (wav.header->sampleRate, 48000u);
    EXPECT_EQ (wav.header->byteRate, 192000u);
    EXPECT_EQ (wav.header->dataSize, 192000u);
    EXPECT_EQ (wav.bytes.size(), 44u + 192000u);
    // Indices count single samples, two to a frame: the 100 frames at +1 fill 0 to 199, those at
    // -1 fill 200 to 399, and 0.5 starts at 400. Full-scale input comes back as 31128 and -31128,
    // not 32767, while 0.5 * 32767 = 16383.5 is cut to 16383.
    EXPECT_EQ (wav.samples[0], 31128);
    EXPECT_EQ (wav.samples[199], 31128);
    EXPECT_EQ (wav.samples[200], -31128);
    EXPECT_EQ (wav.samples[399], -31128);
    EXPECT_EQ (wav.samples[400], 16383);
    EXPECT_EQ (wav.samples.back(), 16383);
}

// The cases take roots away from the front of the list one at a time, so each one shows the next
// root taking over. With none present the file goes to the data folder directly, with no
// Music/Traxelo2 below it.
TEST (Recorder, FolderIsTheFirstStorageRootThatExists)
{
    struct Case
    {
        std::vector<const char*> present;           // roots that exist, of ext, sd0, sd
        const char* folder;                         // where the file goes, relative to the scratch dir
    };
    const Case cases[] = {
        { { "ext", "sd0", "sd" }, "ext/Music/Traxelo2" },
        { { "sd0", "sd" }, "sd0/Music/Traxelo2" },
        { { "sd" }, "sd/Music/Traxelo2" },
        { {}, "data" },
    };
    for (const auto& c : cases)
    {
        rectest::ScratchDir d;
        // Only the root itself is created here. Music/Traxelo2 below it is left for the recorder
        // to make.
        for (const char* p : c.present)
            std::filesystem::create_directories (d.path / p);
        rectest::RecorderRig rig (d.path, { d.path / "ext", d.path / "sd0", d.path / "sd" });
        rig.rec->StartRecording();
        rig.rec->StopRecording();
        const auto expected = d.path / c.folder / "TRAXELO_2_05-17-21_03-04-05.wav";
        EXPECT_TRUE (std::filesystem::is_regular_file (expected)) << c.folder;
        EXPECT_EQ (rig.settings().getString (pathKey (0)), expected.string()) << c.folder;
    }
}

// Hours 15 and 3 format to the same twelve-hour name, so the four recordings all want one file
// name. The first gets it bare and the others count on with 2, 3 and 4.
TEST (Recorder, NameClashesGetANumber)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path);
    std::vector<std::string> names;
    for (int hour : { 15, 15, 3, 15 })          // same second twice, then twelve hours apart
    {
        rig.clock.tm_hour = hour;
        rig.rec->StartRecording();
        rig.manual.feed (0.1f, 10);
        rig.rec->StopRecording();
        names.push_back (rig.rec->filename);
    }
    EXPECT_EQ (names, (std::vector<std::string> { "TRAXELO_2_05-17-21_03-04-05.wav", "TRAXELO_2_05-17-21_03-04-05_2.wav",
                                                  "TRAXELO_2_05-17-21_03-04-05_3.wav", "TRAXELO_2_05-17-21_03-04-05_4.wav" }));
    // Reading 10 frames back from each of the four files shows that no later recording overwrote
    // or extended an earlier one.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rig.settings().getString (nameKey (i)), names[static_cast<std::size_t> (i)]);
        EXPECT_EQ (rectest::readWav (rig.dataDir() / names[static_cast<std::size_t> (i)]).frames(), 10u);
    }
}

// Slots 0 to 2 are occupied by writing their name keys alone, with no path, so a slot counts as
// taken once it has a name. The next recording must land in slot 3.
TEST (Recorder, SlotsFillTheFirstGapAndStopAtAHundred)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path);
    auto& s = rig.settings();
    for (int i = 0; i < 3; ++i)
        s.setString (nameKey (i), "old" + std::to_string (i));
    // 41 deliberately disagrees with the three occupied slots. Ending at 42 with the name in slot
    // 3 shows that the number is raised by one from its stored value, and that it does not choose
    // the slot.
    s.setInt ("SavedSampleNum", 41);
    rig.rec->StartRecording();
    rig.rec->StopRecording();
    EXPECT_EQ (s.getString (nameKey (3)), rig.rec->filename);
    EXPECT_EQ (s.getInt ("SavedSampleNum"), 42);

    // Starts at 4 because the recording above took slot 3. After the loop slots 0 to 99 are
    // occupied and there is no gap left.
    for (int i = 4; i < 100; ++i)
        s.setString (nameKey (i), "old" + std::to_string (i));
    rig.clock.tm_sec = 6;
    rig.rec->StartRecording();
    rig.manual.feed (0.2f, 5);
    rig.rec->StopRecording();
    EXPECT_EQ (s.getInt ("SavedSampleNum"), 42);                   // nothing stored
    // Slot 100 would be the first one past the end; a search that ran on instead of giving up
    // would have written it.
    EXPECT_FALSE (s.hasKey (nameKey (100)));
    EXPECT_EQ (rectest::readWav (rig.rec->filepath).frames(), 5u);  // the file is complete all the same
}

// The pause control works only through recOutput: it saves the flag, clears it and later puts the
// saved value back. The file stays open throughout, so both stretches end up in one recording and
// one slot.
TEST (Recorder, PauseLeavesThePausedStretchOut)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path);
    rig.rec->StartRecording();
    rig.manual.feed (0.25f, 300);
    const bool saved = rig.rec->recOutput;          // what the pause control does
    rig.rec->recOutput = false;
    rig.manual.feed (0.75f, 500);
    rig.rec->StopRecording();                       // does nothing while suspended
    // StopRecording goes by recOutput, not by whether a file is open. A stop during a pause
    // therefore neither closes the file nor stores a slot, and the recording can still be resumed.
    EXPECT_TRUE (rig.rec->fileOpen());
    EXPECT_FALSE (rig.settings().hasKey (nameKey (0)));
    rig.rec->recOutput = saved;
    rig.manual.feed (-0.25f, 200);
    rig.rec->StopRecording();

    const auto wav = rectest::readWav (rig.rec->filepath);
    // 300 frames before the pause and 200 after it make 500. Sample 599 is the last of the first
    // stretch (2 * 300 - 1) and 600 the first of the second, so they meet without a gap. 0.25 *
    // 32767 = 8191.75 is cut toward zero, giving 8191 and -8191.
    ASSERT_EQ (wav.frames(), 500u);
    EXPECT_EQ (wav.samples[599], 8191);
    EXPECT_EQ (wav.samples[600], -8191);
    // 0.75 * 32767 = 24575.25 is cut to 24575, the value the paused blocks would have left had one
    // of them reached the file.
    for (auto v : wav.samples)
        EXPECT_NE (v, 24575);
    EXPECT_EQ (rig.settings().getString (nameKey (0)), rig.rec->filename);
    EXPECT_EQ (recording::slots::count (rig.settings()), 1);
}

// Quitting differs from StopRecording in that it completes the file even with recOutput false.
// Otherwise quitting during a pause would leave the recording without its slot. 1000 frames of 4
// bytes give the 4000 expected in both runs.
TEST (Recorder, QuitCompletesTheFileWhileRecordingOrSuspended)
{
    for (bool suspended : { false, true })
    {
        rectest::ScratchDir d;
        rectest::RecorderRig rig (d.path);
        rig.rec->StartRecording();
        rig.manual.feed (0.5f, 1000);
        if (suspended)
            rig.rec->recOutput = false;
        rig.eng->quit();
        EXPECT_FALSE (rig.rec->fileOpen());
        EXPECT_EQ (rig.settings().getInt ("Listener"), 0);
        EXPECT_EQ (rig.settings().getString (nameKey (0)), rig.rec->filename) << suspended;
        const auto wav = rectest::readWav (rig.rec->filepath);
        ASSERT_TRUE (wav.header);
        EXPECT_EQ (wav.header->dataSize, 4000u) << suspended;
    }
}

TEST (Recorder, DestroyingTheScreenCompletesTheFile)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path);
    rig.rec->StartRecording();
    rig.manual.feed (0.5f, 64);
    // The path is copied before the object is destroyed, so the checks after the tick need nothing
    // from the recorder.
    const std::string path = rig.rec->filepath;
    rig.rec->object().destroy();
    // The checks on the unsubscription and the finished file come after one engine tick, not
    // straight after destroy().
    rig.eng->tick (1.0 / 60.0);
    EXPECT_EQ (rig.manual.unsubscriptions, 1);
    EXPECT_EQ (rig.settings().getString (pathKey (0)), path);
    EXPECT_EQ (rectest::readWav (path).header->dataSize, 256u);
    rig.manual.feed (0.5f, 64);                     // a late block finds the writer closed
    EXPECT_EQ (rectest::readWav (path).frames(), 64u);
}

// A suspended recording still owns its open file. Starting again must complete and list that file
// before opening the next one, so the first takes slot 0 and the second slot 1, each with only its
// own frames (10 and 20).
TEST (Recorder, RecordAgainWhileSuspendedFinishesTheFirst)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path);
    rig.rec->StartRecording();
    rig.manual.feed (0.5f, 10);
    const auto first = rig.rec->filepath;
    rig.rec->recOutput = false;
    rig.clock.tm_sec = 9;
    rig.rec->StartRecording();
    rig.manual.feed (0.5f, 20);
    rig.rec->StopRecording();
    EXPECT_EQ (rig.settings().getString (pathKey (0)), first);
    EXPECT_EQ (rig.settings().getString (pathKey (1)), rig.rec->filepath);
    EXPECT_EQ (rectest::readWav (first).frames(), 10u);
    EXPECT_EQ (rectest::readWav (rig.rec->filepath).frames(), 20u);
}

// What a crash leaves: the marker naming the open file, and the file with the header written at
// its creation, 1000 frames and half a frame more.
TEST (Recorder, AnUnfinishedRecordingIsRepairedAndListedAtStart)
{
    rectest::ScratchDir d;
    const auto folder = d.path / "sd" / "Music" / "Traxelo2";
    std::filesystem::create_directories (folder);
    std::filesystem::create_directories (d.path / "data");
    const auto path = folder / "TRAXELO_2_05-17-21_03-04-05.wav";
    // Rewrites the file and the marker for each case, since the repair in the previous round
    // shortened the one and removed the other. Both streams are closed by the time the lambda
    // returns, so the rig built next finds the full contents on disk.
    auto leaveCrash = [&] {
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        const auto stale = recording::wav::makeHeader (48000, 44);
        out.write (reinterpret_cast<const char*> (stale.data()), 44);
        // 4000 bytes are 1000 whole frames and the 2 extra are half a frame. The repair must cut
        // those 2 off, leaving 44 + 4000 bytes with a header that says 4000.
        out << std::string (4000 + 2, '\x11');
        std::ofstream (d.path / "data" / "recording.open") << path.string() << '\n';
    };
    struct Case { const char* what; bool alreadyListed; };
    for (const Case c : { Case { "not listed yet", false }, Case { "slot stored before the crash", true } })
    {
        leaveCrash();
        // In the second case the slot is already in the settings, as when the crash falls between
        // storing the slot and removing the marker. The repair must recognize the recording and
        // keep the count at 1 instead of listing it twice.
        rectest::RecorderRig rig (d.path, { d.path / "sd" }, 44100, [&] (engine::Settings& s) {
            if (c.alreadyListed)
                recording::slots::save (s, path.filename().string(), path.string());
        });
        EXPECT_FALSE (std::filesystem::exists (rig.rec->markerPath())) << c.what;
        EXPECT_EQ (recording::slots::count (rig.settings()), 1) << c.what;
        EXPECT_EQ (rig.settings().getString (pathKey (0)), path.string()) << c.what;
        EXPECT_EQ (rig.settings().getString (nameKey (0)), "TRAXELO_2_05-17-21_03-04-05.wav") << c.what;
        const auto wav = rectest::readWav (path);
        ASSERT_TRUE (wav.header);
        EXPECT_EQ (wav.bytes.size(), 44u + 4000u) << c.what;
        EXPECT_EQ (wav.header->dataSize, 4000u) << c.what;
        EXPECT_EQ (wav.header->sampleRate, 48000u) << c.what;      // the file's own rate, not the engine's
        if (! c.alreadyListed)      // the line reports the recording added to the list
        {
            EXPECT_TRUE (rig.log.contains ("recovered the unfinished recording")) << c.what;
        }
    }

    // A marker whose file is gone is dropped quietly.
    std::filesystem::remove (path);
    std::ofstream (d.path / "data" / "recording.open") << path.string() << '\n';
    rectest::RecorderRig rig (d.path, { d.path / "sd" });
    EXPECT_FALSE (std::filesystem::exists (rig.rec->markerPath()));
    EXPECT_EQ (recording::slots::count (rig.settings()), 0);
}

// The repair at start touches only the recorder's own files. A marker that names anything else
// (another program's file, a text file, a file of zeros, a link, a file outside the recordings
// folders or not named as a recording) leaves it exactly as it was, with a warning; the marker
// goes. A file another instance is still recording (it holds the file's lock) is left to it,
// marker and all.
TEST (Recorder, TheRepairAtStartLeavesEverythingButItsOwnFilesUntouched)
{
    enum Content { cutRecording, shortText, zeros, otherWav, linkOutside };
    struct Case
    {
        const char* what;
        Content content;
        const char* where;          // relative to the scratch folder
        bool repaired;
    };
    const std::string name = "TRAXELO_2_05-17-21_03-04-05.wav";
    const std::string music = "sd/Music/Traxelo2/";
    // The last three cases hold the same bytes as the two that are repaired, so only the folder or
    // the name can rule them out. The four before them have an accepted folder and name, and there
    // the content or the link decides.
    const Case cases[] = {
        { "the recorder's own cut recording", cutRecording, "sd/Music/Traxelo2/TRAXELO_2_05-17-21_03-04-05.wav", true },
        { "its own, in the data folder", cutRecording, "data/TRAXELO_2_05-17-21_03-04-05.wav", true },
        { "a short text file", shortText, "sd/Music/Traxelo2/TRAXELO_2_05-17-21_03-04-05.wav", false },
        { "a file that starts with zeros", zeros, "sd/Music/Traxelo2/TRAXELO_2_05-17-21_03-04-05.wav", false },
        { "another program's WAV", otherWav, "sd/Music/Traxelo2/TRAXELO_2_05-17-21_03-04-05.wav", false },
        { "a link to a file outside", linkOutside, "sd/Music/Traxelo2/TRAXELO_2_05-17-21_03-04-05.wav", false },
        { "its own kind, outside the folders", cutRecording, "elsewhere/TRAXELO_2_05-17-21_03-04-05.wav", false },
        { "its own kind, under another name", cutRecording, "sd/Music/Traxelo2/notes.wav", false },
        { "the log", cutRecording, "data/traxelo.log", false },
    };
    for (const auto& c : cases)
    {
        rectest::ScratchDir d;
        std::filesystem::create_directories (d.path / "sd" / "Music" / "Traxelo2");
        std::filesystem::create_directories (d.path / "data");
        const auto file = d.path / c.where;
        std::filesystem::create_directories (file.parent_path());
        const auto outside = d.path / "outside.wav";
        const auto stale = recording::wav::makeHeader (48000, 44);
        auto write = [] (const std::filesystem::path& p, const std::vector<std::uint8_t>& head, std::size_t extra) {
            std::ofstream out (p, std::ios::binary | std::ios::trunc);
            out.write (reinterpret_cast<const char*> (head.data()), static_cast<std::streamsize> (head.size()));
            out << std::string (extra, '\x11');
        };
        std::vector<std::uint8_t> other (stale.begin(), stale.end());
        // In the 44-byte WAV header, byte 22 is the low byte of the channel count and byte 32 that
        // of the frame size: 1 channel of 2 bytes makes 2.
        other[22] = 1;                          // mono, 16-bit: not the recorder's layout
        other[32] = 2;
        switch (c.content)
        {
            case cutRecording: write (file, { stale.begin(), stale.end() }, 4002); break;
            case shortText: std::ofstream (file) << "hello\n"; break;
            // As long as a cut recording, 44 + 4002 bytes, so the length cannot give it away; only
            // the missing header does.
            case zeros: write (file, std::vector<std::uint8_t> (44, 0), 4002); break;
            case otherWav: write (file, other, 4002); break;
            case linkOutside:
                write (outside, { stale.begin(), stale.end() }, 4002);
                std::filesystem::create_symlink (outside, file);
                break;
        }
        // For a link, the file to watch is its target, because that is what a repair writing
        // through the link would change. The link itself is checked at the end.
        const auto watched = c.content == linkOutside ? outside : file;
        // This must be read before the rig is built, since building the rig runs the repair.
        const auto before = rectest::readBytes (watched);
        std::ofstream (d.path / "data" / "recording.open") << file.string() << '\n';
        rectest::RecorderRig rig (d.path, { d.path / "sd" });
        EXPECT_FALSE (std::filesystem::exists (rig.rec->markerPath())) << c.what;
        EXPECT_EQ (recording::slots::count (rig.settings()), c.repaired ? 1 : 0) << c.what;
        const auto after = rectest::readBytes (watched);
        if (c.repaired)
        {
            EXPECT_EQ (after.size(), 44u + 4000u) << c.what;
            EXPECT_EQ (rectest::readWav (file).header->dataSize, 4000u) << c.what;
            EXPECT_EQ (rig.settings().getString (pathKey (0)), file.string()) << c.what;
        }
        else
        {
            EXPECT_EQ (after, before) << c.what;
            EXPECT_TRUE (rig.log.contains ("it is left untouched", engine::LogLevel::warning)) << c.what;
        }
        if (c.content == linkOutside)
        {
            EXPECT_TRUE (std::filesystem::is_symlink (file)) << c.what;
        }
    }
}

TEST (Recorder, TheMarkerHoldsAnyPathAndIsNeverFollowed)
{
    // A storage root whose name holds a newline: the note still names the file, and the repair
    // after a crash finds it.
    rectest::ScratchDir d;
    const auto root = d.path / "sd\ncard";
    std::filesystem::create_directories (root);
    std::filesystem::create_directories (d.path / "data");
    std::filesystem::path written;
    {
        rectest::RecorderRig rig (d.path, { root });
        // A link where the note's temporary file or the note itself would go is not written through.
        const auto victim = d.path / "victim.txt";
        std::ofstream (victim) << "keep";
        // The links are placed after the rig is built, because a marker present earlier would be
        // handled by the repair at start. They are in place when StartRecording writes its note,
        // and that is the step under test.
        std::filesystem::create_symlink (victim, rig.rec->markerPath());
        std::filesystem::create_symlink (victim, rig.rec->markerPath().string() + ".new");
        rig.rec->StartRecording();
        ASSERT_TRUE (rig.rec->fileOpen());
        written = rig.rec->filepath;
        // The target keeps its four bytes and the marker is no longer a link, so the note replaced
        // the link rather than being written into the file behind it.
        EXPECT_EQ (rectest::readBytes (victim), std::vector<std::uint8_t> ({ 'k', 'e', 'e', 'p' }));
        EXPECT_FALSE (std::filesystem::is_symlink (rig.rec->markerPath()));
        rig.manual.feed (0.5f, 100);
        // As a crash leaves it: the file open, the note in place. A second instance starting now
        // must leave the file to the first.
        {
            // Both instances run in this one process, so the check depends on a lock that also
            // conflicts between two separate opens within a process, as flock does. POSIX record
            // locks taken with fcntl would not stop the second instance here.
            rectest::RecorderRig second (d.path, { root });
            EXPECT_TRUE (std::filesystem::exists (second.rec->markerPath()));
            EXPECT_EQ (recording::slots::count (second.settings()), 0);
            EXPECT_TRUE (second.log.contains ("being recorded by another running instance", engine::LogLevel::warning));
        }
        // The first dies here without completing: the writer's lock goes with the process, so
        // hand the file over as the kill would (close without the final header or slot).
        rig.rec->mixWriter().close();
    }
    // Makes sure the newline really is part of the recorded path; without it the rest would pass
    // without testing anything special.
    ASSERT_NE (written.string().find ('\n'), std::string::npos);
    // The marker is written afresh, so the result does not depend on what tearing down the first
    // rig did with it. The path has a newline inside and one more at the end, so a reader that
    // stopped at the first newline would look for the wrong file.
    std::ofstream out (d.path / "data" / "recording.open", std::ios::trunc);
    out << written.string() << '\n';
    // Closed by hand because the stream lives to the end of the test, and the text could otherwise
    // still sit in its buffer when the next rig reads the marker.
    out.close();
    rectest::RecorderRig next (d.path, { root });
    EXPECT_FALSE (std::filesystem::exists (next.rec->markerPath()));
    ASSERT_EQ (recording::slots::count (next.settings()), 1);
    EXPECT_EQ (next.settings().getString (pathKey (0)), written.string());
}

TEST (Recorder, AFolderThatCannotBeMadeRefusesToRecord)
{
    rectest::ScratchDir d;
    std::filesystem::create_directories (d.path / "sd");
    // A plain file named Music makes creating Music/Traxelo2 fail even though the root exists. The
    // recorder must refuse rather than fall back to the data folder, and the later block and stop
    // must leave no slot.
    std::ofstream (d.path / "sd" / "Music") << "a file where the folder should be";
    rectest::RecorderRig rig (d.path, { d.path / "sd" });
    rig.rec->StartRecording();
    EXPECT_FALSE (rig.rec->recOutput);
    EXPECT_FALSE (rig.rec->fileOpen());
    EXPECT_EQ (rig.settings().getInt ("Listener"), 0);
    EXPECT_TRUE (rig.log.contains ("cannot create the folder"));
    rig.manual.feed (0.5f, 10);
    rig.rec->StopRecording();
    EXPECT_FALSE (rig.settings().hasKey (nameKey (0)));
}

// A file size limit stands in for a full disk: the recording stops by itself on the next frame,
// the error is logged, and the file up to that point is a valid WAV in the list.
TEST (Recorder, FullDiskStopsTheRecordingAndKeepsTheFile)
{
    rectest::ScratchDir d;
    rectest::RecorderRig rig (d.path);
    rig.rec->StartRecording();
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error instead, which is the path to be tested.
    std::signal (SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // The limit is 44 + 10000 + 1 = 10045 bytes, one byte past a whole frame. The writer can thus
    // leave a broken frame at the end, and the finished file must still be cut back to 10044
    // bytes. Only the soft limit is lowered, so it can be raised again afterwards.
    lim.rlim_cur = 44 + 4 * 2500 + 1;
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &lim), 0);
    // 20 blocks of 256 frames are 5120 frames or 20480 bytes, about twice what the limit lets
    // through.
    for (int i = 0; i < 20; ++i)
        rig.manual.feed (0.5f, 256);
    // The write fails on the writer thread, so the test waits for the failure to show, for about
    // ten seconds at least before giving up. Without the wait, the tick below could run before
    // there is an error to notice.
    for (int i = 0; i < 10000 && ! rig.rec->mixWriter().writeFailed(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    // The recorder acts on the failure during this tick, while the limit still holds, so
    // completing the file has to work on a disk that is still full.
    rig.eng->tick (1.0 / 60.0);
    // The limit and the signal setting apply to the whole process. They are put back before the
    // second recording, which could otherwise run into the same limit, as could later tests.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, SIG_DFL);

    EXPECT_EQ (rig.rec->stopsOnError(), 1);
    EXPECT_FALSE (rig.rec->recOutput);
    EXPECT_FALSE (rig.rec->fileOpen());
    EXPECT_EQ (rig.settings().getInt ("Listener"), 0);
    EXPECT_TRUE (rig.log.contains ("recording stopped"));
    EXPECT_EQ (rig.settings().getString (pathKey (0)), rig.rec->filepath);
    const auto wav = rectest::readWav (rig.rec->filepath);
    ASSERT_TRUE (wav.header);
    EXPECT_EQ (wav.bytes.size(), 44u + 4 * 2500);
    EXPECT_EQ (wav.header->dataSize, 4u * 2500);

    // The app goes on: the next recording works.
    rig.clock.tm_sec = 30;
    rig.rec->StartRecording();
    rig.manual.feed (0.5f, 8);
    rig.rec->StopRecording();
    EXPECT_EQ (rectest::readWav (rig.rec->filepath).frames(), 8u);
}
