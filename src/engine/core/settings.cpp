// Interim in-memory settings so the tree links; the SQLite-backed store replaces this file.
#include "engine/core/settings.h"
namespace engine {
struct Settings::Store {};
Settings::Settings() = default;
Settings::~Settings() = default;
bool Settings::open (const std::filesystem::path& f, bool) { path = f; return true; }
void Settings::close() {}
const std::filesystem::path& Settings::file() const noexcept { return path; }
int Settings::getInt (std::string_view k, int fb) const { auto it = values.find (k); if (it == values.end()) return fb; if (auto* v = std::get_if<int> (&it->second)) return *v; return fb; }
float Settings::getFloat (std::string_view k, float fb) const { auto it = values.find (k); if (it == values.end()) return fb; if (auto* v = std::get_if<float> (&it->second)) return *v; return fb; }
std::string Settings::getString (std::string_view k, const std::string& fb) const { auto it = values.find (k); if (it == values.end()) return fb; if (auto* v = std::get_if<std::string> (&it->second)) return *v; return fb; }
bool Settings::hasKey (std::string_view k) const { return values.find (k) != values.end(); }
void Settings::setInt (std::string_view k, int v) { values[std::string (k)] = v; }
void Settings::setFloat (std::string_view k, float v) { values[std::string (k)] = v; }
void Settings::setString (std::string_view k, std::string_view v) { values[std::string (k)] = std::string (v); }
void Settings::deleteKey (std::string_view k) { auto it = values.find (k); if (it != values.end()) values.erase (it); }
void Settings::deleteAll() { values.clear(); }
const std::map<std::string, Settings::Value, std::less<>>& Settings::all() const noexcept { return values; }
}
