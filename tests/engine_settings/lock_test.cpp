// Another program holding a write transaction on the settings store: writes go on from memory
// without waiting on the lock, and everything written meanwhile reaches the file once the lock
// is released, through the next change, the engine's retry or the close.
#include "test_support.h"
#include "support/log_capture.h"

#include <sqlite3.h>

#include <chrono>
#include <iostream>
#include <thread>

using namespace settingstest;

namespace
{
// A second connection, as another program would hold one, with a write transaction open.
struct Locker
{
    sqlite3* db = nullptr;
    explicit Locker (const fs::path& file)
    {
        EXPECT_EQ (sqlite3_open (file.c_str(), &db), SQLITE_OK);
        EXPECT_EQ (sqlite3_exec (db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void release()
    {
        if (db != nullptr)
        {
            sqlite3_exec (db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close (db);
        }
        db = nullptr;
    }
    ~Locker() { release(); }
};

Values reopened (const fs::path& file)
{
    engine::Settings s;
    EXPECT_TRUE (s.open (file));
    return s.all();
}
} // namespace

TEST (Lock, WritesGoOnFromMemoryAndReachTheFileOnceTheLockIsFree)
{
    enum class Then { nextChange, retry, close };
    for (const auto then : { Then::nextChange, Then::retry, Then::close })
    {
        TempDir tmp;
        const auto file = tmp / "settings.db";
        testsupport::LogCapture log;
        auto s = std::make_unique<engine::Settings>();
        ASSERT_TRUE (s->open (file));
        s->setInt ("before", 1);
        Values expected = s->all();
        {
            Locker other (file);
            // Twenty pad presses while the lock is held.
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 20; ++i)
                s->setInt ("A" + std::to_string (i % 4 + 1), i % 2);
            const auto took = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            std::cout << "20 writes against a held lock: " << took << " ms\n";
            EXPECT_TRUE (s->pendingWrites());
            EXPECT_EQ (s->getInt ("A4"), 1);                // memory has every value
            EXPECT_EQ (log.count ("is locked by another program", engine::LogLevel::warning), 1);
            s->retryPending();                             // still held: nothing lost, nothing logged again
            EXPECT_TRUE (s->pendingWrites());
        }
        expected = s->all();
        switch (then)
        {
            case Then::nextChange:
                s->setInt ("after", 2);
                expected = s->all();
                EXPECT_FALSE (s->pendingWrites());
                break;
            case Then::retry:
                std::this_thread::sleep_for (std::chrono::milliseconds (300));    // past the retry interval
                s->retryPending();
                EXPECT_FALSE (s->pendingWrites());
                break;
            case Then::close:
                break;
        }
        if (then != Then::close)
        {
            // On the file already, while this store is still open.
            EXPECT_TRUE (sameValues (reopened (file), expected)) << describe (reopened (file));
        }
        s.reset();
        EXPECT_TRUE (sameValues (reopened (file), expected)) << describe (reopened (file));
        EXPECT_EQ (log.count ("", engine::LogLevel::error), 0);
    }
}
