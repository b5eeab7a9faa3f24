#include "engine/render/software_blit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

namespace {

// SDL's own rounding of a product of two levels (SDL_blit.h's MULT_DIV_255): within a level of
// a*b/255, and the same pixels as SDL's blits.
inline Uint32 MulDiv255(Uint32 a, Uint32 b) {
    const Uint32 t = a * b + 1;
    return ((t >> 8) + t) >> 8;
}

// The source pixel s (ARGB, not premultiplied) over the target pixel d as SDL's blend blits it
// (modulated: its generic blit; not: its blit of ARGB onto RGB, on SDL 2.26 here); the target's top byte is kept.
inline Uint32 BlendPixel(Uint32 s, Uint32 d, SDL_Color mod, bool modulated) {
    if (!modulated) {
        const Uint32 a = s >> 24;
        if (a == 0) return d;
        if (a == 255) return (d & 0xFF000000u) | (s & 0x00FFFFFFu);
        // Each channel s·a/256 + d·(255 − a)/256, each product truncated (SDL's vector blit).
        const Uint32 k = 255 - a;
        const Uint32 rb = ((((s & 0xFF00FFu) * a) >> 8) & 0xFF00FFu) + ((((d & 0xFF00FFu) * k) >> 8) & 0xFF00FFu);
        const Uint32 g = ((((s & 0xFF00u) * a) >> 8) & 0xFF00u) + ((((d & 0xFF00u) * k) >> 8) & 0xFF00u);
        return (d & 0xFF000000u) | rb | g;
    }
    Uint32 a = MulDiv255(s >> 24, mod.a);
    if (a == 0) return d;
    Uint32 r = MulDiv255((s >> 16) & 0xFFu, mod.r), g = MulDiv255((s >> 8) & 0xFFu, mod.g), b = MulDiv255(s & 0xFFu, mod.b);
    if (a == 255) return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
    r = MulDiv255(r, a), g = MulDiv255(g, a), b = MulDiv255(b, a);
    const Uint32 k = 255 - a;
    r += MulDiv255((d >> 16) & 0xFFu, k);
    g += MulDiv255((d >> 8) & 0xFFu, k);
    b += MulDiv255(d & 0xFFu, k);
    return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// A run of translucent source pixels (alpha 1..254, as the ink runs hold them) blended unmodulated:
// BlendPixel's arithmetic without its per-pixel tests, which lets the compiler vectorize the loop.
inline void BlendTranslucentRun(const Uint32* p, Uint32* d, int n) {
    for (int k = 0; k < n; ++k) {
        const Uint32 s = p[k], t = d[k], a = s >> 24, ka = 255 - a;
        const Uint32 rb = ((((s & 0xFF00FFu) * a) >> 8) & 0xFF00FFu) + ((((t & 0xFF00FFu) * ka) >> 8) & 0xFF00FFu);
        const Uint32 g = ((((s & 0xFF00u) * a) >> 8) & 0xFF00u) + ((((t & 0xFF00u) * ka) >> 8) & 0xFF00u);
        d[k] = (t & 0xFF000000u) | rb | g;
    }
}

// The interval of integer x where lo <= f0 + x * df < hi, as [x0, x1) within [x0, x1) given.
void Narrow(double f0, double df, double lo, double hi, int& x0, int& x1) {
    if (std::fabs(df) < 1e-12) {
        if (f0 < lo || f0 >= hi) x1 = x0;
        return;
    }
    double a = (lo - f0) / df, b = (hi - f0) / df;
    if (a > b) std::swap(a, b);
    // A pixel more each way: the loop checks every texel index, the span only saves the misses.
    x0 = std::max(x0, static_cast<int>(std::floor(a)) - 1);
    x1 = std::min(x1, static_cast<int>(std::ceil(b)) + 1);
}

}  // namespace

bool WritableTarget(const SDL_Surface* t) {
    return t && t->format && t->format->BytesPerPixel == 4 && t->format->Rmask == 0x00FF0000u &&
           t->format->Gmask == 0x0000FF00u && t->format->Bmask == 0x000000FFu;
}

void BlendTurned(const PixelsView& src, SDL_Surface* target, const SDL_Rect& clip, double cx, double cy, double w,
                 double h, double angle, bool flipV, SDL_Color mod) {
    if (!src.px || src.w <= 0 || src.h <= 0 || w <= 0.0 || h <= 0.0 || clip.w <= 0 || clip.h <= 0) return;
    const double t = angle * (3.141592653589793 / 180.0), c = std::cos(t), s = std::sin(t);
    // Texels per target pixel along each of the picture's axes.
    const double kx = src.w / w, ky = src.h / h;
    // A target pixel's centre (x + ½, y + ½) relative to the picture's centre, turned back by the
    // angle, gives the texel (u, v): u = (rx·c + ry·s)·kx + W/2, v = (−rx·s + ry·c)·ky + H/2.
    const double duX = c * kx, dvX = -s * ky, duY = s * kx, dvY = c * ky;
    // The turned picture's bounding box.
    const double ex = 0.5 * (std::fabs(c) * w + std::fabs(s) * h), ey = 0.5 * (std::fabs(s) * w + std::fabs(c) * h);
    const int y0 = std::max(clip.y, static_cast<int>(std::floor(cy - ey)) - 1);
    const int y1 = std::min(clip.y + clip.h, static_cast<int>(std::ceil(cy + ey)) + 1);
    const int bx0 = std::max(clip.x, static_cast<int>(std::floor(cx - ex)) - 1);
    const int bx1 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(cx + ex)) + 1);
    const bool modulated = mod.r != 255 || mod.g != 255 || mod.b != 255 || mod.a != 255;
    constexpr double kOne = 65536.0;  // texel coordinates in 16.16 fixed point
    for (int y = y0; y < y1; ++y) {
        const double ry = y + 0.5 - cy;
        // Texel coordinates at the pixel x = 0 of this row.
        const double u0 = (-cx + 0.5) * duX + ry * duY + 0.5 * src.w;
        const double v0 = (-cx + 0.5) * dvX + ry * dvY + 0.5 * src.h;
        int x0 = bx0, x1 = bx1;
        Narrow(u0, duX, 0.0, src.w, x0, x1);
        Narrow(v0, dvX, 0.0, src.h, x0, x1);
        if (x1 <= x0) continue;
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + static_cast<ptrdiff_t>(y) * target->pitch);
        int32_t u = static_cast<int32_t>(std::floor((u0 + x0 * duX) * kOne));
        int32_t v = static_cast<int32_t>(std::floor((v0 + x0 * dvX) * kOne));
        const auto du = static_cast<int32_t>(std::lround(duX * kOne)), dv = static_cast<int32_t>(std::lround(dvX * kOne));
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            const int iu = u >> 16, iv = v >> 16;
            if (static_cast<unsigned>(iu) >= static_cast<unsigned>(src.w) ||
                static_cast<unsigned>(iv) >= static_cast<unsigned>(src.h))
                continue;
            const int sy = flipV ? src.h - 1 - iv : iv;
            const Uint32 p = src.px[static_cast<ptrdiff_t>(sy) * src.pitch + iu];
            if ((p >> 24) == 0) continue;
            row[x] = BlendPixel(p, row[x], mod, modulated);
        }
    }
}

