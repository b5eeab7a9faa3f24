#include "app/window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <thread>

#include "app/leak_check.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/render/render_system.h"

namespace app {

namespace {
using Clock = std::chrono::steady_clock;

// A frame never counts for more than this (a debugger stop, a stalled system): the game goes on
// from where it was instead of jumping.
constexpr double kMaxFrameSeconds = 0.25;
// Frames are paced to the display's refresh rate, this one when it is unknown.
constexpr double kPacedFrameSeconds = 1.0 / 60.0;
// How long to sleep in one go while minimized, waiting for the window to come back.
constexpr int kMinimizedWaitMs = 100;
}  // namespace

int RunWindow(const Options& o, const Script* script, Session& s, eng::RenderSystem& render) {
    std::optional<QuitHandlersAtExit> atExit(std::in_place, s);  // a lost display still quits properly
    eng::SdlInput sdlInput(s.input, render);
    std::string error;
    Clock::time_point last = Clock::now();
    double dt = kPacedFrameSeconds;  // the first frame's nominal length
    bool quit = false;
    double period = kPacedFrameSeconds;  // seconds per display refresh
    SDL_DisplayMode mode{};
    if (render.window() && SDL_GetWindowDisplayMode(render.window(), &mode) == 0 && mode.refresh_rate >= 24)
        period = 1.0 / mode.refresh_rate;
    // A recorded session runs on the fixed step it records, so that a replay is exact: every
    // frame lasts 1/fps s of game time, paced to 1/fps s of real time.
    const bool fixedStep = !o.record.empty();
    if (fixedStep) period = dt = 1.0 / o.fps;
    for (uint64_t frame = 1; !quit; ++frame) {
        if (o.frames && frame > *o.frames) break;
        const Clock::time_point frameStart = Clock::now();

        SDL_Event e;
        auto handle = [&](const SDL_Event& ev) {
            render.HandleEvent(ev);
            switch (sdlInput.Feed(ev)) {
                case eng::SdlInput::Action::Quit: quit = true; break;
                case eng::SdlInput::Action::ToggleFullscreen: render.ToggleFullscreen(); break;
                case eng::SdlInput::Action::None: break;
            }
        };
        while (SDL_PollEvent(&e)) handle(e);
        if (quit || QuitSignalled()) break;

        // A minimized window's frame runs (it delivers the pause) but draws nothing; then no frame
        // runs until the window is back.
        const bool minimized = sdlInput.minimized();
        bool scriptQuit = false;
        if (script && !ApplyFrameEvents(*script, frame, s, scriptQuit, error)) {
            std::fprintf(stderr, "hookrun: %s\n", error.c_str());
            return 2;
        }
        s.runtime.Frame(dt, !minimized);
        if (script && !ApplyFrameOutputs(*script, frame, s, error)) {
            std::fprintf(stderr, "hookrun: %s\n", error.c_str());
            return 2;
        }
        const bool lastFrame = scriptQuit || s.runtime.quitRequested() || (o.frames && frame == *o.frames);
        if (lastFrame && !o.screenshot.empty()) {
            std::string why;
            if (!render.Screenshot(o.screenshot, why)) {
                std::fprintf(stderr, "hookrun: --screenshot %s: %s\n", o.screenshot.c_str(), why.c_str());
                return 2;
            }
        }
        if (lastFrame) break;

        if (minimized) {
            while (sdlInput.minimized() && !quit && !QuitSignalled())
                if (SDL_WaitEventTimeout(&e, kMinimizedWaitMs)) handle(e);
            last = Clock::now();
            if (!fixedStep) dt = kPacedFrameSeconds;
            continue;
        }

        // With working vsync the present waited for the display; without it (or where vsync is
        // claimed but does not wait, as on virtual displays) sleep out the display's period.
        const auto busy = std::chrono::duration<double>(Clock::now() - frameStart).count();
        if (busy < 0.75 * period) std::this_thread::sleep_for(std::chrono::duration<double>(period - busy));
        const Clock::time_point now = Clock::now();
        if (!fixedStep) dt = std::clamp(std::chrono::duration<double>(now - last).count(), 0.0, kMaxFrameSeconds);
        last = now;
    }
    atExit.reset();
    s.runtime.NotifyQuit();
    KeepGraphicsDriverForLeakCheck();
    return 0;
}

}  // namespace app
