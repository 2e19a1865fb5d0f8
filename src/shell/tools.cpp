#include "shell/tools.h"

#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <string>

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
        return -1;
    };
    float rgb[3] {};
    bool ok = digits.size() == 6;
    for (int i = 0; ok && i < 3; ++i)
    {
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

void ZorAnaliticsListenOnClickEvent (engine::ui::Button& b, const std::string&)
{
    // The handler's address is its key, so the list holds it at most once.
    static const char sharedHandler = 0;
    if (! b.clickActions.contains (&sharedHandler))
        b.clickActions.add ([] {}, &sharedHandler);
}
} // namespace shell::Tools
