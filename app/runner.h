// Drives the frame loop from a script (headless) and offers the hooks through which the
// platform layer adds what only it can do: clicking UI buttons, mapping world points to the
// screen, drawing a screenshot.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/options.h"
#include "app/script.h"
#include "engine/core/types.h"

namespace eng {
class Runtime;
class Store;
class InputSystem;
}  // namespace eng

namespace app {

struct PlatformHooks {
    // Screen point (pixels, top-left origin) at the centre of the button of the object named
    // `name` (or of its first descendant with a button). Unknown or ambiguous names return
    // nullopt with `error` set. Hidden buttons still answer: the tap then simply hits nothing.
    std::function<std::optional<eng::Vec2>(const std::string& name, std::string& error)> buttonCentre;
    // Whether a press at `at` would reach the button of the object named `name` (not hidden, not
    // covered by another element). A click that would not reach it presses nothing.
    std::function<bool(eng::Vec2 at, const std::string& name)> pressReaches;
    // Where the main camera shows a world point, in screen pixels; nullopt without a camera.
    std::function<std::optional<eng::Vec2>(eng::Vec2 world)> worldToScreen;
    // Draws the current frame offscreen and writes a PNG.
    std::function<bool(const std::string& path, std::string& error)> screenshot;
    // Told of every script command of a frame before it is carried out (a session recorder).
    std::function<void(uint64_t frame, const ScriptCommand& c)> scriptLine;
};

struct Session {
    eng::Runtime& runtime;
    eng::Store& store;
    eng::InputSystem& input;
    PlatformHooks hooks;
};

// SIGINT, SIGTERM and SIGHUP (a closed terminal) end the run like a quit (the quit handlers run,
// exit 0) instead of killing the process. Install before SDL starts, so SDL keeps its hands off
// these signals.
void InstallQuitSignals();
bool QuitSignalled();

// While one of these lives, a process ended through exit() from inside a frame still runs the
// quit handlers and the store's last commit. That is how Xlib ends a program whose display
// connection is lost (exit code 1). A normal quit destroys it first and runs them itself.
class QuitHandlersAtExit {
public:
    explicit QuitHandlersAtExit(Session& s);
    ~QuitHandlersAtExit();
    QuitHandlersAtExit(const QuitHandlersAtExit&) = delete;
    QuitHandlersAtExit& operator=(const QuitHandlersAtExit&) = delete;
};

// Runs frames until --frames, the script's quit, the app's own quit or a quit signal. Returns the exit code:
// 0, or 2 after printing a message naming the script line that could not be carried out.
int RunHeadless(const Options& options, const Script* script, Session& s);

// Puts one frame's script events into the input queue (and store writes into the store).
// Returns false with `error` set when a command cannot be carried out.
bool ApplyFrameEvents(const Script& script, uint64_t frame, Session& s, bool& quit, std::string& error);
// Carries out the frame's dump and screenshot lines after the frame ran.
bool ApplyFrameOutputs(const Script& script, uint64_t frame, Session& s, std::string& error);

}  // namespace app
