// Engine messages from a script (`message OBJECT METHOD [ARGUMENT]`) and objects named by a whole
// path, as the file browser names its entries.
#include "engine/host/headless.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

struct Clicks final : engine::Component
{
    std::vector<std::string>* seen;
    explicit Clicks (std::vector<std::string>* s) : seen (s) {}
    void onClick() override { seen->push_back ("click " + object().name()); }
};

int perform (const std::string& text, std::vector<std::string>& seen, std::vector<std::string>& warnings)
{
    std::vector<engine::host::ScriptLine> lines;
    std::string error;
    EXPECT_TRUE (engine::host::parseScript (text, lines, error)) << error;
    engine::EngineConfig cfg;
    cfg.memorySettings = true;
    cfg.logToFile = false;
    engine::Engine e (cfg);
    e.registerScreen ("main", 0, [&] (engine::Screen& s) {
        auto& pad = s.createObject ("L1");
        pad.onMessage ("fileWasExportedFromLibrary", [&seen] (const std::string& a) { seen.push_back ("exported " + a); });
        pad.onMessage ("mediaPlayerCancelled", [&seen] (const std::string& a) { seen.push_back ("cancelled [" + a + "]"); });
        auto& list = s.createObject ("Grid");
        list.createChild ("/home/u/").addComponent<Clicks> (&seen);
        list.createChild ("/home/u/Music").addComponent<Clicks> (&seen);
        auto& hidden = list.createChild ("/home/u/Gone");
        hidden.addComponent<Clicks> (&seen);
        hidden.setActive (false);
    });
    e.loadScreen (0);
    const auto token = engine::log().subscribe ([&warnings] (const engine::LogEntry& l) {
        if (l.level == engine::LogLevel::warning)
            warnings.push_back (l.text);
    });
    engine::host::HeadlessHost host (e, {});
    const int status = host.run (lines);
    engine::log().unsubscribe (token);
    return status;
}
} // namespace

TEST (Perform, MessagesReachTheNamedObjectsHandler)
{
    std::vector<std::string> seen, warnings;
    ASSERT_EQ (perform ("0 message L1 fileWasExportedFromLibrary \"/tmp/my song.mp3\"\n"
                        "0.1 message L1 mediaPlayerCancelled\n"
                        "0.2 message L1 noSuchMethod x\n"
                        "0.3 message L9 mediaPlayerCancelled\n"
                        "0.4 quit\n", seen, warnings), 0);
    EXPECT_EQ (seen, (std::vector<std::string> { "exported /tmp/my song.mp3", "cancelled []" }));
    ASSERT_EQ (warnings.size(), 2u);
    EXPECT_EQ (warnings[0], "line 3: L1 has no receiver for noSuchMethod, line skipped");
    EXPECT_EQ (warnings[1], "line 4: unknown object L9, line skipped");
}

TEST (Perform, AnObjectNamedByAWholePathIsFoundByThatName)
{
    std::vector<std::string> seen, warnings;
    ASSERT_EQ (perform ("0 click /home/u/Music\n0.1 click /home/u/\n0.2 click /home/u/Gone\n0.3 click Grid//home/u/\n0.4 quit\n",
                        seen, warnings), 0);
    // An inactive object is not clicked; the path form "Grid/<name>" splits at the first '/'.
    EXPECT_EQ (seen, (std::vector<std::string> { "click /home/u/Music", "click /home/u/" }));
    EXPECT_EQ (warnings.size(), 2u);
}

TEST (Perform, MessageTakesAnObjectAMethodAndAtMostOneArgument)
{
    std::vector<std::string> seen, warnings;
    EXPECT_EQ (perform ("0 message L1\n", seen, warnings), 2);
    EXPECT_EQ (perform ("0 message L1 a b c\n", seen, warnings), 2);
}
