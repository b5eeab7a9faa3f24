// The window: SDL's video opened, the window and its renderer made, placed on a display and
// shown; its size, DPI, full screen and device-reset events turned into the letterbox layout and
// the rectangle remembered for the next start.
#include <SDL.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/render_internal.h"
#include "engine/render/render_system.h"
#include "engine/render/svg.h"

namespace eng {

// False with `error` set; the caller closes what was opened.
bool RenderSystem::OpenWindow(std::string& error) {
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    videoInit_ = true;
    // SDL falls back to its invisible drivers when there is no display; a window nobody can see
    // is no window, unless SDL_VIDEODRIVER asked for one on purpose.
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !SDL_getenv("SDL_VIDEODRIVER") &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        error = "no display";
        return false;
    }
    window_ = SDL_CreateWindow("hookrun", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config_.width,
                               config_.height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (config_.hidden ? SDL_WINDOW_HIDDEN : 0));
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // The window's icon for task bars and window switchers, from the same art as the desktop's.
    if (const std::string* icon = SvgSource("app_icon")) {
        if (SDL_Surface* s = svg::Rasterize(*icon, 64, 64)) {
            SDL_SetWindowIcon(window_, s);
            SDL_FreeSurface(s);
        }
    }
    renderer_ = CreateWindowRenderer(window_);
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        if (info.max_texture_width > 0) maxTextureSide_ = std::min(info.max_texture_width, info.max_texture_height);
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        if (software_ && SDL_GetWindowPixelFormat(window_) == SDL_PIXELFORMAT_RGB888)
            opaqueFormat_ = SDL_PIXELFORMAT_RGB888;
        const char* driver = SDL_GetCurrentVideoDriver();
        Log::Diagnostic(std::string("video: ") + (driver ? driver : "?") + ", renderer " + (info.name ? info.name : "?") +
                        (vsync_ ? ", vsync" : ""));
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return true;
}

void RenderSystem::UpdateLayout() {
    if (!window_ || !renderer_) return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) ow = ww, oh = wh;
    const float oldScale = layout_.scale;
    layout_ = ViewLayout::Fit(ww, wh, ow, oh, config_.width, config_.height);
    if (std::fabs(layout_.scale - oldScale) > 1e-4f) {
        // Pictures are rasterized for the output pixels they cover: a new scale wants new ones.
        DropTextures();
        for (auto& l : resetListeners_) l();
    }
}

void RenderSystem::NoteNormalRect() {
    if (!window_) return;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))
        return;
    WindowRect r;
    SDL_GetWindowPosition(window_, &r.x, &r.y);
    SDL_GetWindowSize(window_, &r.w, &r.h);
    if (r.w > 0 && r.h > 0) normalRect_ = r;
}

WindowPlacement RenderSystem::windowPlacement() const {
    WindowPlacement p;
    p.rect = normalRect_;
    p.fullscreen = window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    return p;
}

void RenderSystem::ShowWindow(const std::optional<WindowPlacement>& remembered, bool fitToDisplay) {
    if (!window_) return;
    std::vector<WindowRect> usable;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect b{};
        if (SDL_GetDisplayUsableBounds(i, &b) == 0 && b.w > 0 && b.h > 0) usable.push_back({b.x, b.y, b.w, b.h});
    }
    std::optional<WindowRect> rect = remembered ? RestoreWindow(remembered->rect, usable) : std::nullopt;
    if (!rect && fitToDisplay && !usable.empty()) {
        const int display = SDL_GetWindowDisplayIndex(window_);
        const size_t i = display >= 0 && static_cast<size_t>(display) < usable.size() ? static_cast<size_t>(display) : 0;
        rect = FitWindow(usable[i], config_.width, config_.height);
    }
    if (rect) {
        SDL_SetWindowSize(window_, rect->w, rect->h);
        SDL_SetWindowPosition(window_, rect->x, rect->y);
        normalRect_ = *rect;
    }
    SDL_ShowWindow(window_);
    if (rect && remembered && remembered->fullscreen) ToggleFullscreen();
    UpdateLayout();
}

void RenderSystem::HandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) break;
            shown_.reset();  // exposed, resized, moved to another display: drawn again
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
                e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)
                UpdateLayout();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED ||
                e.window.event == SDL_WINDOWEVENT_RESTORED)
                NoteNormalRect();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            DropTextures();
            for (auto& l : resetListeners_) l();
            UpdateLayout();
            break;
        default: break;
    }
}

void RenderSystem::ToggleFullscreen() {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        Log::DiagnosticOnce("fullscreen", std::string("fullscreen is not available: ") + SDL_GetError());
    UpdateLayout();
}

}  // namespace eng
