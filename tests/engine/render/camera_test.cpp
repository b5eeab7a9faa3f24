// Camera conversions and the window-to-picture letterbox, round trip by round trip.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/view_layout.h"

namespace eng {
namespace {

struct Shape {
    const char* name;
    int pictureW, pictureH;  // --size
    int windowW, windowH;    // window coordinates
    int dpi;                 // output pixels per window coordinate
};

// Pictures of 9:16, 9:19.5 and 3:4, each in windows of the other shapes (bars on the sides or at
// top and bottom) and on a high-DPI display.
const Shape kShapes[] = {
    {"9x16 in 9x16", 720, 1280, 720, 1280, 1},    {"9x16 in 9x19.5", 720, 1280, 720, 1560, 1},
    {"9x16 in 3x4", 720, 1280, 960, 1280, 1},     {"9x16 in 3x4 hidpi", 720, 1280, 480, 640, 2},
    {"9x19.5 in 9x16", 720, 1560, 720, 1280, 1},  {"9x19.5 in 3x4", 720, 1560, 1200, 1600, 1},
    {"3x4 in 9x16", 960, 1280, 720, 1280, 1},     {"3x4 in 9x19.5 hidpi", 960, 1280, 360, 780, 2},
    {"9x16 in landscape", 720, 1280, 1920, 1080, 1},
};

TEST(ViewLayout, PictureKeepsItsShapeCentredBetweenBars) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        const ViewLayout l =
            ViewLayout::Fit(s.windowW, s.windowH, s.windowW * s.dpi, s.windowH * s.dpi, s.pictureW, s.pictureH);
        const float pictureAspect = static_cast<float>(s.pictureW) / s.pictureH;
        EXPECT_NEAR(static_cast<float>(l.viewportW) / l.viewportH, pictureAspect, 2.f / l.viewportH);
        // One side fills the output; the bars on the other are equal to a pixel.
        EXPECT_TRUE(l.viewportW == l.outputW || l.viewportH == l.outputH);
        EXPECT_LE(std::abs((l.outputW - l.viewportW - l.viewportX) - l.viewportX), 1);
        EXPECT_LE(std::abs((l.outputH - l.viewportH - l.viewportY) - l.viewportY), 1);
        // The picture's corners are the viewport's corners, in window coordinates.
        const Vec2 tl = l.ScreenToWindow({0.f, 0.f});
        const Vec2 br = l.ScreenToWindow({static_cast<float>(s.pictureW), static_cast<float>(s.pictureH)});
        EXPECT_NEAR(tl.x, static_cast<float>(l.viewportX) / s.dpi, 1e-3f);
        EXPECT_NEAR(tl.y, static_cast<float>(l.viewportY) / s.dpi, 1e-3f);
        EXPECT_NEAR(br.x, static_cast<float>(l.viewportX + l.viewportW) / s.dpi, 1e-3f);
        EXPECT_NEAR(br.y, static_cast<float>(l.viewportY + l.viewportH) / s.dpi, 1e-3f);
        // A point on a bar is outside the picture.
        if (l.viewportX > 1) {
            EXPECT_FALSE(l.InPicture(l.WindowToScreen({0.5f, 0.5f * s.windowH})));
        }
        if (l.viewportY > 1) {
            EXPECT_FALSE(l.InPicture(l.WindowToScreen({0.5f * s.windowW, 0.5f})));
        }
        EXPECT_TRUE(l.InPicture(l.WindowToScreen({0.5f * s.windowW, 0.5f * s.windowH})));
    }
}

TEST(Camera, ConversionsRoundTripThroughTheLetterbox) {
    Runtime rt;
    GameObject& o = rt.CreateObject("cam");
    o.transform().SetPosition({3.f, -2.f, -10.f});
    Camera& cam = o.AddComponent<Camera>();
    cam.orthographicSize = 5.6f;
    const Vec2 windowPoints[] = {{0.1f, 0.2f}, {0.5f, 0.5f}, {0.93f, 0.07f}, {0.3f, 0.99f}};
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        cam.SetScreenSizeForTests(s.pictureW, s.pictureH);
        const ViewLayout l =
            ViewLayout::Fit(s.windowW, s.windowH, s.windowW * s.dpi, s.windowH * s.dpi, s.pictureW, s.pictureH);
        for (Vec2 f : windowPoints) {
            const Vec2 window{f.x * s.windowW, f.y * s.windowH};
            const Vec2 screen = l.WindowToScreen(window);
            const Vec3 world = cam.ScreenToWorldPoint({screen.x, screen.y, 10.f});
            EXPECT_NEAR(world.z, 0.f, 1e-5f);  // depth 10 in front of a camera at z -10
            const Vec3 viewport = cam.WorldToViewportPoint(world);
            const Vec3 world2 = cam.ViewportToWorldPoint(viewport);
            const Vec3 screen2 = cam.WorldToScreenPoint(world2);
            EXPECT_NEAR(screen2.z, 10.f, 1e-4f);
            const Vec3 viaViewport = cam.ScreenToViewportPoint({screen.x, screen.y, 0.f});
            EXPECT_NEAR(viaViewport.x, viewport.x, 1e-5f);
            EXPECT_NEAR(viaViewport.y, viewport.y, 1e-5f);
            const Vec2 window2 = l.ScreenToWindow({screen2.x, screen2.y});
            EXPECT_NEAR(window2.x, window.x, 1e-2f);
            EXPECT_NEAR(window2.y, window.y, 1e-2f);
        }
        // Fixed points: the view's centre is the camera; its top edge is orthographicSize above;
        // viewport (0, 0) is the picture's bottom-left corner.
        const Vec3 centre = cam.ViewportToWorldPoint({0.5f, 0.5f, 0.f});
        EXPECT_NEAR(centre.x, 3.f, 1e-5f);
        EXPECT_NEAR(centre.y, -2.f, 1e-5f);
        EXPECT_NEAR(cam.ScreenToWorldPoint({0.f, 0.f, 0.f}).y, -2.f + 5.6f, 1e-4f);
        const Vec3 bl = cam.ViewportToScreenPoint({0.f, 0.f, 0.f});
        EXPECT_NEAR(bl.x, 0.f, 1e-4f);
        EXPECT_NEAR(bl.y, static_cast<float>(s.pictureH), 1e-3f);
        const float halfWidth = 5.6f * s.pictureW / s.pictureH;
        EXPECT_NEAR(cam.ViewportToWorldPoint({1.f, 1.f, 0.f}).x, 3.f + halfWidth, 1e-4f);
    }
}

TEST(Camera, MainPrefersTheTaggedActiveCamera) {
    RenderSystem render;
    Runtime rt;
    rt.AddSubsystem(&render);
    GameObject& a = rt.CreateObject("a");
    Camera& ca = a.AddComponent<Camera>();
    GameObject& b = rt.CreateObject("b");
    b.tag = "MainCamera";
    Camera& cb = b.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &cb);
    b.SetActive(false);
    EXPECT_EQ(Camera::main(), &ca);
    ca.SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    b.SetActive(true);
    rt.Destroy(b);
    rt.Frame(1.0 / 60);
    EXPECT_EQ(Camera::main(), nullptr);
    ca.SetEnabled(true);
    EXPECT_EQ(Camera::main(), &ca);
}

}  // namespace
}  // namespace eng
