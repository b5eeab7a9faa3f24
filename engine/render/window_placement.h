// Where a desktop window opens: fitted to the display the first time, then where the player left
// it. Sizes and positions are SDL's window coordinates (desktop coordinates, not output pixels).
#pragma once

#include <optional>
#include <vector>

namespace eng {

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

// The window as the player left it: the rectangle it has when neither full screen nor maximized,
// and whether it was full screen.
struct WindowPlacement {
    WindowRect rect;
    bool fullscreen = false;
    bool operator==(const WindowPlacement&) const = default;
};

// Share of the usable area a fitted window takes at most, on its tighter side (room is left for
// the title bar and the window's frame).
constexpr double kWindowFitShare = 0.9;

// The largest window of the picture's aspect (pictureW:pictureH) within `share` of `usable` on
// both sides, centred in it. Degenerate input gives the picture's own size at usable's origin.
WindowRect FitWindow(const WindowRect& usable, int pictureW, int pictureH, double share = kWindowFitShare);

// A remembered window made to suit the displays of now (their usable areas): on the display it
// overlaps most, no larger than that display's usable area and moved wholly inside it. Nothing
// when it overlaps no display at all (a screen since unplugged) or its size is not positive.
std::optional<WindowRect> RestoreWindow(const WindowRect& saved, const std::vector<WindowRect>& usable);

}  // namespace eng
