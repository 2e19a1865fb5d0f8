// The window host under a virtual display (Xvfb, started and stopped by this program), measured
// from the process's own CPU time: every case runs the program's window in a child process for a
// few seconds of wall time, lets it settle, then reads the child's CPU time (all its threads,
// the audio device's included) and the frames it drew over the measured span.
//
// Cases: "idle" (the main screen open, nothing playing) and "playing" (one pad of every loop row
// pressed, so that six rows play, with their progress bars and the spectrum moving: see Motion),
// at 1280x720, 1920x1080 and 2400x1080. Counters: cpuPercent (of one core), fps (paints per second),
// ticks (engine frames per second), pixelsPerPaint (area drawn per paint, in screen pixels).
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/host/hooks.h"
#include "engine/host/window_host.h"
#include "engine/ui/ui.h"
#include "screens/screens.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

constexpr double settleSeconds = 2.0;
constexpr double measureSeconds = 5.0;

struct Result
{
    double cpu = 0.0, wall = 0.0, paints = 0.0, frames = 0.0, pixels = 0.0;
    int ok = 0;
};

// Stands in for the spectrum grid and the pads' progress bars, which the main screen does not
// animate yet: a grid of cells cloned from the spectrum's template (ten bands of 24 cells, as
// the visualizer tiles its frame), lit every frame from moving levels, and the bar of every pad
// that plays growing with a position that runs round an 8 s loop. The window then repaints what
// those would change.
class Motion
{
public:
    explicit Motion (engine::Engine& e) : eng (e) {}

    void frame (double t)
    {
        if (! built && ! build())
            return;
        for (int y = 0; y < bands; ++y)
        {
            const double level = std::clamp (0.5 + 0.45 * std::sin (6.2831853 * (0.9 * t + 0.37 * y)), 0.0, 1.0);
            for (int x = 0; x < columns; ++x)
            {
                const double from = static_cast<double> (x) / columns, to = static_cast<double> (x + 1) / columns;
                const double a = level >= to ? 1.0 : (level > from ? (level - from) * columns : 0.0);
                cells[static_cast<std::size_t> (y * columns + x)]->setAlpha (static_cast<float> (a));
            }
        }
        const float f = static_cast<float> (std::fmod (t, 8.0) / 8.0);
        for (auto* bar : bars)
            if (bar->object().parent() != nullptr && bar->object().parent()->parent() != nullptr
                && bar->object().parent()->parent()->activeInHierarchy())
                bar->setAnchorRelative (engine::ui::Edge::right, f);
    }

private:
    bool build()
    {
        auto* frameObject = eng.find ("Visualizer_BG");
        auto* cellObject = eng.find ("Visualizer_BG/Visualizer_element");
        auto* templ = cellObject != nullptr ? cellObject->getComponent<engine::ui::Sprite>() : nullptr;
        if (frameObject == nullptr || templ == nullptr)
            return false;
        for (int y = 0; y < bands; ++y)
            for (int x = 0; x < columns; ++x)
            {
                auto& o = frameObject->createChild ("cell");
                auto& c = o.addComponent<engine::ui::Sprite>();
                c.atlas = templ->atlas;
                c.setSprite (templ->spriteName());
                c.depth = templ->depth;
                c.colour = templ->colour;
                c.setAnchors (frameObject, 0.98f / columns * x + 0.01f, 0.98f / bands * y + 0.01f,
                              0.98f / columns * (x + 1) + 0.01f, 0.98f / bands * (y + 1) + 0.01f);
                c.anchorUpdate = engine::ui::AnchorUpdate::onStart;
                cells.push_back (&c);
            }
        for (const char row : std::string ("ABCDEF"))
            for (int k = 1; k <= 4; ++k)
                if (auto* up = eng.findIncludingInactive (std::string (1, row) + std::to_string (k) + "/Bar/Up"))
                    if (auto* s = up->getComponent<engine::ui::Sprite>())
                        bars.push_back (s);
        built = true;
        return true;
    }

    static constexpr int bands = 10, columns = 24;
    engine::Engine& eng;
    std::vector<engine::ui::Sprite*> cells, bars;
    bool built = false;
};

double cpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

