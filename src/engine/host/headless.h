#pragma once
// The headless host: runs the screens on a virtual clock (frames of 1/60 s, fixed steps of
// 0.01 s), faster than real time and deterministic, driven by a performance script. The script
// format is documented in the README ("Performance scripts").
#include "engine/core/engine.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine::host
{
struct PerformOptions
{
    std::filesystem::path script;
    std::filesystem::path dataDir;
    std::filesystem::path assetsDir;
    std::vector<std::filesystem::path> storageRoots;
    std::filesystem::path renderTo;
    std::filesystem::path micInput;
    int rate = 44100;
    int block = 256;
    double seconds = -1.0;          // stop here if no quit came (< 0: after the last line)
    static constexpr double longestRun = 86400.0;   // a day of virtual time: no line or --seconds beyond
    bool realtime = false;
    bool fresh = false;
    int width = 1280, height = 720;
    int memoryMB = 0;               // --memory-mb: the device memory the app sees (0: the machine's)
    // --set TYPE KEY VALUE (repeatable): settings written before the first screen loads, after
    // --fresh has emptied the store, in the order given.
    std::vector<std::pair<std::string, Settings::Value>> settings;
};

// Writes the options' --set settings into the engine's store. Call before the first screen loads.
void applySettings (Engine& engine, const PerformOptions& options);

// Parses the options after "perform SCRIPT". Returns false with a message on a bad option
// (including a rate or block size the audio engine does not take).
bool parsePerformOptions (const std::vector<std::string>& args, PerformOptions& out, std::string& error);

struct ScriptLine
{
    double time = 0.0;
    int lineNumber = 0;
    std::vector<std::string> words;     // the command and its arguments
};

// Splits a script into lines. Words are separated by blanks; a word in double quotes may hold
// blanks (\" and \\ escape). False with "line N: …" on a malformed line.
bool parseScript (const std::string& text, std::vector<ScriptLine>& out, std::string& error);

class HeadlessHost final
{
public:
    static constexpr double frameLength = 1.0 / 60.0;

    HeadlessHost (Engine& engine, PerformOptions options);

    // Exit statuses of a run.
    static constexpr int statusDone = 0;
    static constexpr int statusFailed = 1;      // the run started, and something it was asked failed
    static constexpr int statusRefused = 2;     // nothing ran: a malformed script or unusable options

    // A script command. It runs at the start of the frame whose time reaches the line's time.
    // Return false with an error text when the line cannot be carried out (the run then stops
    // with status 2).
    using Command = std::function<bool (HeadlessHost&, const ScriptLine&, std::string& error)>;
    // Checks a line's arguments when the script is read, before anything runs: false with the
    // error text for a line that is bad in its arguments (the run is refused with status 2).
    using Check = std::function<bool (const ScriptLine&, std::string& error)>;
    // Later modules add their own commands (record, load …). Argument counts, and the arguments
    // themselves through `check`, are checked when the script is read. Observing commands (dumps,
    // screenshots) run at the end of that frame instead, so that they see the world as it is at
    // the line's time.
    static void addCommand (const std::string& name, Command command, int minArgs, int maxArgs,
                            bool atFrameEnd = false, Check check = {});

    // Script lines wait until this says the screens are built and started (the program waits for
    // its main screen); without it they run from the first frame.
    void setReadyCheck (std::function<bool()> ready) { readyCheck = std::move (ready); }

    // Validates every line, then runs the performance. Returns the process exit status
    // (statusDone, statusFailed, statusRefused). Every failure is logged once, as an error.
    int run (const std::vector<ScriptLine>& script);
    // Commands report a failure that does not stop the run (a dump or a screenshot that could
    // not be written): logged once, and the run ends with statusFailed.
    void reportFailure (int lineNumber, const std::string& error);

    Engine& engine() noexcept { return eng; }
    const PerformOptions& options() const noexcept { return opts; }

    // Fingers, for commands. A finger stays on the object named when it went down. An object
    // without a visible touch area gets its events straight from the host: press, release and
    // click, drags in UI units with y up (as the router gives them), and double clicks.
    // `name` is the script's name for the object ("A/B"); later commands find the finger by it.
    void fingerDown (const std::string& name, SceneObject& object, std::optional<Vec2> at);
    // Returns whether the finger went through the touch router (false when it was delivered
    // straight to the object, or when no finger was down on it).
    bool fingerUp (const std::string& name, bool allowClick = true);
    // True if a finger is down under this script name; otherwise the line is reported (with its
    // number and command) and the caller skips it.
    bool fingerIsDown (const std::string& name, int lineNumber, const char* command);
    void fingerMove (const std::string& name, Vec2 delta);
    // A drag: the finger moves by `step` now and on each of the next `steps` - 1 frames. One entry
    // however many steps; it ends early when the finger lifts.
    void fingerMoveSteps (const std::string& name, Vec2 step, int steps);
    // Runs `fn` at the start of the frame `framesFromNow` frames later (1 = the next frame).
    void later (int framesFromNow, std::function<void()> fn);
    // Resolves an object by script name; logs "unknown object" and returns nullptr if missing.
    SceneObject* object (const std::string& name, int lineNumber);

private:
    struct Finger { int id; SceneObject* object; Vec2 pos; bool routed; bool dragged = false; };
    // A drag in progress: one finger moving by `step` on each of the next `remaining` frames.
    struct Motion { std::string name; Vec2 step; int remaining; };
    void runFrameStart();
    void runFrameEnd();
    bool runLine (const ScriptLine& line);
    bool validate (const std::vector<ScriptLine>& script);
    bool startAudio();
    bool ready();

    Engine& eng;
    PerformOptions opts;
    std::map<std::string, Finger> fingers;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> pending;
    std::vector<Motion> motions;
    std::function<bool()> readyCheck;
    bool isReady = false;
    const std::vector<ScriptLine>* lines = nullptr;
    std::size_t nextLine = 0;
    std::vector<const ScriptLine*> observers;
    double virtualTime = 0.0;
    double lastLineAt = 0.0;                // the virtual time at which the latest line ran
    bool stop = false;
    int status = 0;
};

// Writes every persistent setting as one JSON object; the tree of the screens as JSON. Text that is
// not valid UTF-8 (a key or value set by a script or found in the store) is written with the bad
// bytes replaced. The file is written beside its target and renamed into place; a target that is
// not a regular file is refused. False with the reason.
bool dumpSettings (Engine& engine, const std::filesystem::path& file, std::string& error);
bool dumpTree (Engine& engine, const std::filesystem::path& file, std::string& error);
// The same as JSON text.
std::string settingsJson (Engine& engine);
} // namespace engine::host
