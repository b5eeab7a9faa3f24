#include "app/web.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/dump.h"
#include "app/save_notice.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/render/render_system.h"
#include "engine/store/store.h"

// The page's side (web/shell.js) of the save folder: a flush to browser storage, and whether the
// last one (or the mount) failed.
EM_JS(void, hookrun_js_flush_saves, (), {
    if (Module.hookrunFlushSaves) Module.hookrunFlushSaves();
});
EM_JS(int, hookrun_js_saves_failing, (), {
    return Module.hookrunSavesFailing ? 1 : 0;
});

namespace app {

namespace {

// A frame never counts for more than this (a tab the browser throttled): the game goes on from
// where it was instead of jumping.
constexpr double kMaxFrameSeconds = 0.25;
constexpr double kFirstFrameSeconds = 1.0 / 60.0;
// Save files are looked at, and flushed when changed, at most this often (seconds): a flush
// rewrites whole files in the browser's storage.
constexpr double kFlushPeriod = 1.0;

double NowSeconds() { return emscripten_get_now() / 1000.0; }

struct WebLoop {
    WebLoop(const Options& o, Session& session, eng::RenderSystem& r, SaveNotice& n)
        : options(o), s(session), render(r), notice(n), sdlInput(session.input, r) {}
    const Options& options;
    Session& s;
    eng::RenderSystem& render;
    SaveNotice& notice;
    eng::SdlInput sdlInput;
    double last = 0;       // when the previous frame ran (s)
    bool started = false;  // a frame has run
    bool hidden = false;   // the page is hidden (told by the page)
    double lastCheck = 0;  // when the save files were last looked at (s)
    std::string flushedFiles;  // their sizes and times as last flushed
    std::string stateText;     // hookrun_state()'s answer, alive until the next call
};

WebLoop* loop = nullptr;

// Names, sizes and modification times of the save folder's files: it changes with every commit.
std::string SaveFilesSignature(const std::string& dir) {
    std::string sig;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        sig += entry.path().filename().string();
        sig += ':' + std::to_string(static_cast<unsigned long long>(entry.file_size(ec)));
        sig += ':' + std::to_string(static_cast<long long>(entry.last_write_time(ec).time_since_epoch().count())) + ';';
    }
    return sig;
}

void FlushIfChanged(WebLoop& w, bool now) {
    if (w.options.dataDir.empty()) return;
    const double t = NowSeconds();
    if (!now && t - w.lastCheck < kFlushPeriod) return;
    w.lastCheck = t;
    std::string sig = SaveFilesSignature(w.options.dataDir);
    if (sig == w.flushedFiles && !now) return;
    w.flushedFiles = std::move(sig);
    hookrun_js_flush_saves();
}

void RunFrame(WebLoop& w, bool draw) {
    const double now = NowSeconds();
    const double dt = w.started ? std::clamp(now - w.last, 0.0, kMaxFrameSeconds) : kFirstFrameSeconds;
    w.started = true;
    w.last = now;
    w.s.runtime.Frame(dt, draw);
}

void Frame(void* arg) {
    WebLoop& w = *static_cast<WebLoop*>(arg);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        w.render.HandleEvent(e);
        // A page is neither closed nor made fullscreen by the game: the browser owns both.
        w.sdlInput.Feed(e);
    }
    w.notice.SetPlatformFailing(hookrun_js_saves_failing() != 0);
    const bool first = !w.started;
    RunFrame(w, true);
    if (first) EM_ASM({ if (Module.hookrunFirstFrame) Module.hookrunFirstFrame(); });
    if (w.s.runtime.quitRequested()) {
        // The game's own quit: a page cannot close itself, so the game ends and says so.
        emscripten_cancel_main_loop();
        w.s.runtime.NotifyQuit();
        w.s.store.CommitAtQuit();
        FlushIfChanged(w, true);
        EM_ASM({ if (Module.hookrunEnded) Module.hookrunEnded(); });
        return;
    }
    FlushIfChanged(w, false);
}

// A screen-pixel rectangle [x, y, w, h] of the dump in the canvas's own pixels.
void ToCanvasPixels(nlohmann::json& j, const eng::ViewLayout& l) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "screenRect" && it->is_array() && it->size() == 4) {
                auto& r = *it;
                r = nlohmann::json::array({l.viewportX + r[0].get<double>() * l.scale,
                                           l.viewportY + r[1].get<double>() * l.scale,
                                           r[2].get<double>() * l.scale, r[3].get<double>() * l.scale});
            } else {
                ToCanvasPixels(*it, l);
            }
        }
    } else if (j.is_array()) {
        for (auto& v : j) ToCanvasPixels(v, l);
    }
}

}  // namespace

void RunWeb(const Options& options, Session& s, eng::RenderSystem& render, SaveNotice& notice) {
    loop = new WebLoop(options, s, render, notice);
    loop->flushedFiles = options.dataDir.empty() ? std::string() : SaveFilesSignature(options.dataDir);
    loop->lastCheck = NowSeconds();
    EM_ASM({ if (Module.hookrunStarted) Module.hookrunStarted(); });
    // 0 frames per second: the browser's animation frame, at the display's rate.
    emscripten_set_main_loop_arg(Frame, loop, 0, 1);
    __builtin_unreachable();
}

}  // namespace app

// Called by the page (web/shell.js).
extern "C" {

// The headless dump of the current frame, with every screenRect in canvas pixels.
EMSCRIPTEN_KEEPALIVE const char* hookrun_state() {
    if (!app::loop) return "null";
    nlohmann::json dump = app::DumpFrame(app::loop->s.runtime, &app::loop->s.store);
    app::ToCanvasPixels(dump, app::loop->render.layout());
    app::loop->stateText = app::DumpText(dump);
    return app::loop->stateText.c_str();
}

// The phone's back gesture or button (the page consumed a history entry).
EMSCRIPTEN_KEEPALIVE void hookrun_back() {
    if (app::loop) app::loop->s.input.QueueBack();
}

// The page went hidden (another tab, the home screen, the screen off, closing) or came back.
// Hidden is the app going to the background: the focus loss runs in a frame of its own now, as
// no animation frame comes while hidden, and what it committed is flushed at once.
EMSCRIPTEN_KEEPALIVE void hookrun_page_hidden(int hidden) {
    if (!app::loop) return;
    app::WebLoop& w = *app::loop;
    const bool wasHidden = w.hidden;
    w.hidden = hidden != 0;
    if (!hidden) {
        if (wasHidden) w.s.input.QueueFocus(true);
        w.last = app::NowSeconds();  // the time away is not game time
        return;
    }
    // pagehide follows visibilitychange when the page closes: the second only flushes again.
    if (!wasHidden) {
        w.s.input.QueueFocus(false);
        app::RunFrame(w, false);
    }
    w.s.store.Commit();
    app::FlushIfChanged(w, true);
}

}  // extern "C"
