// The headless host: script parsing, the virtual clock, fingers by object name, settings and
// tree dumps, and determinism.
#include "engine/host/headless.h"
#include "engine/core/log.h"
#include "support/log_capture.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace
{
namespace fs = std::filesystem;


// Records the touch events and fixed steps it sees.
struct Probe final : engine::Component
{
    // May be null, in which case add drops the event. Otherwise the vector must outlive the
    // engine.
    std::vector<std::string>* events;
    explicit Probe (std::vector<std::string>* e) : events (e) {}
    void onPress (bool p) override { add (p ? "press" : "release"); }
    void onClick() override { add ("click"); }
    void onDoubleClick() override { add ("double"); }
    // The cast cuts towards zero, so only whole units of a drag are recorded.
    void onDrag (engine::Vec2 d) override { add ("drag " + std::to_string (static_cast<int> (d.x)) + "," + std::to_string (static_cast<int> (d.y))); }
    // The frame number makes the expected lists check when an event came as well as its order.
    void add (const std::string& what) { if (events) events->push_back (what + "@" + std::to_string (engine().frameCount())); }
};

// Toggles a setting on every press, as a pad does.
struct Toggle final : engine::Component
{
    void onPress (bool p) override
    {
        // Releases are ignored, so a full click flips the setting once. A key not set yet counts
        // as 0, and the first press makes it 1.
        if (p)
            engine().settings().setInt (object().name(), (engine().settings().getInt (object().name()) + 1) % 2);
    }
    // The count is kept in the settings so that a settings dump carries it out of the engine.
    void fixedUpdate() override { engine().settings().setInt ("steps", engine().settings().getInt ("steps") + 1); }
};

int perform (const std::string& text, const fs::path& dir, std::vector<std::string>* events = nullptr,
             std::uint64_t readyAtFrame = 0)
{
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript (text, lines, error)) << error;
    engine::EngineConfig cfg;
    cfg.dataDir = dir / "data";
    cfg.freshSettings = true;
    cfg.logToFile = false;
    engine::Engine e (cfg);
    e.registerScreen ("main", 0, [&] (engine::Screen& s) {
        auto& pads = s.createObject ("Pads");
        auto& pad = pads.createChild ("A1");
        pad.addComponent<Toggle>();
        s.createObject ("Stage").createChild ("Probe").addComponent<Probe> (events);
    });
    e.loadScreen (0);
    engine::host::PerformOptions opts;
    engine::host::HeadlessHost host (e, opts);
    if (readyAtFrame > 0)
        host.setReadyCheck ([&e, readyAtFrame] { return e.frameCount() >= readyAtFrame; });
    const int status = host.run (lines);
    return status;
}

std::string readFile (const fs::path& p)
{
    // A file that can't be opened yields an empty string, not an error.
    std::ifstream in (p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
} // namespace

TEST (Script, MalformedLinesAreReportedWithTheirNumber)
{
    struct Case { const char* text; const char* error; };
    const Case cases[] = {
        { "click A1\n", "line 1: the line must start with a time" },
        { "0 log a\n\n# comment\n2.0\n", "line 4: a command must follow the time" },
        { "1 log a\n0.5 log b\n", "line 2: times must not decrease" },
        { "0 set string k \"open\n", "line 1: unterminated quote" },
        { "-1 quit\n", "line 1: the line must start with a time" },
        { "nan quit\n", "line 1: the line must start with a time" },
    };
    for (auto& c : cases)
    {
        std::vector<engine::host::ScriptLine> lines;
        std::string error;
        EXPECT_FALSE (engine::host::parseScript (c.text, lines, error)) << c.text;
        // Searching backwards from position 0 tests for a prefix, so the message may go on after
        // the expected text.
        EXPECT_EQ (error.rfind (c.error, 0), 0u) << "got: " << error;
    }
}

TEST (Script, WordsCommentsAndQuotes)
{
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    ASSERT_TRUE (engine::host::parseScript ("# head\n  0.25  set string name \"two words \\\"q\\\"\"  # tail\n\n1 quit\n", lines, error));
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].lineNumber, 2);
    EXPECT_DOUBLE_EQ (lines[0].time, 0.25);
    // The time is not among the words, the quoted part stays one word with its escaped quotes made
    // plain, and the trailing comment is gone.
    EXPECT_EQ (lines[0].words, (std::vector<std::string> { "set", "string", "name", "two words \"q\"" }));
    EXPECT_EQ (lines[1].words, (std::vector<std::string> { "quit" }));
}

