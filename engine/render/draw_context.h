// What a Renderer needs while it draws: the SDL renderer, the main camera's view and the texture
// cache. Coordinates handed to SDL are screen pixels (the renderer's scale maps them to output
// pixels).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/types.h"

namespace eng {

class RenderSystem;
struct SizeHistory;  // renderer.h

// What the drawing calls of one frame were given (FNV-1a over their arguments). A frame whose
// fingerprint equals the last drawn one's would draw the same picture.
struct Fingerprint {
    uint64_t value = 1469598103934665603ull;
    void Add(const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) value = (value ^ b[i]) * 1099511628211ull;
    }
    // Plain values without padding (SDL's rects, colours, vertices; numbers; pointers).
    template <class... T>
    void Of(const T&... v) {
        static_assert((std::is_trivially_copyable_v<T> && ...));
        (Add(&v, sizeof v), ...);
    }
};

class DrawContext {
public:
    DrawContext(RenderSystem& rs, SDL_Renderer* r, Vec2 cameraCentre, float pixelsPerUnit, int pictureW, int pictureH,
                float pixelScale, bool continuous)
        : rs_(rs), r_(r), centre_(cameraCentre), ppu_(pixelsPerUnit), w_(pictureW), h_(pictureH),
          pixelScale_(pixelScale), continuous_(continuous) {}

    RenderSystem& system() const { return rs_; }
    SDL_Renderer* sdl() const { return r_; }
    float pixelsPerUnit() const { return ppu_; }  // screen pixels per world unit
    float pixelScale() const { return pixelScale_; }  // output pixels per screen pixel
    int pictureW() const { return w_; }
    int pictureH() const { return h_; }

    Vec2 WorldToScreen(Vec2 world) const {
        return {0.5f * w_ + (world.x - centre_.x) * ppu_, 0.5f * h_ - (world.y - centre_.y) * ppu_};
    }
    // False when the screen box lies wholly outside the picture.
    bool Visible(float minX, float minY, float maxX, float maxY) const {
        return maxX >= 0.f && maxY >= 0.f && minX <= static_cast<float>(w_) && minY <= static_cast<float>(h_);
    }

    // A sprite texture for a picture shown at `wantW` x `wantH` output pixels. `history` is the
    // caller's own: in a window, a size that has changed within the last kSettleDraws draws (a
    // zoom, a growing object) is served from a coarse ladder of sizes, at most ~41% larger than
    // shown, so an animation does not rasterize at every size it passes (a slow zoom holds a size
    // for a frame or two, then moves on); once the size has held still that long it is
    // rasterized exactly. Screenshots are always exact.
    SDL_Texture* SpriteTexture(const std::string& asset, int wantW, int wantH, SizeHistory& history);
    static constexpr int kSettleDraws = 12;
    // The texture size SpriteTexture serves for `wantW` x `wantH`, the history taken forward:
    // for a caller that fetches the picture in tiles. Once per draw, as SpriteTexture. A tiled
    // picture keeps the size it was served while the size asked for wavers by a pixel or two.
    void ServedSize(int wantW, int wantH, SizeHistory& history, int& w, int& h, bool tiled = false);
    // True when a picture served at w x h output pixels is drawn from RenderSystem::SpriteTile:
    // it has more pixels than the picture on the screen (a background: most of it lies off the
    // screen, and a texture of it whole is tens of megabytes) and can be cut.
    bool Tiled(const std::string& asset, int w, int h) const;
    // Largest side a texture may have (larger pictures are rasterized smaller and scaled up).
    int maxTextureSide() const { return maxSide_; }
    void SetMaxTextureSide(int s) { maxSide_ = s; }
    // SDL's software renderer: every pixel costs CPU time, so costly filters are avoided.
    bool software() const { return software_; }
    // A window (frames follow each other) rather than a headless picture drawn for a screenshot.
    bool continuous() const { return continuous_; }
    void SetSoftware(bool s) { software_ = s; }

    static SDL_Color ToSdl(Color c);

    // The camera's background colour is filled in only before the first thing drawn, and not at
    // all when that is an opaque picture over the whole picture (a background: a full fill
    // costs as much as a large sprite in software). Every drawing call of a renderer whose
    // MayCoverPicture() is true is preceded by WillDraw; for the others the RenderSystem calls
    // it. `opaqueOutputRect`: what the next copy writes over whole, in output pixels from the
    // picture's corner.
    void SetBackground(SDL_Color c) {
        background_ = c;
        backgroundPending_ = true;
    }
    void WillDraw(const SDL_Rect* opaqueOutputRect = nullptr);

    // Probing: the frame is walked to learn its fingerprint, and nothing is drawn. Every site
    // that would draw adds what it would draw with (texture, rectangles, colours) and returns.
    bool probing() const { return probe_ != nullptr; }
    Fingerprint& probe() const { return *probe_; }
    void SetProbe(Fingerprint* f) { probe_ = f; }
    static void FillPicture(SDL_Renderer* r, SDL_Color c, int pictureW, int pictureH);

private:
    RenderSystem& rs_;
    SDL_Renderer* r_;
    Vec2 centre_;
    float ppu_;
    int w_, h_;
    float pixelScale_;
    bool continuous_;
    int maxSide_ = 4096;
    bool software_ = false;
    SDL_Color background_{0, 0, 0, 255};
    bool backgroundPending_ = false;
    Fingerprint* probe_ = nullptr;
};

}  // namespace eng
