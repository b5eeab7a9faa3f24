#include "engine/render/sprite_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_context.h"
#include "engine/render/render_system.h"

namespace eng {

namespace {
constexpr float kRadToDeg = 57.29577951308232f;

// A scaled copy of the texture `tex` to `dst` (screen pixels; `scale` output pixels each):
// the part of the texture that lands inside the picture, in whole texels taken outward so the
// picture is covered to its edges, and the picture rectangle they are drawn to. SDL's software
// renderer otherwise scales a picture that crosses the edge whole into a temporary of the full
// drawn size, every frame (a background drawn larger than the screen: megabytes allocated and
// scaled per frame). The few hundredths of a texel this stretches the kept part by are not
// visible. A copy texel for pixel is left whole: SDL clips that exactly, and a clipped one would
// become a (slower) scaled copy. False when nothing shows.
bool ClipToPicture(SDL_Texture* tex, const SDL_FRect& dst, int pictureW, int pictureH, float scale, SDL_Rect& src,
                   SDL_FRect& shown) {
    int tw = 0, th = 0;
    if (SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th) != 0 || tw <= 0 || th <= 0) return false;
    src = {0, 0, tw, th};
    shown = dst;
    if (tw == static_cast<int>(std::lround(dst.w * scale)) && th == static_cast<int>(std::lround(dst.h * scale)))
        return true;
    const float x0 = std::max(dst.x, 0.f), y0 = std::max(dst.y, 0.f);
    const float x1 = std::min(dst.x + dst.w, static_cast<float>(pictureW));
    const float y1 = std::min(dst.y + dst.h, static_cast<float>(pictureH));
    if (x1 <= x0 || y1 <= y0) return false;
    const float kx = tw / dst.w, ky = th / dst.h;  // texels per screen pixel
    const int sx0 = std::clamp(static_cast<int>(std::floor((x0 - dst.x) * kx + 1e-3f)), 0, tw - 1);
    const int sy0 = std::clamp(static_cast<int>(std::floor((y0 - dst.y) * ky + 1e-3f)), 0, th - 1);
    const int sx1 = std::clamp(static_cast<int>(std::ceil((x1 - dst.x) * kx - 1e-3f)), sx0 + 1, tw);
    const int sy1 = std::clamp(static_cast<int>(std::ceil((y1 - dst.y) * ky - 1e-3f)), sy0 + 1, th);
    if (x0 == dst.x && y0 == dst.y && x1 == dst.x + dst.w && y1 == dst.y + dst.h) return true;  // wholly inside
    src = {sx0, sy0, sx1 - sx0, sy1 - sy0};
    shown = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// A picture served at texW x texH drawn upright to `dst` (screen pixels) from the tiles that show.
void DrawTiles(DrawContext& dc, const std::string& asset, int texW, int texH, const SDL_FRect& dst, SDL_Color tint) {
    const float s = dc.pixelScale();
    constexpr int kSide = RenderSystem::kTileSide;
    // In output pixels from the picture's corner: the whole sprite's origin and its output pixels
    // per texel. Tile edges are rounded once each, so neighbours meet without a gap or overlap.
    const double ox = static_cast<double>(dst.x) * s, oy = static_cast<double>(dst.y) * s;
    const double kx = static_cast<double>(dst.w) * s / texW, ky = static_cast<double>(dst.h) * s / texH;
    const int pictureW = static_cast<int>(std::lround(dc.pictureW() * s));
    const int pictureH = static_cast<int>(std::lround(dc.pictureH() * s));
    // The origin truncated as SDL truncates a whole copy's corner, so a tiled picture lands where
    // the same picture whole would.
    const auto edge = [](double origin, int texel, double k) {
        return static_cast<int>(origin) + static_cast<int>(std::lround(texel * k));
    };
    // Only the tiles that can show: the first and last column and row inside the picture.
    const int col0 = std::max(0, static_cast<int>(std::floor(-ox / kx / kSide)));
    const int row0 = std::max(0, static_cast<int>(std::floor(-oy / ky / kSide)));
    const int col1 = std::min((texW - 1) / kSide, static_cast<int>(std::floor((pictureW - ox) / kx / kSide)));
    const int row1 = std::min((texH - 1) / kSide, static_cast<int>(std::floor((pictureH - oy) / ky / kSide)));
    // Opaque tiles over the whole picture spare the background fill beneath.
    bool covers = tint.a == 255 && edge(ox, 0, kx) <= 0 && edge(oy, 0, ky) <= 0 && edge(ox, texW, kx) >= pictureW &&
                  edge(oy, texH, ky) >= pictureH;
    for (int row = row0; covers && row <= row1; ++row)
        for (int col = col0; covers && col <= col1; ++col) {
            SDL_Texture* tile = dc.system().SpriteTile(asset, texW, texH, col, row);
            covers = tile && dc.system().IsOpaque(tile);
        }
    const SDL_Rect whole{0, 0, pictureW, pictureH};
    if (!dc.probing()) dc.WillDraw(covers ? &whole : nullptr);
    for (int row = row0; row <= row1; ++row) {
        const int ty0 = row * kSide, ty1 = std::min(texH, ty0 + kSide);
        const int y0 = edge(oy, ty0, ky), y1 = edge(oy, ty1, ky);
        const int vy0 = std::max(y0, 0), vy1 = std::min(y1, pictureH);
        if (vy1 <= vy0) continue;
        for (int col = col0; col <= col1; ++col) {
            const int tx0 = col * kSide, tx1 = std::min(texW, tx0 + kSide);
            const int x0 = edge(ox, tx0, kx), x1 = edge(ox, tx1, kx);
            const int vx0 = std::max(x0, 0), vx1 = std::min(x1, pictureW);
            if (vx1 <= vx0) continue;
            SDL_Texture* tile = dc.system().SpriteTile(asset, texW, texH, col, row);
            if (!tile) continue;
            // The texels under the shown part: exact where the tile lands texel for pixel, else
            // whole texels taken outward (stretched by under a texel).
            const int tw = tx1 - tx0, th = ty1 - ty0;
            SDL_Rect src;
            if (x1 - x0 == tw && y1 - y0 == th) {
                src = {vx0 - x0, vy0 - y0, vx1 - vx0, vy1 - vy0};
            } else {
                const double fx = static_cast<double>(tw) / (x1 - x0), fy = static_cast<double>(th) / (y1 - y0);
                const int sx0 = std::clamp(static_cast<int>(std::floor((vx0 - x0) * fx)), 0, tw - 1);
                const int sy0 = std::clamp(static_cast<int>(std::floor((vy0 - y0) * fy)), 0, th - 1);
                const int sx1 = std::clamp(static_cast<int>(std::ceil((vx1 - x0) * fx)), sx0 + 1, tw);
                const int sy1 = std::clamp(static_cast<int>(std::ceil((vy1 - y0) * fy)), sy0 + 1, th);
                src = {sx0, sy0, sx1 - sx0, sy1 - sy0};
            }
            // Back to screen pixels; SDL truncates what the scale gives, so a quarter pixel
            // keeps every edge on its output pixel.
            const SDL_FRect shown{(vx0 + 0.25f) / s, (vy0 + 0.25f) / s, (vx1 - vx0 + 0.25f) / s, (vy1 - vy0 + 0.25f) / s};
            if (dc.probing()) {
                dc.probe().Add(asset.data(), asset.size());
                dc.probe().Of(tile, src, shown, tint);
                continue;
            }
            const bool copy = tint.a == 255 && dc.system().IsOpaque(tile);
            // Texel for pixel in a software window: the rows copied straight into its picture.
            if (copy && x1 - x0 == tw && y1 - y0 == th && tint.r == 255 && tint.g == 255 && tint.b == 255 &&
                dc.software() && dc.continuous() && dc.system().CopyOpaque(tile, src, vx0, vy0))
                continue;
            SDL_SetTextureColorMod(tile, tint.r, tint.g, tint.b);
            SDL_SetTextureAlphaMod(tile, tint.a);
            if (copy) SDL_SetTextureBlendMode(tile, SDL_BLENDMODE_NONE);
            // Within a percent of texel for pixel (a size held while it wavers), nearest texels
            // look the same and cost a fraction of smoothing in software.
            const bool nearly = dc.software() && std::abs(x1 - x0 - tw) * 100 <= tw && std::abs(y1 - y0 - th) * 100 <= th;
            if (nearly) SDL_SetTextureScaleMode(tile, SDL_ScaleModeNearest);
            SDL_RenderCopyF(dc.sdl(), tile, &src, &shown);
            if (nearly) SDL_SetTextureScaleMode(tile, SDL_ScaleModeLinear);
            if (copy) SDL_SetTextureBlendMode(tile, SDL_BLENDMODE_BLEND);
        }
    }
}
// A rotated sprite in a software window, from the kept copy turned to the nearest step (SDL's
// software renderer would make a turned copy on every call). The steps are fine enough that the
// picture's rim lands within half an output pixel of where the exact turn puts it. `served` is
// the texture's size, `want` the size shown (they differ while a size is changing), `angle`
// clockwise degrees on the screen.
void DrawTurned(DrawContext& dc, const std::string& asset, SDL_Texture* upright, int servedW, int servedH, int wantW,
                int wantH, Vec2 centre, double angle, bool mirrored, SDL_Color col) {
    constexpr double kTwoPi = 6.283185307179586;
    const double rim = 0.5 * std::max(servedW, servedH);  // output pixels from the centre
    RenderSystem::Turn turn;
    turn.steps = std::max(4, 4 * static_cast<int>(std::ceil(kTwoPi * rim / 4.0)));  // a pixel of the rim each
    turn.index = static_cast<int>(std::lround(angle / 360.0 * turn.steps)) % turn.steps;
    if (turn.index < 0) turn.index += turn.steps;
    turn.mirrored = mirrored;
    const float s = dc.pixelScale();
    const float k = 0.5f * (static_cast<float>(wantW) / servedW + static_cast<float>(wantH) / servedH);
    // The ink's rectangle is known only once the copy is made: a probe takes what decides it
    // (the centre in half output pixels fixes the whole pixel the ink's corner lands on).
    if (dc.probing()) {
        const int hx = static_cast<int>(std::floor(2.f * centre.x * s)), hy = static_cast<int>(std::floor(2.f * centre.y * s));
        dc.probe().Add(asset.data(), asset.size());
        dc.probe().Of('t', upright, col, hx, hy, k, servedW, servedH, turn.steps, turn.index, turn.mirrored);
        return;
    }
    SDL_FRect ink;
    SDL_Texture* tex = dc.system().TurnedTexture(asset, servedW, servedH, turn, ink);
    if (!tex) return;
    // Whole output pixels, given a quarter pixel more so that SDL's truncation keeps them: a
    // copy texel for pixel while the size holds, else scaled (with nearest texels: SDL's software
    // smoothing costs several times as much).
    const int x = static_cast<int>(std::floor(centre.x * s + ink.x * k));
    const int y = static_cast<int>(std::floor(centre.y * s + ink.y * k));
    const int w = std::max(1, static_cast<int>(std::lround(ink.w * k))), h = std::max(1, static_cast<int>(std::lround(ink.h * k)));
    const SDL_FRect shown{(x + 0.25f) / s, (y + 0.25f) / s, (w + 0.25f) / s, (h + 0.25f) / s};
    SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex, col.a);
    dc.WillDraw();
    SDL_RenderCopyF(dc.sdl(), tex, nullptr, &shown);
}
}  // namespace

