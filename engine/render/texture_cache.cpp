// The sprite texture cache: SVG sources read once, rasterized per (asset, output size) into
// textures of the renderer's native format, the size ladder served while a picture's size keeps
// changing, the soft dots of particles, and the eviction of textures no longer drawn.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/render/draw_context.h"
#include "engine/render/render_internal.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/software_blit.h"
#include "engine/render/svg.h"

namespace eng {

namespace {

// A texture no draw has used for kSupersededDraws is freed once its picture is drawn at another
// size (the steps of a zoom, a size since left); one larger than a quarter of the picture's
// output pixels, or the tiles of such a picture together, go after kBigIdleDraws (a background
// of the scene before, or one the background has changed from: each holds megabytes, and the
// next one comes at once); any texture goes after kStaleDraws unused (a closed panel's art; a
// tile off the screen). Past kTextureBudget RGBA bytes the least recently used go
// first, down to half of it.
constexpr uint64_t kSupersededDraws = 30;  // draws: half a second at 60 Hz
constexpr uint64_t kBigIdleDraws = 2;
constexpr uint64_t kStaleDraws = 600;      // draws: ten seconds at 60 Hz
constexpr size_t kTextureBudget = 64u << 20;
// Turned copies: a swinging body comes back to the angles it has passed, a spinning saw round to
// them; one not drawn for kTurnedIdleDraws goes, and past kTurnedBudget bytes the least recently
// used go first, down to three quarters of it.
constexpr uint64_t kTurnedIdleDraws = 300;  // draws: five seconds at 60 Hz
constexpr size_t kTurnedBudget = 6u << 20;
// Runs of ink kept on the CPU for the software window's BlendUpright: those not drawn for
// kCpuIdleDraws go; past kCpuBudget bytes SDL draws the pictures that find no room.
constexpr uint64_t kCpuIdleDraws = 30;  // draws: half a second at 60 Hz
constexpr size_t kCpuBudget = 3u << 20;

// True when every pixel of an ARGB8888 surface has alpha 255.
bool SurfaceOpaque(const SDL_Surface* s) {
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888) return false;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xFFu) return false;
    }
    return true;
}

// A tile of an opaque picture whose pixels on the picture's own outer edges (`left`... true where
// the tile has one) came out partly transparent, the edge falling inside a pixel: those pixels
// are made opaque, so the tile is copied rather than blended and the fill beneath it is spared.
// Tiles with transparency inside (a picture with holes) are left as they are.
void SquareEdges(SDL_Surface* s, bool left, bool top, bool right, bool bottom) {
    if (!s || SDL_BYTESPERPIXEL(s->format->format) != 4 || s->w < 3 || s->h < 3 || !(left || top || right || bottom))
        return;
    const auto row = [s](int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch); };
    const int x0 = left ? 1 : 0, x1 = right ? s->w - 1 : s->w, y0 = top ? 1 : 0, y1 = bottom ? s->h - 1 : s->h;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if ((row(y)[x] >> 24) != 0xFFu) return;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (x < x0 || x >= x1 || y < y0 || y >= y1) row(y)[x] |= 0xFF000000u;  // alpha is the top byte (RGBA or ARGB)
}

// Sizes served while a picture's size keeps changing: steps of a factor sqrt(2) in the larger
// side, rounded up, so at most ~41% more pixels across than shown.
void LadderSize(int w, int h, int& outW, int& outH) {
    const int big = std::max(w, h);
    const double step = std::ceil(2.0 * std::log2(static_cast<double>(big)) - 1e-9);
    const double target = std::pow(2.0, step / 2.0);
    const double k = target / big;
    outW = std::max(1, static_cast<int>(std::lround(w * k)));
    outH = std::max(1, static_cast<int>(std::lround(h * k)));
}

}  // namespace

