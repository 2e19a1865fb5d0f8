#pragma once
// The recording slots in the persistent settings: "SavedSampleName_" + i holds a recording's file
// name and "SavedSamplePath_" + i its full path, for i = 0, 1, 2 … without gaps (at most 100).
// The recorder adds a slot when a recording ends; the list reads, trims and deletes them.
// Main thread only.
#include <string>
#include <string_view>

namespace engine { class Settings; }

namespace recording::slots
{
inline constexpr int maxSlots = 100;
inline constexpr const char* listenerKey = "Listener";
inline constexpr const char* countKey = "SavedSampleNum";

std::string nameKey (int i);
std::string pathKey (int i);

// The number of slots in use: the first i without a name key.
int count (const engine::Settings& settings);
// Stores a recording in the first free slot and adds one to "SavedSampleNum". Returns the slot,
// or -1 when all 100 are taken (nothing is stored).
int save (engine::Settings& settings, std::string_view fileName, std::string_view filePath);
// The slot whose stored path is `filePath`, or -1.
int findPath (const engine::Settings& settings, std::string_view filePath);
} // namespace recording::slots