void SpriteRenderer::Draw(DrawContext& dc) {
    if (sprite.empty() || color.a <= 0.f) return;
    const Transform::Matrix m = transform().drawMatrix();
    const float ppu = dc.pixelsPerUnit();
    // Screen-pixel vectors spanning the picture: tx along its width (left to right), ty along its
    // height from top to bottom (screen y runs down, world y up).
    float tx[2] = {m.a * ppu * sprite.size.x, -m.b * ppu * sprite.size.x};
    float ty[2] = {-m.c * ppu * sprite.size.y, m.d * ppu * sprite.size.y};
    if (flipX) tx[0] = -tx[0], tx[1] = -tx[1];
    const float lenX = std::hypot(tx[0], tx[1]), lenY = std::hypot(ty[0], ty[1]);
    if (lenX < 1e-3f || lenY < 1e-3f) return;
    const Vec2 c = dc.WorldToScreen({m.tx, m.ty});
    const float ex = 0.5f * (std::fabs(tx[0]) + std::fabs(ty[0])), ey = 0.5f * (std::fabs(tx[1]) + std::fabs(ty[1]));
    if (!dc.Visible(c.x - ex, c.y - ey, c.x + ex, c.y + ey)) return;

    // A round picture is drawn upright in a window: it looks the same, and copies far faster.
    if (round && dc.continuous() && std::fabs(lenX - lenY) < 0.5f &&
        std::fabs(tx[0] * ty[0] + tx[1] * ty[1]) < 1e-3f * lenX * lenY) {
        tx[0] = lenX, tx[1] = 0.f;
        ty[0] = 0.f, ty[1] = lenY;
    }

    const float s = dc.pixelScale();
    const int wantW = std::max(1, static_cast<int>(std::lround(lenX * s)));
    const int wantH = std::max(1, static_cast<int>(std::lround(lenY * s)));
    const SDL_Color col = DrawContext::ToSdl(color);
    const float cosAngle = (tx[0] * ty[0] + tx[1] * ty[1]) / (lenX * lenY);
    const bool rectangle = std::fabs(cosAngle) < 1e-3f;
    const bool mirrored = tx[0] * ty[1] - tx[1] * ty[0] < 0.f;
    const bool upright = rectangle && !mirrored && std::fabs(tx[1]) < 1e-3f * lenX && tx[0] > 0.f;
    // Whole output pixels for the size, so an unrotated sprite at scale 1 is copied pixel for pixel.
    const float w = static_cast<float>(wantW) / s, h = static_cast<float>(wantH) / s;
    const SDL_FRect dst{c.x - 0.5f * w, c.y - 0.5f * h, w, h};

    int servedW = 0, servedH = 0;
    const bool tiled = upright && dc.Tiled(sprite.asset, wantW, wantH);
    dc.ServedSize(wantW, wantH, size_, servedW, servedH, tiled);
    if (tiled) {
        DrawTiles(dc, sprite.asset, servedW, servedH, dst, col);
        return;
    }
    SDL_Texture* tex = dc.system().SpriteTexture(sprite.asset, servedW, servedH);
    if (!tex) return;
    const bool turned = rectangle && !upright && dc.software() && dc.continuous() &&
                        size_.heldDraws >= DrawContext::kSettleDraws && dc.system().KeepsTurns(sprite.asset);
    if (dc.probing() && !turned) {
        dc.probe().Add(sprite.asset.data(), sprite.asset.size());
        dc.probe().Of(tex, col, c, tx[0], tx[1], ty[0], ty[1], servedW, servedH);
        return;
    }
    if (!dc.probing()) {
        SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(tex, col.a);
    }

    if (rectangle) {
        if (upright) {
            // An opaque picture (a background) is copied, not blended: far cheaper in software.
            const bool copy = col.a == 255 && dc.system().IsOpaque(tex);
            if (copy) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
            SDL_Rect src;
            SDL_FRect shown;
            if (ClipToPicture(tex, dst, dc.pictureW(), dc.pictureH(), s, src, shown)) {
                // The output pixels written whole, rounded inward.
                const int x0 = static_cast<int>(std::ceil(shown.x * s)), y0 = static_cast<int>(std::ceil(shown.y * s));
                const SDL_Rect over{x0, y0, static_cast<int>(std::floor((shown.x + shown.w) * s)) - x0,
                                    static_cast<int>(std::floor((shown.y + shown.h) * s)) - y0};
                dc.WillDraw(copy ? &over : nullptr);
                // A translucent picture copied texel for pixel in a software window: its runs of
                // ink, written straight into the window's picture.
                const bool whole = src.x == 0 && src.y == 0 && src.w == servedW && src.h == servedH;
                if (copy || !dc.software() || !dc.continuous() || !whole ||
                    !dc.system().BlendUpright(sprite.asset, servedW, servedH, shown, col))
                    SDL_RenderCopyF(dc.sdl(), tex, &src, &shown);
            }
            if (copy) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        } else if (turned) {
            const uint64_t made = dc.system().turnsMade();
            DrawTurned(dc, sprite.asset, tex, servedW, servedH, wantW, wantH, c, std::atan2(tx[1], tx[0]) * kRadToDeg,
                       mirrored, col);
            if (dc.probing()) return;
            dc.system().CountTurn(sprite.asset, dc.system().turnsMade() != made);
        } else {
            if (dc.software() && dc.continuous()) dc.system().CountTurn(sprite.asset, false, true);
            // A rotated, possibly mirrored rectangle: SDL's own copy.
            const double angle = std::atan2(tx[1], tx[0]) * kRadToDeg;
            dc.WillDraw();
            // A window's software renderer: turned and blended in one pass, into its picture.
            if (dc.software() && dc.continuous() &&
                dc.system().BlendTurned(sprite.asset, servedW, servedH, dst, angle, mirrored, col))
                return;
            // SDL's software rotation costs about three times as much smoothed as unsmoothed.
            if (dc.software()) SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
            SDL_RenderCopyExF(dc.sdl(), tex, nullptr, &dst, angle, nullptr,
                              mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
            if (dc.software()) SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        }
        return;
    }
    // Sheared (a rotated child of a parent scaled unevenly): two textured triangles.
    SDL_Vertex v[4];
    const float ox = c.x - 0.5f * (tx[0] + ty[0]), oy = c.y - 0.5f * (tx[1] + ty[1]);
    const float corners[4][4] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 1}, {0, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        const float u = corners[i][0], w = corners[i][1];
        v[i].position = {ox + u * tx[0] + w * ty[0], oy + u * tx[1] + w * ty[1]};
        v[i].color = col;
        v[i].tex_coord = {corners[i][2], corners[i][3]};
    }
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    dc.WillDraw();
    SDL_RenderGeometry(dc.sdl(), tex, v, 4, idx, 6);
}

void SpriteRenderer::Inspect(Fields& f) const {
    f("sprite", sprite)("size", sprite.size)("color", color)("sortingOrder", sortingOrder)("flipX", flipX);
}

}  // namespace eng
