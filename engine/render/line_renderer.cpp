#include "engine/render/line_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/draw_context.h"
#include "engine/render/render_system.h"

namespace eng {

namespace {

// Points closer than this (world units) are one point: a repeated vertex adds no segment.
constexpr float kSamePoint = 1e-5f;
// A join's offset is kept within this many half widths, so a sharp turn does not spike.
constexpr float kMiterLimit = 3.f;
// A texture repeats at most this many times along a line (keeps a tiny repeat length bounded).
constexpr float kMaxRepeats = 2048.f;

struct StripPoint {
    Vec2 screen;
    float along;  // world units from the first point
};

Color Lerp(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

void LineRenderer::SetPositionCount(int n) { positions_.resize(static_cast<size_t>(std::max(0, n))); }

void LineRenderer::SetPosition(int i, Vec3 p) {
    if (i >= 0 && i < positionCount()) positions_[static_cast<size_t>(i)] = p;
}

Vec3 LineRenderer::GetPosition(int i) const {
    return i >= 0 && i < positionCount() ? positions_[static_cast<size_t>(i)] : Vec3{};
}

void LineRenderer::Draw(DrawContext& dc) {
    if (positions_.size() < 2) return;
    Transform::Matrix m;
    if (!useWorldSpace) m = transform().drawMatrix();

    std::vector<StripPoint> pts;
    pts.reserve(positions_.size());
    Vec2 prevWorld{};
    float along = 0.f;
    for (const Vec3& p : positions_) {
        const Vec2 w = useWorldSpace ? Vec2{p.x, p.y} : m.Apply({p.x, p.y});
        if (!pts.empty()) {
            const float d = (w - prevWorld).Length();
            if (d < kSamePoint) continue;
            along += d;
        }
        pts.push_back({dc.WorldToScreen(w), along});
        prevWorld = w;
    }
    // Zero length draws nothing; nor does a length past float range (points far beyond any view).
    if (pts.size() < 2 || !(along > 0.f) || !std::isfinite(along)) return;
    const float total = along;
    const float ppu = dc.pixelsPerUnit();

    // Offsets of the two edges at every point (screen pixels), mitred at the joins.
    const size_t n = pts.size();
    std::vector<Vec2> offset(n);
    std::vector<SDL_Color> colour(n);
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    auto normalOf = [&](size_t a, size_t b) {
        const Vec2 d = pts[b].screen - pts[a].screen;
        const float len = d.Length();
        return len > 0.f ? Vec2{-d.y / len, d.x / len} : Vec2{0.f, 0.f};
    };
    for (size_t i = 0; i < n; ++i) {
        const float t = pts[i].along / total;
        const float half = 0.5f * (startWidth + (endWidth - startWidth) * t) * ppu;
        Vec2 nrm;
        float scale = half;
        if (i == 0) {
            nrm = normalOf(0, 1);
        } else if (i == n - 1) {
            nrm = normalOf(n - 2, n - 1);
        } else {
            const Vec2 n0 = normalOf(i - 1, i), n1 = normalOf(i, i + 1);
            Vec2 mid = n0 + n1;
            const float len = mid.Length();
            if (len < 1e-4f) {
                nrm = n0;  // the line doubles back on itself
            } else {
                nrm = mid * (1.f / len);
                const float cosHalf = nrm.x * n0.x + nrm.y * n0.y;
                scale = half / std::max(cosHalf, 1.f / kMiterLimit);
            }
        }
        offset[i] = nrm * scale;
        colour[i] = DrawContext::ToSdl(Lerp(startColor, endColor, t));
        const Vec2 p = pts[i].screen;
        const float r = std::fabs(scale);
        minX = std::min(minX, p.x - r), maxX = std::max(maxX, p.x + r);
        minY = std::min(minY, p.y - r), maxY = std::max(maxY, p.y + r);
    }
    if (!dc.Visible(minX, minY, maxX, maxY)) return;

    SDL_Texture* tex = nullptr;
    float tile = 0.f;  // world units per repeat of the texture
    if (!texture.empty()) {
        tile = texture.size.y > 1e-4f ? texture.size.y : std::max(startWidth, endWidth);
        tile = std::max(tile, total / kMaxRepeats);
        const float s = dc.pixelScale();
        const int w = std::clamp(static_cast<int>(std::lround(std::max(startWidth, endWidth) * ppu * s)), 1,
                                 dc.maxTextureSide());
        const int h = std::clamp(static_cast<int>(std::lround(tile * ppu * s)), 1, dc.maxTextureSide());
        tex = dc.SpriteTexture(texture.asset, w, h, size_);
        if (tex) {
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
        }
    }

    // One quad per piece: a piece is a segment, cut further at every repeat of the texture
    // (SDL's texture coordinates do not wrap).
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    verts.reserve(4 * n);
    idx.reserve(6 * n);
    auto lerpV = [](Vec2 a, Vec2 b, float t) { return Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    auto lerpC = [](SDL_Color a, SDL_Color b, float t) {
        auto ch = [t](Uint8 x, Uint8 y) { return static_cast<Uint8>(std::lround(x + (y - x) * t)); };
        return SDL_Color{ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), ch(a.a, b.a)};
    };
    auto addPiece = [&](size_t i, float t0, float t1, float v0, float v1) {
        const Vec2 c0 = lerpV(pts[i].screen, pts[i + 1].screen, t0);
        const Vec2 c1 = lerpV(pts[i].screen, pts[i + 1].screen, t1);
        const Vec2 o0 = lerpV(offset[i], offset[i + 1], t0);
        const Vec2 o1 = lerpV(offset[i], offset[i + 1], t1);
        const SDL_Color k0 = lerpC(colour[i], colour[i + 1], t0);
        const SDL_Color k1 = lerpC(colour[i], colour[i + 1], t1);
        const int base = static_cast<int>(verts.size());
        verts.push_back({{c0.x + o0.x, c0.y + o0.y}, k0, {0.f, v0}});
        verts.push_back({{c0.x - o0.x, c0.y - o0.y}, k0, {1.f, v0}});
        verts.push_back({{c1.x + o1.x, c1.y + o1.y}, k1, {0.f, v1}});
        verts.push_back({{c1.x - o1.x, c1.y - o1.y}, k1, {1.f, v1}});
        for (int k : {0, 1, 2, 1, 3, 2}) idx.push_back(base + k);
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        const double a0 = pts[i].along, a1 = pts[i + 1].along;
        if (!tex) {
            addPiece(i, 0.f, 1.f, 0.f, 1.f);
            continue;
        }
        // Repeat k covers [k, k + 1) tiles along the line. The index counts up once per piece, so
        // a segment takes at most ceil(its length / tile) + 1 pieces whatever the rounding.
        const double perTile = 1.0 / tile;
        const double span = a1 - a0;
        const auto last = static_cast<int64_t>(std::floor(a1 * perTile));
        for (auto k = static_cast<int64_t>(std::floor(a0 * perTile)); k <= last; ++k) {
            const double from = std::max(a0, static_cast<double>(k) * tile);
            const double to = std::min(a1, static_cast<double>(k + 1) * tile);
            if (to <= from) continue;
            addPiece(i, static_cast<float>((from - a0) / span), static_cast<float>((to - a0) / span),
                     static_cast<float>(std::clamp(from * perTile - static_cast<double>(k), 0.0, 1.0)),
                     static_cast<float>(std::clamp(to * perTile - static_cast<double>(k), 0.0, 1.0)));
        }
    }
    if (dc.probing()) {
        dc.probe().Add(texture.asset.data(), texture.asset.size());
        dc.probe().Of(tex);
        dc.probe().Add(verts.data(), verts.size() * sizeof(SDL_Vertex));
        return;
    }
    // A software window blends a textured line into its picture itself, in one pass.
    if (tex && dc.software() && dc.continuous() &&
        dc.system().BlendGeometry(tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                                  static_cast<int>(idx.size())))
        return;
    SDL_SetRenderDrawBlendMode(dc.sdl(), SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(dc.sdl(), tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

void LineRenderer::Inspect(Fields& f) const {
    f("positionCount", positionCount())("positions", positions_)("startWidth", startWidth)("endWidth", endWidth)(
        "startColor", startColor)("endColor", endColor)("sortingOrder", sortingOrder)("useWorldSpace", useWorldSpace)(
        "texture", texture);
}

}  // namespace eng
