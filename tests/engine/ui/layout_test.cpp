// Rect layout: anchors, pivots, sizes, offsets, nesting and scale, as screen rectangles at the
// game's 9:16 picture sizes.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

namespace {

using eng::GameObject;
using eng::RectTransform;
using eng::Vec2;

// Rectangles in reference pixels of the 1080×1920 canvas, top-left origin (as the dump shows
// them at 1080×1920).
struct RefRect {
    float x, y, w, h;
};

// Anchors, pivot and pos have y pointing up, while the expected RefRect has y pointing down from
// the top, so the cases below flip y when they work out their numbers.
RectTransform& Rt(GameObject& o, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 size, Vec2 pos) {
    auto& rt = o.AddComponent<RectTransform>();
    rt.anchorMin = aMin;
    rt.anchorMax = aMax;
    rt.pivot = pivot;
    rt.sizeDelta = size;
    rt.anchoredPosition = pos;
    return rt;
}

// One row of the table: build runs afresh for each picture size, and want is scaled to that size
// before the comparison.
struct LayoutCase {
    const char* name;
    // Builds the element under `canvas` and returns the object whose rectangle is checked.
    std::function<GameObject&(eng::Runtime&, GameObject& canvas)> build;
    RefRect want;
};

const LayoutCase kCases[] = {
    {"centred", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& o = rt.CreateObject("e", &c);
         // The centre pivot sits on the canvas centre (540, 960), so the left edge is 540 - 100 =
         // 440 and the top is 960 - 50 = 910.
         Rt(o, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {200, 100}, {0, 0});
         return o;
     }, {440, 910, 200, 100}},
    {"bottom-left corner, offset up and right", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& o = rt.CreateObject("e", &c);
         // The bottom edge is 20 above the canvas bottom, so the top is 1920 - 20 - 50 = 1850.
         Rt(o, {0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20});
         return o;
     }, {10, 1850, 100, 50}},
    {"top-right corner, offset in", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& o = rt.CreateObject("e", &c);
         Rt(o, {1, 1}, {1, 1}, {1, 1}, {300, 120}, {-40, -60});
         return o;
     }, {740, 60, 300, 120}},
    {"stretched, inset", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& o = rt.CreateObject("e", &c);
         // With the anchors apart, sizeDelta is added to the span between them: 1080 - 100 = 980
         // and 1920 - 200 = 1720. The centre pivot splits the inset evenly, 50 at each side and
         // 100 at top and bottom.
         Rt(o, {0, 0}, {1, 1}, {.5f, .5f}, {-100, -200}, {0, 0});
         return o;
     }, {50, 100, 980, 1720}},
    {"top strip, pivot on its top edge", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& o = rt.CreateObject("e", &c);
         Rt(o, {0, 1}, {1, 1}, {.5f, 1}, {0, 150}, {0, 0});
         return o;
     }, {0, 0, 1080, 150}},
    {"half-width band above the middle", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& o = rt.CreateObject("e", &c);
         // The anchors span 540, plus 20 makes 560, centred on x = 540. The bottom edge is 960 +
         // 100 = 1060 up, so the top is 1920 - 1060 - 80 = 780.
         Rt(o, {.25f, .5f}, {.75f, .5f}, {.5f, 0}, {20, 80}, {0, 100});
         return o;
     }, {260, 780, 560, 80}},
    {"scaled about a corner pivot", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& o = rt.CreateObject("e", &c);
         Rt(o, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, {0, 0});
         // The scale leaves the pivot, here the bottom-left corner at the canvas centre, where it
         // is: the rect grows right to 400 and its height drops to 50, so the top is 960 - 50 =
         // 910.
         o.transform().SetLocalScale({2.f, .5f, 1.f});
         return o;
     }, {540, 910, 400, 50}},
    {"child in the corner of an inset panel", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& panel = rt.CreateObject("panel", &c);
         Rt(panel, {0, 0}, {1, 1}, {.5f, .5f}, {-100, -200}, {0, 0});
         auto& o = rt.CreateObject("e", &panel);
         // Anchors refer to the parent's rect, not the canvas: the panel's bottom edge is at 1820
         // from the top, so this top is 1820 - 100 = 1720.
         Rt(o, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {0, 0});
         return o;
     }, {50, 1720, 100, 100}},
    {"child of a half-scaled panel", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& panel = rt.CreateObject("panel", &c);
         Rt(panel, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {400, 400}, {0, 0});
         panel.transform().SetLocalScale({.5f, .5f, 1.f});
         auto& o = rt.CreateObject("e", &panel);
         // The panel's scale applies to the child as well. The panel shrinks to 200 about its
         // centre, which puts its top-right corner at (640, 860), and the child's 100 becomes 50,
         // so x is 590.
         Rt(o, {1, 1}, {1, 1}, {1, 1}, {100, 100}, {0, 0});
         return o;
     }, {590, 860, 50, 50}},
    {"object without a rect fills its parent", [](eng::Runtime& rt, GameObject& c) -> GameObject& {
         auto& panel = rt.CreateObject("panel", &c);
         Rt(panel, {0, 0}, {0, 0}, {0, 0}, {300, 200}, {100, 100});
         // No RectTransform is added to group or to e, so the panel's rect must pass down through
         // two levels.
         auto& group = rt.CreateObject("group", &panel);
         auto& o = rt.CreateObject("e", &group);
         o.AddComponent<eng::Image>();
         return o;
     }, {100, 1620, 300, 200}},
};

