// Where the desktop window opens: fitted to a display, or restored onto the displays of now.
#include <gtest/gtest.h>

#include "engine/render/window_placement.h"

namespace eng {
namespace {

TEST(FitWindow, TakesThePictureAspectWithinNinetyPercentOfTheUsableArea) {
    struct Case {
        const char* display;
        WindowRect usable;
        int pictureW, pictureH;
        WindowRect want;
    } cases[] = {
        // A laptop's 1920x1080 without and with a 40 px panel: the height binds.
        {"1080p", {0, 0, 1920, 1080}, 720, 1280, {687, 54, 546, 972}},
        {"1080p with a panel", {0, 40, 1920, 1040}, 720, 1280, {697, 92, 526, 936}},
        {"1366x768 minus a panel", {0, 0, 1366, 728}, 720, 1280, {499, 36, 368, 655}},
        // A portrait screen: both sides reach 90 % at once.
        {"portrait 1080x1920", {0, 0, 1080, 1920}, 720, 1280, {54, 96, 972, 1728}},
        // A narrow strip: the width binds.
        {"narrow", {0, 0, 400, 1600}, 720, 1280, {20, 480, 360, 640}},
        // A second display right of the first: centred on it, not on the desktop's origin.
        {"second display", {1920, 0, 2560, 1440}, 720, 1280, {2835, 72, 729, 1296}},
        // Another picture size keeps its own aspect.
        {"square picture", {0, 0, 1920, 1080}, 500, 500, {474, 54, 972, 972}},
    };
    for (const Case& c : cases) {
        const WindowRect r = FitWindow(c.usable, c.pictureW, c.pictureH);
        EXPECT_EQ(r, c.want) << c.display << ": got " << r.x << "," << r.y << " " << r.w << "x" << r.h;
        EXPECT_LE(r.w, 0.9 * c.usable.w + 1e-6) << c.display;
        EXPECT_LE(r.h, 0.9 * c.usable.h + 1e-6) << c.display;
        EXPECT_NEAR(static_cast<double>(r.w) / r.h, static_cast<double>(c.pictureW) / c.pictureH, 0.004) << c.display;
    }
}

TEST(FitWindow, DegenerateAreaGivesThePictureSize) {
    EXPECT_EQ(FitWindow({10, 20, 0, 0}, 720, 1280), (WindowRect{10, 20, 720, 1280}));
}

TEST(RestoreWindow, KeepsAWindowOnADisplayAndBringsBackOneThatIsNot) {
    const std::vector<WindowRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        const char* what;
        WindowRect saved;
        std::optional<WindowRect> want;
    } cases[] = {
        {"inside the first", {100, 50, 600, 900}, WindowRect{100, 50, 600, 900}},
        {"on the second", {2000, 100, 500, 800}, WindowRect{2000, 100, 500, 800}},
        {"hanging off the right edge", {3000, 100, 500, 800}, WindowRect{2700, 100, 500, 800}},
        {"above the top", {100, -300, 600, 900}, WindowRect{100, 0, 600, 900}},
        {"taller than its display", {1900, 10, 400, 1900}, WindowRect{1920, 0, 400, 1024}},
        {"on a display since unplugged", {-2000, 0, 600, 900}, std::nullopt},
        {"of no size", {100, 100, 0, 900}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<WindowRect> r = RestoreWindow(c.saved, two);
        ASSERT_EQ(r.has_value(), c.want.has_value()) << c.what;
        if (r) {
            EXPECT_EQ(*r, *c.want) << c.what << ": got " << r->x << "," << r->y << " " << r->w << "x" << r->h;
        }
    }
    EXPECT_FALSE(RestoreWindow({0, 0, 100, 100}, {}));
}

}  // namespace
}  // namespace eng