void DrawContext::ServedSize(int wantW, int wantH, SizeHistory& kept, int& w, int& h, bool tiled) {
    // A probe sees what the draw would serve and leaves the history to the draw.
    SizeHistory probed = kept;
    SizeHistory& history = probe_ ? probed : kept;
    wantW = std::clamp(wantW, 1, 1 << 15);
    wantH = std::clamp(wantH, 1, 1 << 15);
    if (history.w == 0)
        history.heldDraws = kSettleDraws;  // the first size is taken as it is
    else if (history.w != wantW || history.h != wantH)
        history.heldDraws = 0;
    else if (history.heldDraws < kSettleDraws)
        ++history.heldDraws;
    history.w = wantW;
    history.h = wantH;
    const bool changing = continuous_ && history.heldDraws < kSettleDraws;
    w = wantW;
    h = wantH;
    if (changing) LadderSize(wantW, wantH, w, h);
    // Very large pictures (a background scaled far beyond the view) are rasterized smaller. A
    // tiled one in a window whose size holds (the menu's background) may be half as large again:
    // only its tiles that show are rasterized, and served smaller it would be scaled up over the
    // whole screen every frame (a smoothed scale costs software rendering several times a copy).
    // One changing size, or far larger, stays capped: at full size the screen needs more tiles,
    // rasterized anew at each zoom step.
    const int big = std::max(w, h);
    const int maxSide = tiled && continuous_ && !changing ? maxSide_ + maxSide_ / 2 : maxSide_;
    if (big > maxSide) {
        const double k = static_cast<double>(maxSide) / big;
        w = std::max(1, static_cast<int>(w * k));
        h = std::max(1, static_cast<int>(h * k));
        // Drawn scaled anyway: the size served last is kept while within a pixel of this one,
        // or the rounding of the short side flickers between two rasterizations of megabytes.
        if (std::abs(w - history.servedW) <= 1 && std::abs(h - history.servedH) <= 1) {
            w = history.servedW;
            h = history.servedH;
        }
    } else if (tiled && std::abs(w - history.servedW) <= std::max(2, history.servedW / 200) &&
               std::abs(h - history.servedH) <= std::max(2, history.servedH / 200)) {
        // A tiled picture (a background) whose size wavers by a pixel or two as it moves keeps
        // the tiles it has, drawn scaled by under half a percent, rather than rasterizing the
        // screen's worth of tiles again at each new size.
        w = history.servedW;
        h = history.servedH;
    }
    history.servedW = w;
    history.servedH = h;
}

SDL_Texture* DrawContext::SpriteTexture(const std::string& asset, int wantW, int wantH, SizeHistory& history) {
    int w = 0, h = 0;
    ServedSize(wantW, wantH, history, w, h);
    return rs_.SpriteTexture(asset, w, h);
}

bool DrawContext::Tiled(const std::string& asset, int w, int h) const {
    const double shown = static_cast<double>(w_) * h_ * pixelScale_ * pixelScale_;
    return static_cast<double>(w) * h > shown && rs_.Tileable(asset);
}

const std::string* RenderSystem::SvgSource(const std::string& asset) {
    auto it = svgSources_.find(asset);
    if (it == svgSources_.end()) {
        std::optional<std::string> text;
        const std::filesystem::path path = config_.assetDir / (asset + ".svg");
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream ss;
            ss << in.rdbuf();
            if (in || in.eof()) text = ss.str();
        }
        if (!text)
            Log::DiagnosticOnce("svg-missing:" + asset, "sprite \"" + asset + "\": cannot read " + path.string() +
                                                            "; it is not drawn");
        it = svgSources_.emplace(asset, std::move(text)).first;
    }
    return it->second ? &*it->second : nullptr;
}

SDL_Texture* RenderSystem::SpriteTexture(const std::string& asset, int pixelW, int pixelH) {
    if (!renderer_ || asset.empty() || pixelW <= 0 || pixelH <= 0) return nullptr;
    pixelW = std::min(pixelW, maxTextureSide_);
    pixelH = std::min(pixelH, maxTextureSide_);
    return CachedTexture({asset, pixelW, pixelH, -1}, [&](const std::string& src) {
        return svg::Rasterize(src, pixelW, pixelH);
    });
}

bool RenderSystem::Tileable(const std::string& asset) {
    auto it = tileable_.find(asset);
    if (it == tileable_.end()) {
        const std::string* src = SvgSource(asset);
        it = tileable_.emplace(asset, src && !svg::CroppedTo(*src, 2, 2, 0, 0, 1, 1).empty()).first;
    }
    return it->second;
}

SDL_Texture* RenderSystem::SpriteTile(const std::string& asset, int pixelW, int pixelH, int col, int row) {
    if (!renderer_ || asset.empty() || pixelW <= 0 || pixelH <= 0 || col < 0 || row < 0) return nullptr;
    const int x = col * kTileSide, y = row * kTileSide;
    if (x >= pixelW || y >= pixelH) return nullptr;
    const int cols = (pixelW + kTileSide - 1) / kTileSide;
    return CachedTexture({asset, pixelW, pixelH, row * cols + col}, [&](const std::string& src) {
        const int w = std::min(kTileSide, pixelW - x), h = std::min(kTileSide, pixelH - y);
        SDL_Surface* s = svg::RasterizeCrop(src, pixelW, pixelH, x, y, w, h);
        // In a software window (headless pictures are left exact): the picture's rim lies off
        // the screen or at its edge while a background is drawn.
        if (softwareWindow()) SquareEdges(s, x == 0, y == 0, x + w == pixelW, y + h == pixelH);
        return s;
    });
}

