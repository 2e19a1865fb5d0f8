/*
 * Collects log entries in a process-wide store and draws them in a window. While subscribed, the
 * engine's log calls ZorLogger::HandleLog, which calls capture; capture fills a plain list and a
 * collapsed list under one mutex. Each frame update applies the settings, and the key or a shake
 * switches visibility and capture together. draw works on a copy of one list, so entries may
 * arrive from other threads meanwhile. awake must have set live before update, draw or onDestroy
 * do anything.
 */
#include "services/zor_logger_console.h"

#include <algorithm>
#include <mutex>

namespace services
{
namespace
{
// The mutex guards all three members. An absent list differs from an empty one: logs() and
// collapsedLogs() then return nothing. token holds a value exactly while the console is
// subscribed.
struct Store
{
    std::mutex mutex;
    std::optional<std::vector<ZorLoggerConsole::Log>> logs, collapsed;
    std::optional<engine::Log::Token> token;
};

Store& store()
{
    static Store s;
    return s;
}

// The type is not compared, so a warning and an error with equal text and stack trace share one
// collapsed row, in the colour of whichever came first.
bool sameEntry (const ZorLoggerConsole::Log& a, std::string_view message, std::string_view stackTrace)
{
    return a.message == message && a.stackTrace == stackTrace;
}

engine::Colour colourOf (LogType type)
{
    switch (type)
    {
        case LogType::Error:
        case LogType::Exception: return { 1.0f, 0.32f, 0.3f, 1.0f };
        case LogType::Warning:   return { 1.0f, 0.92f, 0.02f, 1.0f };
        default:                 return { 1.0f, 1.0f, 1.0f, 1.0f };
    }
}
} // namespace

std::optional<std::vector<ZorLoggerConsole::Log>> ZorLoggerConsole::logs()
{
    auto& s = store();
    std::lock_guard lock (s.mutex);
    return s.logs;
}

std::optional<std::vector<ZorLoggerConsole::Log>> ZorLoggerConsole::collapsedLogs()
{
    auto& s = store();
    std::lock_guard lock (s.mutex);
    return s.collapsed;
}

void ZorLoggerConsole::capture (LogType type, std::string_view message, std::string_view stackTrace)
{
    auto& s = store();
    std::lock_guard lock (s.mutex);
    if (! s.logs)
        s.logs.emplace();
    if (! s.collapsed)
        s.collapsed.emplace();
    auto& logs = *s.logs;
    auto& collapsed = *s.collapsed;
    // The oldest entry goes before the new one is added, which keeps the list at 30 at most.
    if (logs.size() >= maxEntries)
        logs.erase (logs.begin());
    if (collapsed.size() >= maxEntries)
        collapsed.erase (collapsed.begin());
    // Added before counting, so the new entry counts itself: with A, B in the list, another A
    // gives 2, and a first C gives 1.
    logs.push_back ({ type, std::string (message), std::string (stackTrace), 1 });
    // Only the entries still in `logs` are counted, so a message that dropped out of it starts
    // again at 1.
    const auto count = static_cast<std::int32_t> (
        std::count_if (logs.begin(), logs.end(), [&] (const Log& l) { return sameEntry (l, message, stackTrace); }));
    // A repeated entry keeps its row's position; just the number changes.
    const auto it = std::find_if (collapsed.begin(), collapsed.end(), [&] (const Log& l) { return sameEntry (l, message, stackTrace); });
    if (it == collapsed.end())
        collapsed.push_back ({ type, std::string (message), std::string (stackTrace), count });
    else
        it->logCount = count;
}

void ZorLoggerConsole::clear()
{
    auto& s = store();
    std::lock_guard lock (s.mutex);
    if (s.logs)
        s.logs->clear();
    if (s.collapsed)
        s.collapsed->clear();
}

bool ZorLoggerConsole::capturing()
{
    auto& s = store();
    std::lock_guard lock (s.mutex);
    return s.token.has_value();
}

// Calling this again with the same value does nothing, which update relies on when it switches
// capture off every frame. The subscribed lambda holds no pointer to the component; entries reach
// the store through static functions.
void ZorLoggerConsole::setCapture (bool on)
{
    auto& s = store();
    std::lock_guard lock (s.mutex);
    if (on && ! s.token)
        s.token = engine::log().subscribe ([] (const engine::LogEntry& e) {
            ZorLogger::Logger().HandleLog (e.text, e.stackTrace, logTypeOf (e.level));
        });
    else if (! on && s.token)
    {
        engine::log().unsubscribe (*s.token);
        s.token.reset();
    }
}

void ZorLoggerConsole::takeCustomCodeValues()
{
    // Without custom-code mode the component's own settings stay as they are.
    if (! customCodeEnable)
        return;
    enableConsole = ccEnableConsole;
    toggleKey = ccToggleKey;
    shakeAcceleration = ccShakeAcceleration;
}

void ZorLoggerConsole::awake()
{
    // A duplicate returns with live still false, so its onDestroy leaves the first console's
    // subscription and lists alone.
    if (Instance != nullptr && Instance != this)
    {
        object().destroy();
        return;
    }
    Instance = this;
    live = true;
    object().dontDestroyOnLoad();
    takeCustomCodeValues();

    const auto sw = static_cast<float> (engine().app().screenWidth), sh = static_cast<float> (engine().app().screenHeight);
    // On a 1920 x 1080 screen the window is 1880 x 1040 at (20, 20) and the title bar 1920 / 20 =
    // 96 high.
    windowRect = { static_cast<float> (margin), static_cast<float> (margin), sw - 2.0f * margin, sh - 2.0f * margin };
    titleBarRect = { 0.0f, 0.0f, 10000.0f, sw / 20.0f };
    if (enableConsole)
    {
        setCapture (true);
        visible = true;
    }
    else
        setCapture (false);

    // The collapse toggle's two images; a missing one leaves an empty (transparent) image.
    auto image = [this] (const char* name) {
        auto t = engine::ui::loadTexture (engine(), std::string ("resources/Image/") + name);
        return t ? t : engine::ui::Texture::solid (name, 200, 200, { 0.0f, 0.0f, 0.0f, 0.0f });
    };
    checkboxFalseImage = image ("checkbox_false");
    checkboxTrueImage = image ("checkbox_true");
    if (auto* renderer = object().getComponent<engine::ui::TextureWidget>())
    {
        renderer->setTexture (checkboxFalseImage);
        renderer->setTexture (checkboxTrueImage);
    }
    // Removed in onDestroy; without an owner the layer need not check every frame that it lives.
    gui = engine::ui::addGui (engine(), [this] (engine::ui::Gui& g) { draw (g); });
}

void ZorLoggerConsole::update()
{
    if (! live)
        return;
    takeCustomCodeValues();
    if (! enableConsole)
    {
        {
            // Creates the lists so that a disabled console reports empty ones instead of none. The
            // inner block releases the lock before clear() takes it again; std::mutex is not
            // recursive.
            auto& s = store();
            std::lock_guard lock (s.mutex);
            if (! s.logs)
                s.logs.emplace();
            if (! s.collapsed)
                s.collapsed.emplace();
        }
        visible = false;
        clear();
        setCapture (false);
        return;
    }
    const auto& in = engine().input();
    const auto g = in.acceleration();
    // Compared squared, which saves a square root. With the default limit of 5, (1, 1, 1) gives 3
    // and does nothing, while (2, 1, 1) gives 6 and toggles the window.
    const float squared = g.x * g.x + g.y * g.y + g.z * g.z;
    if (in.getKeyDown (toggleKey) || squared > shakeAcceleration)
    {
        visible = ! visible;
        setCapture (visible);
    }
}

void ZorLoggerConsole::onDestroy()
{
    if (! live)
        return;
    live = false;
    // Unsubscribing comes before the lists are dropped, because capture would create them again
    // for a later entry.
    setCapture (false);
    {
        auto& s = store();
        std::lock_guard lock (s.mutex);
        s.logs.reset();
        s.collapsed.reset();
    }
    // The layer's callback holds this, so it must go before the component does.
    engine::ui::removeGui (engine(), gui);
    if (Instance == this)
        Instance = nullptr;
}

void ZorLoggerConsole::layout (int screenWidth, int screenHeight)
{
    const auto sw = static_cast<float> (screenWidth), sh = static_cast<float> (screenHeight);
    const bool half = windowSize == WindowSize::HalfSize;
    if (sw < sh)
    {
        bannerSpace = windowRect.h / 15.0f;
        windowRect.h = half ? sh / 2.0f - 2.0f * margin : sh - 2.0f * margin - bannerSpace;
    }
    else
    {
        bannerSpace = windowRect.w / 15.0f;
        windowRect.w = (half ? sw / 2.0f : sw) - 2.0f * margin;
        windowRect.h = sh - 2.0f * margin - bannerSpace;
    }
}

void ZorLoggerConsole::draw (engine::ui::Gui& gui)
{
    if (! visible || ! live)
        return;
    layout (gui.screenWidth(), gui.screenHeight());
    // A missing list is drawn as an empty one. Since this is a copy, the lock is not held while
    // drawing, and the Clear button can take it.
    const auto entries = (isCollapsed ? collapsedLogs() : logs()).value_or (std::vector<Log> {});

    const auto saved = gui.style;
    const float sw = static_cast<float> (gui.screenWidth());
    // The title's height is computed below as 1.6 times the font size, so dividing by 1.6 gives
    // back the bar's height: 96 / 1.6 = 60, and 60 * 1.6 = 96.
    gui.style.fontSize = std::max (8.0f, titleBarRect.h / 1.6f);     // the title bar is the drag area
    const float rowFont = std::max (8.0f, sw / 25.0f);

    // The returned rectangle is kept so that dragging carries over to the next frame.
    windowRect = gui.window (windowId, windowRect, windowTitle, [&] {
        const float w = windowRect.w;
        const float controlHeight = w / 15.0f;
        const float buttonFont = controlHeight / 2.0f;
        const float pad = gui.style.padding;
        const float titleHeight = gui.style.fontSize * 1.6f;
        // What remains after the title, the control row and the padding; the lower bound keeps a
        // very small window from giving a negative height.
        const float listHeight = std::max (0.0f, windowRect.h - titleHeight - controlHeight - 4.0f * pad);

        scrollPosition = gui.beginScrollArea (scrollPosition, listHeight);
        for (const auto& e : entries)
        {
            // The stack trace replaces the message instead of following it. The reference keeps
            // the chosen string alive for the whole iteration.
            const std::string& text = showStackTrace ? (e.stackTrace.empty() ? std::string ("(no stack trace)") : e.stackTrace) : e.message;
            if (isCollapsed)
            {
                gui.beginHorizontal();
                gui.label (text, colourOf (e.type), rowFont);
                gui.box (std::to_string (e.logCount), w / 20.0f, w / 20.0f);
                gui.endHorizontal();
            }
            else
                gui.label (text, colourOf (e.type), rowFont);
        }
        gui.endScrollArea();

        gui.beginHorizontal();
        const bool fullScreen = windowSize == WindowSize::FullScreen;
        // A result that differs from the value passed in means the toggle was pressed. The new
        // size takes effect at the next layout.
        if (gui.toggle (fullScreen, fullScreen ? "FS" : "1/2", 0.0f, controlHeight, buttonFont) != fullScreen)
            windowSize = fullScreen ? WindowSize::HalfSize : WindowSize::FullScreen;
        isCollapsed = gui.toggle (isCollapsed, std::string (" ") + collapseCaption, checkboxTrueImage, checkboxFalseImage,
                                  0.0f, controlHeight, buttonFont);
        showStackTrace = gui.toggle (showStackTrace, stackTraceCaption, 0.0f, controlHeight, buttonFont);
        if (gui.button (clearCaption, 0.0f, controlHeight, buttonFont))
            clear();
        gui.endHorizontal();
    });
    // Undoes the font size set above, so it does not carry over to whatever uses this Gui next.
    gui.style = saved;
}
} // namespace services