// In the child: opens the window and measures; writes a Result to `fd`.
[[noreturn]] void child (int width, int height, bool playing, int fd)
{
    engine::audio::installHostHooks();
    engine::ui::install();
    engine::host::installWindowHost();
    const auto dir = fs::temp_directory_path() / ("traxelo-bench-window-" + std::to_string (::getpid()));
    fs::remove_all (dir);
    engine::EngineConfig cfg;
    cfg.dataDir = dir;
    cfg.freshSettings = true;
    cfg.logToFile = false;
    cfg.assetsDir = TRAXELO_ASSETS;
    engine::Engine eng (cfg);
    screens::registerScreens (eng);
    eng.settings().setInt ("mainTutor", 1);     // the tour seen: its overlay would take the presses
    eng.loadScreen (0);

    engine::host::WindowStats stats;
    engine::host::WindowOptions opts;
    opts.width = width;
    opts.height = height;
    opts.seconds = settleSeconds + measureSeconds + 0.5;
    opts.stats = &stats;
    opts.audio = std::getenv ("TRAXELO_BENCH_NO_AUDIO") == nullptr;

    Result r;
    using clock = std::chrono::steady_clock;
    std::optional<clock::time_point> opened;
    double cpu0 = 0.0, paints0 = 0.0, frames0 = 0.0, pixels0 = 0.0;
    clock::time_point wall0;
    int pressed = 0;
    Motion motion (eng);
    bool fingerDown = false;
    bool measuring = false, done = false;
    eng.addFrameStartHook ([&] {
        const auto now = clock::now();
        if (! opened)
            opened = now;
        const double t = std::chrono::duration<double> (now - *opened).count();
        auto& ui = engine::uiHooks();
        // One pad of each row, one per frame, after the screen has settled a little.
        static const char* const pads[] = { "A1", "B2", "C1", "D1", "E3", "F1" };
        // A click: the finger goes down on one frame and lifts on the next.
        if (playing && t > 0.5 && pressed < 6)
            if (auto* pad = eng.find (pads[pressed]))
                if (auto at = ui.touchPoint (eng, *pad))
                {
                    if (! fingerDown)
                        ui.fingerDown (eng, 0, *at);
                    else
                    {
                        ui.fingerUp (eng, 0, *at);
                        ++pressed;
                    }
                    fingerDown = ! fingerDown;
                }
        if (playing)
            motion.frame (t);
        if (! measuring && t >= settleSeconds)
        {
            measuring = true;
            cpu0 = cpuSeconds();
            wall0 = now;
            paints0 = static_cast<double> (stats.paints);
            frames0 = static_cast<double> (stats.frames);
            pixels0 = stats.paintedPixels;
        }
        else if (measuring && ! done && t >= settleSeconds + measureSeconds)
        {
            done = true;
            r.cpu = cpuSeconds() - cpu0;
            r.wall = std::chrono::duration<double> (now - wall0).count();
            r.paints = static_cast<double> (stats.paints) - paints0;
            r.frames = static_cast<double> (stats.frames) - frames0;
            r.pixels = stats.paintedPixels - pixels0;
            r.ok = (! playing || pressed == 6) ? 1 : 0;
        }
    });
    engine::host::runWindow (eng, opts);
    if (::write (fd, &r, sizeof r) != static_cast<ssize_t> (sizeof r))
        std::perror ("write");
    std::error_code ec;
    fs::remove_all (dir, ec);
    std::fflush (nullptr);
    ::_exit (0);
}

void windowCase (benchmark::State& state, int width, int height, bool playing)
{
    for (auto _ : state)
    {
        int fds[2];
        if (::pipe (fds) != 0)
        {
            state.SkipWithError ("pipe");
            return;
        }
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close (fds[0]);
            child (width, height, playing, fds[1]);
        }
        ::close (fds[1]);
        Result r;
        const auto got = ::read (fds[0], &r, sizeof r);
        ::close (fds[0]);
        int status = 0;
        ::waitpid (pid, &status, 0);
        if (got != static_cast<ssize_t> (sizeof r) || r.ok == 0 || r.wall <= 0.0)
        {
            state.SkipWithError ("the window did not run (no display, or the pads were not pressed)");
            return;
        }
        state.SetIterationTime (r.wall);
        state.counters["cpuPercent"] = 100.0 * r.cpu / r.wall;
        state.counters["fps"] = r.paints / r.wall;
        state.counters["ticks"] = r.frames / r.wall;
        state.counters["pixelsPerPaint"] = r.paints > 0.0 ? r.pixels / r.paints : 0.0;
    }
}

// A virtual display of our own, for the whole run.
struct VirtualDisplay
{
    pid_t pid = -1;
    bool start()
    {
        for (int n = 170; n < 260; ++n)
        {
            if (fs::exists ("/tmp/.X" + std::to_string (n) + "-lock") || fs::exists ("/tmp/.X11-unix/X" + std::to_string (n)))
                continue;
            const std::string display = ":" + std::to_string (n);
            pid = ::fork();
            if (pid == 0)
            {
                std::freopen ("/dev/null", "w", stderr);
                ::execlp ("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "2560x1440x24", "-nolisten", "tcp", (char*) nullptr);
                ::_exit (127);
            }
            for (int i = 0; i < 100; ++i)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
                if (fs::exists ("/tmp/.X11-unix/X" + std::to_string (n)))
                {
                    ::setenv ("DISPLAY", display.c_str(), 1);
                    return true;
                }
                int st = 0;
                if (::waitpid (pid, &st, WNOHANG) == pid)
                    break;          // taken meanwhile: try the next number
            }
            stop();
        }
        return false;
    }
    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
        pid = -1;
    }
    ~VirtualDisplay() { stop(); }
};
} // namespace

int main (int argc, char** argv)
{
    VirtualDisplay display;
    if (! display.start())
    {
        std::fprintf (stderr, "bench_window: cannot start Xvfb\n");
        return 1;
    }
    for (auto [w, h] : { std::pair { 1280, 720 }, { 1920, 1080 }, { 2400, 1080 } })
        for (bool playing : { false, true })
        {
            const std::string name = std::string ("Window/") + (playing ? "playing/" : "idle/") + std::to_string (w) + "x" + std::to_string (h);
            benchmark::RegisterBenchmark (name.c_str(), [w = w, h = h, playing] (benchmark::State& s) { windowCase (s, w, h, playing); })
                ->Iterations (1)
                ->UseManualTime()
                ->Unit (benchmark::kSecond);
        }
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