SDL_Texture* RenderSystem::CachedTexture(TextureKey key, const std::function<SDL_Surface*(const std::string&)>& rasterize) {
    if (auto it = textures_.find(key); it != textures_.end()) {
        it->second.lastUsed = drawCounter_;
        return it->second.texture;
    }
    const std::string& asset = std::get<0>(key);
    const std::string* src = SvgSource(asset);
    if (!src) return nullptr;
    TextureEntry e;
    e.lastUsed = drawCounter_;
    ++rasterizations_;
    SDL_Surface* s = rasterize(*src);
    if (!s) {
        Log::DiagnosticOnce("svg-bad:" + asset,
                            "sprite \"" + asset + "\": the SVG does not load (" + SDL_GetError() + "); it is not drawn");
        svgSources_[asset] = std::nullopt;  // not tried again at other sizes
        return nullptr;
    }
    // The renderers' native format: the software renderer then blits without converting.
    // Rasterized pictures come as ABGR; swapping red and blue in place spares a copy the size of
    // the picture (a background's is megabytes). `pixels` keeps the swapped pixels alive.
    SDL_Surface* pixels = nullptr;
    if (s->format->format == SDL_PIXELFORMAT_ABGR8888) {
        if (SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(s->pixels, s->w, s->h, 32, s->pitch,
                                                                    SDL_PIXELFORMAT_ARGB8888)) {
            for (int y = 0; y < s->h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < s->w; ++x)
                    row[x] = (row[x] & 0xFF00FF00u) | ((row[x] & 0xFFu) << 16) | ((row[x] >> 16) & 0xFFu);
            }
            pixels = s;
            s = view;
        }
    }
    if (!pixels && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        if (SDL_Surface* native = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) {
            SDL_FreeSurface(s);
            s = native;
        }
    }
    const bool opaque = SurfaceOpaque(s);
    // An opaque picture drawn by a software renderer onto a target without alpha takes the
    // target's own format (the same bytes, the alpha byte unused): its copy is then a plain copy
    // of rows instead of a conversion of every pixel.
    SDL_Surface* asTarget = opaque && s->format->format == SDL_PIXELFORMAT_ARGB8888 && opaqueFormat_ != 0
                                ? SDL_CreateRGBSurfaceWithFormatFrom(s->pixels, s->w, s->h, 32, s->pitch, opaqueFormat_)
                                : nullptr;
    // In a software window a picture is made streaming: SDL's software renderer then hands out
    // the texture's own pixels (SDL_LockTexture), which the window's own loops read instead of a
    // second copy of the picture (drawn the same: the texture is the same surface). The bytes are
    // copied as they are, so an opaque one's alpha byte stays 255 in the target's format.
    if (softwareWindow() && s->format->format == SDL_PIXELFORMAT_ARGB8888) {
        e.texture = SDL_CreateTexture(renderer_, asTarget ? opaqueFormat_ : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888),
                                      SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
        if (e.texture && SDL_UpdateTexture(e.texture, nullptr, s->pixels, s->pitch) != 0) {
            SDL_DestroyTexture(e.texture);
            e.texture = nullptr;
        }
    }
    if (!e.texture) e.texture = SDL_CreateTextureFromSurface(renderer_, asTarget ? asTarget : s);
    if (asTarget) SDL_FreeSurface(asTarget);
    if (e.texture) {
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        e.bytes = static_cast<size_t>(s->w) * static_cast<size_t>(s->h) * 4u;
        if (opaque) opaque_.insert(e.texture);
    } else {
        Log::DiagnosticOnce("tex-fail:" + asset, "sprite \"" + asset + "\": no texture (" + SDL_GetError() + ")");
    }
    SDL_FreeSurface(s);
    if (pixels) SDL_FreeSurface(pixels);
    textureBytes_ += e.bytes;
    textures_.emplace(std::move(key), e);
    return e.texture;
}

