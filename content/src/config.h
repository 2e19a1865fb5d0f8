#pragma once
// The service layer's configuration files of the factory build, written into the streaming-assets
// folder: "zor_project.txt" (project) and "zor_builds.txt" (build). Both are valid, so that every
// start reads them without complaint.
#include <filesystem>

namespace content
{
void writeConfiguration (const std::filesystem::path& streamingDir);
// The build's plug-in list: one text resource per service plug-in, named after it ("CustomCode").
void writePluginList (const std::filesystem::path& folder);
} // namespace content