TEST (Perform, UnknownCommandsAndWrongArgumentCountsStopWith2)
{
    const testsupport::ScratchDir scratch ("traxelo-host-args");
    const auto& dir = scratch.path;
    EXPECT_EQ (perform ("0 jump A1\n", dir), 2);
    EXPECT_EQ (perform ("0 click\n", dir), 2);
    EXPECT_EQ (perform ("0 set int k notanumber\n", dir), 2);
    EXPECT_EQ (perform ("0 tilt 0 0\n", dir), 2);
    EXPECT_EQ (perform ("0 key sideways a\n", dir), 2);
    // An unknown object is reported and the line skipped; the run goes on.
    EXPECT_EQ (perform ("0 click Nobody\n0.1 quit\n", dir), 0);
}

TEST (Perform, AudioDeviceChoicesAreCheckedWhenTheScriptIsRead)
{
    const testsupport::ScratchDir scratch ("traxelo-host-audio-device");
    const testsupport::LogCapture log;
    struct Case { const char* line; const char* error; };
    const Case refused[] = {
        { "0 audio-device\n", "audio-device takes 1 to 5 arguments" },
        { "0 audio-device JACK\n", "audio-device takes KEY=VALUE words" },
        { "0 audio-device type=\n", "audio-device takes KEY=VALUE words" },
        { "0 audio-device type=JACK type=ALSA\n", "each key once" },
        { "0 audio-device device=x\n", "audio-device: unknown key device" },
        { "0 audio-device rate=fast\n", "audio-device: rate takes a whole number from 8000 to 384000 (Hz)" },
        { "0 audio-device rate=7999\n", "audio-device: rate takes a whole number" },
        { "0 audio-device buffer=8\n", "audio-device: buffer takes a whole number from 16 to 4096 (frames)" },
        { "0 audio-device buffer=4097\n", "audio-device: buffer takes a whole number" },
    };
    for (const auto& c : refused)
    {
        EXPECT_EQ (perform (std::string (c.line) + "1 quit\n", scratch.path), 2) << c.line;
        EXPECT_TRUE (log.contains (c.error, engine::LogLevel::error)) << c.line;
    }
    // A name with blanks goes in quotes; every key at once is taken. (This host has no audio
    // engine: the line is reported and skipped.)
    EXPECT_EQ (perform ("0 audio-device type=ALSA \"output=default (ALSA)\" input=none rate=48000 buffer=512\n1 quit\n", scratch.path), 0);
    EXPECT_TRUE (log.contains ("audio-device: this build has no audio engine; line skipped", engine::LogLevel::warning));
}

TEST (Perform, FingersByNameDeliverPressClickDragAndDoubleClick)
{
    const testsupport::ScratchDir scratch ("traxelo-host-fingers");
    const auto& dir = scratch.path;
    std::vector<std::string> events;
    // Frames are 1/60 s: 0.1 s is frame 6, 0.2 s frame 12, 0.3 s frame 18.
    // The first click names the object by its path; its release must find the finger again.
    ASSERT_EQ (perform ("0 click Stage/Probe\n"
                        "0.1 down Probe\n0.1 drag Probe 30 -9 3\n0.2 up Probe\n"
                        "0.3 doubleclick Probe\n0.5 quit\n", dir, &events), 0);
    const std::vector<std::string> expected {
        "press@0", "release@1", "click@1",
        // Delivered by the host itself (no touch router here): screen y down becomes UI y up.
        // A finger that dragged is released without a click.
        "press@6", "drag 10,3@6", "drag 10,3@7", "drag 10,3@8", "release@12",
        "press@18", "release@19", "click@19", "press@20", "release@21", "click@21", "double@21",
    };
    EXPECT_EQ (events, expected);
}