SDL_Texture* RenderSystem::TurnedTexture(const std::string& asset, int pixelW, int pixelH, Turn turn, SDL_FRect& ink) {
    if (!renderer_ || asset.empty() || pixelW <= 0 || pixelH <= 0 || turn.steps <= 0) return nullptr;
    TurnedKey key{asset, pixelW, pixelH, turn};
    if (auto it = turned_.find(key); it != turned_.end()) {
        it->second.lastUsed = drawCounter_;
        ink = it->second.ink;
        return it->second.texture;
    }
    TurnedEntry e;
    e.lastUsed = drawCounter_;
    e.texture = MakeTurned(asset, pixelW, pixelH, turn, e.ink);
    if (e.texture) {
        e.bytes = static_cast<size_t>(e.ink.w) * static_cast<size_t>(e.ink.h) * 4u;
        ++turnsMade_;
    }
    turnedBytes_ += e.bytes;
    ink = e.ink;
    turned_.emplace(std::move(key), e);
    return e.texture;
}

bool RenderSystem::KeepsTurns(const std::string& asset) const {
    const auto it = turnUse_.find(asset);
    return it == turnUse_.end() || it->second.direct == 0;
}

void RenderSystem::CountTurn(const std::string& asset, bool made, bool direct) {
    auto it = turnUse_.find(asset);
    if (it == turnUse_.end()) it = turnUse_.emplace(asset, TurnUse{}).first;
    TurnUse& u = it->second;
    if (direct) {
        if (u.direct > 0) --u.direct;
        return;
    }
    u.made += made;
    ++u.draws;
    if (2 * u.made > kTurnWindow) {
        u.direct = u.backoff = std::min(2 * std::max(u.backoff, kDirectDraws / 2), kMaxDirectDraws);
        u.draws = u.made = 0;
    } else if (u.draws == kTurnWindow) {
        u.backoff = 0;
        u.draws = u.made = 0;
    }
}

SDL_Texture* RenderSystem::MakeTurned(const std::string& asset, int pixelW, int pixelH, Turn turn, SDL_FRect& ink) {
    SDL_Texture* upright = SpriteTexture(asset, pixelW, pixelH);
    if (!upright) return nullptr;
    // Turned by SDL's own copy, smoothed (made once, so its cost hardly counts), into a target
    // of the turned box with a margin; its pixels read back and cut to their ink.
    const double angle = 360.0 * turn.index / turn.steps;
    constexpr double kDegToRad = 0.017453292519943295;
    const double c = std::fabs(std::cos(angle * kDegToRad)), sn = std::fabs(std::sin(angle * kDegToRad));
    const int boxW = static_cast<int>(std::ceil(pixelW * c + pixelH * sn)) + 4;
    const int boxH = static_cast<int>(std::ceil(pixelW * sn + pixelH * c)) + 4;
    // One target and one buffer serve every turn, grown as needed (made and freed per copy they
    // would scatter the heap).
    if (boxW > turnTargetW_ || boxH > turnTargetH_) {
        if (turnTarget_) SDL_DestroyTexture(turnTarget_);
        turnTargetW_ = std::max(boxW, turnTargetW_);
        turnTargetH_ = std::max(boxH, turnTargetH_);
        turnTarget_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, turnTargetW_,
                                        turnTargetH_);
        if (!turnTarget_) turnTargetW_ = turnTargetH_ = 0;
    }
    if (!turnTarget_) return nullptr;
    turnPixels_.resize(static_cast<size_t>(boxW) * static_cast<size_t>(boxH));
    const int pitch = boxW * 4;
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
    SDL_BlendMode drawBlend = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer_, &drawBlend);
    bool read = false;
    if (SDL_SetRenderTarget(renderer_, turnTarget_) == 0) {
        const SDL_Rect box{0, 0, boxW, boxH};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer_, &box);
        // Copied, not blended: the turned pixels keep their own alpha over the cleared box.
        SDL_SetTextureBlendMode(upright, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(upright, 255, 255, 255);
        SDL_SetTextureAlphaMod(upright, 255);
        const SDL_Rect dst{(boxW - pixelW) / 2, (boxH - pixelH) / 2, pixelW, pixelH};
        SDL_RenderCopyEx(renderer_, upright, nullptr, &dst, angle, nullptr,
                         turn.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        read = SDL_RenderReadPixels(renderer_, &box, SDL_PIXELFORMAT_ARGB8888, turnPixels_.data(), pitch) == 0;
        SDL_SetTextureBlendMode(upright, SDL_BLENDMODE_BLEND);
        // The picture's own viewport, scale and clip come back with its target.
        SDL_SetRenderTarget(renderer_, before);
    }
    SDL_SetRenderDrawColor(renderer_, r, g, b, a);
    SDL_SetRenderDrawBlendMode(renderer_, drawBlend);
    SDL_Texture* t = nullptr;
    if (read) {
        // The ink: the rows and columns with any alpha.
        int x0 = boxW, y0 = boxH, x1 = -1, y1 = -1;
        for (int y = 0; y < boxH; ++y) {
            const Uint32* row = turnPixels_.data() + static_cast<size_t>(y) * boxW;
            for (int x = 0; x < boxW; ++x)
                if (row[x] >> 24) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        if (x1 >= x0 && y1 >= y0) {
            Uint32* first = turnPixels_.data() + static_cast<size_t>(y0) * boxW + x0;
            if (SDL_Surface* cut = SDL_CreateRGBSurfaceWithFormatFrom(first, x1 - x0 + 1, y1 - y0 + 1, 32, pitch,
                                                                      SDL_PIXELFORMAT_ARGB8888)) {
                t = SDL_CreateTextureFromSurface(renderer_, cut);
                SDL_FreeSurface(cut);
            }
            if (t) {
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
                ink = {x0 - 0.5f * boxW, y0 - 0.5f * boxH, static_cast<float>(x1 - x0 + 1), static_cast<float>(y1 - y0 + 1)};
            }
        }
    }
    return t;
}

SDL_Texture* RenderSystem::SoftDotTexture(int pixels) {
    if (!renderer_ || pixels <= 0) return nullptr;
    pixels = std::min(pixels, 1024);
    if (auto it = softDots_.find(pixels); it != softDots_.end()) return it->second;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pixels, pixels, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    // White, alpha a smooth bump: 1 at the centre, 0 at the rim and beyond.
    const float r = 0.5f * pixels;
    for (int y = 0; y < pixels; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < pixels; ++x) {
            const float dx = (x + 0.5f - r) / r, dy = (y + 0.5f - r) / r;
            const float d = std::min(1.f, std::sqrt(dx * dx + dy * dy));
            const float a = (1.f - d * d) * (1.f - d * d);
            row[x] = (static_cast<Uint32>(Channel(a)) << 24) | 0x00FFFFFFu;
        }
    }
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    softDots_[pixels] = t;
    return t;
}

