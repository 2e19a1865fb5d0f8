/*
 * Checks the JSON translation tables in the source folder against the English one and writes them
 * to the output folder. English is loaded first as the reference and its preset names are compared
 * with presetInfo; then each listed code is read, compared in both directions and written. Any
 * mismatch throws and ends the run there, with the earlier languages already written.
 */
#include "lang.h"

#include "music.h"
#include "output.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace content
{
namespace
{
const char* const kCodes[] = { "EN", "RU", "DE", "FR", "SP", "IT", "PO", "CN", "JP" };

nlohmann::ordered_json readTable (const fs::path& file)
{
    std::ifstream in (file);
    if (!in) throw std::runtime_error ("missing language table " + file.string());
    // With exceptions switched off, malformed text yields a discarded value, which is not an
    // object, so the next check catches syntax errors too.
    auto j = nlohmann::ordered_json::parse (in, nullptr, false);
    if (!j.is_object()) throw std::runtime_error (file.string() + " is not a JSON object");
    for (auto& [k, v] : j.items())
        if (!v.is_string() || v.get<std::string>().empty()) throw std::runtime_error (file.string() + ": \"" + k + "\" needs a text");
    return j;
}
} // namespace

void writeLanguages (const fs::path& source, const fs::path& out)
{
    freshFolder (out);
    const auto en = readTable (source / "EN.json");
    std::set<std::string> keys;
    for (auto& [k, v] : en.items()) keys.insert (k);
    // The English preset names are the ones the presets carry.
    for (int p = 0; p < kPresetCount; ++p)
    {
        const std::string key = "preset" + std::to_string (p);
        // The contains test has to come first, since operator[] on a const table must not be given
        // a missing key.
        if (!en.contains (key) || en[key].get<std::string>() != presetInfo (p).name)
            throw std::runtime_error ("EN.json: \"" + key + "\" must be \"" + presetInfo (p).name + "\"");
    }
    for (const char* code : kCodes)
    {
        const auto t = readTable (source / (std::string (code) + ".json"));
        std::set<std::string> have;
        for (auto& [k, v] : t.items()) have.insert (k);
        for (auto& k : keys)
            if (!have.count (k)) throw std::runtime_error (std::string (code) + ".json lacks \"" + k + "\"");
        for (auto& k : have)
            if (!keys.count (k)) throw std::runtime_error (std::string (code) + ".json has \"" + k + "\" that EN.json lacks");
        writeText (out / (std::string (code) + ".json"), t.dump (2, ' ', false) + "\n");
    }
}
} // namespace content
