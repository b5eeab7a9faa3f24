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

// The source pixel s (ARGB, not premultiplied) over the target pixel d, as SDL's blend blits it;
// the target's top byte is kept.
inline Uint32 BlendPixel(Uint32 s, Uint32 d, SDL_Color mod, bool modulated) {
    Uint32 a = s >> 24, r = (s >> 16) & 0xFFu, g = (s >> 8) & 0xFFu, b = s & 0xFFu;
    if (modulated) {
        r = MulDiv255(r, mod.r), g = MulDiv255(g, mod.g), b = MulDiv255(b, mod.b);
        a = MulDiv255(a, mod.a);
    }
    if (a == 0) return d;
    if (a == 255) return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
    r = MulDiv255(r, a), g = MulDiv255(g, a), b = MulDiv255(b, a);
    const Uint32 k = 255 - a;
    r += MulDiv255((d >> 16) & 0xFFu, k);
    g += MulDiv255((d >> 8) & 0xFFu, k);
    b += MulDiv255(d & 0xFFu, k);
    return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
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

}  // namespace eng