bool RenderSystem::LockPixels(SDL_Texture* t, PixelsView& view) {
    // The software renderer's streaming texture is its surface: locking it hands out the pixels
    // it draws from (ARGB8888, not premultiplied; an opaque picture's RGB888 holds alpha 255),
    // read here while locked.
    Uint32 format = 0;
    int access = 0, w = 0, h = 0;
    if (!t || SDL_QueryTexture(t, &format, &access, &w, &h) != 0 ||
        (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) || access != SDL_TEXTUREACCESS_STREAMING)
        return false;
    void* px = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t, nullptr, &px, &pitch) != 0) return false;
    view = {static_cast<const Uint32*>(px), w, h, pitch / static_cast<int>(sizeof(Uint32))};
    return true;
}

SDL_Surface* RenderSystem::WindowPicture(SDL_Rect& clip) {
    if (!renderer_ || !window_ || !softwareWindow() || SDL_GetRenderTarget(renderer_)) return nullptr;
    // What is queued lands first; the picture is then written under SDL's hands.
    SDL_RenderFlush(renderer_);
    SDL_Surface* out = SDL_GetWindowSurface(window_);
    if (!WritableTarget(out)) return nullptr;
    clip = {layout_.viewportX, layout_.viewportY, layout_.viewportW, layout_.viewportH};
    if (SDL_RenderIsClipEnabled(renderer_)) {
        const auto [kx, ky] = OutputPerScreenPixel();
        SDL_Rect r;  // screen pixels
        SDL_RenderGetClipRect(renderer_, &r);
        const int x0 = layout_.viewportX + static_cast<int>(std::lround(r.x * kx));
        const int y0 = layout_.viewportY + static_cast<int>(std::lround(r.y * ky));
        const SDL_Rect shown{x0, y0, layout_.viewportX + static_cast<int>(std::lround((r.x + r.w) * kx)) - x0,
                             layout_.viewportY + static_cast<int>(std::lround((r.y + r.h) * ky)) - y0};
        if (!SDL_IntersectRect(&clip, &shown, &clip)) clip = {0, 0, 0, 0};
    }
    const SDL_Rect whole{0, 0, out->w, out->h};
    if (!SDL_IntersectRect(&clip, &whole, &clip)) clip = {0, 0, 0, 0};
    return out;
}

