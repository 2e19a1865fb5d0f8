#pragma once
// What the hosts need from the engine's UI and audio modules, as plain callbacks the modules
// install at start-up. A host works without them: touches then go straight to the named object's
// components and screenshots are skipped with a warning.
#include "engine/audio/device_setup.h"
#include "engine/core/math.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace engine
{
class Engine;
class SceneObject;

struct UiHooks
{
    // Lays out the current screen for a window of this size (design resolution scaled to fit).
    std::function<void (Engine&, int width, int height)> setScreenSize;
    // Where a finger should go to touch the object: the centre of its touch area in screen
    // pixels, or nothing when the object has no visible touch area.
    std::function<std::optional<Vec2> (Engine&, SceneObject&)> touchPoint;
    // Fingers (id 0 … 9) in screen pixels. The router turns them into press, click, double click,
    // drag, drag-over and drag-out events.
    std::function<void (Engine&, int finger, Vec2 pos)> fingerDown;
    std::function<void (Engine&, int finger, Vec2 pos)> fingerMove;
    std::function<void (Engine&, int finger, Vec2 pos)> fingerUp;
    // Pixels per UI unit, so that a drag the host delivers itself (to an object without a
    // visible touch area) has the same units and direction (y up) as a routed one.
    std::function<float (Engine&)> pixelScale;
    // Renders the current screen into a PNG file of the given size (written beside the target and
    // renamed into place; a target that is not a regular file is refused). False with the reason.
    std::function<bool (Engine&, const std::filesystem::path&, int width, int height, std::string& error)> screenshot;
    // Widget fields for dump-tree: fills a JSON object text (without braces) for the object's
    // widget, e.g. "\"alpha\":1,\"texture\":\"lights on\"". Empty when it has none.
    std::function<std::string (SceneObject&)> describeWidget;
    // Opens the window host and runs until the window closes; returns the exit status. Unset
    // when the program was built without a window host.
    std::function<int (Engine&)> runWindow;
};

// What the hosts need from the audio engine.
// The starts and the microphone file log their own failure; the host adds no second message.
struct AudioHooks
{
    // The formats the engine takes (the host refuses other options before anything runs).
    int minRate = 8000, maxRate = 384000, maxBlock = 4096;
    std::function<bool (int rate, int block)> startOffline;     // no device; the host renders
    std::function<void (double seconds)> renderFor;             // offline: render this much time
    // Offline: render whole blocks until the output covers this time since the start.
    std::function<void (double seconds)> renderUntil;
    std::function<bool (int rate, int block)> startRealtime;    // output device or null device
    std::function<void()> shutdown;
    // The output as a 16-bit stereo WAV. False with the reason (nothing logged).
    std::function<bool (const std::filesystem::path&, std::string& error)> writeOutputTo;
    // The first write error of the output so far; empty while every frame reached the file.
    std::function<std::string()> outputError;
    // Completes the output file and puts it in place; the error, or empty.
    std::function<std::string()> closeOutput;
    std::function<bool (const std::filesystem::path&)> setMicrophoneFile;
    std::function<void()> setMicrophoneNone;                    // no microphone at all
    // The device setup a real-time start opens: a state kept in the settings store (empty: the
    // system's default device).
    std::function<void (const std::string& keptState)> chooseDevice;
    // From now on, the engine's settings store keeps the setup of every real device that opens,
    // and each device change is logged (the audio settings panel, the `audio-device` command).
    std::function<void (Engine&)> keepDeviceSetup;
    // As the audio settings panel chooses: in real time the device opens now (`opened`); offline
    // it is kept for the next real-time start (`keptState`, for the settings store). False with
    // the reason when the device does not open (the one that played goes on).
    std::function<bool (const audio::DeviceSetup&, bool& opened, std::string& keptState, std::string& error)> applyDevice;
};

// The process-wide hooks (set once by the modules' initialisation).
UiHooks& uiHooks();
AudioHooks& audioHooks();
} // namespace engine
