#include "engine/render/software_blit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    int k = 0;
#if defined(__SSE2__)
    // Four pixels at a time in 16-bit lanes, one per channel: SSE2 has no 32-bit multiply, and the
    // compiler's stand-in for one costs several times these. Each product and shift as below.
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto half = [&](__m128i s, __m128i t) {  // two pixels, eight lanes
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, a), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(t, _mm_sub_epi16(full, a)), 8));
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + k));
        const __m128i lo = half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(t, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(t, zero));
        const __m128i out = _mm_or_si128(_mm_andnot_si128(top, _mm_packus_epi16(lo, hi)), _mm_and_si128(t, top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), out);
    }
#endif
    for (; k < n; ++k) {
        const Uint32 s = p[k], t = d[k], a = s >> 24, ka = 255 - a;
        const Uint32 rb = ((((s & 0xFF00FFu) * a) >> 8) & 0xFF00FFu) + ((((t & 0xFF00FFu) * ka) >> 8) & 0xFF00FFu);
        const Uint32 g = ((((s & 0xFF00u) * a) >> 8) & 0xFF00u) + ((((t & 0xFF00u) * ka) >> 8) & 0xFF00u);
        d[k] = (t & 0xFF000000u) | rb | g;
    }
}

// A textured triangle's coordinates are kept within this many pixels or texels of the origin, so
// that none of BlendTriangles' products leaves 64 bits.
constexpr float kFar = 65536.f;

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