TEST (Perform, AnUpOrDragWithNoFingerDownIsReportedAndSkipped)
{
    // `up` and `drag` find the finger by the name its `down` gave: a path stays a path.
    const testsupport::ScratchDir scratch ("traxelo-host-no-finger");
    const testsupport::LogCapture log;
    std::vector<std::string> events;
    EXPECT_EQ (perform ("0 down Stage/Probe\n0.1 up Probe\n0.2 drag Nobody 1 1\n0.3 up Stage/Probe\n0.4 up Stage/Probe\n0.5 quit\n",
                        scratch.path, &events), 0);
    EXPECT_TRUE (log.contains ("line 2: up Probe: no finger is down on Probe, line skipped", engine::LogLevel::warning));
    EXPECT_TRUE (log.contains ("line 3: drag Nobody: no finger is down on Nobody, line skipped", engine::LogLevel::warning));
    EXPECT_TRUE (log.contains ("line 5: up Stage/Probe: no finger is down", engine::LogLevel::warning));
    EXPECT_FALSE (log.contains ("line 4:"));
    const std::vector<std::string> expected { "press@0", "release@18", "click@18" };
    EXPECT_EQ (events, expected);
}

TEST (Perform, SettingsDumpTreeDumpAndTheVirtualClock)
{
    const testsupport::ScratchDir scratch ("traxelo-host-dumps");
    const auto& dir = scratch.path;
    const auto s = (dir / "s.json").string(), t = (dir / "t.json").string();
    // The pad is clicked by its path: the finger is found again by that name and released.
    ASSERT_EQ (perform ("0 set float Volume_A1 0.5\n0 set string name \"x y\"\n0.5 click Pads/A1\n"
                        "1.0 dump-settings " + s + "\n1.0 dump-tree " + t + "\n1.0 quit\n", dir), 0);
    auto settings = nlohmann::json::parse (readFile (s));
    EXPECT_FLOAT_EQ (settings["Volume_A1"].get<float>(), 0.5f);
    EXPECT_EQ (settings["name"], "x y");
    EXPECT_EQ (settings["A1"], 1);
    // One second of virtual time is 100 fixed steps, counted by the component.
    EXPECT_EQ (settings["steps"], 100);
    auto tree = nlohmann::json::parse (readFile (t));
    EXPECT_EQ (tree["objects"][0]["name"], "Pads");
    EXPECT_EQ (tree["objects"][0]["children"][0]["name"], "A1");
    EXPECT_EQ (tree["objects"][0]["children"][0]["active"], true);
}

TEST (Perform, TheSameScriptGivesTheSameResults)
{
    const std::string script = "0 click A1\n0.37 click A1\n0.91 click A1\n3.3 dump-settings OUT\n3.3 quit\n";
    std::string results[2];
    for (int run = 0; run < 2; ++run)
    {
        const testsupport::ScratchDir scratch ("traxelo-host-same" + std::to_string (run));
        const auto& dir = scratch.path;
        std::string text = script;
        text.replace (text.find ("OUT"), 3, (dir / "s.json").string());
        ASSERT_EQ (perform (text, dir), 0);
        results[run] = readFile (dir / "s.json");
    }
    EXPECT_FALSE (results[0].empty());
    EXPECT_EQ (results[0], results[1]);
}

// A drag of many steps is one finger moving a step per frame; it ends when the finger lifts.
TEST (Perform, ADragMovesOneStepPerFrameUntilTheFingerLifts)
{
    const testsupport::ScratchDir scratch ("traxelo-host-drag");
    const auto& dir = scratch.path;
    std::vector<std::string> events;
    // 0.05 s is frame 3: the finger moves on frames 0 to 3, then lifts; 99996 steps are never made.
    ASSERT_EQ (perform ("0 down Probe\n0 drag Probe 100000 0 100000\n0.05 up Probe\n0.2 quit\n", dir, &events), 0);
    // A finger that dragged lifts without a click.
    const std::vector<std::string> expected { "press@0", "drag 1,0@0", "drag 1,0@1", "drag 1,0@2", "drag 1,0@3",
                                              "release@3" };
    EXPECT_EQ (events, expected);
}

// Lines wait until the host is told the screens have started, whatever their time; the run then
// goes on until every line has run.
TEST (Perform, LinesWaitUntilTheScreensHaveStarted)
{
    const testsupport::ScratchDir scratch ("traxelo-host-ready");
    const auto& dir = scratch.path;
    std::vector<std::string> events;
    // 0.1 s is frame 6; the first line waits for frame 5.
    ASSERT_EQ (perform ("0 click Probe\n0.1 click Probe\n", dir, &events, 5), 0);
    const std::vector<std::string> expected { "press@5", "release@6", "click@6", "press@6", "release@7", "click@7" };
    EXPECT_EQ (events, expected);
}
