#pragma once
// A small world for the service layer's tests: an engine with memory settings and a 1280 x 720
// screen, the service statics reset, and every log entry of the test recorded.
#include "services/zor_logger_console.h"
#include "services/zor_parse_json_config.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace svctest
{
// Every entry logged while it lives, on any thread.
class LogRecorder final
{
public:
    LogRecorder()
    {
        token = engine::log().subscribe ([this] (const engine::LogEntry& e) {
            std::lock_guard lock (mutex);
            entries.push_back (e);
        });
    }
    ~LogRecorder() { engine::log().unsubscribe (token); }

    std::vector<engine::LogEntry> all() const
    {
        std::lock_guard lock (mutex);
        return entries;
    }
    // The texts logged at `level`, in order.
    std::vector<std::string> at (engine::LogLevel level) const
    {
        std::vector<std::string> out;
        for (const auto& e : all())
            if (e.level == level)
                out.push_back (e.text);
        return out;
    }
    bool contains (const std::string& text) const
    {
        for (const auto& e : all())
            if (e.text == text)
                return true;
        return false;
    }
    void clear()
    {
        std::lock_guard lock (mutex);
        entries.clear();
    }

private:
    mutable std::mutex mutex;
    std::vector<engine::LogEntry> entries;
    engine::Log::Token token = 0;
};

inline void resetServices()
{
    services::ZorParseJsonConfig::resetForTests();
    services::ZorLoggerConsole::customCodeEnable = false;
    services::ZorLoggerConsole::ccEnableConsole = false;
    services::ZorLoggerConsole::ccToggleKey = services::ZorLoggerConsole::defaultToggleKey;
    services::ZorLoggerConsole::ccShakeAcceleration = 5.0f;
}

inline engine::EngineConfig memoryConfig (const std::filesystem::path& assets = {})
{
    engine::EngineConfig c;
    c.memorySettings = true;
    c.logToFile = false;
    c.assetsDir = assets;
    return c;
}

struct World
{
    explicit World (const std::filesystem::path& assets = TRAXELO_ASSETS_DIR) : e ((resetServices(), memoryConfig (assets)))
    {
        engine::log().setStderr (false);
        e.app().screenWidth = 1280;
        e.app().screenHeight = 720;
        engine::ui::setScreenSize (e, 1280, 720);
    }
    ~World() { engine::log().setStderr (true); }
    engine::Engine e;
    void frame (double dt = 1.0 / 60.0) { e.tick (dt); }
};
} // namespace svctest
