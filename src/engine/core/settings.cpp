// The settings store: every value lives in memory (reads never touch the database) and every
// change is written through to one SQLite table before the setter returns.
//
// Durability. The database runs in WAL mode with synchronous=NORMAL. A write is one autocommit
// INSERT OR REPLACE (or DELETE); when sqlite3_step returns, the transaction's frames have been
// handed to the kernel with write() on the -wal file. A process crash, SIGKILL included, cannot
// take back data the kernel already holds, so the write survives and the next open replays the
// WAL. Only a power loss or kernel crash can lose the last transactions, and even then WAL with
// NORMAL keeps the database consistent (an older state, never a torn one); FULL would add an
// fsync per write to guard against that, which settings toggled by every pad press do not need.
//
// Cost of one write: one transaction that takes the WAL write lock, appends the changed B-tree
// page (4 KiB plus a 24-byte frame header, sometimes two pages on a split) to the -wal file with a
// single write() and updates the shared-memory index; no fsync. Every 1000 WAL pages SQLite
// checkpoints them back into the database file (with fsyncs), so one write in several hundred
// pays for that. Writes are not batched: each setter must be durable when it returns, so each is
// its own transaction. A setter whose value equals the stored one (same type, same value) writes
// nothing, because the app rewrites the same keys often.
//
// Damage. A file that is not a database, fails `PRAGMA quick_check`, or cannot be opened for
// reading and writing is renamed to "<file>.broken-<n>" (with its -wal and -shm), an error is
// logged and a fresh store is created in its place. Damage found later (SQLITE_CORRUPT or
// SQLITE_NOTADB from a write) is handled the same way, and the fresh store is filled with the
// values in memory, so no acknowledged value is lost. If no file store can be had, the settings
// go on in memory with an error logged.
#include "engine/core/settings.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

namespace engine
{
namespace
{
namespace fs = std::filesystem;

// Type codes stored in the table's `type` column.
enum TypeCode : int { intType = 0, floatType = 1, stringType = 2 };

// How long a statement waits for another connection's lock before giving up. Opening rides out a
// short overlap (a second instance starting while the first quits). A write on the main thread
// waits only a few milliseconds: while another program holds a write transaction, every change
// goes on from memory and the table is brought up to date once the lock is free (the next change,
// a retry from the frame loop, or the close, which waits longer).
constexpr int openTimeoutMs = 1000;
constexpr int writeTimeoutMs = 3;
constexpr int closeTimeoutMs = 2000;
constexpr auto retryEvery = std::chrono::milliseconds (250);

constexpr const char* createTableSql =
    "CREATE TABLE IF NOT EXISTS settings ("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";

bool isDamage (int code) noexcept
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Failures that say nothing about the file itself: another process holds a lock, or the machine
// is out of memory or disk. The file is left where it is.
bool isTransient (int code) noexcept
{
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM
        || primary == SQLITE_FULL || primary == SQLITE_INTERRUPT;
}

fs::path withSuffix (const fs::path& file, std::string_view suffix)
{
    fs::path p = file;
    p += std::string (suffix);
    return p;
}

bool existsAt (const fs::path& p)
{
    std::error_code ec;
    return fs::symlink_status (p, ec).type() != fs::file_type::not_found && ! ec;
}

// Bit-exact for floats so that a stored float reads back as exactly what was set (-0.0 and NaN
// included), and a change of type always counts as a change.
bool sameValue (const Settings::Value& a, const Settings::Value& b) noexcept
{
    if (a.index() != b.index())
        return false;
    if (auto* f = std::get_if<float> (&a))
        return std::bit_cast<std::uint32_t> (*f) == std::bit_cast<std::uint32_t> (std::get<float> (b));
    return a == b;
}

// A text column as bytes (not as a C string), so that keys and values holding NUL survive.
std::string columnString (sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (stmt, column));
    const auto size = static_cast<std::size_t> (sqlite3_column_bytes (stmt, column));
    return text != nullptr ? std::string (text, size) : std::string();
}

struct Failure
{
    int code = SQLITE_OK;
    std::string message;
};
} // namespace

