/*
 * Maps asset-relative paths to files on disk and shares loaded items through a cache keyed by type
 * and requested path. Loading a folder first lists its names, then sends each through the
 * single-item route, so both fill the same cache. A type's loader must be registered before its
 * items can be found.
 */
#include "engine/core/resources.h"
#include "engine/core/log.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine
{
std::filesystem::path Resources::resolve (const Loader& l, const std::string& path) const
{
    const std::filesystem::path p = base / path;
    std::error_code ec;
    if (p.has_extension() && std::filesystem::is_regular_file (p, ec))
        return p;
    for (auto& ext : l.extensions)
    {
        std::filesystem::path q = p;
        // Appends rather than replaces: "a.b" with ".png" tries "a.b.png". The first registered
        // extension that matches wins.
        q += ext;
        if (std::filesystem::is_regular_file (q, ec))
            return q;
    }
    if (std::filesystem::is_regular_file (p, ec))
        return p;
    return {};
}

std::shared_ptr<void> Resources::loadAny (std::type_index type, const std::string& path)
{
    // The key holds the path as requested, so "back" and "back.png" get separate entries.
    auto key = std::make_pair (type, path);
    if (auto it = cache.find (key); it != cache.end())
        return it->second;
    auto l = loaders.find (type);
    if (l == loaders.end())
    {
        log().error ("no loader for the resource " + path);
        return nullptr;
    }
    const auto file = resolve (l->second, path);
    if (file.empty())
        return nullptr;
    auto item = l->second.load (file);
    // A null result is not cached, so the next request tries the file again.
    if (item)
        cache.emplace (key, item);
    return item;
}

std::vector<std::string> Resources::namesAny (std::type_index type, const std::string& folder)
{
    std::vector<std::string> out;
    auto l = loaders.find (type);
    if (l == loaders.end())
        return out;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code, a missing folder yields an empty range instead of throwing.
    for (auto& e : std::filesystem::directory_iterator (base / folder, ec))
        if (e.is_regular_file (ec))
        {
            const auto ext = e.path().extension().string();
            if (std::find (l->second.extensions.begin(), l->second.extensions.end(), ext) != l->second.extensions.end())
                files.push_back (e.path());
        }
    // Directory iteration order is unspecified; sorting makes it repeatable.
    std::sort (files.begin(), files.end());
    for (auto& f : files)
        out.push_back (f.stem().string());
    return out;
}

std::vector<std::shared_ptr<void>> Resources::loadAllAny (std::type_index type, const std::string& folder)
{
    std::vector<std::shared_ptr<void>> out;
    for (auto& name : namesAny (type, folder))
        if (auto item = loadAny (type, folder.empty() ? name : folder + "/" + name))
            out.push_back (std::move (item));
    return out;
}

std::string Resources::loadText (const std::string& path) const
{
    std::ifstream in (base / path, std::ios::binary);
    if (! in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::size_t Resources::releaseUnused()
{
    std::size_t dropped = 0;
    for (auto it = cache.begin(); it != cache.end();)
        if (it->second.use_count() == 1)
        {
            it = cache.erase (it);
            ++dropped;
        }
        else
            ++it;
    return dropped;
}
} // namespace engine
