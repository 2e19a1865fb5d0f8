// Tweens of alpha, scale, position and colour, and the localization service.
#include "engine/core/log.h"
#include "engine/ui/internal.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::ui
{
namespace
{
// Four pieces of one parabola. The first rises to 1 at t = 1 / 2.75; the others dip to 0.75,
// 0.9375 and 0.984375, each returning to 1 at its end.
float bounceOut (float t)
{
    if (t < 1.0f / 2.75f)
        return 7.5625f * t * t;
    if (t < 2.0f / 2.75f)
    {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f)
    {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float eased (Ease e, float t)
{
    constexpr float twoPi = 6.2831853f;
    switch (e)
    {
        case Ease::linear: return t;
        case Ease::easeIn: return 1.0f - std::sin (0.5f * 3.14159265f * (1.0f - t));
        case Ease::easeOut: return std::sin (0.5f * 3.14159265f * t);
        case Ease::easeInOut: return t - std::sin (t * twoPi) / twoPi;
        // The outgoing bounce mirrored in both time and value.
        case Ease::bounceIn: return 1.0f - bounceOut (1.0f - t);
        case Ease::bounceOut: return bounceOut (t);
    }
    return t;
}

// t is not clamped, so a custom curve that leaves 0..1 overshoots the end values.
float lerp (float a, float b, float t) noexcept { return a + (b - a) * t; }
Vec3 lerp (Vec3 a, Vec3 b, float t) noexcept { return { lerp (a.x, b.x, t), lerp (a.y, b.y, t), lerp (a.z, b.z, t) }; }
} // namespace

// play() or resetToBeginning() may have run before this; begun then keeps the delay they set from
// starting over.
void Tween::start()
{
    if (! begun)
        startDelayLeft = delay;
    begun = true;
}

// Continues from the current factor, so turning round halfway does not jump. The delay is set only
// the first time; resetToBeginning() sets it again.
void Tween::play (bool fwd)
{
    forward = fwd;
    if (! begun)
    {
        begun = true;
        startDelayLeft = delay;
    }
    setEnabled (true);
}

void Tween::resetToBeginning()
{
    begun = true;
    startDelayLeft = delay;
    sample (forward ? 0.0f : 1.0f);
}

void Tween::sample (float f, bool)
{
    amount = std::clamp (f, 0.0f, 1.0f);
    // apply() gets the curved value while factor() keeps reporting the plain one.
    const float c = curve ? curve (amount) : eased (ease, amount);
    apply (c);
}

void Tween::update()
{
    auto& e = object().engine();
    double dt = ignoreTimeScale ? detail::unscaledDelta (e) : e.deltaTime();
    if (startDelayLeft > 0.0)
    {
        startDelayLeft -= dt;
        if (startDelayLeft > 0.0)
            return;
        // The part of the frame after the delay ran out still moves the tween: with 0.05 s left
        // and a frame of 0.08 s, 0.03 s are used.
        dt = -startDelayLeft;
        startDelayLeft = 0.0;
    }
    // A tween without a duration covers the whole way in one step.
    const float step = duration > 0.0 ? static_cast<float> (dt / duration) : 1.0f;
    float a = amount + (forward ? step : -step);
    bool finished = false;
    switch (style)
    {
        case TweenStyle::once:
            if (a >= 1.0f || a <= 0.0f)
            {
                a = std::clamp (a, 0.0f, 1.0f);
                finished = true;
            }
            break;
        case TweenStyle::loop:
            // Subtracting the floor keeps the overshoot in both directions: 1.25 becomes 0.25 and
            // -0.25 becomes 0.75.
            if (a > 1.0f)
                a -= std::floor (a);
            else if (a < 0.0f)
                a -= std::floor (a);
            break;
        case TweenStyle::pingPong:
            // The overshoot is reflected: 1.1 becomes 0.9 on the way back.
            if (a > 1.0f)
            {
                a = 2.0f - a;
                forward = false;
            }
            else if (a < 0.0f)
            {
                a = -a;
                forward = true;
            }
            break;
    }
    sample (a, finished);
    if (finished)
    {
        // Disabled before the callbacks run, so that one of them can call play() and have the
        // tween stay enabled.
        setEnabled (false);
        onFinished();
    }
}

void TweenAlpha::apply (float t)
{
    if (auto* w = dynamic_cast<Widget*> (targetObject().widget()))
        w->setAlpha (lerp (from, to, t));
}

void TweenScale::apply (float t) { targetObject().localScale = lerp (from, to, t); }
void TweenPosition::apply (float t) { targetObject().localPosition = lerp (from, to, t); }

// Writes the alpha as well, so with a TweenAlpha on the same widget the later update wins.
void TweenColour::apply (float t)
{
    if (auto* w = dynamic_cast<Widget*> (targetObject().widget()))
        w->colour = { lerp (from.r, to.r, t), lerp (from.g, to.g, t), lerp (from.b, to.b, t), lerp (from.a, to.a, t) };
}

// ---- localization ----------------------------------------------------------------------------

bool Localization::load (const std::string& code)
{
    if (code.empty() || code.find_first_of ("/\\.") != std::string::npos)
        return false;       // a code names a file in the lang folder, nothing else
    // A table already present, also one from setTable(), is used without reading the file.
    if (tables.count (code) != 0)
        return true;
    if (eng == nullptr)
        return false;
    const std::string text = eng->resources().loadText ("lang/" + code + ".json");
    if (text.empty())
        return false;
    try
    {
        const auto j = nlohmann::json::parse (text);
        // The texts may sit at the top level or in an object called "strings". Entries that are
        // not strings are skipped.
        const auto& src = (j.is_object() && j.contains ("strings") && j.at ("strings").is_object()) ? j.at ("strings") : j;
        if (! src.is_object())
            return false;
        std::map<std::string, std::string> table;
        for (auto it = src.begin(); it != src.end(); ++it)
            if (it.value().is_string())
                table[it.key()] = it.value().get<std::string>();
        // Stored only after everything was read, so a broken file leaves the tables as they were.
        tables[code] = std::move (table);
        return true;
    }
    catch (const std::exception& e)
    {
        log().warning ("the language file lang/" + code + ".json cannot be read: " + e.what());
        return false;
    }
}

bool Localization::select (const std::string& code)
{
    if (! load (code))
        return false;
    current = code;
    // The new revision is what makes LocalizedText fetch its text again, even when the same code
    // is selected twice.
    ++rev;
    return true;
}

// Only the current table is searched; there is no second language to fall back on.
std::string Localization::get (const std::string& key) const
{
    if (auto t = tables.find (current); t != tables.end())
        if (auto it = t->second.find (key); it != t->second.end())
            return it->second;
    return key;
}

bool Localization::has (const std::string& key) const
{
    auto t = tables.find (current);
    return t != tables.end() && t->second.count (key) != 0;
}

void Localization::setTable (const std::string& code, std::map<std::string, std::string> table)
{
    tables[code] = std::move (table);
    // Labels show only the current language, so other tables need no refresh.
    if (code == current)
        ++rev;
}

Localization& localization (Engine& engine) { return detail::state (engine).loc; }
} // namespace engine::ui
