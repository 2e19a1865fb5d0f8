/*
 * Helpers that parse colours, switch subtrees on or off and convert single world coordinates. The
 * x and y functions go through the engine's two-dimensional world position, while z is worked out
 * here from the chain of parents.
 */
#include "shell/tools.h"

#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell::Tools
{
engine::Colour HexToColor (engine::Colour fallback, std::string_view hex)
{
    std::string_view digits = hex;
    if (! digits.empty() && digits.front() == '#')
        digits.remove_prefix (1);
    auto value = [] (char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // -1 marks a character that is no hexadecimal digit; the loop below stops on it.
        return -1;
    };
    float rgb[3] {};
    // The length is checked first, so the loop never indexes past the end of a short text.
    bool ok = digits.size() == 6;
    for (int i = 0; ok && i < 3; ++i)
    {
        // Two digits make one channel: "EF" is 14 * 16 + 15 = 239, stored as 239 / 255. A bad pair
        // also writes a number, but the fallback is returned instead.
        const int hi = value (digits[2 * i]), lo = value (digits[2 * i + 1]);
        ok = hi >= 0 && lo >= 0;
        rgb[i] = static_cast<float> (hi * 16 + lo) / 255.0f;
    }
    if (! ok)
    {
        engine::log().warning ("HexToColor: \"" + std::string (hex) + "\" is not a colour; the fallback is used");
        return fallback;
    }
    return { rgb[0], rgb[1], rgb[2], 1.0f };
}

void SetActiveWithChildren (engine::SceneObject& obj, bool state)
{
    obj.setActive (state);
    for (auto* c : obj.children())
        SetActiveWithChildren (*c, state);
}

namespace
{
// The parents' z position and z scale: world z = base + scale * local z.
std::pair<float, float> parentZ (const engine::SceneObject& t)
{
    float base = 0.0f, scale = 1.0f;
    std::vector<const engine::SceneObject*> chain;
    for (auto* p = t.parent(); p != nullptr; p = p->parent())
        chain.push_back (p);
    // The chain was gathered from the nearest parent upwards and is applied from the root down, as
    // each position is scaled by the parents above it. A root at z 10 with scale 2 over a parent
    // at z 3 with scale 0.5 gives base 10 + 2 * 3 = 16 and scale 1.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        base += scale * (*it)->localPosition.z;
        scale *= (*it)->localScale.z;
    }
    return { base, scale };
}

void setWorld (engine::SceneObject& t, std::optional<float> x, std::optional<float> y)
{
    // The current position fills in whichever coordinate the caller left empty, so that one keeps
    // its value.
    const auto now = engine::ui::worldPosition (t);
    if (! engine::ui::setWorldPosition (t, { x.value_or (now.x), y.value_or (now.y) }))
        engine::log().warning ("Tools: " + t.name() + " is under a parent scaled to nothing; its position is left as it is");
}
} // namespace

void SetPositionX (engine::SceneObject& t, float newX) { setWorld (t, newX, std::nullopt); }
void SetPositionY (engine::SceneObject& t, float newY) { setWorld (t, std::nullopt, newY); }

void SetPositionZ (engine::SceneObject& t, float newZ)
{
    const auto [base, scale] = parentZ (t);
    // A zero scale anywhere above the object would make the division below meaningless.
    if (scale == 0.0f)
    {
        engine::log().warning ("Tools: " + t.name() + " is under a parent scaled to nothing; its position is left as it is");
        return;
    }
    // The inverse of `GetPositionZ`: with base 10 and scale 2, a wanted world z of 16 gives a
    // local z of 3.
    t.localPosition.z = (newZ - base) / scale;
}

float GetPositionX (const engine::SceneObject& t) { return engine::ui::worldPosition (t).x; }
float GetPositionY (const engine::SceneObject& t) { return engine::ui::worldPosition (t).y; }

float GetPositionZ (const engine::SceneObject& t)
{
    const auto [base, scale] = parentZ (t);
    return base + scale * t.localPosition.z;
}

void ResetColorParametrs (engine::ui::Button& b)
{
    b.resetColours();
}

void ZorAnaliticsListenOnClickEvent (engine::ui::Button& b, const std::string&)
{
    // One handler shared by every button, known by its key: the list adds it once.
    static const char key = 0;
    b.clickActions.add ([] {}, &key);
}

void ZorAnaliticsListenInAppEnterEvent (engine::ui::Button&) {}
} // namespace shell::Tools
