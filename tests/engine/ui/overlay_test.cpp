// The UI drawn through the RenderSystem: its overlay lands in screen pixels over the world, with
// sprites from the texture cache.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

namespace {

// The pixel is copied as four raw bytes, so the surface must use 32 bits per pixel; its own format
// then splits the value into channels. Neither x nor y is checked against the surface size.
SDL_Color PixelAt(const SDL_Surface* s, int x, int y) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4, 4);
    SDL_Color c;
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

TEST(UIOverlay, DrawsSpritesAndTextsInScreenPixels) {
    eng::Log::SetEcho(false);
    eng::RenderSystem render;
    // Declared after the render system it points to and before the runtime that lists both, so
    // destruction runs in the order runtime, UI, render system.
    eng::UISystem ui(&render);
    eng::Runtime rt;
    rt.AddSubsystem(&render);
    rt.AddSubsystem(&ui);
    std::string error;
    ASSERT_TRUE(render.Open({UI_TEST_ASSETS, 360, 640, true}, error)) << error;

    auto& canvas = rt.CreateObject("canvas");
    canvas.AddComponent<eng::Canvas>();
    // A 540×960 reference-pixel image in the top-left quarter: screen (0,0)–(180,320).
    auto& pic = rt.CreateObject("pic", &canvas);
    auto& r = pic.AddComponent<eng::RectTransform>();
    r.anchorMin = r.anchorMax = r.pivot = {0, 1};
    r.sizeDelta = {540, 960};
    auto& img = pic.AddComponent<eng::Image>();
    img.sprite = {"square", {100, 100}};
    img.color = {1.f, 0.f, 1.f, 1.f};  // tint: the white half turns magenta, the green half black
    // A text over the bottom half.
    auto& label = rt.CreateObject("label", &canvas);
    auto& lr = label.AddComponent<eng::RectTransform>();
    // Anchors spanning (0,0) to (1,0.5) with a zero sizeDelta make the rectangle exactly the lower
    // half, screen rows 320 to 639, which the yellow count below scans.
    lr.anchorMin = {0, 0};
    lr.anchorMax = {1, 0.5f};
    lr.sizeDelta = {0, 0};
    auto& text = label.AddComponent<eng::Text>();
    text.text = "OK";
    text.fontSize = 300;
    text.color = {1.f, 1.f, 0.f, 1.f};
    rt.Frame(1.0 / 60.0);

    ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    const SDL_Surface* s = render.offscreenSurface();
    ASSERT_NE(s, nullptr);
    // The image is 180 pixels wide, so 45 and 135 fall in the middle of its two halves, while 270
    // lies beyond its right edge.
    const SDL_Color left = PixelAt(s, 45, 160), right = PixelAt(s, 135, 160), outside = PixelAt(s, 270, 160);
    EXPECT_GT(left.r, 200);
    EXPECT_LT(left.g, 60);
    EXPECT_GT(left.b, 200);
    EXPECT_LT(right.r + right.g + right.b, 60);
    // Only magenta is ruled out here; any other backdrop colour passes.
    EXPECT_FALSE(outside.r > 200 && outside.b > 200 && outside.g < 60) << "the image stays in its rectangle";

    int yellow = 0;
    for (int y = 320; y < 640; ++y)
        for (int x = 0; x < 360; ++x) {
            const SDL_Color c = PixelAt(s, x, y);
            yellow += c.r > 200 && c.g > 200 && c.b < 60;
        }
    EXPECT_GT(yellow, 500) << "the text is drawn in the lower half";
    EXPECT_EQ(ui.rasterizations(), 1u);
    // Nothing changed since the first draw, so this one must reuse the text picture and leave the
    // count at 1.
    ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    EXPECT_EQ(ui.rasterizations(), 1u);
}

}  // namespace
