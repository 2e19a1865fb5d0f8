#pragma once
// The art of both themes: textures (one PNG per name and theme), sprite atlases, and the resource
// folders that the theme switcher loads by position. All of it is drawn here with vector paths,
// gradients and glows; the only outside input is the DejaVu font of the system.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace content
{
// Sets up the drawing library for the run and tears its caches down at the end, so that no
// font or glyph outlives it. Create one before the art jobs run; destroy it after they finish.
class ArtRuntime final
{
public:
    ArtRuntime();
    ~ArtRuntime();
    ArtRuntime (const ArtRuntime&) = delete;
    ArtRuntime& operator= (const ArtRuntime&) = delete;
};

// Appends the drawing jobs. They share the font and glyph cache, so they are one job.
void addArtJobs (std::vector<std::function<void()>>& jobs, const std::filesystem::path& out);
} // namespace content