TEST(UILayout, AnchorsPivotsAndScaleGiveScreenRects) {
    eng::Log::SetEcho(false);
    for (const int width : {720, 1080}) {
        // Multiplying first keeps the integer arithmetic exact: 720 * 16 / 9 is 1280, whereas 16 /
        // 9 alone would truncate to 1.
        const int height = width * 16 / 9;
        const float s = width / 1080.f;
        for (const LayoutCase& c : kCases) {
            // Declared before the runtime it is added to, so it is destroyed after it. A new pair
            // for each case keeps one case's objects out of the next.
            eng::UISystem ui;
            ui.SetPictureSize(width, height);
            eng::Runtime rt;
            rt.AddSubsystem(&ui);
            auto& canvas = rt.CreateObject("canvas");
            canvas.AddComponent<eng::Canvas>();
            GameObject& e = c.build(rt, canvas);

            float x = -1, y = -1, w = -1, h = -1;
            bool answered = false;
            // Takes the first component that reports a rectangle, since the cases differ in which
            // components their element has. No frame is run first, so the rectangle has to be
            // available straight after building.
            for (const auto& comp : e.components())
                if (comp->ScreenRect(x, y, w, h)) {
                    answered = true;
                    break;
                }
            ASSERT_TRUE(answered) << c.name;
            // The tolerance grows with the picture: 0.72 pixels at width 720 and 1.08 at 1080.
            const float tol = 1e-3f * width;
            EXPECT_NEAR(x, c.want.x * s, tol) << c.name << " at " << width;
            EXPECT_NEAR(y, c.want.y * s, tol) << c.name << " at " << width;
            EXPECT_NEAR(w, c.want.w * s, tol) << c.name << " at " << width;
            EXPECT_NEAR(h, c.want.h * s, tol) << c.name << " at " << width;
        }
    }
}

TEST(UILayout, OnlyObjectsUnderACanvasHaveARect) {
    eng::UISystem ui;
    ui.SetPictureSize(720, 1280);
    eng::Runtime rt;
    rt.AddSubsystem(&ui);
    auto& loose = rt.CreateObject("loose");
    // Has a RectTransform but no canvas above it, so there is nothing to place it against.
    auto& rt1 = loose.AddComponent<RectTransform>();
    float x, y, w, h;
    EXPECT_FALSE(rt1.ScreenRect(x, y, w, h));

    // A hidden element still has its place (the dump and `click` rely on it).
    auto& canvas = rt.CreateObject("canvas");
    canvas.AddComponent<eng::Canvas>();
    auto& hidden = rt.CreateObject("hidden", &canvas);
    // At 2/3 screen pixel per reference pixel, 108 by 192 becomes 72 by 128, and the top lands at
    // 1280 - 128 = 1152.
    auto& rt2 = Rt(hidden, {0, 0}, {0, 0}, {0, 0}, {108, 192}, {0, 0});
    hidden.SetActive(false);
    ASSERT_TRUE(rt2.ScreenRect(x, y, w, h));
    EXPECT_NEAR(x, 0.f, 1e-3f);
    EXPECT_NEAR(y, 1280.f - 128.f, 1e-3f);
    EXPECT_NEAR(w, 72.f, 1e-3f);
}

}  // namespace
