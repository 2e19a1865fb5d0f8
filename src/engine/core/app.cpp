/*
 * Reads the platform facts the app starts from: language, total memory, data folder and storage
 * roots, plus one allocator setting. The language goes from environment variables through
 * localeForMessages to languageName, which parses the locale and looks its code up in a table. The
 * functions keep no changing state of their own, and missing information gives a fallback value.
 */
#include "engine/core/app.h"

#include <cctype>
#include <cstdlib>
#include <malloc.h>
#include <fstream>
#include <sstream>
#include <string>

namespace engine
{
namespace
{
// The locale's language (ISO 639 code, lower case) and territory ("de_AT.UTF-8@euro" gives "de"
// and "AT"); an empty language when the text does not start with one.
struct LocaleName
{
    std::string language, territory, modifier;
};

LocaleName parseLocale (const std::string& s)
{
    LocaleName n;
    std::size_t i = 0;
    while (i < s.size() && std::isalpha (static_cast<unsigned char> (s[i])))
        n.language += static_cast<char> (std::tolower (static_cast<unsigned char> (s[i++])));
    // Language codes have two or three letters, so a word such as "german" is rejected and later
    // gives "Unknown".
    if (n.language.size() < 2 || n.language.size() > 3)
        return {};
    if (i < s.size() && (s[i] == '_' || s[i] == '-'))
        for (++i; i < s.size() && std::isalnum (static_cast<unsigned char> (s[i])); ++i)
            n.territory += static_cast<char> (std::toupper (static_cast<unsigned char> (s[i])));
    if (const auto at = s.find ('@'); at != std::string::npos)
        n.modifier = s.substr (at + 1);
    return n;
}

// "C", "POSIX" and their codeset forms ("C.UTF-8") name no language.
bool namesNoLanguage (const std::string& s)
{
    return s.empty() || s == "C" || s == "POSIX" || s.rfind ("C.", 0) == 0 || s.rfind ("C@", 0) == 0
        || s.rfind ("POSIX.", 0) == 0;
}
} // namespace

std::string languageName (const std::string& locale)
{
    // Tested before parsing, because "C" has too few letters for a code and would end as
    // "Unknown".
    if (namesNoLanguage (locale))
        return "English";
    const LocaleName n = parseLocale (locale);
    if (n.language == "zh")
    {
        // The traditional test comes first, so "zh_CN@Hant" is traditional despite its territory.
        // The territory was upper-cased, while the modifier keeps its case.
        if (n.territory == "TW" || n.territory == "HK" || n.territory == "MO" || n.territory == "HANT" || n.modifier == "Hant")
            return "ChineseTraditional";
        if (n.territory == "CN" || n.territory == "SG" || n.territory == "HANS" || n.modifier == "Hans")
            return "ChineseSimplified";
        return "Chinese";
    }
    // The names the engine reports, by ISO 639 code (old and new codes of a language alike).
    static const std::pair<const char*, const char*> table[] = {
        { "af", "Afrikaans" }, { "ar", "Arabic" }, { "eu", "Basque" }, { "be", "Belarusian" }, { "bg", "Bulgarian" },
        { "ca", "Catalan" }, { "cs", "Czech" }, { "da", "Danish" }, { "nl", "Dutch" }, { "en", "English" },
        { "et", "Estonian" }, { "fo", "Faroese" }, { "fi", "Finnish" }, { "fr", "French" }, { "de", "German" },
        { "el", "Greek" }, { "he", "Hebrew" }, { "iw", "Hebrew" }, { "is", "Icelandic" }, { "id", "Indonesian" },
        { "in", "Indonesian" }, { "it", "Italian" }, { "ja", "Japanese" }, { "ko", "Korean" }, { "lv", "Latvian" },
        { "lt", "Lithuanian" }, { "no", "Norwegian" }, { "nb", "Norwegian" }, { "nn", "Norwegian" }, { "pl", "Polish" },
        { "pt", "Portuguese" }, { "ro", "Romanian" }, { "ru", "Russian" }, { "sr", "SerboCroatian" },
        { "hr", "SerboCroatian" }, { "bs", "SerboCroatian" }, { "sh", "SerboCroatian" }, { "sk", "Slovak" },
        { "sl", "Slovenian" }, { "es", "Spanish" }, { "sv", "Swedish" }, { "th", "Thai" }, { "tr", "Turkish" },
        { "uk", "Ukrainian" }, { "vi", "Vietnamese" }, { "hu", "Hungarian" },
    };
    for (auto& [code, name] : table)
        if (n.language == code)
            return name;
    return "Unknown";
}

std::string localeForMessages()
{
    // LANGUAGE is a list of preferences ("de_DE:en"): its first entry counts.
    if (const char* v = std::getenv ("LANGUAGE"); v != nullptr)
    {
        const std::string list (v);
        // Without a colon, find gives npos and the whole text is taken. An empty first entry, as
        // in ":en", falls through to the variables below.
        const std::string first = list.substr (0, list.find (':'));
        if (! namesNoLanguage (first))
            return first;
    }
    for (const char* var : { "LC_ALL", "LC_MESSAGES", "LANG" })
        if (const char* v = std::getenv (var); v != nullptr && ! namesNoLanguage (v))
            return v;
    return {};
}

std::string languageFromLocale()
{
    return languageName (localeForMessages());
}

int readSystemMemoryMB()
{
    std::ifstream in ("/proc/meminfo");
    std::string label;
    long kb = 0;
    std::string unit;
    // Reads label, number and unit together, and ends at the first line that does not fit. A file
    // that cannot be opened fails at once and gives 0.
    while (in >> label >> kb >> unit)
        if (label == "MemTotal:")
            return static_cast<int> (kb / 1024);
    return 0;
}

std::filesystem::path defaultDataDir()
{
    // A relative path is passed over in favour of HOME. The folder is only named here, not
    // created.
    if (const char* x = std::getenv ("XDG_DATA_HOME"); x != nullptr && *x == '/')
        return std::filesystem::path (x) / "traxelo";
    if (const char* h = std::getenv ("HOME"); h != nullptr && *h != '\0')
        return std::filesystem::path (h) / ".local" / "share" / "traxelo";
    return std::filesystem::temp_directory_path() / "traxelo";
}

void returnLargeBuffersToTheSystem()
{
#ifdef M_MMAP_THRESHOLD
    // Requests of 131072 bytes or more that the free heap cannot serve get their own mapping.
    // Setting the value also turns off glibc's automatic adjustment.
    mallopt (M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

std::vector<std::filesystem::path> defaultStorageRoots()
{
    // The order matters, as the roots are tried in turn; whether they exist is not checked here.
    std::vector<std::filesystem::path> roots { "/storage/extSdCard", "/storage/sdcard0", "/sdcard" };
    if (const char* h = std::getenv ("HOME"); h != nullptr && *h != '\0')
        roots.emplace_back (h);
    return roots;
}
} // namespace engine
