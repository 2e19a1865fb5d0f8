// The program against hostile input: options the engine refuses, targets that are not regular
// files, a file size limit under the render, text that is not UTF-8, bad arguments, absurd times.
// Each case gives one exit status (0 done, 1 a failure while running, 2 refused before anything
// ran) and one error message, and nothing but a regular file at a target is ever replaced.
#include "support/scratch_dir.h"
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A scratch folder of the test's own, removed with everything in it.
struct Scratch : testsupport::ScratchDir
{
    Scratch() : ScratchDir ("traxelo-hostile") {}
};

std::string readAll (const fs::path& p)
{
    std::ifstream in (p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Result
{
    int status = -1;            // exit status, or 128 + signal
    std::string output;         // stdout and stderr
    int errors = 0;             // lines logged at error level
};

// Runs `traxelo perform` on the script in `dir` with a fresh data folder; `prefix` goes before the
// program on the shell line (a ulimit).
Result perform (const fs::path& dir, const std::string& script, const std::string& args, const std::string& prefix = "")
{
    std::ofstream (dir / "s.perform", std::ios::binary) << script;
    const std::string cmd = "cd '" + dir.string() + "' && " + prefix + " '" TRAXELO_BIN "' perform s.perform --data-dir data --fresh"
                          + " --storage-root none " + args + " > out.txt 2>&1";
    const int raw = std::system (("sh -c \"" + cmd + "\"").c_str());
    Result r;
    r.status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
    r.output = readAll (dir / "out.txt");
    std::istringstream lines (r.output);
    for (std::string line; std::getline (lines, line);)
        r.errors += line.rfind ("[error]", 0) == 0;
    return r;
}

// The first-run tour would cover the screen and take the scripts' first presses.
const std::string seenTour = "--set int mainTutor 1";

std::string firstError (const Result& r)
{
    std::istringstream lines (r.output);
    for (std::string line; std::getline (lines, line);)
        if (line.rfind ("[error]", 0) == 0 || line.rfind ("traxelo perform:", 0) == 0)
            return line;
    return "";
}

struct Case
{
    const char* what;
    std::string script;
    std::string args;
    int status;
    const char* message;        // part of the one error line
};

void runTable (const fs::path& dir, const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        const auto r = perform (dir, c.script, c.args);
        const auto line = firstError (r);
        // The table the notes quote: case, status, message.
        std::cout << "| " << c.what << " | " << r.status << " | " << line << " |\n";
        EXPECT_EQ (r.status, c.status) << c.what << "\n" << r.output;
        EXPECT_NE (line.find (c.message), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_LE (r.errors, 1) << c.what << ": one message for one failure\n" << r.output;
        EXPECT_FALSE (fs::exists (dir / "ran.json")) << c.what << ": a line ran before the script was refused";
    }
}
} // namespace

// Refused before anything runs (status 2): the first line would write ran.json.
TEST (Hostile, BadOptionsAndArgumentsAreRefusedBeforeTheRun)
{
    Scratch s;
    const auto dir = s.path;
    fs::create_directory (dir / "adir");
    ASSERT_EQ (::mkfifo ((dir / "fifo").c_str(), 0644), 0);
    std::ofstream (dir / "text.wav") << "not a sound\n";
    const std::string first = "0 dump-settings ran.json\n";
    const std::string quit = "1 quit\n";
    runTable (dir, {
        { "--render-to in a missing folder", first + quit, "--render-to nowhere/out.wav", 2, "--render-to: cannot create a file in nowhere" },
        { "--render-to a directory", first + quit, "--render-to adir", 2, "adir is a directory, not a regular file" },
        { "--render-to a FIFO", first + quit, "--render-to fifo", 2, "fifo is a FIFO, not a regular file" },
        { "--mic-input missing", first + quit, "--mic-input missing.wav", 2, "microphone file missing.wav" },
        { "--mic-input not a sound", first + quit, "--mic-input text.wav", 2, "not a WAV or MP3 file" },
        { "--rate below 8000", first + quit, "--rate 4000", 2, "--rate takes a whole number from 8000 to 384000" },
        { "--rate absurdly high", first + quit, "--rate 100000000", 2, "--rate takes a whole number from 8000 to 384000" },
        { "--block above the engine's", first + quit, "--block 8192", 2, "--block takes a whole number from 1 to 4096" },
        { "--seconds beyond a day", first + quit, "--seconds 1e9", 2, "--seconds takes a number of seconds from 0 to 86400" },
        { "screenshot with an empty path", first + "0.5 screenshot \"\"\n" + quit, "", 2, "line 2: screenshot takes FILE [W H]" },
        { "screenshot of size 0", first + "0.5 screenshot a.png 0 10\n" + quit, "", 2, "line 2: screenshot takes FILE [W H]" },
        { "dump-tree with an empty path", first + "0.5 dump-tree \"\"\n" + quit, "", 2, "line 2: dump-tree takes FILE: the file name is missing" },
        { "drag by a word", first + "0.5 drag A1 far 0\n" + quit, "", 2, "line 2: drag takes NAME DX DY [STEPS]" },
        { "drag with 0 steps", first + "0.5 drag A1 1 1 0\n" + quit, "", 2, "line 2: drag takes NAME DX DY [STEPS]" },
        { "tilt beyond a float", first + "0.5 tilt 0 0 1e39\n" + quit, "", 2, "line 2: tilt takes X Y Z in g" },
        { "set float beyond a float", first + "0.5 set float k 1e39\n" + quit, "", 2, "line 2: not a number: 1e39" },
        { "set int beyond an int", first + "0.5 set int k 2147483648\n" + quit, "", 2, "line 2: not a whole number" },
        { "set of an unknown type", first + "0.5 set bool k 1\n" + quit, "", 2, "line 2: set takes int|float|string" },
        { "--set int beyond an int", first + quit, "--set int k 2147483648", 2, "--set: not a whole number" },
        { "--set of an unknown type", first + quit, "--set bool k 1", 2, "--set: set takes int|float|string KEY VALUE" },
        { "--set without its value", first + quit, "--set int k", 2, "--set takes int|float|string KEY VALUE" },
        { "key of no key", first + "0.5 key down nokey\n" + quit, "", 2, "line 2: key takes down|up and a key name" },
        { "down at half a point", first + "0.5 down A1 10\n" + quit, "", 2, "line 2: expected X Y in screen pixels" },
        { "a time of 1e300", first + "1e300 quit\n", "", 2, "line 2: the time 1e+300 s is beyond the longest run" },
        { "an unknown command", first + "0.5 jump A1\n" + quit, "", 2, "line 2: unknown command jump" },
    });
}

// The run goes on, and the failure gives status 1 with its one message; the target stays as it was.
TEST (Hostile, TargetsThatAreNotRegularFilesAreRefusedAndLeftAlone)
{
    Scratch s;
    const auto dir = s.path;
    fs::create_directory (dir / "adir");
    ASSERT_EQ (::mkfifo ((dir / "fifo").c_str(), 0644), 0);
    const bool node = ::geteuid() == 0 && ::mknod ((dir / "null").c_str(), S_IFCHR | 0666, ::makedev (1, 3)) == 0;
    std::vector<Case> cases = {
        { "screenshot onto a FIFO", "0.5 screenshot fifo 64 36\n1 quit\n", "", 1, "line 1: screenshot: fifo is a FIFO, not a regular file" },
        { "screenshot onto a directory", "0.5 screenshot adir 64 36\n1 quit\n", "", 1, "line 1: screenshot: adir is a directory" },
        { "dump-settings onto a directory", "0.5 dump-settings adir\n1 quit\n", "", 1, "line 1: dump-settings: adir is a directory" },
        { "dump-tree onto a FIFO", "0.5 dump-tree fifo\n1 quit\n", "", 1, "line 1: dump-tree: fifo is a FIFO" },
        { "dump-settings into a missing folder", "0.5 dump-settings no/such/s.json\n1 quit\n", "", 1, "line 1: dump-settings: cannot create a file in no/such" },
    };
    if (node)
        cases.push_back ({ "screenshot onto a device node", "0.5 screenshot null 64 36\n1 quit\n", "", 1,
                           "line 1: screenshot: null is a character device, not a regular file" });
    else
        std::cout << "device node case skipped: mknod needs root\n";
    runTable (dir, cases);
    EXPECT_EQ (fs::symlink_status (dir / "fifo").type(), fs::file_type::fifo);
    EXPECT_EQ (fs::symlink_status (dir / "adir").type(), fs::file_type::directory);
    if (node)
    {
        EXPECT_EQ (fs::symlink_status (dir / "null").type(), fs::file_type::character);
    }
    EXPECT_TRUE (fs::is_empty (dir / "adir"));
}

// A render that meets a full disk (here a file size limit) ends with a valid, cut file, one error
// and status 1; a run that writes over an earlier render replaces it only when it is complete.
TEST (Hostile, ARenderThatCannotBeWrittenEndsWithAValidCutFile)
{
    Scratch s;
    const auto dir = s.path;
    const std::string script = "0.2 click A1\n10 quit\n";
    // 2048 blocks of 512 bytes: about 6 s of 44.1 kHz stereo (the settings store stays far below).
    const auto r = perform (dir, script, "--render-to out.wav", "ulimit -f 2048;");
    std::cout << "| --render-to past a file size limit | " << r.status << " | " << firstError (r) << " |\n";
    EXPECT_EQ (r.status, 1) << r.output;
    EXPECT_EQ (r.errors, 1) << r.output;
    EXPECT_NE (firstError (r).find ("--render-to: cannot write out.wav: File too large; the render stops here"), std::string::npos) << r.output;
    const auto bytes = readAll (dir / "out.wav");
    ASSERT_GE (bytes.size(), 44u);
    auto get32 = [&] (std::size_t at) {
        return static_cast<std::uint32_t> (static_cast<unsigned char> (bytes[at]))
             | static_cast<std::uint32_t> (static_cast<unsigned char> (bytes[at + 1])) << 8
             | static_cast<std::uint32_t> (static_cast<unsigned char> (bytes[at + 2])) << 16
             | static_cast<std::uint32_t> (static_cast<unsigned char> (bytes[at + 3])) << 24;
    };
    EXPECT_EQ (bytes.substr (0, 4), "RIFF");
    EXPECT_EQ (get32 (40), bytes.size() - 44) << "the header claims what the file holds";
    EXPECT_EQ (get32 (4), bytes.size() - 8);
    EXPECT_EQ ((bytes.size() - 44) % 4, 0u) << "whole frames only";
    EXPECT_LE (bytes.size(), 2048u * 512u);
    EXPECT_GT (bytes.size(), 44u);

    // Without the limit the same run completes, replacing the cut file.
    const auto ok = perform (dir, script, "--render-to out.wav");
    EXPECT_EQ (ok.status, 0) << ok.output;
    EXPECT_GT (fs::file_size (dir / "out.wav"), 44u + 9u * 44100u * 4u);
}

// Text that is not UTF-8 in a setting is dumped as valid JSON with the bad bytes replaced.
TEST (Hostile, DumpsOfTextThatIsNotUtf8AreValidJson)
{
    Scratch s;
    const auto r = perform (s.path, "0.1 set string \xff" "key \xfe\xfdvalue\n0.2 dump-settings s.json\n0.2 dump-tree t.json\n0.3 quit\n", "");
    EXPECT_EQ (r.status, 0) << r.output;
    const auto j = nlohmann::json::parse (readAll (s.path / "s.json"), nullptr, false);
    ASSERT_FALSE (j.is_discarded());
    EXPECT_EQ (j.value ("\xEF\xBF\xBD" "key", std::string()), "\xEF\xBF\xBD\xEF\xBF\xBD" "value");
    EXPECT_FALSE (nlohmann::json::parse (readAll (s.path / "t.json"), nullptr, false).is_discarded());
}

// Lines run only once the main screen is built and started: a click at time 0 reaches the pad,
// and a click on the record button at 0.016 s starts a recording like any other.
TEST (Hostile, TheFirstLinesWaitForTheScreen)
{
    Scratch s;
    const auto r = perform (s.path, "0 click A1\n0.016 click RecButton_Rec\n1 click RecButton_Rec\n1.5 dump-settings s.json\n1.5 quit\n",
                            seenTour);
    EXPECT_EQ (r.status, 0) << r.output;
    EXPECT_EQ (r.output.find ("unknown object"), std::string::npos) << r.output;
    const auto j = nlohmann::json::parse (readAll (s.path / "s.json"));
    EXPECT_EQ (j["A1"], 1);
    EXPECT_EQ (j["Listener"], 0);
    ASSERT_TRUE (j.contains ("SavedSampleName_0")) << j.dump();
}

// --set writes its settings after --fresh has emptied the store and before the screens start, in
// the order given: the first line sees them, and a key set twice keeps the later value.
TEST (Hostile, StartSettingsAreThereAtTheFirstLine)
{
    Scratch s;
    const auto r = perform (s.path, "0 dump-settings s.json\n0 quit\n",
                            "--set int k 1 --set float f 0.25 --set string name Drums --set int k 2 " + seenTour);
    EXPECT_EQ (r.status, 0) << r.output;
    const auto j = nlohmann::json::parse (readAll (s.path / "s.json"));
    EXPECT_EQ (j["k"], 2);
    EXPECT_EQ (j["f"], 0.25);
    EXPECT_EQ (j["name"], "Drums");
    EXPECT_EQ (j["mainTutor"], 1);
}

// Integer settings at the top of their range are bad values: taken into range and logged, never
// overflowing (a sanitizer build reports nothing).
TEST (Hostile, IntegerEdgesAreTakenAsBadValues)
{
    Scratch s;
    const auto r = perform (s.path,
                            "0 set int preset 2147483647\n0 set int A2 2147483647\n0 set int SavedSampleNum 2147483647\n"
                            "0.5 click PresetButton\n0.5 click A2\n0.6 click RecButton_Rec\n1 click RecButton_Rec\n"
                            "1.5 dump-settings s.json\n1.5 quit\n", seenTour);
    EXPECT_EQ (r.status, 0) << r.output;
    EXPECT_EQ (r.output.find ("runtime error"), std::string::npos) << r.output;
    const auto j = nlohmann::json::parse (readAll (s.path / "s.json"));
    EXPECT_EQ (j["preset"], 0);
    EXPECT_EQ (j["A2"], 0);
    EXPECT_EQ (j["SavedSampleNum"], 2147483647);
    EXPECT_TRUE (j.contains ("SavedSampleName_0"));
    EXPECT_NE (r.output.find ("\"preset\" held 2147483647"), std::string::npos) << r.output;
    EXPECT_NE (r.output.find ("pad A2 held 2147483647, taken as 1"), std::string::npos) << r.output;
    EXPECT_NE (r.output.find ("\"SavedSampleNum\" held 2147483647"), std::string::npos) << r.output;
}
