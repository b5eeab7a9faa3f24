/*
 * Fits a fixed-size picture into the renderer's output and converts points between window and
 * picture coordinates. Fit fills in the sizes and the viewport; both conversions read those fields
 * and go through output pixels as the middle step. On an empty viewport they return the point
 * unchanged.
 */
#include "engine/render/view_layout.h"

#include <algorithm>
#include <cmath>

namespace eng {

ViewLayout ViewLayout::Fit(int windowW, int windowH, int outputW, int outputH, int pictureW, int pictureH) {
    ViewLayout l;
    l.windowW = windowW;
    l.windowH = windowH;
    l.outputW = outputW;
    l.outputH = outputH;
    l.pictureW = pictureW;
    l.pictureH = pictureH;
    if (outputW <= 0 || outputH <= 0 || pictureW <= 0 || pictureH <= 0) return l;
    const float sx = static_cast<float>(outputW) / static_cast<float>(pictureW);
    const float sy = static_cast<float>(outputH) / static_cast<float>(pictureH);
    // The smaller ratio keeps both sides inside the output. A 1080x1920 picture in 1920x1080
    // output has ratios 1.78 and 0.5625, so 0.5625 wins: the height is 1080, the width 607.5
    // rounds to 608, and viewportX is 656.
    l.scale = std::min(sx, sy);
    // The fitted side fills the output exactly; the other is rounded to whole pixels and centred.
    if (sx <= sy) {
        l.viewportW = outputW;
        l.viewportH = std::clamp(static_cast<int>(std::lround(pictureH * l.scale)), 1, outputH);
    } else {
        l.viewportH = outputH;
        l.viewportW = std::clamp(static_cast<int>(std::lround(pictureW * l.scale)), 1, outputW);
    }
    l.viewportX = (outputW - l.viewportW) / 2;
    l.viewportY = (outputH - l.viewportH) / 2;
    return l;
}

Vec2 ViewLayout::WindowToScreen(Vec2 window) const {
    if (windowW <= 0 || windowH <= 0 || viewportW <= 0 || viewportH <= 0) return window;
    const float ox = window.x * static_cast<float>(outputW) / static_cast<float>(windowW);
    const float oy = window.y * static_cast<float>(outputH) / static_cast<float>(windowH);
    // Per-axis scale of the rounded viewport, so the picture's far edge maps exactly to its size.
    return {(ox - viewportX) * static_cast<float>(pictureW) / static_cast<float>(viewportW),
            (oy - viewportY) * static_cast<float>(pictureH) / static_cast<float>(viewportH)};
}

Vec2 ViewLayout::ScreenToWindow(Vec2 screen) const {
    // The picture size needs no test of its own: Fit leaves the viewport empty unless both picture
    // sides are positive.
    if (windowW <= 0 || windowH <= 0 || viewportW <= 0 || viewportH <= 0 || outputW <= 0 || outputH <= 0)
        return screen;
    const float ox = viewportX + screen.x * static_cast<float>(viewportW) / static_cast<float>(pictureW);
    const float oy = viewportY + screen.y * static_cast<float>(viewportH) / static_cast<float>(pictureH);
    return {ox * static_cast<float>(windowW) / static_cast<float>(outputW),
            oy * static_cast<float>(windowH) / static_cast<float>(outputH)};
}

}  // namespace eng
