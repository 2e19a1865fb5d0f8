#pragma once
// Persistent settings: typed integers, floats and strings by key. Reads are served from memory
// (a fixed step reads about thirty keys); every write goes through to an SQLite database in the
// private data folder, so a crash never loses a write that returned and never leaves the store
// unreadable. Main thread only (the store is not shared with the audio thread).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <map>

namespace engine
{
class Settings final
{
public:
    using Value = std::variant<int, float, std::string>;

    // An empty store that lives in memory only (tests, or when no folder can be written).
    Settings();
    ~Settings();
    Settings (const Settings&) = delete;
    Settings& operator= (const Settings&) = delete;

    // Opens (or creates) the store file. A file that is not a database or is damaged is moved
    // aside (renamed with a ".broken-<n>" suffix), an error is logged and a fresh store is used.
    // `fresh` starts from an empty store, deleting whatever the file held. Returns false only when
    // no file store could be opened at all; the settings then live in memory and the app goes on.
    bool open (const std::filesystem::path& file, bool fresh = false);
    void close();
    const std::filesystem::path& file() const noexcept;

    // A missing key, or a key holding another type, reads as the fallback.
    int getInt (std::string_view key, int fallback = 0) const;
    float getFloat (std::string_view key, float fallback = 0.0f) const;
    std::string getString (std::string_view key, const std::string& fallback = {}) const;
    bool hasKey (std::string_view key) const;

    // Each write returns once it is durable in the store (or at once for a memory store). While
    // another program holds the store's lock a write waits a few milliseconds at most, then goes
    // on from memory (see retryPending).
    void setInt (std::string_view key, int value);
    void setFloat (std::string_view key, float value);
    void setString (std::string_view key, std::string_view value);
    void deleteKey (std::string_view key);
    void deleteAll();

    // Writes that could not reach the file (another program holds the store's lock, the disk is
    // full) are kept in memory and written with the next change; this retries them on its own,
    // at most a few times a second (the engine calls it every frame). Cheap when nothing waits.
    void retryPending();
    bool pendingWrites() const noexcept;

    // Every setting, ordered by key (dump-settings, tests).
    const std::map<std::string, Value, std::less<>>& all() const noexcept;

private:
    struct Store;
    std::map<std::string, Value, std::less<>> values;
    std::unique_ptr<Store> store;
    std::filesystem::path path;
    std::chrono::steady_clock::time_point lastRetry {};
    void set (std::string_view key, Value&& value);                  // skips unchanged values
    void writeThrough (std::string_view key, const Value* value);     // null: the key was deleted
    void storeResult (int code, const std::string& message);          // repairs or notes a failure
};
} // namespace engine
