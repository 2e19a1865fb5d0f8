#pragma once
// The on-screen log console: while visible it captures the engine's log stream and shows the last
// 30 entries in a draggable window, with the entries' repeats counted (collapse), their stack
// traces, a clear button and a full-screen or half-size layout. It is shown and hidden by its key
// or by shaking the device (on a desktop, the tilt keys move the simulated device).
//
// State: off (the lists are emptied every frame) or on; when on, hidden or visible, and entries
// are captured only while visible. One live console: a second one removes its own object.
//
// The component runs on the main thread. The entry lists are process-wide and guarded by a lock,
// because the engine's log delivers entries on whichever thread logged them; the window draws
// from a copy taken on the main thread.
#include "services/zor_logger.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/ui.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace services
{
class ZorLoggerConsole final : public engine::Component
{
public:
    struct Log
    {
        LogType type = LogType::Log;
        std::string message;
        std::string stackTrace;
        std::int32_t logCount = 1;
        bool operator== (const Log&) const = default;
    };
    enum class WindowSize { FullScreen = 0, HalfSize = 1 };

    static constexpr const char* windowTitle = "ZorLoggerConsole";
    static constexpr int margin = 20;
    static constexpr int windowId = 123456;
    static constexpr std::size_t maxEntries = 30;
    static constexpr int defaultToggleKey = '`';        // the back-quote key (code 96)

    static constexpr const char* clearCaption = "Clear";
    static constexpr const char* clearTooltip = "Clear the contents of the console.";
    static constexpr const char* stackTraceCaption = "StackTrace";
    static constexpr const char* stackTraceTooltip = "Show log stack traces.";
    static constexpr const char* collapseCaption = "Collapse";
    static constexpr const char* collapseTooltip = "Hide repeated messages.";

    static inline ZorLoggerConsole* Instance = nullptr;

    // Editor settings.
    bool enableConsole = false;
    int toggleKey = defaultToggleKey;
    float shakeAcceleration = 5.0f;         // squared acceleration in g² above which a shake counts

    // Custom-code mode: the bootstrap sets these and the console takes them every frame.
    static inline bool customCodeEnable = false;
    static inline bool ccEnableConsole = false;
    static inline int ccToggleKey = defaultToggleKey;
    static inline float ccShakeAcceleration = 5.0f;

    bool visible = false;
    bool isCollapsed = false;
    bool showStackTrace = false;
    WindowSize windowSize = WindowSize::FullScreen;
    engine::Rect windowRect;
    engine::Rect titleBarRect;
    float bannerSpace = 0.0f;
    engine::Vec2 scrollPosition;

    static inline std::shared_ptr<engine::ui::Texture> checkboxTrueImage, checkboxFalseImage;

    // Copies of the lists (nothing when a list was not created or was dropped). Any thread.
    static std::optional<std::vector<Log>> logs();
    static std::optional<std::vector<Log>> collapsedLogs();
    // Capturing an entry (what ZorLogger::HandleLog does). Any thread.
    static void capture (LogType type, std::string_view message, std::string_view stackTrace);
    // The "Clear" button: empties both lists. Any thread.
    static void clear();
    // Whether HandleLog is registered with the engine's log stream.
    static bool capturing();

    // Lays out the window for this screen size (the drawing's step 1; public for tests).
    void layout (int screenWidth, int screenHeight);

private:
    void awake() override;
    void update() override;
    void onDestroy() override;
    void takeCustomCodeValues();
    void setCapture (bool on);
    void draw (engine::ui::Gui& gui);

    engine::ui::GuiId gui = 0;
    bool live = false;
};
} // namespace services
