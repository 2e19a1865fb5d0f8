#pragma once
// The microphone both microphone components use: the first one the engine lists. Main thread.
#include <optional>
#include <string>

namespace mic
{
// The first microphone's name, or nothing (then "Microphone not Connected" is logged).
std::optional<std::string> firstMicrophone();
} // namespace mic
