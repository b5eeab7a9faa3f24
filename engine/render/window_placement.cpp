/*
 * Computes where a desktop window goes, as plain arithmetic on rectangles with no window calls.
 * FitWindow sizes a new window from the display; RestoreWindow adapts a saved one, using Overlap
 * to choose the display.
 */
#include "engine/render/window_placement.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Rectangles that merely touch, or are apart on one axis, count as 0; testing both sides stops two
// negative ones multiplying into a positive area.
long long Overlap(const WindowRect& a, const WindowRect& b) {
    const long long w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const long long h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

WindowRect FitWindow(const WindowRect& usable, int pictureW, int pictureH, double share) {
    if (usable.w <= 0 || usable.h <= 0 || pictureW <= 0 || pictureH <= 0 || share <= 0.0)
        return {usable.x, usable.y, std::max(pictureW, 1), std::max(pictureH, 1)};
    // The 1e-9 keeps a product a hair below a whole number from losing a pixel.
    const double maxW = std::floor(usable.w * share + 1e-9);
    const double maxH = std::floor(usable.h * share + 1e-9);
    const double k = std::min(maxW / pictureW, maxH / pictureH);
    // Rounded down, so the window never passes the share it was given.
    const int w = std::max(1, static_cast<int>(std::floor(pictureW * k + 1e-9)));
    const int h = std::max(1, static_cast<int>(std::floor(pictureH * k + 1e-9)));
    return {usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2, w, h};
}

std::optional<WindowRect> RestoreWindow(const WindowRect& saved, const std::vector<WindowRect>& usable) {
    if (saved.w <= 0 || saved.h <= 0) return std::nullopt;
    const WindowRect* best = nullptr;
    long long bestArea = 0;
    for (const WindowRect& u : usable)
        if (const long long a = Overlap(saved, u); a > bestArea) best = &u, bestArea = a;
    if (!best) return std::nullopt;
    WindowRect r = saved;
    r.w = std::min(r.w, best->w);
    r.h = std::min(r.h, best->h);
    // The size must be cut down first: std::clamp needs its upper bound not to be below the lower.
    r.x = std::clamp(r.x, best->x, best->x + best->w - r.w);
    r.y = std::clamp(r.y, best->y, best->y + best->h - r.h);
    return r;
}

}  // namespace eng
