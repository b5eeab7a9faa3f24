// Screenshots and the headless picture: an offscreen surface with SDL's software renderer made
// on first use, the frame drawn into it (or into the window and read back) and saved as PNG.
#include <SDL.h>

#include "engine/render/render_internal.h"
#include "engine/render/render_system.h"

namespace eng {

bool RenderSystem::EnsureOffscreen(std::string& error) {
    if (renderer_) return true;
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, config_.width, config_.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        error = std::string("cannot make an offscreen picture: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        error = std::string("cannot make the software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
        return false;
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    software_ = true;
    layout_ = ViewLayout::Fit(config_.width, config_.height, config_.width, config_.height, config_.width,
                              config_.height);
    return true;
}

bool RenderSystem::DrawOffscreen(std::string& error) {
    if (!open_ || !config_.headless) {
        error = "the offscreen picture is for headless runs";
        return false;
    }
    if (!EnsureOffscreen(error)) return false;
    DrawFrame();
    return true;
}

bool RenderSystem::Screenshot(const std::string& pngPath, std::string& error) {
    if (!open_) {
        error = "drawing is not open";
        return false;
    }
    if (config_.headless) {
        if (!DrawOffscreen(error)) return false;
        return SavePng(surface_, pngPath, error);
    }
    if (!renderer_) {
        error = "there is no renderer";
        return false;
    }
    // Draw, read the picture back before presenting (the back buffer is undefined after).
    shown_.reset();
    DrawFrame();
    const SDL_Rect vp{layout_.viewportX, layout_.viewportY, layout_.viewportW, layout_.viewportH};
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, vp.w, vp.h, 32, SDL_PIXELFORMAT_ARGB8888);
    bool ok = shot != nullptr;
    if (ok && SDL_RenderReadPixels(renderer_, &vp, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch) != 0) {
        error = std::string("cannot read the window back: ") + SDL_GetError();
        ok = false;
    }
    SDL_RenderPresent(renderer_);
    if (ok) {
        ok = SavePng(shot, pngPath, error);
    } else if (!shot) {
        error = std::string("cannot make a picture: ") + SDL_GetError();
    }
    if (shot) SDL_FreeSurface(shot);
    return ok;
}

}  // namespace eng
