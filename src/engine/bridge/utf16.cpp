/*
 * Converts texts between UTF-8 and UTF-16 in both directions, one code point at a time. Malformed
 * input does not stop a conversion: the bad part becomes U+FFFD and reading goes on behind it.
 */
#include "engine/bridge/bridge.h"

namespace engine::bridge
{
std::u16string toUtf16 (std::string_view s)
{
    std::u16string out;
    out.reserve (s.size());
    std::size_t i = 0;
    const auto byte = [&] (std::size_t k) { return static_cast<unsigned char> (s[k]); };
    while (i < s.size())
    {
        const unsigned c = byte (i);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80)
            cp = c;
        else if (c >= 0xC2 && c < 0xF5)
        {
            const std::size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            std::uint32_t v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
            // Stops at the first byte that is no continuation, so that byte is read afresh: E2 82
            // 41 gives one U+FFFD and then "A".
            std::size_t k = 1;
            for (; k < need && i + k < s.size() && (byte (i + k) & 0xC0) == 0x80; ++k)
                v = (v << 6) | (byte (i + k) & 0x3F);
            len = k;
            // Complete, shortest form, not a surrogate, within Unicode.
            const bool shortest = (need == 2) || (need == 3 && v >= 0x800) || (need == 4 && v >= 0x10000);
            if (k == need && shortest && (v < 0xD800 || v > 0xDFFF) && v <= 0x10FFFF)
                cp = v;
        }
        i += len;
        // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower bits 0x200 give DE00.
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back (static_cast<char16_t> (0xD800 + (cp >> 10)));
            out.push_back (static_cast<char16_t> (0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back (static_cast<char16_t> (cp));
    }
    return out;
}

std::string toUtf8 (std::u16string_view s)
{
    std::string out;
    out.reserve (s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
    {
        std::uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;                 // a lone surrogate
        // The limits choose the shortest form: U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC.
        if (cp < 0x80)
            out.push_back (static_cast<char> (cp));
        else if (cp < 0x800)
        {
            out.push_back (static_cast<char> (0xC0 | (cp >> 6)));
            out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back (static_cast<char> (0xE0 | (cp >> 12)));
            out.push_back (static_cast<char> (0x80 | ((cp >> 6) & 0x3F)));
            out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back (static_cast<char> (0xF0 | (cp >> 18)));
            out.push_back (static_cast<char> (0x80 | ((cp >> 12) & 0x3F)));
            out.push_back (static_cast<char> (0x80 | ((cp >> 6) & 0x3F)));
            out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
} // namespace engine::bridge
