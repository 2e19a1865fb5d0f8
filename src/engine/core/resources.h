#pragma once
// Resources by path and by folder from the assets folder. Each kind of resource (textures, clips,
// text) registers a loader; loaded items are cached and shared, and `releaseUnused` drops the
// cached items that nobody else holds. Main thread only.
#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine
{
class Resources final
{
public:
    void setRoot (std::filesystem::path root) { base = std::move (root); }
    const std::filesystem::path& root() const noexcept { return base; }

    // A loader turns a full file path into a resource (nullptr when it cannot).
    template <class T>
    void registerLoader (std::vector<std::string> extensions,
                         std::function<std::shared_ptr<T> (const std::filesystem::path&)> loader)
    {
        auto& e = loaders[std::type_index (typeid (T))];
        e.extensions = std::move (extensions);
        e.load = [loader] (const std::filesystem::path& p) -> std::shared_ptr<void> { return loader (p); };
    }

    // `path` is relative to the root, with or without its extension ("Bkg1/back" finds
    // "Bkg1/back.png" when PNG is a registered extension of T). nullptr when missing.
    template <class T>
    std::shared_ptr<T> load (const std::string& path)
    {
        return std::static_pointer_cast<T> (loadAny (std::type_index (typeid (T)), path));
    }

    // Every resource of kind T directly in the folder, ordered by file name.
    template <class T>
    std::vector<std::shared_ptr<T>> loadAll (const std::string& folder)
    {
        std::vector<std::shared_ptr<T>> out;
        for (auto& p : loadAllAny (std::type_index (typeid (T)), folder))
            out.push_back (std::static_pointer_cast<T> (p));
        return out;
    }

    // The names (file stems) that `loadAll` would return, in the same order.
    template <class T>
    std::vector<std::string> names (const std::string& folder) { return namesAny (std::type_index (typeid (T)), folder); }

    // Text resources are built in: the whole file as a string (empty when missing).
    std::string loadText (const std::string& path) const;

    // Drops cached items that only the cache holds. Returns how many were dropped.
    std::size_t releaseUnused();
    std::size_t cachedCount() const noexcept { return cache.size(); }

private:
    struct Loader
    {
        std::vector<std::string> extensions;
        std::function<std::shared_ptr<void> (const std::filesystem::path&)> load;
    };
    std::shared_ptr<void> loadAny (std::type_index type, const std::string& path);
    std::vector<std::shared_ptr<void>> loadAllAny (std::type_index type, const std::string& folder);
    std::vector<std::string> namesAny (std::type_index type, const std::string& folder);
    std::filesystem::path resolve (const Loader& l, const std::string& path) const;

    std::filesystem::path base;
    std::map<std::type_index, Loader> loaders;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<void>> cache;
};
} // namespace engine