void BlendTriangles(const PixelsView& src, SDL_Surface* target, const SDL_Rect& clip, const SDL_Vertex* v,
                    const int* idx, int indices) {
    if (!src.px || src.w <= 0 || src.h <= 0 || indices < 3 || clip.w <= 0 || clip.h <= 0) return;
    const SDL_Color mod = v[idx[0]].color;
    const bool tinted = mod.r != 255 || mod.g != 255 || mod.b != 255, faded = mod.a != 255;
    const bool targetAlpha = target->format->Amask != 0;
    // SDL's software geometry, step for step (SDL_triangle.c): vertices truncated to whole pixels,
    // in fixed point with one bit (a pixel's centre is odd); texture coordinates truncated to
    // whole texels, the largest of a triangle's one less; the three edge functions stepped by
    // integers and tested with a bias for the top-left rule; a pixel's texel the truncated
    // quotient of its weighted texel coordinates by the area. Here each row's span inside is
    // solved for instead of testing every pixel of the bounding box, and the quotients are stepped
    // with their remainders instead of divided per pixel.
    const auto whole = [](float a) { return static_cast<int64_t>(static_cast<int>(std::clamp(a, -kFar, kFar))) * 2; };
    const auto floorDiv = [](int64_t n, int64_t d) { return n / d - (n % d != 0 && (n < 0) != (d < 0)); };
    for (int t = 0; t + 2 < indices; t += 3) {
        int64_t dx[3], dy[3], sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            const SDL_Vertex& q = v[idx[t + k]];
            dx[k] = whole(q.position.x), dy[k] = whole(q.position.y);
            sx[k] = static_cast<int>(std::clamp(q.tex_coord.x * static_cast<float>(src.w), -kFar, kFar));
            sy[k] = static_cast<int>(std::clamp(q.tex_coord.y * static_cast<float>(src.h), -kFar, kFar));
        }
        const int64_t sx0 = std::min({sx[0], sx[1], sx[2]}), sx1 = std::max({sx[0], sx[1], sx[2]});
        const int64_t sy0 = std::min({sy[0], sy[1], sy[2]}), sy1 = std::max({sy[0], sy[1], sy[2]});
        for (int k = 0; k < 3; ++k) {
            if (sx1 > sx0 && sx[k] == sx1) --sx[k];
            if (sy1 > sy0 && sy[k] == sy1) --sy[k];
        }
        const auto cross = [&](int a, int b, int64_t px, int64_t py) {
            return (dx[b] - dx[a]) * (py - dy[a]) - (dy[b] - dy[a]) * (px - dx[a]);
        };
        int64_t area = cross(0, 1, dx[2], dy[2]);
        if (area == 0) continue;
        const bool clockwise = area > 0;
        area = std::abs(area);
        // The bounding box in whole pixels, within the target and the clip.
        const int64_t minX = std::min({dx[0], dx[1], dx[2]}), maxX = std::max({dx[0], dx[1], dx[2]});
        const int64_t minY = std::min({dy[0], dy[1], dy[2]}), maxY = std::max({dy[0], dy[1], dy[2]});
        const int64_t bx0 = std::max<int64_t>(minX >> 1, clip.x), by0 = std::max<int64_t>(minY >> 1, clip.y);
        const int64_t bx1 = std::min<int64_t>((minX >> 1) + ((maxX - minX) >> 1), clip.x + clip.w);
        const int64_t by1 = std::min<int64_t>((minY >> 1) + ((maxY - minY) >> 1), clip.y + clip.h);
        if (bx1 <= bx0 || by1 <= by0) continue;
        // Edge i is the one opposite vertex i: its function is vertex i's weight times the area.
        const int a[3] = {1, 2, 0}, b[3] = {2, 0, 1};
        int64_t stepX[3], stepY[3], atRow[3], bias[3];
        const int64_t sign = clockwise ? 1 : -1;
        for (int i = 0; i < 3; ++i) {
            stepX[i] = sign * (dy[a[i]] - dy[b[i]]) * 2;
            stepY[i] = sign * (dx[b[i]] - dx[a[i]]) * 2;
            atRow[i] = sign * cross(a[i], b[i], bx0 * 2 + 1, by0 * 2 + 1);
            const int64_t ax = dx[a[i]], ay = dy[a[i]], bx = dx[b[i]], by = dy[b[i]];
            const bool topLeft = clockwise ? (ay == by && ax < bx) || by < ay : (ay == by && bx < ax) || ay < by;
            bias[i] = topLeft ? 0 : 1;  // the least weight inside
        }
        // Texel coordinates times the area, as functions of the weights of vertices 0 and 1.
        const int64_t ux0 = sx[0] - sx[2], ux1 = sx[1] - sx[2], uy0 = sy[0] - sy[2], uy1 = sy[1] - sy[2];
        const int64_t uxStep = stepX[0] * ux0 + stepX[1] * ux1, uyStep = stepX[0] * uy0 + stepX[1] * uy1;
        const int64_t qxStep = floorDiv(uxStep, area), rxStep = uxStep - qxStep * area;
        const int64_t qyStep = floorDiv(uyStep, area), ryStep = uyStep - qyStep * area;
        for (int64_t y = by0; y < by1; ++y) {
            // The span where every weight reaches its least: w + x·step >= least.
            int64_t x0 = bx0, x1 = bx1;
            for (int i = 0; i < 3 && x0 < x1; ++i) {
                const int64_t need = bias[i] - atRow[i];  // x·step >= need, x from bx0
                if (stepX[i] > 0)
                    x0 = std::max(x0, bx0 + floorDiv(need + stepX[i] - 1, stepX[i]));
                else if (stepX[i] < 0)
                    x1 = std::min(x1, bx0 + floorDiv(-need, -stepX[i]) + 1);
                else if (need > 0)
                    x1 = x0;
            }
            if (x0 < x1) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                                      static_cast<ptrdiff_t>(y) * target->pitch);
                const int64_t w0 = atRow[0] + (x0 - bx0) * stepX[0], w1 = atRow[1] + (x0 - bx0) * stepX[1];
                const int64_t nx = w0 * ux0 + w1 * ux1 + sx[2] * area, ny = w0 * uy0 + w1 * uy1 + sy[2] * area;
                int64_t qx = floorDiv(nx, area), rx = nx - qx * area, qy = floorDiv(ny, area), ry = ny - qy * area;
                for (int64_t x = x0; x < x1; ++x) {
                    // C's division truncates toward zero.
                    const int64_t tu = qx + (qx < 0 && rx != 0), tv = qy + (qy < 0 && ry != 0);
                    qx += qxStep, rx += rxStep, qy += qyStep, ry += ryStep;
                    if (rx >= area) rx -= area, ++qx;
                    if (ry >= area) ry -= area, ++qy;
                    const Uint32 p = src.px[static_cast<ptrdiff_t>(std::clamp<int64_t>(tv, 0, src.h - 1)) * src.pitch +
                                            std::clamp<int64_t>(tu, 0, src.w - 1)];
                    Uint32 sa = p >> 24;
                    if (faded) sa = sa * mod.a / 255;
                    if (sa == 0) continue;  // the colour stays (SDL clears the target's padding byte)
                    Uint32 r = (p >> 16) & 0xFFu, g = (p >> 8) & 0xFFu, bl = p & 0xFFu;
                    if (tinted) r = r * mod.r / 255, g = g * mod.g / 255, bl = bl * mod.b / 255;
                    if (sa == 255) {  // what is under it does not count: not even read
                        row[x] = (targetAlpha ? 0xFF000000u : 0u) | r << 16 | g << 8 | bl;
                        continue;
                    }
                    r = r * sa / 255, g = g * sa / 255, bl = bl * sa / 255;
                    const Uint32 d = row[x], k = 255 - sa;
                    r += k * ((d >> 16) & 0xFFu) / 255;
                    g += k * ((d >> 8) & 0xFFu) / 255;
                    bl += k * (d & 0xFFu) / 255;
                    const Uint32 top = targetAlpha ? (sa + k * (d >> 24) / 255) << 24 : 0u;
                    row[x] = top | r << 16 | g << 8 | bl;
                }
            }
            for (int i = 0; i < 3; ++i) atRow[i] += stepY[i];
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
    // A target without alpha: its top byte is padding, and an opaque run is copied whole (its
    // 255 there is what an opaque picture's copy leaves too), sparing the loads of the target.
    const bool padded = target->format->Amask == 0;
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
            if (run.opaque && !modulated && padded) {
                std::memcpy(d, p, static_cast<size_t>(b - a) * sizeof(Uint32));
            } else if (run.opaque && !modulated) {
                for (int k = 0; k < b - a; ++k) d[k] = (d[k] & 0xFF000000u) | (p[k] & 0x00FFFFFFu);
            } else if (!modulated) {
                BlendTranslucentRun(p, d, b - a);
            } else {
                for (int k = 0; k < b - a; ++k) d[k] = BlendPixel(p[k], d[k], mod, modulated);
            }
        }
    }
}

void CopyPixels(const PixelsView& src, const SDL_Rect& from, SDL_Surface* target, const SDL_Rect& clip, int x, int y) {
    // The texels `from` within the picture, then the target pixels they land on within the clip.
    SDL_Rect f = from;
    const SDL_Rect whole{0, 0, src.w, src.h};
    if (!src.px || !SDL_IntersectRect(&f, &whole, &f)) return;
    x += f.x - from.x, y += f.y - from.y;
    const SDL_Rect landed{x, y, f.w, f.h};
    SDL_Rect d;
    if (!SDL_IntersectRect(&landed, &clip, &d)) return;
    const int sx = f.x + d.x - x, sy = f.y + d.y - y;
    const size_t bytes = static_cast<size_t>(d.w) * sizeof(Uint32);
    for (int row = 0; row < d.h; ++row) {
        auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target->pixels) +
                                              static_cast<ptrdiff_t>(d.y + row) * target->pitch);
        std::memcpy(out + d.x, src.px + static_cast<ptrdiff_t>(sy + row) * src.pitch + sx, bytes);
    }
}

}  // namespace eng
