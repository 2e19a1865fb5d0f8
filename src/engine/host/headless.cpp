#include "engine/host/headless.h"
#include "engine/core/log.h"
#include "engine/host/hooks.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

namespace engine::host
{
namespace
{
struct CommandEntry
{
    HeadlessHost::Command run;
    int minArgs, maxArgs;
    bool atFrameEnd = false;
};

std::map<std::string, CommandEntry>& commands();

bool toDouble (const std::string& s, double& out)
{
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars (b, e, out);
    return r.ec == std::errc() && r.ptr == e && std::isfinite (out);
}

bool toInt (const std::string& s, int& out)
{
    const char* b = s.data();
    const char* e = b + s.size();
    auto r = std::from_chars (b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

bool toFloat (const std::string& s, float& out)
{
    double d = 0.0;
    if (! toDouble (s, d))
        return false;
    out = static_cast<float> (d);
    return true;
}
} // namespace

// ---- options ---------------------------------------------------------------------------------

bool parsePerformOptions (const std::vector<std::string>& args, PerformOptions& o, std::string& error)
{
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
            int n = 0;
            if (! toInt (*v, n) || n <= 0 || n > (a == "--rate" ? 384000 : 65536))
            {
                error = a + " takes a positive whole number";
                return false;
            }
            (a == "--rate" ? o.rate : o.block) = n;
        }
        else if (a == "--seconds")
        {
            if (! (v = value (i, a))) return false;
            if (! toDouble (*v, o.seconds) || o.seconds < 0.0)
            {
                error = "--seconds takes a number of seconds";
                return false;
            }
        }
        else if (a == "--size")
        {
            if (! (v = value (i, a))) return false;
            const auto x = v->find ('x');
            if (x == std::string::npos || ! toInt (v->substr (0, x), o.width) || ! toInt (v->substr (x + 1), o.height)
                || o.width <= 0 || o.height <= 0)
            {
                error = "--size takes WIDTHxHEIGHT";
                return false;
            }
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

// ---- script ----------------------------------------------------------------------------------

bool parseScript (const std::string& text, std::vector<ScriptLine>& out, std::string& error)
{
    std::istringstream in (text);
    std::string raw;
    int number = 0;
    double last = 0.0;
    while (std::getline (in, raw))
    {
        ++number;
        std::vector<std::string> words;
        std::string word;
        bool inWord = false, quoted = false;
        for (std::size_t i = 0; i < raw.size(); ++i)
        {
            const char c = raw[i];
            if (quoted)
            {
                if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\'))
                    word += raw[++i];
                else if (c == '"')
                    quoted = false;
                else
                    word += c;
            }
            else if (c == '"')
            {
                quoted = inWord = true;
            }
            else if (c == '#' && ! inWord)
            {
                break;
            }
            else if (c == ' ' || c == '\t' || c == '\r')
            {
                if (inWord)
                    words.push_back (std::move (word));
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
        line.words.assign (words.begin() + 1, words.end());
        out.push_back (std::move (line));
    }
    return true;
}

// ---- the host --------------------------------------------------------------------------------

void HeadlessHost::addCommand (const std::string& name, Command command, int minArgs, int maxArgs, bool atFrameEnd)
{
    commands()[name] = { std::move (command), minArgs, maxArgs, atFrameEnd };
}

HeadlessHost::HeadlessHost (Engine& e, PerformOptions o) : eng (e), opts (std::move (o))
{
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
    if (name.find ('/') == std::string::npos)
        return nullptr;
    SceneObject* found = nullptr;
    eng.visit ([&] (SceneObject& o) {
        if (found == nullptr && o.name() == name && o.activeInHierarchy() && ! o.isDestroyed())
            found = &o;
    });
    return found;
}
} // namespace

SceneObject* HeadlessHost::object (const std::string& name, int lineNumber)
{
    SceneObject* o = findByScriptName (eng, name);
    if (o == nullptr)
        log().warning ("line " + std::to_string (lineNumber) + ": unknown object " + name + ", line skipped");
    return o;
}

void HeadlessHost::later (int framesFromNow, std::function<void()> fn)
{
    pending.emplace_back (eng.frameCount() + static_cast<std::uint64_t> (std::max (1, framesFromNow)), std::move (fn));
}

namespace
{
template <class Fn>
void toComponents (SceneObject& o, Fn fn)
{
    // Index loop: a handler may add components.
    for (std::size_t i = 0; i < o.components().size(); ++i)
    {
        Component* c = o.components()[i].get();
        if (c->isEnabled())
            fn (*c);
    }
}
} // namespace

void HeadlessHost::fingerDown (const std::string& name, SceneObject& o, std::optional<Vec2> at)
{
    if (fingers.count (name) != 0)
        fingerUp (name, false);
    int id = 0;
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
    if (! pos && ui.touchPoint)
        pos = ui.touchPoint (eng, o);
    const bool routed = pos && ui.fingerDown;
    fingers[name] = { id, &o, pos.value_or (Vec2 {}), routed };
    if (routed)
        ui.fingerDown (eng, id, *pos);
    else
        toComponents (o, [] (Component& c) { c.onPress (true); });
}

bool HeadlessHost::fingerUp (const std::string& name, bool allowClick)
{
    auto it = fingers.find (name);
    if (it == fingers.end())
        return false;
    Finger f = it->second;
    fingers.erase (it);
    if (f.routed)
    {
        uiHooks().fingerUp (eng, f.id, f.pos);
        return true;
    }
    if (f.object->isDestroyed())
        return false;
    toComponents (*f.object, [] (Component& c) { c.onPress (false); });
    if (allowClick)
        toComponents (*f.object, [] (Component& c) { c.onClick(); });
    return false;
}

void HeadlessHost::fingerMove (const std::string& name, Vec2 delta)
{
    auto it = fingers.find (name);
    if (it == fingers.end())
        return;
    Finger& f = it->second;
    f.pos = f.pos + delta;
    if (f.routed)
        uiHooks().fingerMove (eng, f.id, f.pos);
    else if (! f.object->isDestroyed())
    {
        // Screen pixels with y down become UI units with y up, as the router delivers them.
        const float scale = uiHooks().pixelScale ? uiHooks().pixelScale (eng) : 1.0f;
        const Vec2 ui { delta.x / (scale > 0.0f ? scale : 1.0f), -delta.y / (scale > 0.0f ? scale : 1.0f) };
        toComponents (*f.object, [ui] (Component& c) { c.onDrag (ui); });
    }
}

void HeadlessHost::runFrameStart()
{
    // Deferred actions due this frame (a click's release, a drag's steps).
    const auto frame = eng.frameCount();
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

    while (lines != nullptr && nextLine < lines->size() && (*lines)[nextLine].time <= virtualTime + 1e-9)
    {
        const ScriptLine& line = (*lines)[nextLine++];
        std::string error;
        auto& entry = commands().at (line.words[0]);
        if (entry.atFrameEnd)
        {
            observers.push_back (&line);
            continue;
        }
        if (! entry.run (*this, line, error))
        {
            log().error ("line " + std::to_string (line.lineNumber) + ": " + error);
            status = 2;
            stop = true;
            return;
        }
        if (eng.quitRequested())
        {
            stop = true;
            return;
        }
    }
}

void HeadlessHost::runFrameEnd()
{
    auto due = std::move (observers);
    observers.clear();
    for (auto* line : due)
    {
        std::string error;
        if (! commands().at (line->words[0]).run (*this, *line, error))
        {
            log().error ("line " + std::to_string (line->lineNumber) + ": " + error);
            status = 2;
            stop = true;
        }
    }
}

int HeadlessHost::run (const std::vector<ScriptLine>& script)
{
    for (auto& line : script)
    {
        auto it = commands().find (line.words[0]);
        const int args = static_cast<int> (line.words.size()) - 1;
        if (it == commands().end())
        {
            log().error ("line " + std::to_string (line.lineNumber) + ": unknown command " + line.words[0]);
            return 2;
        }
        if (args < it->second.minArgs || args > it->second.maxArgs)
        {
            log().error ("line " + std::to_string (line.lineNumber) + ": " + line.words[0] + " takes "
                         + std::to_string (it->second.minArgs)
                         + (it->second.maxArgs != it->second.minArgs ? " to " + std::to_string (it->second.maxArgs) : "")
                         + " arguments");
            return 2;
        }
    }
    lines = &script;
    nextLine = 0;

    double end = opts.seconds;
    if (end < 0.0)
        end = script.empty() ? 0.0 : script.back().time + frameLength;

    auto& audio = audioHooks();
    const bool haveAudio = static_cast<bool> (audio.startOffline);
    if (haveAudio)
    {
        if (opts.realtime && audio.startRealtime)
            audio.startRealtime (opts.rate, opts.block);
        else
            audio.startOffline (opts.rate, opts.block);
        if (! opts.micInput.empty() && audio.setMicrophoneFile)
            audio.setMicrophoneFile (opts.micInput);
        if (! opts.renderTo.empty() && audio.writeOutputTo && ! audio.writeOutputTo (opts.renderTo))
            log().error ("cannot write the output to " + opts.renderTo.string());
    }
    else if (! opts.renderTo.empty())
        log().warning ("--render-to: this build has no audio engine; nothing is written");

    const auto wallStart = std::chrono::steady_clock::now();
    std::uint64_t frame = 0;
    // Frames are counted, not summed, so the virtual clock never drifts over a long run.
    while (! stop)
    {
        virtualTime = static_cast<double> (frame) * frameLength;
        if (virtualTime > end + 1e-9)
            break;
        // The audio up to this frame's time is rendered before the frame runs, so what the frame
        // does is heard from the next block on: output frame n is virtual time n / rate.
        if (haveAudio && ! opts.realtime && frame > 0)
        {
            if (audio.renderUntil)
                audio.renderUntil (virtualTime);
            else if (audio.renderFor)
                audio.renderFor (frameLength);
        }
        eng.tick (frame == 0 ? 0.0 : frameLength);
        if (eng.quitRequested())
            break;
        ++frame;
        if (opts.realtime)
            std::this_thread::sleep_until (wallStart + std::chrono::duration<double> (static_cast<double> (frame) * frameLength));
    }
    if (status == 0 && ! eng.quitRequested())
        eng.quit();
    if (haveAudio)
    {
        if (audio.closeOutput)
            audio.closeOutput();
        if (audio.shutdown)
            audio.shutdown();
    }
    return status;
}

// ---- dumps -----------------------------------------------------------------------------------

bool dumpSettings (Engine& engine, const std::filesystem::path& file)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (auto& [key, value] : engine.settings().all())
        std::visit ([&, k = key] (auto& v) { j[k] = v; }, value);
    std::ofstream out (file);
    out << j.dump (2) << '\n';
    return static_cast<bool> (out);
}

namespace
{
nlohmann::ordered_json treeOf (SceneObject& o)
{
    nlohmann::ordered_json j;
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["active"] = o.activeSelf();
    if (auto& describe = uiHooks().describeWidget)
    {
        const std::string fields = describe (o);
        if (! fields.empty())
        {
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

bool dumpTree (Engine& engine, const std::filesystem::path& file)
{
    nlohmann::ordered_json j;
    j["screen"] = engine.screen().name();
    auto roots = nlohmann::ordered_json::array();
    for (auto* r : engine.screen().roots())
        roots.push_back (treeOf (*r));
    j["objects"] = roots;
    std::ofstream out (file);
    out << j.dump (1) << '\n';
    return static_cast<bool> (out);
}

// ---- built-in commands -----------------------------------------------------------------------

namespace
{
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

std::map<std::string, CommandEntry>& commands()
{
    static std::map<std::string, CommandEntry> table = [] {
        std::map<std::string, CommandEntry> t;
        t["down"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                         bool ok = true;
                         auto at = pointArgs (l, 2, error, ok);
                         if (! ok) return false;
                         if (auto* o = h.object (l.words[1], l.lineNumber)) h.fingerDown (l.words[1], *o, at);
                         return true; }, 1, 3 };
        t["up"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                       h.fingerUp (l.words[1]);
                       return true; }, 1, 1 };
        t["click"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                          if (auto* o = h.object (l.words[1], l.lineNumber))
                          {
                              h.fingerDown (l.words[1], *o, std::nullopt);
                              h.later (1, [&h, n = l.words[1]] { h.fingerUp (n); });
                          }
                          return true; }, 1, 1 };
        t["doubleclick"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                                if (auto* o = h.object (l.words[1], l.lineNumber))
                                {
                                    h.fingerDown (l.words[1], *o, std::nullopt);
                                    const std::string n = l.words[1];
                                    h.later (1, [&h, n] { h.fingerUp (n); });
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
                         float dx = 0, dy = 0;
                         int steps = 1;
                         if (! toFloat (l.words[2], dx) || ! toFloat (l.words[3], dy)
                             || (l.words.size() > 4 && (! toInt (l.words[4], steps) || steps < 1 || steps > 100000)))
                         {
                             error = "drag takes NAME DX DY [STEPS]";
                             return false;
                         }
                         const Vec2 step { dx / static_cast<float> (steps), dy / static_cast<float> (steps) };
                         const std::string n = l.words[1];
                         h.fingerMove (n, step);
                         for (int i = 1; i < steps; ++i)
                             h.later (i, [&h, n, step] { h.fingerMove (n, step); });
                         return true; }, 3, 4 };
        t["key"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                        const int code = key::fromName (l.words[2]);
                        if ((l.words[1] != "down" && l.words[1] != "up") || code < 0)
                        {
                            error = "key takes down|up and a key name";
                            return false;
                        }
                        if (l.words[1] == "down") h.engine().input().keyDown (code);
                        else h.engine().input().keyUp (code);
                        return true; }, 2, 2 };
        t["tilt"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                         Vec3 g;
                         if (! toFloat (l.words[1], g.x) || ! toFloat (l.words[2], g.y) || ! toFloat (l.words[3], g.z))
                         {
                             error = "tilt takes X Y Z in g";
                             return false;
                         }
                         h.engine().input().setAcceleration (g);
                         return true; }, 3, 3 };
        t["set"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                        auto& s = h.engine().settings();
                        const std::string& type = l.words[1];
                        const std::string& k = l.words[2];
                        const std::string& v = l.words[3];
                        if (type == "int")
                        {
                            int i = 0;
                            if (! toInt (v, i)) { error = "not a whole number: " + v; return false; }
                            s.setInt (k, i);
                        }
                        else if (type == "float")
                        {
                            float f = 0;
                            if (! toFloat (v, f)) { error = "not a number: " + v; return false; }
                            s.setFloat (k, f);
                        }
                        else if (type == "string")
                            s.setString (k, v);
                        else
                        {
                            error = "set takes int|float|string KEY VALUE";
                            return false;
                        }
                        return true; }, 3, 3 };
        t["dump-settings"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                                  if (! dumpSettings (h.engine(), l.words[1]))
                                      log().error ("cannot write " + l.words[1]);
                                  return true; }, 1, 1, true };
        t["dump-tree"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                              if (! dumpTree (h.engine(), l.words[1]))
                                  log().error ("cannot write " + l.words[1]);
                              return true; }, 1, 1, true };
        t["screenshot"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string& error) {
                               int w = h.options().width, ht = h.options().height;
                               if (l.words.size() == 4 && (! toInt (l.words[2], w) || ! toInt (l.words[3], ht) || w <= 0 || ht <= 0 || w > 8192 || ht > 8192))
                               {
                                   error = "screenshot takes FILE [W H]";
                                   return false;
                               }
                               if (l.words.size() == 3)
                               {
                                   error = "screenshot takes FILE [W H]";
                                   return false;
                               }
                               auto& ui = uiHooks();
                               if (! ui.screenshot)
                                   log().warning ("screenshot: this build has no renderer");
                               else if (! ui.screenshot (h.engine(), l.words[1], w, ht))
                                   log().error ("screenshot: cannot write " + l.words[1]);
                               return true; }, 1, 3, true };
        t["message"] = { [] (HeadlessHost& h, const ScriptLine& l, std::string&) {
                            // An engine message, as the native plug-ins and the media library send them.
                            auto* o = h.object (l.words[1], l.lineNumber);
                            if (o != nullptr && ! o->receive (l.words[2], l.words.size() > 3 ? l.words[3] : std::string()))
                                log().warning ("line " + std::to_string (l.lineNumber) + ": " + l.words[1] + " has no receiver for "
                                               + l.words[2] + ", line skipped");
                            return true; }, 2, 3 };
        t["quit"] = { [] (HeadlessHost& h, const ScriptLine&, std::string&) {
                         h.engine().quit();
                         return true; }, 0, 0 };
        t["log"] = { [] (HeadlessHost&, const ScriptLine& l, std::string&) {
                        std::string text;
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