InkRuns MakeInkRuns(const PixelsView& src) {
    InkRuns ink;
    if (!src.px || src.w <= 0 || src.h <= 0 || src.w > 0xFFFF) return ink;
    ink.w = src.w, ink.h = src.h;
    ink.rowRuns.reserve(static_cast<size_t>(src.h) + 1);
    ink.rowPixels.reserve(static_cast<size_t>(src.h) + 1);
    for (int y = 0; y < src.h; ++y) {
        ink.rowRuns.push_back(static_cast<uint32_t>(ink.runs.size()));
        ink.rowPixels.push_back(static_cast<uint32_t>(ink.px.size()));
        const Uint32* row = src.px + static_cast<ptrdiff_t>(y) * src.pitch;
        for (int x = 0; x < src.w;) {
            const Uint32 a = row[x] >> 24;
            if (a == 0) {
                ++x;
                continue;
            }
            const bool opaque = a == 255;
            int end = x + 1;
            while (end < src.w && (row[end] >> 24) != 0 && ((row[end] >> 24) == 255) == opaque) ++end;
            ink.runs.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(end - x), opaque});
            ink.px.insert(ink.px.end(), row + x, row + end);
            x = end;
        }
    }
    ink.rowRuns.push_back(static_cast<uint32_t>(ink.runs.size()));
    ink.rowPixels.push_back(static_cast<uint32_t>(ink.px.size()));
    ink.runs.shrink_to_fit();
    ink.px.shrink_to_fit();
    return ink;
}

void BlendInk(const InkRuns& ink, SDL_Surface* target, const SDL_Rect& clip, int x, int y, SDL_Color mod) {
    const bool modulated = mod.r != 255 || mod.g != 255 || mod.b != 255 || mod.a != 255;
    const int y0 = std::max(clip.y, y), y1 = std::min(clip.y + clip.h, y + ink.h);
    const int cx0 = clip.x, cx1 = clip.x + clip.w;
    for (int ty = y0; ty < y1; ++ty) {
        const int sy = ty - y;
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) + static_cast<ptrdiff_t>(ty) * target->pitch);
        const Uint32* px = ink.px.data() + ink.rowPixels[sy];
        for (uint32_t i = ink.rowRuns[sy]; i < ink.rowRuns[sy + 1]; ++i) {
            const InkRuns::Run& run = ink.runs[i];
            const Uint32* p = px;
            px += run.n;
            // The run's part inside the clip, in target pixels.
            const int a = std::max(cx0, x + run.x), b = std::min(cx1, x + run.x + run.n);
            if (a >= b) continue;
            p += a - (x + run.x);
            Uint32* d = row + a;
            if (run.opaque && !modulated) {
                for (int k = 0; k < b - a; ++k) d[k] = (d[k] & 0xFF000000u) | (p[k] & 0x00FFFFFFu);
            } else if (!modulated) {
                BlendTranslucentRun(p, d, b - a);
            } else {
                for (int k = 0; k < b - a; ++k) d[k] = BlendPixel(p[k], d[k], mod, modulated);
            }
        }
    }
}

}  // namespace eng