// One open SQLite connection with its prepared statements. Main thread only.
struct Settings::Store
{
    sqlite3* db = nullptr;
    sqlite3_stmt* put = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* clear = nullptr;
    bool resync = false;             // a write failed: the table no longer matches memory
    bool failureReported = false;    // log a run of failing writes once, not per write

    Store() = default;
    Store (const Store&) = delete;
    Store& operator= (const Store&) = delete;

    ~Store()
    {
        sqlite3_finalize (put);
        sqlite3_finalize (remove);
        sqlite3_finalize (clear);
        // The last connection to close checkpoints the WAL into the database file.
        sqlite3_close_v2 (db);
    }

    Failure fail (int code) const
    {
        std::string text = db != nullptr ? sqlite3_errmsg (db) : sqlite3_errstr (code);
        return { code == SQLITE_OK ? SQLITE_ERROR : code, std::move (text) };
    }

    Failure exec (const char* sql)
    {
        const int rc = sqlite3_exec (db, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? Failure {} : fail (rc);
    }

    Failure prepare (const char* sql, sqlite3_stmt** stmt)
    {
        const int rc = sqlite3_prepare_v3 (db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        return rc == SQLITE_OK ? Failure {} : fail (rc);
    }

    // The first column of the first row of a statement run once (pragmas).
    Failure firstRow (const char* sql, std::string& out)
    {
        sqlite3_stmt* stmt = nullptr;
        if (auto f = prepare (sql, &stmt); f.code != SQLITE_OK)
            return f;
        const int rc = sqlite3_step (stmt);
        if (rc == SQLITE_ROW)
            out = columnString (stmt, 0);
        sqlite3_finalize (stmt);
        return rc == SQLITE_ROW ? Failure {} : fail (rc);
    }

    // Runs a prepared statement that returns no rows and resets it for the next use.
    Failure run (sqlite3_stmt* stmt)
    {
        const int rc = sqlite3_step (stmt);
        sqlite3_reset (stmt);
        sqlite3_clear_bindings (stmt);
        return rc == SQLITE_DONE ? Failure {} : fail (rc);
    }

    // Opens the file, checks it and reads every row into `out`. Any failure leaves the store
    // unusable; the caller decides what to do with the file.
    Failure open (const fs::path& file, std::map<std::string, Value, std::less<>>& out)
    {
        int rc = sqlite3_open_v2 (file.c_str(), &db,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                  nullptr);
        if (rc != SQLITE_OK)
            return fail (rc);
        sqlite3_extended_result_codes (db, 1);
        sqlite3_busy_timeout (db, openTimeoutMs);

        // The check reads the header first: a file that is not a database fails here. It runs
        // before anything writes, so a file that is not ours is moved aside as it was found.
        std::string verdict;
        if (auto f = firstRow ("PRAGMA quick_check", verdict); f.code != SQLITE_OK)
            return f;
        if (verdict != "ok")
        {
            // The check lists every fault, one per line; the first few are enough for the log.
            std::replace (verdict.begin(), verdict.end(), '\n', ' ');
            if (verdict.size() > 160)
                verdict = verdict.substr (0, 160) + " ...";
            return { SQLITE_CORRUPT, "integrity check: " + verdict };
        }
        if (sqlite3_db_readonly (db, "main") == 1)
            return { SQLITE_READONLY, "the file cannot be written" };

        // A table of another shape under our name fails to prepare the statements.
        if (auto f = exec (createTableSql); f.code != SQLITE_OK)
            return f;
        if (auto f = prepare ("INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)", &put);
            f.code != SQLITE_OK)
            return f;
        if (auto f = prepare ("DELETE FROM settings WHERE key = ?1", &remove); f.code != SQLITE_OK)
            return f;
        if (auto f = prepare ("DELETE FROM settings", &clear); f.code != SQLITE_OK)
            return f;

        std::string mode;
        if (auto f = firstRow ("PRAGMA journal_mode=WAL", mode); f.code != SQLITE_OK)
            return f;
        if (mode != "wal")
            log().warning ("settings store " + file.string() + " runs in journal mode '" + mode
                           + "' (WAL unavailable); writes still survive a crash of the app");
        if (auto f = exec ("PRAGMA synchronous=NORMAL"); f.code != SQLITE_OK)
            return f;
        auto f = load (file, out);
        sqlite3_busy_timeout (db, writeTimeoutMs);
        return f;
    }

    Failure load (const fs::path& file, std::map<std::string, Value, std::less<>>& out)
    {
        sqlite3_stmt* select = nullptr;
        if (auto f = prepare ("SELECT key, type, value FROM settings", &select); f.code != SQLITE_OK)
            return f;
        int rc;
        int skipped = 0;
        while ((rc = sqlite3_step (select)) == SQLITE_ROW)
        {
            std::string key = columnString (select, 0);
            switch (sqlite3_column_int (select, 1))
            {
                case intType:   out[std::move (key)] = sqlite3_column_int (select, 2); break;
                case floatType:
                    // SQLite stores a NaN as NULL.
                    out[std::move (key)] = sqlite3_column_type (select, 2) == SQLITE_NULL
                                         ? std::numeric_limits<float>::quiet_NaN()
                                         : static_cast<float> (sqlite3_column_double (select, 2));
                    break;
                case stringType: out[std::move (key)] = columnString (select, 2); break;
                default: ++skipped; break;
            }
        }
        sqlite3_finalize (select);
        if (rc != SQLITE_DONE)
            return fail (rc);
        if (skipped > 0)
            log().warning ("settings store " + file.string() + ": skipped " + std::to_string (skipped)
                           + " rows of unknown type");
        return {};
    }

    Failure write (std::string_view key, const Value& value)
    {
        sqlite3_bind_text (put, 1, key.data(), static_cast<int> (key.size()), SQLITE_STATIC);
        if (auto* i = std::get_if<int> (&value))
        {
            sqlite3_bind_int (put, 2, intType);
            sqlite3_bind_int (put, 3, *i);
        }
        else if (auto* f = std::get_if<float> (&value))
        {
            // A float widens to a double exactly, so it narrows back to the same float on load.
            sqlite3_bind_int (put, 2, floatType);
            sqlite3_bind_double (put, 3, static_cast<double> (*f));
        }
        else
        {
            const auto& s = std::get<std::string> (value);
            sqlite3_bind_int (put, 2, stringType);
            sqlite3_bind_text (put, 3, s.data(), static_cast<int> (s.size()), SQLITE_STATIC);
        }
        return run (put);
    }

    Failure erase (std::string_view key)
    {
        sqlite3_bind_text (remove, 1, key.data(), static_cast<int> (key.size()), SQLITE_STATIC);
        return run (remove);
    }

    // Makes the table hold exactly `values`, in one transaction.
    Failure replaceAll (const std::map<std::string, Value, std::less<>>& values)
    {
        if (auto f = exec ("BEGIN IMMEDIATE"); f.code != SQLITE_OK)
            return f;
        Failure f = run (clear);
        for (auto it = values.begin(); f.code == SQLITE_OK && it != values.end(); ++it)
            f = write (it->first, it->second);
        if (f.code == SQLITE_OK)
            f = exec ("COMMIT");
        if (f.code != SQLITE_OK && ! sqlite3_get_autocommit (db))
            sqlite3_exec (db, "ROLLBACK", nullptr, nullptr, nullptr);
        return f;
    }
};

namespace
{
// Renames the store file and its -wal and -shm to the first free "<file>.broken-<n>" set.
// Returns the new name of the store file, or an empty path when it could not be moved.
fs::path moveAside (const fs::path& file)
{
    for (int n = 1; n < 10000; ++n)
    {
        const fs::path target = withSuffix (file, ".broken-" + std::to_string (n));
        if (existsAt (target) || existsAt (withSuffix (target, "-wal")) || existsAt (withSuffix (target, "-shm")))
            continue;
        std::error_code ec;
        fs::rename (file, target, ec);
        if (ec)
        {
            log().error ("cannot move the damaged settings store " + file.string() + " aside: " + ec.message());
            return {};
        }
        // The WAL goes with its database: left behind, it would be replayed into the fresh store.
        for (const char* part : { "-wal", "-shm" })
        {
            const fs::path from = withSuffix (file, part);
            if (! existsAt (from))
                continue;
            fs::rename (from, withSuffix (target, part), ec);
            if (ec)
                fs::remove (from, ec);   // cannot keep it, but it must not stay beside the fresh store
            if (ec)
            {
                log().error ("cannot move " + from.string() + " aside: " + ec.message());
                return {};
            }
        }
        return target;
    }
    log().error ("cannot move the damaged settings store " + file.string() + " aside: too many broken stores");
    return {};
}

void removeStoreFiles (const fs::path& file)
{
    // The WAL first: a database removed before its WAL could have the old WAL replayed into it.
    for (const char* part : { "-wal", "-shm", "" })
    {
        const fs::path p = withSuffix (file, part);
        std::error_code ec;
        if (fs::symlink_status (p, ec).type() == fs::file_type::directory)
            continue;   // not ours to delete; opening it fails and moves it aside
        fs::remove (p, ec);
        if (ec)
            log().error ("cannot delete " + p.string() + " for a fresh settings store: " + ec.message());
    }
}
} // namespace

Settings::Settings() = default;

Settings::~Settings()
{
    close();
}

bool Settings::open (const fs::path& file, bool fresh)
{
    close();
    values.clear();
    path = file;

    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories (file.parent_path(), ec);
    if (fresh)
        removeStoreFiles (file);

    for (int attempt = 0; attempt < 2; ++attempt)
    {
        auto candidate = std::make_unique<Store>();
        std::map<std::string, Value, std::less<>> loaded;
        const Failure f = candidate->open (file, loaded);
        if (f.code == SQLITE_OK)
        {
            store = std::move (candidate);
            values = std::move (loaded);
            return true;
        }
        candidate.reset();   // close the connection before touching the files

        const std::string what = "settings store " + file.string() + " "
                               + (isDamage (f.code) ? "is damaged" : "cannot be opened") + " (" + f.message + ")";
        if (attempt > 0 || isTransient (f.code) || ! existsAt (file))
        {
            log().error (what + "; settings are kept in memory only for this run");
            return false;
        }
        const fs::path aside = moveAside (file);
        if (aside.empty())
        {
            log().error (what + "; settings are kept in memory only for this run");
            return false;
        }
        log().error (what + "; moved it to " + aside.string() + " and started a fresh store");
    }
    return false;
}

void Settings::close()
{
    if (store != nullptr && store->resync)
    {
        // Last chance to bring the table in line with memory after failed writes; a lock that
        // another program holds gets a while to go.
        sqlite3_busy_timeout (store->db, closeTimeoutMs);
        if (auto f = store->replaceAll (values); f.code != SQLITE_OK)
            log().error ("settings store " + path.string() + ": changes since a failed write are lost ("
                         + f.message + ")");
    }
    store.reset();
}

const fs::path& Settings::file() const noexcept
{
    return path;
}

int Settings::getInt (std::string_view key, int fallback) const
{
    auto it = values.find (key);
    if (it == values.end())
        return fallback;
    auto* v = std::get_if<int> (&it->second);
    return v != nullptr ? *v : fallback;
}

float Settings::getFloat (std::string_view key, float fallback) const
{
    auto it = values.find (key);
    if (it == values.end())
        return fallback;
    auto* v = std::get_if<float> (&it->second);
    return v != nullptr ? *v : fallback;
}

std::string Settings::getString (std::string_view key, const std::string& fallback) const
{
    auto it = values.find (key);
    if (it == values.end())
        return fallback;
    auto* v = std::get_if<std::string> (&it->second);
    return v != nullptr ? *v : fallback;
}

bool Settings::hasKey (std::string_view key) const
{
    return values.find (key) != values.end();
}

void Settings::setInt (std::string_view key, int value)
{
    set (key, Value (value));
}

void Settings::setFloat (std::string_view key, float value)
{
    set (key, Value (value));
}

void Settings::setString (std::string_view key, std::string_view value)
{
    // Compare before building a Value so that rewriting the same text allocates nothing.
    auto it = values.find (key);
    if (it != values.end())
        if (auto* s = std::get_if<std::string> (&it->second); s != nullptr && *s == value)
            return;
    set (key, Value (std::string (value)));
}

void Settings::set (std::string_view key, Value&& value)
{
    auto it = values.find (key);
    if (it == values.end())
        it = values.emplace (std::string (key), std::move (value)).first;
    else if (sameValue (it->second, value))
        return;
    else
        it->second = std::move (value);
    writeThrough (it->first, &it->second);
}

void Settings::deleteKey (std::string_view key)
{
    auto it = values.find (key);
    if (it == values.end())
        return;
    const std::string removed = it->first;
    values.erase (it);
    writeThrough (removed, nullptr);
}

void Settings::deleteAll()
{
    if (values.empty())
        return;
    values.clear();
    if (store == nullptr)
        return;
    const Failure f = store->resync ? store->replaceAll (values) : store->run (store->clear);
    storeResult (f.code, f.message);
}

const std::map<std::string, Settings::Value, std::less<>>& Settings::all() const noexcept
{
    return values;
}

bool Settings::pendingWrites() const noexcept
{
    return store != nullptr && store->resync;
}

void Settings::retryPending()
{
    if (store == nullptr || ! store->resync)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRetry < retryEvery)
        return;
    lastRetry = now;
    const Failure f = store->replaceAll (values);
    storeResult (f.code, f.message);
}

void Settings::writeThrough (std::string_view key, const Value* value)
{
    if (store == nullptr)
        return;
    Failure f;
    if (store->resync)
        f = store->replaceAll (values);   // brings every earlier failed change along
    else
        f = value != nullptr ? store->write (key, *value) : store->erase (key);
    storeResult (f.code, f.message);
}

void Settings::storeResult (int code, const std::string& message)
{
    if (code == SQLITE_OK)
    {
        if (store->resync)
            log().info ("settings store " + path.string() + " is written again");
        store->resync = false;
        store->failureReported = false;
        return;
    }

    if (isDamage (code))
    {
        // The file went bad under us. Memory holds every value, so move the file aside and
        // write them all into a fresh store.
        store.reset();
        const fs::path aside = moveAside (path);
        const std::string what = "settings store " + path.string() + " is damaged (" + message + ")";
        if (aside.empty())
        {
            log().error (what + "; settings are kept in memory only for this run");
            return;
        }
        auto fresh = std::make_unique<Store>();
        std::map<std::string, Value, std::less<>> ignored;
        Failure f = fresh->open (path, ignored);
        if (f.code == SQLITE_OK)
            f = fresh->replaceAll (values);
        if (f.code != SQLITE_OK)
        {
            log().error (what + "; moved it to " + aside.string() + " but a fresh store failed too ("
                         + f.message + "); settings are kept in memory only for this run");
            return;
        }
        store = std::move (fresh);
        log().error (what + "; moved it to " + aside.string() + " and rewrote every setting into a fresh store");
        return;
    }

    // Anything else (disk full, a lock another program holds, an I/O error): memory keeps the
    // value, and the next write or retry rewrites the whole table.
    store->resync = true;
    if (! store->failureReported)
    {
        const int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            log().warning ("settings store " + path.string() + " is locked by another program (" + message
                           + "); settings are kept in memory and written once it is free");
        else
            log().error ("settings store " + path.string() + ": a write failed (" + message
                         + "); the value is kept in memory and written again with the next change");
    }
    store->failureReported = true;
}
} // namespace engine
