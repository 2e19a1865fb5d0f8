/*
 * Plays a timed script against the engine. The text is parsed into lines, and run() validates the
 * whole script before it starts audio or ticks a frame; it then counts frames and derives the
 * virtual clock from that count. The tick comes back through two hooks set in the constructor: the
 * start hook runs deferred actions, drags and the lines now due, and the end hook runs the lines
 * that observe the finished frame. Handlers, argument counts and checks sit in one command table.
 * A refused line stops the run, while a reported failure changes the result and lets the run go
 * on.
 */
#include "engine/host/headless.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/host/hooks.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <thread>

namespace engine::host
{
namespace
{
// One row of the command table. It is an aggregate, so a row lists its fields in this order and
// may leave out the last two. minArgs and maxArgs count the words after the command name, and
// atFrameEnd moves a line from the start of its frame to the end of the same frame.
struct CommandEntry
{
    // Returning false with the error filled in refuses the line and ends the run. A handler that
    // wants the run to go on returns true, after a warning or reportFailure().
    HeadlessHost::Command run;
    int minArgs, maxArgs;
    bool atFrameEnd = false;
    HeadlessHost::Check check = {};     // the arguments, when the script is read
};

// Declared early because addCommand(), validate() and the frame hooks need the table, while its
// rows need the parsers defined further down.
std::map<std::string, CommandEntry>& commands();

// The whole text must be a number: "" and "1.5x" fail, and so do "inf" and "nan", which from_chars
// accepts but isfinite refuses. After a false result `out` may still have changed ("1.5x" leaves
// 1.5 in it), so callers must not use it then.
bool toDouble (const std::string& s, double& out)
{
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars (b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite (out);
}

// Takes a decimal whole number with an optional minus sign. "12.0" fails because parsing stops at
// the dot, "+5" because from_chars takes no plus sign, and a value outside int because it reports
// a range error.
bool toInt (const std::string& s, int& out)
{
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars (b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

// A number that fits a float (a larger one would turn into infinity).
bool toFloat (const std::string& s, float& out)
{
    double d = 0.0;
    // 1e39 is a finite double but lies above the largest float (about 3.4e38). It is refused
    // before the cast, whose result would be undefined, and `out` stays untouched.
    if (! toDouble (s, d) || std::fabs (d) > static_cast<double> (std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float> (d);
    return true;
}

std::string lineText (int lineNumber)
{
    return "line " + std::to_string (lineNumber) + ": ";
}

std::string secondsText (double seconds)
{
    char buf[32];
    // %g prints up to six significant digits and drops trailing zeros, so 2.0 reads "2" in a
    // message. Even a long result such as -1.23457e-308 fits the buffer easily.
    std::snprintf (buf, sizeof buf, "%g", seconds);
    return buf;
}
} // namespace

// ---- options ---------------------------------------------------------------------------------

namespace
{
constexpr int maxImageSide = 8192;       // screenshots and the screen size
constexpr int maxDragSteps = 100000;
constexpr int minDeviceBuffer = 16;      // the smallest device buffer the real-time start takes
// Declared here because the --set option shares the parser of the script's `set` command.
bool parseSet (const ScriptLine& l, Settings::Value& value, std::string& error);
} // namespace

// On false `error` says why, and the fields set by earlier arguments stay changed in `o`. A
// repeated option overwrites the earlier value, except --storage-root and --set, which add to
// their lists in the order given.
bool parsePerformOptions (const std::vector<std::string>& args, PerformOptions& o, std::string& error)
{
    // Moves `i` onto the value, so that the loop's own increment then steps past it. The next word
    // is taken as it stands, even if it starts with dashes, which lets "--seconds -1" reach its
    // range check. Null means that the error is already filled in.
    auto value = [&] (std::size_t& i, const std::string& opt) -> const std::string* {
        if (i + 1 >= args.size())
        {
            error = opt + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        const std::string* v = nullptr;
        if (a == "--data-dir") { if (! (v = value (i, a))) return false; o.dataDir = *v; }
        else if (a == "--assets") { if (! (v = value (i, a))) return false; o.assetsDir = *v; }
        else if (a == "--storage-root") { if (! (v = value (i, a))) return false; o.storageRoots.emplace_back (*v); }
        else if (a == "--render-to") { if (! (v = value (i, a))) return false; o.renderTo = *v; }
        else if (a == "--mic-input") { if (! (v = value (i, a))) return false; o.micInput = *v; }
        else if (a == "--rate" || a == "--block")
        {
            if (! (v = value (i, a))) return false;
            // The ranges the audio engine takes, so that a refused value stops here, not later.
            const auto& audio = audioHooks();
            // The limits are read from the audio hooks at this moment, so the hooks must be filled
            // in before the options are parsed.
            const bool rate = a == "--rate";
            const int low = rate ? audio.minRate : 1;
            const int high = rate ? audio.maxRate : audio.maxBlock;
            int n = 0;
            if (! toInt (*v, n) || n < low || n > high)
            {
                error = a + " takes a whole number from " + std::to_string (low) + " to " + std::to_string (high)
                      + (rate ? " (Hz)" : " (frames)");
                return false;
            }
            (rate ? o.rate : o.block) = n;
        }
        else if (a == "--seconds")
        {
            if (! (v = value (i, a))) return false;
            // A negative number has to be refused here, because run() reads a negative
            // opts.seconds as "no --seconds given".
            if (! toDouble (*v, o.seconds) || o.seconds < 0.0 || o.seconds > PerformOptions::longestRun)
            {
                error = "--seconds takes a number of seconds from 0 to " + std::to_string (static_cast<int> (PerformOptions::longestRun));
                return false;
            }
        }
        else if (a == "--size")
        {
            if (! (v = value (i, a))) return false;
            // The split is at the first x: "1280x720" gives 1280 and 720, while "1280x720x2"
            // leaves "720x2" for the height, which toInt refuses.
            const auto x = v->find ('x');
            if (x == std::string::npos || ! toInt (v->substr (0, x), o.width) || ! toInt (v->substr (x + 1), o.height)
                || o.width <= 0 || o.height <= 0 || o.width > maxImageSide || o.height > maxImageSide)
            {
                error = "--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string (maxImageSide);
                return false;
            }
        }
        else if (a == "--memory-mb")
        {
            if (! (v = value (i, a))) return false;
            if (! toInt (*v, o.memoryMB) || o.memoryMB <= 0 || o.memoryMB > (1 << 24))
            {
                error = "--memory-mb takes a number of megabytes from 1 to " + std::to_string (1 << 24);
                return false;
            }
        }
        else if (a == "--set")
        {
            // Three words must follow the option. With --set at index 0 the value is at index 3,
            // so at least four arguments are needed.
            if (i + 3 >= args.size())
            {
                error = "--set takes int|float|string KEY VALUE";
                return false;
            }
            // Wraps the three words in a script line so that parseSet can read them. The leading
            // "set" puts type, key and value at indexes 1, 2 and 3, where parseSet looks; it uses
            // neither the time nor the line number.
            ScriptLine l { 0.0, 0, { "set", args[i + 1], args[i + 2], args[i + 3] } };
            Settings::Value setting;
            if (! parseSet (l, setting, error))
            {
                error = "--set: " + error;
                return false;
            }
            o.settings.emplace_back (args[i + 2], std::move (setting));
            i += 3;
        }
        else if (a == "--realtime") o.realtime = true;
        else if (a == "--fresh") o.fresh = true;
        else
        {
            error = "unknown option " + a;
            return false;
        }
    }
    return true;
}

// Writes the --set values in the order they were given, so the last one wins when a key is
// repeated. Each value goes to the setter of its own type, since a getter of another type would
// read the fallback.
void applySettings (Engine& engine, const PerformOptions& options)
{
    auto& s = engine.settings();
    for (const auto& [key, value] : options.settings)
    {
        if (auto* i = std::get_if<int> (&value)) s.setInt (key, *i);
        else if (auto* f = std::get_if<float> (&value)) s.setFloat (key, *f);
        else s.setString (key, std::get<std::string> (value));
    }
}

// ---- script ----------------------------------------------------------------------------------

bool parseScript (const std::string& text, std::vector<ScriptLine>& out, std::string& error)
{
    // Blank lines and lines with just a comment are dropped but still counted, so messages name
    // the line as an editor shows it. Parsed lines are appended to `out`, and those read before an
    // error stay in it.
    std::istringstream in (text);
    std::string raw;
    int number = 0;
    double last = 0.0;
    while (std::getline (in, raw))
    {
        ++number;
        std::vector<std::string> words;
        std::string word;
        // inWord is kept apart from the word's text so that "" counts as a word of no characters.
        // This is how a script gives an empty string, as in `0 set string name ""`.
        bool inWord = false, quoted = false;
        for (std::size_t i = 0; i < raw.size(); ++i)
        {
            const char c = raw[i];
            if (quoted)
            {
                // Inside quotes a backslash escapes just a quote or another backslash. Before any
                // other character it stays in the text, so "C:\dir" needs no doubling.
                if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\'))
                    word += raw[++i];
                else if (c == '"')
                    quoted = false;
                else
                    word += c;
            }
            else if (c == '"')
            {
                // A quote may open in the middle of a word, and the parts join: output="USB Audio"
                // becomes the single word output=USB Audio, the form audio-device needs for a name
                // with spaces.
                quoted = inWord = true;
            }
            else if (c == '#' && ! inWord)
            {
                // A # starts a comment at the start of a word and is plain text inside one, so
                // "track#2" stays whole. A name that begins with # has to be quoted.
                break;
            }
            else if (c == ' ' || c == '\t' || c == '\r')
            {
                // Counting the carriage return as a space lets scripts with Windows line ends read
                // the same.
                if (inWord)
                    words.push_back (std::move (word));
                // A string that was moved from holds an unspecified value, so it is cleared before
                // the next word is built in it.
                word.clear();
                inWord = false;
            }
            else
            {
                word += c;
                inWord = true;
            }
        }
        if (quoted)
        {
            // A quoted text cannot run on to the next line, because each line is split on its own.
            error = "line " + std::to_string (number) + ": unterminated quote";
            return false;
        }
        if (inWord)
            words.push_back (std::move (word));
        if (words.empty())
            continue;
        ScriptLine line;
        line.lineNumber = number;
        if (! toDouble (words[0], line.time) || line.time < 0.0)
        {
            error = "line " + std::to_string (number) + ": the line must start with a time in seconds";
            return false;
        }
        // runFrameStart() walks the lines by index and stops at the first one not yet due, so a
        // line out of order would be held up by the later time before it. Equal times are allowed,
        // and such lines are taken up in the order written.
        if (line.time + 1e-9 < last)
        {
            error = "line " + std::to_string (number) + ": times must not decrease";
            return false;
        }
        last = line.time;
        if (words.size() < 2)
        {
            error = "line " + std::to_string (number) + ": a command must follow the time";
            return false;
        }
        // The time is dropped, so words[0] is the command and words[1] its first argument. The
        // size check above guarantees that words[0] exists, and validate() and the hooks read it
        // without asking.
        line.words.assign (words.begin() + 1, words.end());
        out.push_back (std::move (line));
    }
    return true;
}

// ---- the host --------------------------------------------------------------------------------

void HeadlessHost::addCommand (const std::string& name, Command command, int minArgs, int maxArgs, bool atFrameEnd,
                               Check check)
{
    // A name already in the table is replaced, built-in commands included. The table is shared by
    // the hosts of the process, and a command must be in it before run() validates a script that
    // uses it.
    commands()[name] = { std::move (command), minArgs, maxArgs, atFrameEnd, std::move (check) };
}

HeadlessHost::HeadlessHost (Engine& e, PerformOptions o) : eng (e), opts (std::move (o))
{
    // Both hooks capture this host, so it must stay alive, at the same address, for as long as the
    // engine may call them.
    eng.addFrameStartHook ([this] { runFrameStart(); });
    eng.addFrameEndHook ([this] { runFrameEnd(); });
}

namespace
{
// An object by its script name: a path "A/B" (child B of A), or else an active object whose whole
// name is exactly the text (a file browser entry is named by its full path, "/home/u/Music").
SceneObject* findByScriptName (Engine& eng, const std::string& name)
{
    if (SceneObject* o = eng.find (name))
        return o;
    // For a name without a slash the answer of eng.find is final. The walk over the objects is for
    // names that look like paths but are the full name of one object.
    if (name.find ('/') == std::string::npos)
        return nullptr;
    SceneObject* found = nullptr;
    // The first match in visiting order wins; the later objects are still visited but change
    // nothing.
    eng.visit ([&] (SceneObject& o) {
        if (found == nullptr && o.name() == name && o.activeInHierarchy() && ! o.isDestroyed())
            found = &o;
    });
    return found;
}
} // namespace

// Null means that the warning is already logged. The built-in handlers then return true, so a
// missing object costs one line and not the run.
SceneObject* HeadlessHost::object (const std::string& name, int lineNumber)
{
    SceneObject* o = findByScriptName (eng, name);
    if (o == nullptr)
        log().warning ("line " + std::to_string (lineNumber) + ": unknown object " + name + ", line skipped");
    return o;
}

// Called before a finger is moved or lifted by name. A false result has already been logged, and
// the caller just skips its line.
bool HeadlessHost::fingerIsDown (const std::string& name, int lineNumber, const char* command)
{
    if (fingers.count (name) != 0)
        return true;
    // Fingers are found by the name their `down` gave (a path stays a path).
    log().warning ("line " + std::to_string (lineNumber) + ": " + command + " " + name
                   + ": no finger is down on " + name + ", line skipped");
    return false;
}

void HeadlessHost::later (int framesFromNow, std::function<void()> fn)
{
    // Stores the absolute frame number at which the action is due: asked for one frame ahead at
    // frame 10, it is due at frame 11. Zero and negative distances count as one.
    pending.emplace_back (eng.frameCount() + static_cast<std::uint64_t> (std::max (1, framesFromNow)), std::move (fn));
}

// Notes a failure that does not end the run, such as a dump that could not be written.
void HeadlessHost::reportFailure (int lineNumber, const std::string& error)
{
    log().error (lineText (lineNumber) + error);
    // Only a clean status is changed, so a refusal noted earlier is not softened to a failure.
    if (status == statusDone)
        status = statusFailed;
}

namespace
{
// Calls `fn` on the components that are enabled when their turn comes. The size is read again on
// each turn, so components added by a handler are reached too.
template <class Fn>
void toComponents (SceneObject& o, Fn fn)
{
    // Index loop: a handler may add components.
    for (std::size_t i = 0; i < o.components().size(); ++i)
    {
        // The component's own address is taken, because growth of the list during `fn` may move
        // the entry that holds it.
        Component* c = o.components()[i].get();
        if (c->isEnabled())
            fn (*c);
    }
}
} // namespace

// Fingers are known by the name used in the script. Pressing a name that is already down first
// lifts the old finger, without a click, so that its press is closed.
void HeadlessHost::fingerDown (const std::string& name, SceneObject& o, std::optional<Vec2> at)
{
    if (fingers.count (name) != 0)
        fingerUp (name, false);
    int id = 0;
    // Looks for the lowest id that no held finger has: with 0 and 2 in use, 0 is found taken and 1
    // is chosen. `used` starts as true just to enter the loop.
    for (bool used = true; used && id < 10; )
    {
        used = false;
        for (auto& [n, f] : fingers)
            if (f.id == id)
                used = true;
        if (used)
            ++id;
    }
    auto& ui = uiHooks();
    std::optional<Vec2> pos = at;
    // A point written in the script line goes first; without one the UI is asked where the object
    // can be touched.
    if (! pos && ui.touchPoint)
        pos = ui.touchPoint (eng, o);
    // The router needs a point and gets no object, just the id and the position. Without a point
    // or a router the press goes straight to the object's components. The choice is stored with
    // the finger, because its moves and its release must take the same way as its press.
    const bool routed = pos && ui.fingerDown;
    fingers[name] = { id, &o, pos.value_or (Vec2 {}), routed };
    if (routed)
        ui.fingerDown (eng, id, *pos);
    else
        toComponents (o, [] (Component& c) { c.onPress (true); });
}

// Returns true when the router took the release, and false when the host delivered it or there was
// nothing to release. The doubleclick command uses this to decide who reports the double click.
bool HeadlessHost::fingerUp (const std::string& name, bool allowClick)
{
    auto it = fingers.find (name);
    if (it == fingers.end())
        return false;
    // A copy is needed because the entry is erased next, which leaves `it` invalid. Erasing before
    // delivery also means that the name is free again when handlers run.
    Finger f = it->second;
    fingers.erase (it);
    // A drag in progress ends with its finger.
    std::erase_if (motions, [&] (const Motion& m) { return m.name == name; });
    if (f.routed)
    {
        // The router gets the release without allowClick, which matters just for fingers the host
        // delivers itself.
        uiHooks().fingerUp (eng, f.id, f.pos);
        return true;
    }
    if (f.object->isDestroyed())
        return false;
    // The release comes before the click, so a component's onClick runs when it no longer counts
    // as pressed.
    toComponents (*f.object, [] (Component& c) { c.onPress (false); });
    if (allowClick && ! f.dragged)      // a finger that dragged made a drag, not a click
        toComponents (*f.object, [] (Component& c) { c.onClick(); });
    return false;
}

void HeadlessHost::fingerMove (const std::string& name, Vec2 delta)
{
    auto it = fingers.find (name);
    if (it == fingers.end())
        return;
    // The position adds up in screen pixels and is kept for the release, which the router receives
    // at the last point reached.
    Finger& f = it->second;
    f.pos = f.pos + delta;
    if (f.routed)
        uiHooks().fingerMove (eng, f.id, f.pos);
    else if (! f.object->isDestroyed())
    {
        // Stays true once any move was not zero. A drag of 0 0 therefore still lets the release
        // count as a click.
        f.dragged = f.dragged || delta.x != 0.0f || delta.y != 0.0f;
        // Screen pixels with y down become UI units with y up, as the router delivers them.
        const float scale = uiHooks().pixelScale ? uiHooks().pixelScale (eng) : 1.0f;
        // At a scale of 2 a move of 10 right and 6 down becomes (5, -3). A scale of zero or less
        // is taken as 1, so nothing is divided by zero.
        const Vec2 ui { delta.x / (scale > 0.0f ? scale : 1.0f), -delta.y / (scale > 0.0f ? scale : 1.0f) };
        toComponents (*f.object, [ui] (Component& c) { c.onDrag (ui); });
    }
}

// `step` is the distance of one step, not of the whole drag. The first step is made at once and
// the rest wait in `motions`, one per frame: five steps make one move now and leave four.
void HeadlessHost::fingerMoveSteps (const std::string& name, Vec2 step, int steps)
{
    if (steps < 1 || fingers.count (name) == 0)
        return;
    fingerMove (name, step);
    if (steps > 1)
        motions.push_back ({ name, step, steps - 1 });
}

// Without a readyCheck the first call already answers true. Once the answer was true the check is
// not asked again.
bool HeadlessHost::ready()
{
    // Once the screens are up, they stay up for the script (a later screen load is the script's).
    if (! isReady)
        isReady = ! readyCheck || readyCheck();
    return isReady;
}

// Runs one line and returns false if the run must stop. In that case the error is logged, the
// status is set to refused and `stop` ends the loop in run().
bool HeadlessHost::runLine (const ScriptLine& line)
{
    std::string error;
    try
    {
        // validate() has already checked the name and the number of arguments, so the lookup finds
        // its row and the handlers may index their required words directly.
        if (commands().at (line.words[0]).run (*this, line, error))
            return true;
    }
    catch (const std::exception& e)
    {
        // An exception is turned into a refusal here, so it does not travel up through the
        // engine's tick.
        error = line.words[0] + " failed: " + e.what();
    }
    log().error (lineText (line.lineNumber) + error);
    status = statusRefused;
    stop = true;
    return false;
}

// The script's lines come last on purpose. A drag line makes its first step when it runs; if the
// waiting motions were advanced after it, the same drag would move twice in one frame.
void HeadlessHost::runFrameStart()
{
    // Deferred actions due this frame (a click's release), then the drags in progress.
    const auto frame = eng.frameCount();
    // Due actions are taken out of `pending` before any of them runs, because an action may call
    // later(), which could invalidate the iterator. They run in the order they were queued.
    std::vector<std::function<void()>> due;
    for (auto it = pending.begin(); it != pending.end();)
        if (it->first <= frame)
        {
            due.push_back (std::move (it->second));
            it = pending.erase (it);
        }
        else
            ++it;
    for (auto& fn : due)
        fn();
    // The list is moved out and rebuilt from the drags with steps left, since a handler reached
    // through fingerMove() may itself change `motions`.
    auto moving = std::move (motions);
    motions.clear();
    for (auto& m : moving)
    {
        // A finger lifted while this loop runs loses the rest of its waiting moves.
        if (fingers.count (m.name) == 0)
            continue;
        fingerMove (m.name, m.step);
        // A drag with four steps left is queued again with three; the move that brings the count
        // to zero is its last.
        if (--m.remaining > 0)
            motions.push_back (std::move (m));
    }

    // `lines` is null until run() sets it, so earlier ticks serve just the deferred actions and
    // drags. While the screens are not ready the clock goes on and the lines wait; the overdue
    // ones then run together in the first ready frame.
    if (lines == nullptr || ! ready())
        return;
    // The small tolerance makes up for rounding. The clock is a product of the frame count and the
    // frame length and may land a hair below the time written in the script, which would put the
    // line one frame late.
    while (nextLine < lines->size() && (*lines)[nextLine].time <= virtualTime + 1e-9)
    {
        // The index moves on before the line runs, so a line is taken up once, whatever its
        // handler does.
        const ScriptLine& line = (*lines)[nextLine++];
        // run() uses this time to end the run one frame after the last line when no --seconds was
        // given.
        lastLineAt = virtualTime;
        if (commands().at (line.words[0]).atFrameEnd)
        {
            // Keeps a pointer into the caller's script, which must therefore not change while the
            // run lasts.
            observers.push_back (&line);
            continue;
        }
        if (! runLine (line))
            return;
        // After a `quit` line, the lines that follow it are not run, even those with the same
        // time.
        if (eng.quitRequested())
        {
            stop = true;
            return;
        }
    }
}

void HeadlessHost::runFrameEnd()
{
    // Runs the dumps and screenshots put off by runFrameStart(). They see the effect of the other
    // lines of their frame, even of those written after them: a `set` that follows `dump-settings`
    // at the same time is in the dump. If one is refused, the rest are dropped.
    auto due = std::move (observers);
    observers.clear();
    for (auto* line : due)
        if (! runLine (*line))
            return;
}

// Checks every line before anything runs, so a mistake in the last line is reported before the
// first frame and without opening audio. The first mistake ends the check.
bool HeadlessHost::validate (const std::vector<ScriptLine>& script)
{
    for (auto& line : script)
    {
        auto it = commands().find (line.words[0]);
        const int args = static_cast<int> (line.words.size()) - 1;
        if (it == commands().end())
        {
            log().error (lineText (line.lineNumber) + "unknown command " + line.words[0]);
            return false;
        }
        // The count has to be tested before the command's own check, which reads its required
        // words by index and would go past the end of a short line.
        if (args < it->second.minArgs || args > it->second.maxArgs)
        {
            log().error (lineText (line.lineNumber) + line.words[0] + " takes "
                         + std::to_string (it->second.minArgs)
                         + (it->second.maxArgs != it->second.minArgs ? " to " + std::to_string (it->second.maxArgs) : "")
                         + " arguments");
            return false;
        }
        std::string error;
        if (it->second.check && ! it->second.check (line, error))
        {
            log().error (lineText (line.lineNumber) + error);
            return false;
        }
        if (line.time > PerformOptions::longestRun)
        {
            log().error (lineText (line.lineNumber) + "the time " + secondsText (line.time) + " s is beyond the longest run ("
                         + secondsText (PerformOptions::longestRun) + " s)");
            return false;
        }
    }
    return true;
}

// A false result means that the run must not begin. The device is chosen before the start, since
// that is when it opens; the microphone and the output file are set once the audio runs.
bool HeadlessHost::startAudio()
{
    auto& audio = audioHooks();
    // The offline start stands for the audio engine as a whole, here and in run(). A build without
    // it still plays scripts, silently, and --render-to gets a warning instead of a refusal.
    if (! audio.startOffline)
    {
        if (! opts.renderTo.empty())
            log().warning ("--render-to: this build has no audio engine; nothing is written");
        return true;
    }
    // In real time the device set up last (as the window keeps it in the settings store) opens;
    // --rate and --block are the choice when none is kept.
    if (opts.realtime && audio.startRealtime && audio.chooseDevice)
        audio.chooseDevice (eng.settings().getString (audio::deviceSettingKey));
    const bool started = opts.realtime && audio.startRealtime ? audio.startRealtime (opts.rate, opts.block)
                                                              : audio.startOffline (opts.rate, opts.block);
    if (! started)
        return false;                           // the audio engine said why
    if (opts.realtime && audio.keepDeviceSetup)
        audio.keepDeviceSetup (eng);
    if (! opts.micInput.empty() && audio.setMicrophoneFile && ! audio.setMicrophoneFile (opts.micInput))
        return false;                           // likewise
    // Without --mic-input a performance has no microphone (never the machine's own input), so a
    // script gives the same result on every machine.
    if (opts.micInput.empty() && audio.setMicrophoneNone)
        audio.setMicrophoneNone();
    if (! opts.renderTo.empty() && audio.writeOutputTo)
    {
        // This hook hands its reason back instead of logging it, so the message is written here.
        std::string error;
        if (! audio.writeOutputTo (opts.renderTo, error))
        {
            log().error ("--render-to: " + error);
            return false;
        }
    }
    return true;
}

// Returns statusRefused when the script, the audio start or a line was refused, statusFailed when
// the run went on or ended with a reported failure, and otherwise statusDone.
int HeadlessHost::run (const std::vector<ScriptLine>& script)
{
    if (! validate (script))
        return statusRefused;
    // Points at the caller's vector instead of copying it. From here on the start hook takes up
    // script lines.
    lines = &script;
    nextLine = 0;

    // A negative value means that no --seconds was given. The run then ends one frame after the
    // last line's time, and an empty script gets the single frame at time 0.
    double end = opts.seconds;
    const bool endGiven = end >= 0.0;
    if (! endGiven)
        end = script.empty() ? 0.0 : script.back().time + frameLength;
    // One warning is enough: times do not decrease, so the lines after the first late one are late
    // as well.
    for (auto& line : script)
        if (endGiven && line.time > end + 1e-9)
        {
            log().warning (lineText (line.lineNumber) + "at " + secondsText (line.time) + " s, after the end of the run (--seconds "
                           + secondsText (end) + "); it and the lines after it do not run");
            break;
        }

    auto& audio = audioHooks();
    const bool haveAudio = static_cast<bool> (audio.startOffline);
    if (! startAudio())
    {
        // startAudio() can fail after the device has started, for example on a microphone file it
        // cannot use, so the audio is shut down here too.
        if (haveAudio && audio.shutdown)
            audio.shutdown();
        return statusRefused;
    }

    const auto wallStart = std::chrono::steady_clock::now();
    std::uint64_t frame = 0;
    // How long the run waits past its end for the screens to start and the lines to run.
    constexpr double startGrace = 10.0;
    // Keeps closeOutput() at the end from logging the failure of the output file a second time.
    bool outputFailed = false;
    // Frames are counted, not summed, so the virtual clock never drifts over a long run.
    while (! stop)
    {
        virtualTime = static_cast<double> (frame) * frameLength;
        // Without --seconds every line runs, however long the screens took to start, and the run
        // ends one frame after the last one.
        if (! endGiven && nextLine >= script.size() && ! script.empty())
            end = std::max (end, lastLineAt + frameLength);
        // The end itself still gets a frame. If frames were 0.5 s long, --seconds 1 would run
        // those at 0, 0.5 and 1 and stop at 1.5.
        if (virtualTime > end + 1e-9)
        {
            const bool linesLeft = nextLine < script.size();
            // With --seconds the end is fixed, whether or not lines are left. Without it, lines
            // left at this point mean that the screens are not ready yet, and the run keeps
            // ticking to give them time.
            if (endGiven || ! linesLeft)
                break;
            // The wait is counted on the virtual clock: with a last line at 3 s the run gives up
            // soon after 13 s and counts as failed.
            if (virtualTime > end + startGrace)
            {
                log().error ("the screens did not start within " + std::to_string (static_cast<int> (startGrace))
                             + " s; " + std::to_string (script.size() - nextLine) + " script lines did not run");
                if (status == statusDone)
                    status = statusFailed;
                break;
            }
        }
        // The audio up to this frame's time is rendered before the frame runs, so what the frame
        // does is heard from the next block on: output frame n is virtual time n / rate.
        if (haveAudio && ! opts.realtime && frame > 0)
        {
            // renderUntil takes the absolute time, so rounding does not add up from frame to
            // frame; renderFor is the substitute for an engine that can just be told to go on by
            // one frame. Frame 0 needs neither, as no time has passed.
            if (audio.renderUntil)
                audio.renderUntil (virtualTime);
            else if (audio.renderFor)
                audio.renderFor (frameLength);
        }
        if (haveAudio && audio.outputError)
            if (const auto why = audio.outputError(); ! why.empty())
            {
                // The file keeps what reached it; the run stops, as a full disk leaves no room.
                log().error ("--render-to: " + why + "; the render stops here");
                outputFailed = true;
                if (status == statusDone)
                    status = statusFailed;
                break;
            }
        // The first tick passes no time, so at frame n exactly n frame lengths have gone by, in
        // step with virtualTime. The script's lines run inside this call, through the two hooks.
        eng.tick (frame == 0 ? 0.0 : frameLength);
        if (eng.quitRequested())
            break;
        ++frame;
        // Sleeps until a moment reckoned from the start of the run, not for a fixed time. After a
        // slow frame the next sleeps are shorter, and the run catches up with the wall clock.
        if (opts.realtime)
            std::this_thread::sleep_until (wallStart + std::chrono::duration<double> (static_cast<double> (frame) * frameLength));
    }
    // A run that reached its end or failed quits the engine here; after a `quit` line that has
    // already happened, and a refused run does not ask for it.
    if (status != statusRefused && ! eng.quitRequested())
        eng.quit();
    if (haveAudio)
    {
        // The output is closed before the audio shuts down. A returned text is the reason why the
        // file could not be completed, and empty means success.
        if (audio.closeOutput)
            if (const auto why = audio.closeOutput(); ! why.empty() && ! outputFailed)
            {
                log().error ("--render-to: " + why);
                if (status == statusDone)
                    status = statusFailed;
            }
        if (audio.shutdown)
            audio.shutdown();
    }
    return status;
}

// ---- dumps -----------------------------------------------------------------------------------

namespace
{
// Bytes that are not UTF-8 become U+FFFD, so that a dump never throws and is always valid JSON.
template <class Json>
std::string jsonText (const Json& j, int indent)
{
    return j.dump (indent, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
} // namespace

std::string settingsJson (Engine& engine)
{
    // The ordered kind of JSON object keeps the order of insertion, so the dump follows the key
    // order of the settings map.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // The visitor writes each value with its own type, so ints, floats and strings stay apart in
    // the file. A float is widened to a double first: 0.1f is written as 0.10000000149011612.
    for (auto& [key, value] : engine.settings().all())
        std::visit ([&, k = key] (auto& v) { j[k] = v; }, value);
    return jsonText (j, 2);
}

bool dumpSettings (Engine& engine, const std::filesystem::path& file, std::string& error)
{
    return files::writeReplacing (file, settingsJson (engine), error);
}

namespace
{
// Describes one object and, by recursion, everything below it, inactive objects included.
nlohmann::ordered_json treeOf (SceneObject& o)
{
    nlohmann::ordered_json j;
    j["name"] = o.name();
    j["tag"] = o.tag();
    // This is the object's own flag. A child of an inactive parent can still show true here.
    j["active"] = o.activeSelf();
    if (auto& describe = uiHooks().describeWidget)
    {
        const std::string fields = describe (o);
        if (! fields.empty())
        {
            // The hook returns the inside of a JSON object, so the braces are added here. The last
            // argument turns parse exceptions off: bad text gives a discarded value, and the dump
            // just leaves out "widget".
            auto w = nlohmann::ordered_json::parse ("{" + fields + "}", nullptr, false);
            if (! w.is_discarded())
                j["widget"] = w;
        }
    }
    auto kids = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < o.childCount(); ++i)
        kids.push_back (treeOf (*o.child (i)));
    j["children"] = kids;
    return j;
}
} // namespace

bool dumpTree (Engine& engine, const std::filesystem::path& file, std::string& error)
{
    nlohmann::ordered_json j;
    j["screen"] = engine.screen().name();
    // The dump covers the root objects of the engine's current screen and their children, in the
    // order the engine lists them.
    auto roots = nlohmann::ordered_json::array();
    for (auto* r : engine.screen().roots())
        roots.push_back (treeOf (*r));
    j["objects"] = roots;
    return files::writeReplacing (file, jsonText (j, 1), error);
}

// ---- built-in commands -----------------------------------------------------------------------

namespace
{
// There are three outcomes. No words from `first` on give no point with ok true, two numbers give
// a point, and anything else sets ok to false. So `down A` is fine without a point, while `down A
// 10` is refused.
std::optional<Vec2> pointArgs (const ScriptLine& l, std::size_t first, std::string& error, bool& ok)
{
    ok = true;
    if (l.words.size() <= first)
        return std::nullopt;
    float x = 0, y = 0;
    if (l.words.size() != first + 2 || ! toFloat (l.words[first], x) || ! toFloat (l.words[first + 1], y))
    {
        error = "expected X Y in screen pixels";
        ok = false;
        return std::nullopt;
    }
    return Vec2 { x, y };
}

// The checks of the built-in commands' arguments, used when the script is read and again when a
// line runs. Each fills in what it parsed.
bool checkDown (const ScriptLine& l, std::string& error)
{
    bool ok = true;
    pointArgs (l, 2, error, ok);
    return ok;
}

// Without STEPS the count stays 1, and the whole distance is covered in a single move.
struct DragArgs { Vec2 delta; int steps = 1; };
bool parseDrag (const ScriptLine& l, DragArgs& out, std::string& error)
{
    if (! toFloat (l.words[2], out.delta.x) || ! toFloat (l.words[3], out.delta.y)
        || (l.words.size() > 4 && (! toInt (l.words[4], out.steps) || out.steps < 1 || out.steps > maxDragSteps)))
    {
        error = "drag takes NAME DX DY [STEPS], STEPS from 1 to " + std::to_string (maxDragSteps);
        return false;
    }
    return true;
}

bool parseKey (const ScriptLine& l, int& code, std::string& error)
{
    // A negative code stands for an unknown key name. It is tested together with the down|up word,
    // so one message covers both mistakes.
    code = key::fromName (l.words[2]);
    if ((l.words[1] != "down" && l.words[1] != "up") || code < 0)
    {
        error = "key takes down|up and a key name";
        return false;
    }
    return true;
}

bool parseTilt (const ScriptLine& l, Vec3& g, std::string& error)
{
    if (! toFloat (l.words[1], g.x) || ! toFloat (l.words[2], g.y) || ! toFloat (l.words[3], g.z))
    {
        error = "tilt takes X Y Z in g";
        return false;
    }
    return true;
}

// Reads the type from word 1 and the text from word 3; the key in between is not looked at. On
// failure `value` keeps what it held.
bool parseSet (const ScriptLine& l, Settings::Value& value, std::string& error)
{
    const std::string& type = l.words[1];
    const std::string& v = l.words[3];
    if (type == "int")
    {
        int i = 0;
        if (! toInt (v, i)) { error = "not a whole number from " + std::to_string (std::numeric_limits<int>::min())
                                      + " to " + std::to_string (std::numeric_limits<int>::max()) + ": " + v; return false; }
        value = i;
    }
    else if (type == "float")
    {
        float f = 0;
        if (! toFloat (v, f)) { error = "not a number: " + v; return false; }
        // The type word decides what is stored, not the look of the number: `set float volume 1`
        // stores a float. That matters because getFloat reads a key holding an int as its
        // fallback.
        value = f;
    }
    else if (type == "string")
        value = v;
    else
    {
        error = "set takes int|float|string KEY VALUE";
        return false;
    }
    return true;
}

// audio-device [type=T] [output=NAME] [input=NAME|none] [rate=HZ] [buffer=FRAMES]
bool parseAudioDevice (const ScriptLine& l, audio::DeviceSetup& s, std::string& error)
{
    // Keys the line does not name keep the defaults of DeviceSetup. On failure `s` may be partly
    // filled.
    const auto& hooks = audioHooks();
    std::set<std::string> seen;
    for (std::size_t i = 1; i < l.words.size(); ++i)
    {
        const std::string& w = l.words[i];
        // The split is at the first equals sign, so a value may contain more of them: output=Out=1
        // gives the key output and the value Out=1.
        const auto eq = w.find ('=');
        const std::string key = w.substr (0, eq), value = eq == std::string::npos ? std::string() : w.substr (eq + 1);
        // The set's insert reports whether the key is new, so rate=44100 rate=48000 is refused at
        // its second word.
        if (eq == std::string::npos || value.empty() || ! seen.insert (key).second)
        {
            error = "audio-device takes KEY=VALUE words, each key once: type=TYPE output=NAME input=NAME|none rate=HZ buffer=FRAMES";
            return false;
        }
        int n = 0;
        if (key == "type") s.type = value;
        else if (key == "output") s.output = value;
        else if (key == "input") s.input = value;
        else if (key == "rate")
        {
            if (! toInt (value, n) || n < hooks.minRate || n > hooks.maxRate)
            {
                error = "audio-device: rate takes a whole number from " + std::to_string (hooks.minRate) + " to " + std::to_string (hooks.maxRate) + " (Hz)";
                return false;
            }
            s.sampleRate = n;
        }
        else if (key == "buffer")
        {
            if (! toInt (value, n) || n < minDeviceBuffer || n > hooks.maxBlock)
            {
                error = "audio-device: buffer takes a whole number from " + std::to_string (minDeviceBuffer) + " to " + std::to_string (hooks.maxBlock) + " (frames)";
                return false;
            }
            s.bufferSize = n;
        }
        else
        {
            error = "audio-device: unknown key " + key + " (type, output, input, rate, buffer)";
            return false;
        }
    }
    return true;
}

// Refuses paths that name no file, such as "out/" or "out/..", when the script is read. It does
// not ask whether the folder exists; a write that fails for such a reason is reported when the
// line runs.
bool checkFileArg (const std::string& file, const std::string& usage, std::string& error)
{
    const std::filesystem::path p (file);
    if (file.empty() || ! p.has_filename() || p.filename() == "." || p.filename() == "..")
    {
        error = usage + ": the file name is missing";
        return false;
    }
    return true;
}

bool checkDump (const ScriptLine& l, std::string& error)
{
    return checkFileArg (l.words[1], l.words[0] + " takes FILE", error);
}

// The caller puts its default size into `w` and `h`, which stay as they are when the line gives
// none.
bool parseScreenshot (const ScriptLine& l, int& w, int& h, std::string& error)
{
    const std::string usage = "screenshot takes FILE [W H], each from 1 to " + std::to_string (maxImageSide);
    if (! checkFileArg (l.words[1], usage, error))
        return false;
    // Three words mean a width without a height, which is refused. Two words keep the defaults,
    // and four must both be in range.
    if (l.words.size() == 3
        || (l.words.size() == 4 && (! toInt (l.words[2], w) || ! toInt (l.words[3], h) || w <= 0 || h <= 0
                                    || w > maxImageSide || h > maxImageSide)))
    {
        error = usage;
        return false;
    }
    return true;
}

// The table is built at the first call and kept for the life of the process, so rows added by
// addCommand() land in the same map as the built-in ones.
std::map<std::string, CommandEntry>& commands()
{
    static std::map<std::string, CommandEntry> table = [] {
        std::map<std::string, CommandEntry> t;
        t["down"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                         bool ok = true;
                         // The point is parsed a second time because the check keeps no result.
                         // The finger is stored under the name exactly as written, and `up` and
                         // `drag` must use the same spelling.
                         auto at = pointArgs (l, 2, error, ok);
                         if (! ok) return false;
                         if (auto* o = h.object (l.words[1], l.lineNumber)) h.fingerDown (l.words[1], *o, at);
                         return true; }, 1, 3, false, checkDown };
        t["up"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                       if (h.fingerIsDown (l.words[1], l.lineNumber, "up"))
                           h.fingerUp (l.words[1]);
                       return true; }, 1, 1 };
        t["click"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                          if (auto* o = h.object (l.words[1], l.lineNumber))
                          {
                              h.fingerDown (l.words[1], *o, std::nullopt);
                              // The release waits for the start of the next frame, so the engine
                              // runs a frame with the finger down.
                              h.later (1, [&h, n = l.words[1]] { h.fingerUp (n); });
                          }
                          return true; }, 1, 1 };
        // Spread over four frames: pressed at frame 10, the finger is released at 11, pressed
        // again at 12 and released at 13.
        t["doubleclick"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                                if (auto* o = h.object (l.words[1], l.lineNumber))
                                {
                                    h.fingerDown (l.words[1], *o, std::nullopt);
                                    const std::string n = l.words[1];
                                    h.later (1, [&h, n] { h.fingerUp (n); });
                                    // The object is looked up again by name, since the first click
                                    // may have removed or replaced it. If it is gone, there is no
                                    // second press.
                                    h.later (2, [&h, n] { if (auto* p = findByScriptName (h.engine(), n)) h.fingerDown (n, *p, std::nullopt); });
                                    h.later (3, [&h, n] {
                                        auto* p = findByScriptName (h.engine(), n);
                                        const bool routed = h.fingerUp (n);
                                        // The router reports a routed double click; for a finger the
                                        // host delivered itself, the host reports it.
                                        if (p != nullptr && ! routed)
                                            for (auto& c : p->components())
                                                if (c->isEnabled()) c->onDoubleClick();
                                    });
                                }
                                return true; }, 1, 1 };
        t["drag"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                         DragArgs d;
                         if (! parseDrag (l, d, error)) return false;
                         if (! h.fingerIsDown (l.words[1], l.lineNumber, "drag"))
                             return true;
                         const auto n = static_cast<float> (d.steps);
                         // DX and DY are the whole distance, shared out over the steps: `drag A
                         // 100 0 4` moves finger A by 25 pixels in each of four frames, the first
                         // one now.
                         h.fingerMoveSteps (l.words[1], { d.delta.x / n, d.delta.y / n }, d.steps);
                         return true; }, 3, 4, false,
                      [] (const ScriptLine& l, std::string& error) { DragArgs d; return parseDrag (l, d, error); } };
        t["key"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                        int code = -1;
                        if (! parseKey (l, code, error)) return false;
                        // Press and release are separate lines, so a key can be held over as many
                        // frames as the script wants.
                        if (l.words[1] == "down") h.engine().input().keyDown (code);
                        else h.engine().input().keyUp (code);
                        return true; }, 2, 2, false,
                     [] (const ScriptLine& l, std::string& error) { int code = -1; return parseKey (l, code, error); } };
        t["midi"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                         // midi on NOTE [VELOCITY] | midi off NOTE: the same path as a MIDI input.
                         int note = -1, velocity = 100;
                         const bool on = l.words[1] == "on";
                         // A velocity belongs to `on` alone: `midi off 60 10` is refused, and
                         // `midi on 60` uses 100.
                         if ((! on && l.words[1] != "off") || ! toInt (l.words[2], note) || note < 0 || note > 127
                             || (l.words.size() > 3 && (! on || ! toInt (l.words[3], velocity) || velocity < 0 || velocity > 127)))
                         {
                             error = "midi takes on NOTE [VELOCITY] or off NOTE (0 … 127)";
                             return false;
                         }
                         if (on) h.engine().input().noteOn (note, velocity);
                         else h.engine().input().noteOff (note);
                         return true; }, 2, 3 };
        t["tilt"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                         Vec3 g;
                         if (! parseTilt (l, g, error)) return false;
                         h.engine().input().setAcceleration (g);
                         return true; }, 3, 3, false,
                      [] (const ScriptLine& l, std::string& error) { Vec3 g; return parseTilt (l, g, error); } };
        t["set"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                        Settings::Value v;
                        if (! parseSet (l, v, error)) return false;
                        // Lines run at the start of the frame, so the store already holds the new
                        // value when this frame's updates read it.
                        auto& s = h.engine().settings();
                        const std::string& k = l.words[2];
                        if (auto* i = std::get_if<int> (&v)) s.setInt (k, *i);
                        else if (auto* f = std::get_if<float> (&v)) s.setFloat (k, *f);
                        else s.setString (k, std::get<std::string> (v));
                        return true; }, 3, 3, false,
                     [] (const ScriptLine& l, std::string& error) { Settings::Value v; return parseSet (l, v, error); } };
        // A file that cannot be written is reported and the line still counts as handled, so the
        // run goes on and ends with statusFailed.
        t["dump-settings"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                                  std::string why;
                                  if (! dumpSettings (h.engine(), l.words[1], why))
                                      h.reportFailure (l.lineNumber, "dump-settings: " + why);
                                  return true; }, 1, 1, true, checkDump };
        t["dump-tree"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                              std::string why;
                              if (! dumpTree (h.engine(), l.words[1], why))
                                  h.reportFailure (l.lineNumber, "dump-tree: " + why);
                              return true; }, 1, 1, true, checkDump };
        t["screenshot"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                               // The size from the options applies unless the line gives its own.
                               int w = h.options().width, ht = h.options().height;
                               if (! parseScreenshot (l, w, ht, error)) return false;
                               auto& ui = uiHooks();
                               std::string why;
                               // A missing renderer gets just a warning, so the same script can
                               // also end well in a build without one. A screenshot that was tried
                               // and went wrong counts as a failure.
                               if (! ui.screenshot)
                                   log().warning ("screenshot: this build has no renderer");
                               else if (! ui.screenshot (h.engine(), l.words[1], w, ht, why))
                                   h.reportFailure (l.lineNumber, "screenshot: " + why);
                               return true; }, 1, 3, true,
                            [] (const ScriptLine& l, std::string& error) { int w = 1, ht = 1; return parseScreenshot (l, w, ht, error); } };
        t["message"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                            // An engine message, as the native plug-ins and the media library send them.
                            auto* o = h.object (l.words[1], l.lineNumber);
                            // The third word is optional, and a message without it carries an
                            // empty string.
                            if (o != nullptr && ! o->receive (l.words[2], l.words.size() > 3 ? l.words[3] : std::string()))
                                log().warning ("line " + std::to_string (l.lineNumber) + ": " + l.words[1] + " has no receiver for "
                                               + l.words[2] + ", line skipped");
                            return true; }, 2, 3 };
        t["app"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                        // The app goes to the background (a phone's home key, a minimised window)
                        // and comes back.
                        if (l.words[1] != "pause" && l.words[1] != "resume")
                        {
                            error = "app takes pause|resume";
                            return false;
                        }
                        h.engine().setApplicationPaused (l.words[1] == "pause");
                        return true; }, 1, 1 };
        t["audio-device"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                                 // The audio settings panel's choice: in real time the device
                                 // opens now (and the settings store keeps it); offline it is
                                 // kept for the next real-time start.
                                 audio::DeviceSetup s;
                                 if (! parseAudioDevice (l, s, error)) return false;
                                 auto& audio = audioHooks();
                                 std::string asked;
                                 // Puts the words back together for the log messages, parted by
                                 // single spaces and without the script's quotes.
                                 for (std::size_t i = 1; i < l.words.size(); ++i)
                                     asked += (i > 1 ? " " : "") + l.words[i];
                                 if (! audio.applyDevice)
                                 {
                                     log().warning ("audio-device: this build has no audio engine; line skipped");
                                     return true;
                                 }
                                 bool opened = false;
                                 std::string kept, why;
                                 // There are three outcomes: a failure is reported and the run
                                 // goes on, an opened device is logged, and otherwise the setup
                                 // comes back as text in `kept` to be stored.
                                 if (! audio.applyDevice (s, opened, kept, why))
                                     h.reportFailure (l.lineNumber, "audio-device " + asked + ": " + why);
                                 else if (opened)
                                 {
                                     log().info ("audio-device " + asked + ": opened");
                                     // An input named here is the performance's microphone (without
                                     // --mic-input a performance has none).
                                     if (! s.input.empty() && s.input != audio::DeviceSetup::noInput && h.options().micInput.empty()
                                         && audio.setMicrophoneFile)
                                         audio.setMicrophoneFile ({});
                                 }
                                 else
                                 {
                                     // startAudio() reads the same key before a real-time start,
                                     // which is how the choice reaches a later run.
                                     h.engine().settings().setString (audio::deviceSettingKey, kept);
                                     log().info ("audio-device " + asked + ": kept for the next real-time start (this run renders offline)");
                                 }
                                 return true; }, 1, 5, false,
                              [] (const ScriptLine& l, std::string& error) { audio::DeviceSetup s; return parseAudioDevice (l, s, error); } };
        t["quit"] = { [] (HeadlessHost& h, const ScriptLine&, std::string&) {
                         // runFrameStart() asks for the quit request right after this line and
                         // stops the run, and run() then does not call quit() again.
                         h.engine().quit();
                         return true; }, 0, 0 };
        t["log"] = { [] (HeadlessHost&, const ScriptLine& l, std::string&) {
                        std::string text;
                        // The words are joined with single spaces; quote the text in the script to
                        // keep wider gaps.
                        for (std::size_t i = 1; i < l.words.size(); ++i)
                            text += (i > 1 ? " " : "") + l.words[i];
                        log().info ("script: " + text);
                        return true; }, 1, 1000 };
        return t;
    }();
    return table;
}
} // namespace
} // namespace engine::host