template <class Draw>
bool RenderSystem::DrawIntoWindow(SDL_Texture* t, Draw&& draw) {
    SDL_Rect clip;
    SDL_Surface* out = WindowPicture(clip);
    if (!out) return false;
    PixelsView src;
    if (!LockPixels(t, src)) return false;
    const bool locked = !SDL_MUSTLOCK(out) || SDL_LockSurface(out) == 0;
    const bool drawn = locked && draw(src, out, clip);
    if (locked && SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    SDL_UnlockTexture(t);
    return drawn;
}

RenderSystem::CpuPixels* RenderSystem::KeptPixels(const TextureKey& key, SDL_Texture* texture) {
    auto it = cpuPixels_.find(key);
    if (it != cpuPixels_.end()) {
        it->second.lastUsed = drawCounter_;
        return &it->second;
    }
    // Made once per picture and size from its texture's pixels, for the pictures drawn this way
    // only; past the budget SDL draws the rest.
    const int w = std::get<1>(key), h = std::get<2>(key);
    const size_t want = static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(Uint32);
    PixelsView view;
    if (cpuBytes_ + want > kCpuBudget || !LockPixels(texture, view)) return nullptr;
    CpuPixels e;
    e.ink = view.w == w && view.h == h ? MakeInkRuns(view) : InkRuns{};
    SDL_UnlockTexture(texture);
    if (e.ink.w == 0) return nullptr;
    e.bytes = e.ink.bytes();
    e.lastUsed = drawCounter_;
    cpuBytes_ += e.bytes;
    return &cpuPixels_.emplace(key, std::move(e)).first->second;
}

std::pair<double, double> RenderSystem::OutputPerScreenPixel() const {
    return {static_cast<double>(layout_.viewportW) / config_.width, static_cast<double>(layout_.viewportH) / config_.height};
}

std::map<RenderSystem::TurnedKey, RenderSystem::TurnedEntry>::iterator RenderSystem::FreeTurned(
    std::map<TurnedKey, TurnedEntry>::iterator it) {
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    turnedBytes_ -= it->second.bytes;
    return turned_.erase(it);
}

void RenderSystem::FreeCpuPixels(std::map<TextureKey, CpuPixels>::iterator it) {
    cpuBytes_ -= it->second.bytes;
    cpuPixels_.erase(it);
}

bool RenderSystem::BlendTurned(const std::string& asset, int pixelW, int pixelH, const SDL_FRect& dst, double angle,
                               bool mirrored, SDL_Color c) {
    if (!softwareWindow()) return false;
    pixelW = std::min(pixelW, maxTextureSide_);
    pixelH = std::min(pixelH, maxTextureSide_);
    const TextureKey key{asset, pixelW, pixelH, -1};
    auto tex = textures_.find(key);
    if (tex == textures_.end()) return false;
    return DrawIntoWindow(tex->second.texture, [&](const PixelsView& src, SDL_Surface* out, const SDL_Rect& clip) {
        if (src.w != pixelW || src.h != pixelH) return false;
        // Output pixels per screen pixel.
        const auto [kx, ky] = OutputPerScreenPixel();
        eng::BlendTurned(src, out, clip, layout_.viewportX + (dst.x + 0.5 * dst.w) * kx,
                         layout_.viewportY + (dst.y + 0.5 * dst.h) * ky, dst.w * kx, dst.h * ky, angle, mirrored, c);
        return true;
    });
}

bool RenderSystem::BlendUpright(const std::string& asset, int pixelW, int pixelH, const SDL_FRect& dst, SDL_Color c) {
    if (!softwareWindow() || pixelW > maxTextureSide_ || pixelH > maxTextureSide_) return false;
    const TextureKey key{asset, pixelW, pixelH, -1};
    auto tex = textures_.find(key);
    if (tex == textures_.end() || !tex->second.texture) return false;
    // SDL's software copy: the corner and size in output pixels, truncated; only a copy texel
    // for pixel is taken here (SDL scales the others).
    const auto [kx, ky] = OutputPerScreenPixel();
    if (static_cast<int>(dst.w * kx) != pixelW || static_cast<int>(dst.h * ky) != pixelH) return false;
    const CpuPixels* ink = KeptPixels(key, tex->second.texture);
    if (!ink) return false;
    SDL_Rect clip;
    SDL_Surface* out = WindowPicture(clip);
    if (!out) return false;
    if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return false;
    BlendInk(ink->ink, out, clip, static_cast<int>(layout_.viewportX + dst.x * kx),
             static_cast<int>(layout_.viewportY + dst.y * ky), c);
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    return true;
}

bool RenderSystem::CopyOpaque(SDL_Texture* t, const SDL_Rect& src, int x, int y) {
    if (!softwareWindow() || !IsOpaque(t)) return false;
    return DrawIntoWindow(t, [&](const PixelsView& view, SDL_Surface* out, const SDL_Rect& clip) {
        // Byte for byte only between one format (SDL converts others).
        Uint32 format = 0;
        if (SDL_QueryTexture(t, &format, nullptr, nullptr, nullptr) != 0 || format != out->format->format) return false;
        CopyPixels(view, src, out, clip, layout_.viewportX + x, layout_.viewportY + y);
        return true;
    });
}

bool RenderSystem::BlendGeometry(SDL_Texture* t, const SDL_Vertex* v, int vertices, const int* idx, int indices) {
    if (!softwareWindow() || !t || vertices <= 0 || indices <= 0) return false;
    // One colour for every vertex (SDL interpolates others), the texture unmodulated and blended.
    for (int i = 1; i < vertices; ++i) {
        const SDL_Color &a = v[i].color, &b = v[0].color;
        if (a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a) return false;
    }
    for (int i = 0; i < indices; ++i)
        if (idx[i] < 0 || idx[i] >= vertices) return false;
    // SDL copies two triangles that make a rectangle with edges along the axes as a rectangle
    // (scaled, smoothed): a triangle with two such edges is left to it.
    for (int tri = 0; tri + 2 < indices; tri += 3) {
        int level = 0, plumb = 0;
        for (int k = 0; k < 3; ++k) {
            const SDL_FPoint &a = v[idx[tri + k]].position, &b = v[idx[tri + (k + 1) % 3]].position;
            level += a.y == b.y;
            plumb += a.x == b.x;
        }
        if (level > 0 && plumb > 0) return false;
    }
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    if (SDL_GetTextureColorMod(t, &r, &g, &b) != 0 || SDL_GetTextureAlphaMod(t, &a) != 0 ||
        SDL_GetTextureBlendMode(t, &mode) != 0 || r != 255 || g != 255 || b != 255 || a != 255 ||
        mode != SDL_BLENDMODE_BLEND)
        return false;
    return DrawIntoWindow(t, [&](const PixelsView& src, SDL_Surface* out, const SDL_Rect& clip) {
        // Output pixels as SDL's software renderer makes them: the position times the renderer's
        // scale (in float, as SDL keeps it) truncated to a whole pixel, then moved by the
        // viewport's corner.
        const float sx = static_cast<float>(layout_.viewportW) / config_.width;
        const float sy = static_cast<float>(layout_.viewportH) / config_.height;
        const auto whole = [](float f) { return static_cast<float>(static_cast<int>(std::clamp(f, -1e6f, 1e6f))); };
        geometry_.assign(v, v + vertices);
        for (SDL_Vertex& o : geometry_) {
            o.position.x = static_cast<float>(layout_.viewportX) + whole(o.position.x * sx);
            o.position.y = static_cast<float>(layout_.viewportY) + whole(o.position.y * sy);
        }
        eng::BlendTriangles(src, out, clip, geometry_.data(), idx, indices);
        return true;
    });
}

bool RenderSystem::BlendRect(const SDL_FRect& rect, SDL_Color c) {
    if (!renderer_ || !softwareWindow() || opaqueFormat_ == 0) return false;
    constexpr int kSide = 256;
    const Uint32 rgb = (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
    auto it = solids_.find(rgb);
    if (it == solids_.end()) {
        if (solids_.size() >= 8) {  // a shade whose colour keeps changing: start afresh
            for (auto& [key, t] : solids_) SDL_DestroyTexture(t);
            solids_.clear();
        }
        SDL_Texture* t = nullptr;
        if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, opaqueFormat_)) {
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, c.r, c.g, c.b));
            t = SDL_CreateTextureFromSurface(renderer_, s);
            SDL_FreeSurface(s);
        }
        if (!t) return false;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        it = solids_.emplace(rgb, t).first;
    }
    SDL_Texture* tile = it->second;
    SDL_SetTextureAlphaMod(tile, c.a);
    // The output pixels SDL's fill would cover, in tiles copied texel for pixel (a quarter pixel
    // more so that SDL's truncation keeps each edge).
    const float s = layout_.scale;
    const int x0 = static_cast<int>(rect.x * s), y0 = static_cast<int>(rect.y * s);
    const int x1 = x0 + static_cast<int>(rect.w * s), y1 = y0 + static_cast<int>(rect.h * s);
    for (int y = y0; y < y1; y += kSide)
        for (int x = x0; x < x1; x += kSide) {
            const int w = std::min(kSide, x1 - x), h = std::min(kSide, y1 - y);
            const SDL_Rect src{0, 0, w, h};
            const SDL_FRect dst{(x + 0.25f) / s, (y + 0.25f) / s, (w + 0.25f) / s, (h + 0.25f) / s};
            SDL_RenderCopyF(renderer_, tile, &src, &dst);
        }
    return true;
}

