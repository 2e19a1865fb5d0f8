// The prefixing logger: prefixes and levels, null messages, exceptions, failed writes, and the
// console's capture of entries (the last 30, repeats counted).
#include "fixture.h"

#include "services/zor_files.h"
#include "services/zor_network.h"

#include <stdexcept>

using services::LogType;
using services::ZorLogger;
using services::ZorLoggerConsole;
using engine::LogLevel;

namespace
{
// Drives loggers, and the console behind them, by direct calls and checks what comes out. The
// first tests write through a logger and compare the entries a recorder collects from the engine's
// log; the Capture tests feed HandleLog and read the console's full and collapsed lists back. The
// engine log and both lists are shared by the whole process. So each test that turns stderr off
// turns it on again, a failing sink is unsubscribed before the next step, and the lists are
// cleared before each Capture test.
TEST (ZorLogger, WritesPrefixAndMessageAtItsLevel)
{
    svctest::LogRecorder rec;
    engine::log().setStderr (false);
    const std::vector<std::string> prefixes { "CustomResourceManager: ", "ZorConfigParser: ", "ZorEvents: ", "Statora: ",
                                              "ZorFiles: ", "ZorNetwork: ", "" };
    for (const auto& prefix : prefixes)
    {
        // The logger joins prefix and message with nothing between them, so the colon and the
        // space must be part of the prefix: "ZorFiles: " and "one" give "ZorFiles: one". The empty
        // prefix leaves the message as it is.
        const ZorLogger logger (prefix);
        logger.Log ("one");
        logger.LogWarning (std::string ("two"));
        logger.LogError (std::string_view ("three"));
    }
    engine::log().setStderr (true);
    // Comparing the two whole lists, 7 prefixes by 3 levels or 21 pairs, also checks the order and
    // that nothing else was logged in between.
    std::vector<std::pair<LogLevel, std::string>> expected, seen;
    for (const auto& prefix : prefixes)
    {
        expected.emplace_back (LogLevel::info, prefix + "one");
        expected.emplace_back (LogLevel::warning, prefix + "two");
        expected.emplace_back (LogLevel::error, prefix + "three");
    }
    for (const auto& e : rec.all())
        seen.emplace_back (e.level, e.text);
    EXPECT_EQ (seen, expected);

    // The services' own loggers.
    EXPECT_EQ (services::ZorParseJsonConfig::zorLogger().logPrefix, "ZorConfigParser: ");
    EXPECT_EQ (services::ZorFiles::zorLogger().logPrefix, "ZorFiles: ");
    EXPECT_EQ (services::ZorNetwork::zorLogger().logPrefix, "ZorNetwork: ");
    EXPECT_EQ (ZorLogger::Logger().logPrefix, "");
}

TEST (ZorLogger, NullWritesNothingAndGivesNoPrefix)
{
    svctest::LogRecorder rec;
    const ZorLogger logger ("P: ");
    // The cast gives the null a type, so the call goes to the character pointer form, where a null
    // must be caught before any text is built from it.
    logger.Log (static_cast<const char*> (nullptr));
    logger.LogWarning (static_cast<const char*> (nullptr));
    logger.LogError (static_cast<const char*> (nullptr));
    // A bare nullptr would convert to std::exception_ptr as well, so the cast names the form meant
    // here. The next call covers the empty exception_ptr.
    logger.LogException (static_cast<const std::exception*> (nullptr));
    logger.LogException (std::exception_ptr());
    EXPECT_TRUE (rec.all().empty());
    EXPECT_EQ (ZorLogger::GetInstance (nullptr).logPrefix, "");
    EXPECT_EQ (ZorLogger::GetInstance ("ZorEvents: ").logPrefix, "ZorEvents: ");
}

TEST (ZorLogger, ExceptionsGoToTheLogWithoutPrefix)
{
    svctest::LogRecorder rec;
    engine::log().setStderr (false);
    const ZorLogger logger ("P: ");
    logger.LogException (std::runtime_error ("boom"));
    logger.LogException (std::make_exception_ptr (std::invalid_argument ("bad")));
    // An int has no what() to read, so this takes the path that can only say "unknown exception".
    // The two before it give the type's name, a colon and the what() text.
    logger.LogException (std::make_exception_ptr (42));
    engine::log().setStderr (true);
    EXPECT_EQ (rec.at (LogLevel::exception),
               (std::vector<std::string> { "std::runtime_error: boom", "std::invalid_argument: bad", "unknown exception" }));
}

TEST (ZorLogger, AFailedWriteIsLoggedAsAnExceptionWithoutRecursing)
{
    engine::log().setStderr (false);
    svctest::LogRecorder rec;
    // A sink that fails on one line, then one that fails on every line.
    auto once = engine::log().subscribe ([] (const engine::LogEntry& e) {
        // The comparison is with the full text, prefix included. It does not match the line that
        // reports the failure, so "Logging failed: disk full" can still be delivered.
        if (e.text == "P: fails")
            throw std::runtime_error ("disk full");
    });
    const ZorLogger logger ("P: ");
    EXPECT_NO_THROW (logger.Log ("fails"));
    EXPECT_TRUE (rec.contains ("Logging failed: disk full"));
    engine::log().unsubscribe (once);

    // This sink throws on the report of its own failure too. A logger that answered each failed
    // write with another write would never come back from these calls.
    auto always = engine::log().subscribe ([] (const engine::LogEntry&) { throw std::runtime_error ("broken sink"); });
    EXPECT_NO_THROW (logger.LogError ("again"));
    EXPECT_NO_THROW (logger.LogException (std::runtime_error ("x")));
    engine::log().unsubscribe (always);

    // Delivery is back to normal afterwards, on this thread too.
    rec.clear();
    // The recorder was cleared just before, so the list below must hold this one line and nothing
    // from the failed writes.
    logger.Log ("after");
    EXPECT_EQ (rec.at (LogLevel::info), std::vector<std::string> { "P: after" });
    engine::log().setStderr (true);
}

class Capture : public ::testing::Test
{
protected:
    // The lists are static and outlive a test, so entries left by the one before would change the
    // sizes and counts checked here.
    void SetUp() override { ZorLoggerConsole::clear(); }
    static void handle (const std::string& message, const std::string& trace = {}, LogType type = LogType::Log)
    {
        ZorLogger::Logger().HandleLog (message, trace, type);
    }
    static std::vector<std::string> messages (const std::vector<ZorLoggerConsole::Log>& list)
    {
        std::vector<std::string> out;
        for (const auto& l : list)
            out.push_back (l.message);
        return out;
    }
};

TEST_F (Capture, KeepsTheLastThirtyEntries)
{
    for (int i = 1; i <= 31; ++i)
        handle ("line " + std::to_string (i));
    const auto logs = ZorLoggerConsole::logs().value();
    ASSERT_EQ (logs.size(), 30u);
    EXPECT_EQ (logs.front().message, "line 2");
    EXPECT_EQ (logs.back().message, "line 31");
    EXPECT_EQ (ZorLoggerConsole::collapsedLogs()->size(), 30u);
}

TEST_F (Capture, CountsRepeatsOfTheEntriesStillListed)
{
    for (int i = 0; i < 3; ++i)
        handle ("same", "trace", LogType::Warning);
    EXPECT_EQ (ZorLoggerConsole::logs()->size(), 3u);
    auto collapsed = ZorLoggerConsole::collapsedLogs().value();
    ASSERT_EQ (collapsed.size(), 1u);
    // The last field is the repeat count. The full list keeps three separate rows for the same
    // calls.
    EXPECT_EQ (collapsed[0], (ZorLoggerConsole::Log { LogType::Warning, "same", "trace", 3 }));

    // The same message with another trace is an entry of its own; a repeat keeps the first
    // entry's type.
    handle ("same", "other trace");
    handle ("same", "trace", LogType::Error);
    collapsed = ZorLoggerConsole::collapsedLogs().value();
    ASSERT_EQ (collapsed.size(), 2u);
    // Four is the three warnings of the loop plus the repeat sent as an error. The entry also
    // keeps its place ahead of the newer "other trace" one.
    EXPECT_EQ (collapsed[0], (ZorLoggerConsole::Log { LogType::Warning, "same", "trace", 4 }));
    EXPECT_EQ (collapsed[1], (ZorLoggerConsole::Log { LogType::Log, "same", "other trace", 1 }));

    // Thirty other entries push the repeats out of both lists: the next repeat counts 1 again.
    for (int i = 0; i < 30; ++i)
        handle ("other " + std::to_string (i));
    handle ("same", "trace");
    const auto logs = ZorLoggerConsole::logs().value();
    // The type is Log, this call's default, and not the earlier Warning: once an entry has left
    // the list, nothing of it is carried over.
    EXPECT_EQ (logs.back(), (ZorLoggerConsole::Log { LogType::Log, "same", "trace", 1 }));
    collapsed = ZorLoggerConsole::collapsedLogs().value();
    EXPECT_EQ (collapsed.back(), (ZorLoggerConsole::Log { LogType::Log, "same", "trace", 1 }));
    // 29 of the "other" entries and the new "same": adding it pushed "other 0" out.
    EXPECT_EQ (collapsed.size(), 30u);
}

TEST_F (Capture, ClearEmptiesBothLists)
{
    // Two equal entries give the full list two rows and the collapsed list one, so both have
    // something to lose.
    handle ("a");
    handle ("a");
    ZorLoggerConsole::clear();
    EXPECT_TRUE (ZorLoggerConsole::logs()->empty());
    EXPECT_TRUE (ZorLoggerConsole::collapsedLogs()->empty());
}

// Checks the mapping pair by pair, so two levels sent to the same type would fail here.
TEST (ZorLoggerTypes, EngineLevelsMapToLogTypes)
{
    EXPECT_EQ (services::logTypeOf (LogLevel::info), LogType::Log);
    EXPECT_EQ (services::logTypeOf (LogLevel::warning), LogType::Warning);
    EXPECT_EQ (services::logTypeOf (LogLevel::error), LogType::Error);
    EXPECT_EQ (services::logTypeOf (LogLevel::exception), LogType::Exception);
}
} // namespace
