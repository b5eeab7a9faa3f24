// Where the picture sits in the window: the picture keeps its aspect ratio and is centred, with
// bars on the two sides that are left over (letterboxing).
//
// Three coordinate spaces meet here:
//   window  SDL's window coordinates (mouse events), origin top-left;
//   output  the renderer's pixels (larger than window coordinates on high-DPI displays);
//   screen  the picture's own pixels, pictureW x pictureH, origin top-left: what the game, the UI
//           and InputSystem call screen pixels.
#pragma once

#include "engine/core/types.h"

namespace eng {

struct ViewLayout {
    int windowW = 0, windowH = 0;    // window coordinates
    int outputW = 0, outputH = 0;    // output pixels
    int pictureW = 0, pictureH = 0;  // screen pixels
    // The picture's rectangle in output pixels (whole pixels, so the bars have crisp edges).
    int viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
    // Output pixels per screen pixel.
    float scale = 1.f;

    // A picture of pictureW x pictureH fitted into a window whose renderer has outputW x outputH
    // pixels. Degenerate sizes (0 or less) give a scale of 1 and an empty viewport.
    static ViewLayout Fit(int windowW, int windowH, int outputW, int outputH, int pictureW, int pictureH);

    // Window point to screen pixels. Points on the bars land outside [0, pictureW) x [0, pictureH).
    Vec2 WindowToScreen(Vec2 window) const;
    Vec2 ScreenToWindow(Vec2 screen) const;
    bool InPicture(Vec2 screen) const {
        return screen.x >= 0.f && screen.y >= 0.f && screen.x < pictureW && screen.y < pictureH;
    }
};

}  // namespace eng