void RenderSystem::DropTextures() {
    for (auto& [key, t] : solids_) SDL_DestroyTexture(t);
    solids_.clear();
    shown_.reset();  // a new texture may take a freed one's address
    for (auto& [key, e] : textures_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    textures_.clear();
    opaque_.clear();
    for (auto& [px, t] : softDots_)
        if (t) SDL_DestroyTexture(t);
    softDots_.clear();
    textureBytes_ = 0;
    for (auto& [key, e] : turned_)
        if (e.texture) SDL_DestroyTexture(e.texture);
    turned_.clear();
    turnedBytes_ = 0;
    cpuPixels_.clear();
    cpuBytes_ = 0;
    if (turnTarget_) SDL_DestroyTexture(turnTarget_);
    turnTarget_ = nullptr;
    turnTargetW_ = turnTargetH_ = 0;
    turnPixels_ = {};
}

void RenderSystem::FreeTexture(std::map<TextureKey, TextureEntry>::iterator it) {
    if (auto cpu = cpuPixels_.find(it->first); cpu != cpuPixels_.end()) FreeCpuPixels(cpu);
    opaque_.erase(it->second.texture);
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    textureBytes_ -= it->second.bytes;
    textures_.erase(it);
}

void RenderSystem::EvictTextures() {
    for (auto it = cpuPixels_.begin(); it != cpuPixels_.end();) {
        auto next = std::next(it);
        if (drawCounter_ - it->second.lastUsed > kCpuIdleDraws) FreeCpuPixels(it);
        it = next;
    }
    for (auto it = turned_.begin(); it != turned_.end();)
        it = drawCounter_ - it->second.lastUsed > kTurnedIdleDraws ? FreeTurned(it) : std::next(it);
    if (turnedBytes_ > kTurnedBudget) {
        std::vector<std::pair<uint64_t, TurnedKey>> order;
        for (const auto& [key, e] : turned_)
            if (e.lastUsed < drawCounter_) order.emplace_back(e.lastUsed, key);
        std::sort(order.begin(), order.end());
        for (const auto& [used, key] : order) {
            if (turnedBytes_ <= kTurnedBudget / 4 * 3) break;
            FreeTurned(turned_.find(key));
        }
    }
    // RGBA bytes of a quarter of the picture's output pixels.
    const size_t big = static_cast<size_t>(layout_.viewportW) * static_cast<size_t>(layout_.viewportH);
    // Entries of one asset sit together in the map (it is ordered by asset first). A few dozen
    // entries: the sweep costs about a microsecond a draw.
    for (auto first = textures_.begin(); first != textures_.end();) {
        auto end = first;
        const TextureKey* newestKey = &first->first;
        uint64_t newest = 0;
        size_t groupBytes = 0;
        for (; end != textures_.end() && std::get<0>(end->first) == std::get<0>(first->first); ++end) {
            if (end->second.lastUsed >= newest) newest = end->second.lastUsed, newestKey = &end->first;
            groupBytes += end->second.bytes;
        }
        const bool drawnNow = newest + kSupersededDraws >= drawCounter_;
        // The tiles of a big picture count as one big texture once none of them is drawn.
        const bool bigGone = groupBytes > big && drawCounter_ - newest > kBigIdleDraws;
        const int newestW = std::get<1>(*newestKey), newestH = std::get<2>(*newestKey);
        for (auto it = first; it != end;) {
            const uint64_t idle = drawCounter_ - it->second.lastUsed;
            // A tile off the screen at the size drawn now is kept: the picture moves back over it.
            const bool superseded = std::get<1>(it->first) != newestW || std::get<2>(it->first) != newestH ||
                                    std::get<3>(it->first) < 0;
            auto next = std::next(it);
            const bool tile = std::get<3>(it->first) >= 0;
            if ((drawnNow && superseded && idle > kSupersededDraws) ||
                (!tile && it->second.bytes > big && idle > kBigIdleDraws) || bigGone || idle > kStaleDraws)
                FreeTexture(it);
            it = next;
        }
        first = end;
    }
    if (textureBytes_ <= kTextureBudget) return;
    // Least recently used first; what this frame drew stays.
    std::vector<std::pair<uint64_t, TextureKey>> order;
    for (const auto& [key, e] : textures_)
        if (e.lastUsed < drawCounter_) order.emplace_back(e.lastUsed, key);
    std::sort(order.begin(), order.end());
    for (const auto& [used, key] : order) {
        if (textureBytes_ <= kTextureBudget / 2) break;
        FreeTexture(textures_.find(key));
    }
}

}  // namespace eng
