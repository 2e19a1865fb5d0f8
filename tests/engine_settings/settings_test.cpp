// The settings store: typed values and fallbacks, persistence, fresh stores, writes skipped when
// nothing changed, and damaged stores moved aside while the app goes on.
#include "test_support.h"
#include "support/needs.h"
#include "support/unprivileged.h"

#include <sqlite3.h>

#include <climits>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

using namespace settingstest;

namespace
{
std::string readBytes (const fs::path& p)
{
    std::ifstream in (p, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

void writeBytes (const fs::path& p, const std::string& bytes)
{
    std::ofstream out (p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string randomBytes (std::size_t n, unsigned seed)
{
    std::mt19937 random (seed);
    std::string s (n, '\0');
    for (auto& c : s)
        c = static_cast<char> (random());
    return s;
}

// A store of a few hundred rows, spread over many pages, closed (so it is all in the main file).
void makeBigStore (const fs::path& file, int rows = 400, std::size_t length = 200)
{
    engine::Settings s;
    ASSERT_TRUE (s.open (file));
    for (int i = 0; i < rows; ++i)
        s.setString ("key" + std::to_string (i), std::string (length, static_cast<char> ('a' + i % 26)));
}

bool mentions (const std::vector<std::string>& texts, const std::string& what)
{
    for (auto& t : texts)
        if (t.find (what) != std::string::npos)
            return true;
    return false;
}
} // namespace

// The typed behaviour is the same for a memory store and a file store.
class Typed : public ::testing::TestWithParam<bool>
{
protected:
    TempDir tmp;
    engine::Settings settings;
    void SetUp() override
    {
        if (GetParam())
        {
            ASSERT_TRUE (settings.open (tmp / "settings.db"));
        }
    }
};

TEST_P (Typed, ValuesFallbacksAndTypeMismatches)
{
    EXPECT_EQ (settings.getInt ("missing"), 0);
    EXPECT_EQ (settings.getFloat ("missing"), 0.0f);
    EXPECT_EQ (settings.getString ("missing"), "");
    EXPECT_EQ (settings.getInt ("missing", 7), 7);
    EXPECT_EQ (settings.getFloat ("missing", 1.0f), 1.0f);
    EXPECT_EQ (settings.getString ("missing", "fb"), "fb");
    EXPECT_FALSE (settings.hasKey ("missing"));

    settings.setInt ("i", 3);
    settings.setFloat ("f", 0.5f);
    settings.setString ("s", "text");
    EXPECT_EQ (settings.getInt ("i", 9), 3);
    EXPECT_EQ (settings.getFloat ("f", 9.0f), 0.5f);
    EXPECT_EQ (settings.getString ("s", "fb"), "text");

    // A key holding another type reads as the fallback, whatever the stored value would convert to.
    EXPECT_EQ (settings.getFloat ("i", -1.0f), -1.0f);
    EXPECT_EQ (settings.getString ("i", "fb"), "fb");
    EXPECT_EQ (settings.getInt ("f", -1), -1);
    EXPECT_EQ (settings.getString ("f", "fb"), "fb");
    EXPECT_EQ (settings.getInt ("s", -1), -1);
    EXPECT_EQ (settings.getFloat ("s", -1.0f), -1.0f);

    // Writing another type replaces the key's type.
    settings.setFloat ("i", 2.0f);
    EXPECT_EQ (settings.getInt ("i", -1), -1);
    EXPECT_EQ (settings.getFloat ("i"), 2.0f);
    EXPECT_TRUE (settings.hasKey ("i"));
}

TEST_P (Typed, DeleteAndOrder)
{
    settings.setInt ("b", 1);
    settings.setString ("a", "x");
    settings.setFloat ("c", 1.5f);
    std::vector<std::string> keys;
    for (auto& [key, value] : settings.all())
        keys.push_back (key);
    EXPECT_EQ (keys, (std::vector<std::string> { "a", "b", "c" }));

    settings.deleteKey ("b");
    settings.deleteKey ("never there");
    EXPECT_FALSE (settings.hasKey ("b"));
    EXPECT_EQ (settings.getInt ("b", 4), 4);
    EXPECT_EQ (settings.all().size(), 2u);

    settings.deleteAll();
    EXPECT_TRUE (settings.all().empty());
    settings.setInt ("b", 2);   // usable after deleteAll
    EXPECT_EQ (settings.getInt ("b"), 2);
}

INSTANTIATE_TEST_SUITE_P (Store, Typed, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? "File" : "Memory"; });

TEST (Persistence, EdgeValuesAndKeysSurviveReopen)
{
    TempDir tmp;
    const fs::path file = tmp / "settings.db";
    using Value = engine::Settings::Value;
    const Values written {
        { "int max", INT_MAX },
        { "int min", INT_MIN },
        { "zero", 0 },
        { "negative zero", -0.0f },
        { "denormal", std::numeric_limits<float>::denorm_min() },
        { "float max", std::numeric_limits<float>::max() },
        { "infinity", -std::numeric_limits<float>::infinity() },
        { "nan", std::numeric_limits<float>::quiet_NaN() },
        { "tenth", 0.1f },
        { "empty text", std::string() },
        { std::string ("nul\0inside", 10), std::string ("a\0b", 3) },
        { "utf8 \xc3\xbc\xe2\x99\xaa", std::string ("\xe2\x99\xaa") },
        { "long", std::string (100000, 'x') },
        { "'; DROP TABLE settings; --", Value (std::string ("\"); DELETE FROM settings; --")) },
        { "", 5 },
    };
    {
        engine::Settings s;
        ASSERT_TRUE (s.open (file));
        s.setInt ("deleted later", 1);
        s.setString ("type changed", "was text");
        for (auto& [key, value] : written)
        {
            if (auto* i = std::get_if<int> (&value))
                s.setInt (key, *i);
            else if (auto* f = std::get_if<float> (&value))
                s.setFloat (key, *f);
            else
                s.setString (key, std::get<std::string> (value));
        }
        s.deleteKey ("deleted later");
        s.setInt ("type changed", 8);
        // No close: the destructor closes, as at the end of the app.
    }
    Values expected = written;
    expected["type changed"] = 8;

    engine::Settings reopened;
    ASSERT_TRUE (reopened.open (file));
    EXPECT_TRUE (sameValues (reopened.all(), expected)) << describe (reopened.all());
    EXPECT_EQ (reopened.file(), file);

    reopened.deleteAll();
    reopened.close();
    ASSERT_TRUE (reopened.open (file));
    EXPECT_TRUE (reopened.all().empty());
}

TEST (Persistence, FreshStartsEmptyAndForgetsTheOldFile)
{
    TempDir tmp;
    const fs::path file = tmp / "settings.db";
    {
        engine::Settings s;
        ASSERT_TRUE (s.open (file));
        s.setInt ("old", 1);
    }
    engine::Settings s;
    ASSERT_TRUE (s.open (file, true));
    EXPECT_TRUE (s.all().empty());
    s.setInt ("new", 2);
    s.close();
    ASSERT_TRUE (s.open (file));
    EXPECT_TRUE (sameValues (s.all(), Values { { "new", 2 } })) << describe (s.all());
    s.close();

    // A fresh start over a damaged file simply replaces it: nothing to keep, nothing to report.
    writeBytes (file, randomBytes (5000, 1));
    LoggedErrors errors;
    ASSERT_TRUE (s.open (file, true));
    EXPECT_TRUE (errors.texts.empty());
    EXPECT_TRUE (s.all().empty());
    EXPECT_FALSE (fs::exists (tmp / "settings.db.broken-1"));
}

// The app writes the same keys over and over; only a real change may reach the database. The
// WAL grows by at least a page with every transaction, so its size shows whether one happened,
// and reopening shows what was stored. The same value means the same type and the same bits:
// -0.0 is not 0.0 (a pan knob at -0.0 must come back as -0.0), and NaN is NaN.
TEST (Persistence, RewritingTheSameValueWritesNothing)
{
    using Value = engine::Settings::Value;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* key; Value first, second; bool writes; };
    const Case cases[] = {
        { "same int", 1, 1, false },
        { "same float", 0.5f, 0.5f, false },
        { "same text", std::string ("x"), std::string ("x"), false },
        { "same empty text", std::string(), std::string(), false },
        { "NaN over NaN", nan, nan, false },
        { "-0.0 over 0.0", 0.0f, -0.0f, true },
        { "0.0 over -0.0", -0.0f, 0.0f, true },
        { "new int", 1, 2, true },
        { "new float", 0.5f, 0.25f, true },
        { "number over NaN", nan, 0.5f, true },
        { "NaN over a number", 0.5f, nan, true },
        { "new text", std::string ("x"), std::string ("y"), true },
        { "same number, other type", 1, 1.0f, true },
        { "same text, was a number", 7, std::string ("7"), true },
    };
    auto put = [] (engine::Settings& s, const std::string& key, const Value& v) {
        if (auto* i = std::get_if<int> (&v))
            s.setInt (key, *i);
        else if (auto* f = std::get_if<float> (&v))
            s.setFloat (key, *f);
        else
            s.setString (key, std::get<std::string> (v));
    };
    TempDir tmp;
    const fs::path file = tmp / "settings.db";
    const fs::path wal = tmp / "settings.db-wal";
    engine::Settings s;
    ASSERT_TRUE (s.open (file));
    for (const auto& c : cases)
        put (s, c.key, c.first);
    Values expected;
    for (const auto& c : cases)
    {
        const auto before = fs::file_size (wal);
        put (s, c.key, c.second);
        if (c.writes)
        {
            EXPECT_GT (fs::file_size (wal), before) << c.key << ": the change was not stored";
        }
        else
        {
            EXPECT_EQ (fs::file_size (wal), before) << c.key << ": an unchanged value was written";
        }
        const auto after = fs::file_size (wal);
        put (s, c.key, c.second);           // now it is the stored value in every case
        put (s, c.key, c.second);
        EXPECT_EQ (fs::file_size (wal), after) << c.key << ": a rewrite was written";
        expected[c.key] = c.second;
    }
    const auto before = fs::file_size (wal);
    s.deleteKey ("absent");
    EXPECT_EQ (fs::file_size (wal), before) << "deleting a missing key wrote";

    s.close();
    engine::Settings reopened;
    ASSERT_TRUE (reopened.open (file));
    EXPECT_TRUE (sameValues (reopened.all(), expected)) << describe (reopened.all());
}

// Each way a store can be found damaged or unusable when it is opened.
struct DamageCase
{
    const char* name;
    std::function<void (const fs::path& file)> make;
    bool movedAside;       // false: the file is usable as it is
    bool keepsValues;      // the value "kept" = 1 written before the damage is still there
};

void PrintTo (const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P (Damaged, IsMovedAsideAndAFreshStoreWorks)
{
    const DamageCase& c = GetParam();
    TempDir tmp;
    const fs::path file = tmp / "settings.db";
    c.make (file);
    const bool wasDirectory = fs::is_directory (file);
    const std::string original = wasDirectory ? std::string() : readBytes (file);

    {
        LoggedErrors errors;
        engine::Settings s;
        ASSERT_TRUE (s.open (file));
        if (c.movedAside)
        {
            ASSERT_EQ (errors.texts.size(), 1u);
            EXPECT_TRUE (mentions (errors.texts, file.string())) << errors.texts[0];
            const fs::path aside = tmp / "settings.db.broken-1";
            ASSERT_TRUE (fs::exists (aside)) << "not moved aside";
            if (wasDirectory)
            {
                EXPECT_TRUE (fs::is_directory (aside));
            }
            else
            {
                EXPECT_TRUE (readBytes (aside) == original) << "the damaged file must be kept as it was";
            }
            EXPECT_TRUE (s.all().empty());
        }
        else
        {
            EXPECT_TRUE (errors.texts.empty()) << errors.texts.front();
            EXPECT_FALSE (fs::exists (tmp / "settings.db.broken-1"));
        }
        EXPECT_EQ (s.getInt ("kept", 0), c.keepsValues ? 1 : 0);
        s.setInt ("after", 2);
    }

    LoggedErrors errors;
    engine::Settings reopened;
    ASSERT_TRUE (reopened.open (file));
    EXPECT_TRUE (errors.texts.empty());
    EXPECT_EQ (reopened.getInt ("after"), 2);
    EXPECT_FALSE (fs::exists (tmp / "settings.db.broken-2"));
}

const DamageCase damageCases[] = {
    { "RandomBytes", [] (const fs::path& f) { writeBytes (f, randomBytes (8192, 7)); }, true, false },
    { "ShortText", [] (const fs::path& f) { writeBytes (f, "pad=1\n"); }, true, false },
    { "ZeroLength", [] (const fs::path& f) { writeBytes (f, ""); }, false, false },
    { "TruncatedDatabase", [] (const fs::path& f) {
          makeBigStore (f);
          fs::resize_file (f, fs::file_size (f) / 2);
      }, true, false },
    { "GarbledPages", [] (const fs::path& f) {
          makeBigStore (f);
          std::string bytes = readBytes (f);
          const std::string noise = randomBytes (bytes.size(), 3);
          bytes.replace (4096, std::string::npos, noise, 4096);   // page 1 (the header) survives
          writeBytes (f, bytes);
      }, true, false },
    // SQLite drops a -wal it cannot use when it closes; whatever is left must not reach the fresh store.
    { "DamagedWithGarbageWalAndShm", [] (const fs::path& f) {
          writeBytes (f, randomBytes (8192, 9));
          writeBytes (fs::path (f) += "-wal", randomBytes (5000, 10));
          writeBytes (fs::path (f) += "-shm", randomBytes (32768, 11));
      }, true, false },
    { "DirectoryInItsPlace", [] (const fs::path& f) {
          fs::create_directory (f);
          writeBytes (f / "inside", "x");
      }, true, false },
    { "GarbageWalBesideAGoodDatabase", [] (const fs::path& f) {
          {
              engine::Settings s;
              ASSERT_TRUE (s.open (f));
              s.setInt ("kept", 1);
          }
          writeBytes (fs::path (f) += "-wal", randomBytes (10000, 12));
      }, false, true },
    { "AnotherProgramsDatabase", [] (const fs::path& f) {
          sqlite3* db = nullptr;
          sqlite3_open (f.c_str(), &db);
          sqlite3_exec (db, "CREATE TABLE settings (id INTEGER PRIMARY KEY, blob BLOB)", nullptr, nullptr, nullptr);
          sqlite3_close (db);
      }, true, false },
};

INSTANTIATE_TEST_SUITE_P (Store, Damaged, ::testing::ValuesIn (damageCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Damage, MovesAsideToTheFirstFreeNumber)
{
    TempDir tmp;
    const fs::path file = tmp / "settings.db";
    writeBytes (tmp / "settings.db.broken-1", "older");
    writeBytes (tmp / "settings.db.broken-2-wal", "older wal");
    writeBytes (file, randomBytes (4096, 5));
    engine::Settings s;
    ASSERT_TRUE (s.open (file));
    EXPECT_EQ (readBytes (tmp / "settings.db.broken-1"), "older");
    EXPECT_TRUE (readBytes (tmp / "settings.db.broken-3") == randomBytes (4096, 5));
}

// Root reads any file, so as root the case runs in a child that gives root's rights up.
TEST (Damage, UnreadableFileIsMovedAside)
{
    const auto account = testsupport::unprivilegedAccount();
    TRAXELO_NEEDS (account.has_value(), "a user without root's rights");
    TempDir tmp;
    testsupport::runAs (*account, tmp.dir, [&] {
        const fs::path file = tmp / "settings.db";
        {
            engine::Settings s;
            ASSERT_TRUE (s.open (file));
            s.setInt ("kept", 1);
        }
        fs::permissions (file, fs::perms::none);
        ASSERT_FALSE (std::ifstream (file).is_open()) << "the file is still readable";
        LoggedErrors errors;
        engine::Settings s;
        ASSERT_TRUE (s.open (file));
        EXPECT_TRUE (mentions (errors.texts, file.string()));
        EXPECT_TRUE (fs::exists (tmp / "settings.db.broken-1"));
        EXPECT_FALSE (s.hasKey ("kept"));
        s.setInt ("after", 2);
        s.close();
        ASSERT_TRUE (s.open (file));
        EXPECT_EQ (s.getInt ("after"), 2);
    });
}

// Damage that appears while the store is open (the file overwritten under it) is found by the
// next write that reads a damaged page: the file is moved aside and a fresh store gets every
// value held in memory, so nothing acknowledged is lost.
TEST (Damage, FoundWhileWritingIsRepairedFromMemory)
{
    TempDir tmp;
    const fs::path file = tmp / "settings.db";
    makeBigStore (file, 4000, 1000);   // 4 MB, twice the connection's page cache

    engine::Settings s;
    ASSERT_TRUE (s.open (file));
    s.setInt ("added", 1);
    std::string bytes = readBytes (file);
    bytes.replace (4096, std::string::npos, randomBytes (bytes.size(), 4), 4096);
    {
        std::fstream out (file, std::ios::binary | std::ios::in | std::ios::out);
        out.write (bytes.data(), static_cast<std::streamsize> (bytes.size()));
    }

    LoggedErrors errors;
    for (int i = 0; i < 4000 && errors.texts.empty(); i += 97)
        s.setString ("key" + std::to_string (i), "changed " + std::to_string (i));
    ASSERT_FALSE (errors.texts.empty()) << "the damage was never noticed";
    EXPECT_TRUE (mentions (errors.texts, file.string()));
    EXPECT_TRUE (fs::exists (tmp / "settings.db.broken-1"));
    s.setInt ("after repair", 3);

    const Values expected = s.all();
    s.close();
    engine::Settings reopened;
    ASSERT_TRUE (reopened.open (file));
    EXPECT_EQ (reopened.all().size(), 4002u);
    EXPECT_TRUE (sameValues (reopened.all(), expected));
}

TEST (Damage, NoFileStoreAtAllKeepsSettingsInMemory)
{
    TempDir tmp;
    writeBytes (tmp / "a file", "x");
    const fs::path file = tmp / "a file" / "settings.db";   // its folder cannot exist
    LoggedErrors errors;
    engine::Settings s;
    EXPECT_FALSE (s.open (file));
    EXPECT_TRUE (mentions (errors.texts, file.string()));
    s.setInt ("pad", 1);
    s.setString ("name", "x");
    EXPECT_EQ (s.getInt ("pad"), 1);
    EXPECT_EQ (s.getString ("name"), "x");
    EXPECT_EQ (readBytes (tmp / "a file"), "x");
}
