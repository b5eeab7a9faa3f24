// A window drawn by SDL's software renderer (SDL's dummy video driver: no display needed): the
// shortcuts it takes over a headless picture land the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "shot.h"

namespace eng {
namespace {

constexpr int kW = 180, kH = 320;  // 32 screen pixels per world unit with orthographicSize 5

using test::Rgb;

class SoftwareWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver) oldDriver_ = driver;
        hadDriver_ = driver != nullptr;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        rt.AddSubsystem(&render);
        std::string error;
        if (!render.Open({RENDER_TEST_ASSETS, kW, kH, false, true}, error)) GTEST_SKIP() << "no dummy window: " << error;
        if (!render.softwareWindow() || render.pixelScale() != 1.f) GTEST_SKIP() << "not a software window at scale 1";
        GameObject& cam = rt.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition({0.f, 0.f, -10.f});
        Camera& c = cam.AddComponent<Camera>();
        c.orthographicSize = 5.f;
        c.backgroundColor = {0.2f, 0.2f, 0.2f, 1.f};
        png = (std::filesystem::path(::testing::TempDir()) /
               (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"))
                  .string();
    }
    void TearDown() override {
        render.Close();
        std::filesystem::remove(png);
        unsetenv("SDL_RENDER_DRIVER");
        if (hadDriver_)
            setenv("SDL_VIDEODRIVER", oldDriver_.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        Log::SetEcho(true);
    }

    // The window's picture, read back as a screenshot.
    void Shoot() { shot.Take(render, png, kW, kH); }
    Rgb At(int x, int y) const { return shot.At(x, y); }
    void ExpectAt(int x, int y, Rgb want, int tolerance, const char* what) const {
        shot.ExpectAt(x, y, want, tolerance, what);
    }
    // The quadrants' centres around the screen point (cx, cy), the picture turned `degrees`
    // counter-clockwise: red top-left, green top-right, blue bottom-left, white bottom-right.
    void ExpectQuadrants(int cx, int cy, float degrees, const char* what) const {
        const float a = degrees * 0.017453292f;
        const struct {
            float x, y;
            Rgb colour;
        } quadrants[] = {{-16, -16, {255, 0, 0}}, {16, -16, {0, 255, 0}}, {-16, 16, {0, 0, 255}}, {16, 16, {255, 255, 255}}};
        for (const auto& q : quadrants) {
            // Screen y runs down: a counter-clockwise turn on the screen.
            const float x = q.x * std::cos(a) + q.y * std::sin(a), y = -q.x * std::sin(a) + q.y * std::cos(a);
            ExpectAt(cx + static_cast<int>(std::lround(x)), cy + static_cast<int>(std::lround(y)), q.colour, 3, what);
        }
    }

    RenderSystem render;  // outlives the runtime
    Runtime rt;
    std::string png;
    test::Shot shot;
    std::string oldDriver_;
    bool hadDriver_ = false;
};

// SDL's software renderer would turn the picture anew at every draw: the window keeps one copy
// per step of the turn, and draws it where the turn puts the picture.
TEST_F(SoftwareWindowTest, ARotatedSpriteIsDrawnFromTurnedCopiesMadeOncePerStep) {
    GameObject& o = rt.CreateObject("turned");
    o.transform().SetPosition({0.f, 0.f, 0.f});  // centre (90, 160)
    SpriteRenderer& s = o.AddComponent<SpriteRenderer>();
    s.sprite = {"quadrants", {2.f, 2.f}};  // 64 x 64 px
    o.transform().SetRotation(30.f);
    Shoot();
    EXPECT_EQ(render.turnsMade(), 1u);
    ExpectQuadrants(90, 160, 30.f, "turned 30 degrees");
    Shoot();
    EXPECT_EQ(render.turnsMade(), 1u) << "the same turn again: the copy kept";
    o.transform().SetRotation(75.f);
    Shoot();
    EXPECT_EQ(render.turnsMade(), 2u);
    ExpectQuadrants(90, 160, 75.f, "turned 75 degrees");
    o.transform().SetRotation(30.f);
    Shoot();
    EXPECT_EQ(render.turnsMade(), 2u) << "back to a turn already made";
    ExpectQuadrants(90, 160, 30.f, "turned back to 30 degrees");

    // A picture declared round is drawn upright however its object turns (quadrants are not
    // round: the upright draw shows).
    s.round = true;
    Shoot();
    EXPECT_EQ(render.turnsMade(), 2u);
    ExpectQuadrants(90, 160, 0.f, "a round picture, upright");
}

// A translucent rectangle blended as copies of an opaque tile lands as SDL's blended fill does,
// within a level, to its edges.
TEST_F(SoftwareWindowTest, ABlendedRectangleMatchesTheFill) {
    bool drawn = false;
    render.AddOverlay([&](RenderSystem& r) {
        if (r.probe()) return;
        drawn = r.BlendRect({10.f, 20.f, 300.f, 290.f}, {255, 0, 0, 100});  // crosses the picture's right edge
        SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r.sdl(), 255, 0, 0, 100);
        const SDL_FRect fill{0.f, 0.f, 10.f, 320.f};  // beside it, the fill itself
        SDL_RenderFillRectF(r.sdl(), &fill);
    });
    Shoot();
    ASSERT_TRUE(drawn);
    const Rgb blended = At(5, 100);
    for (const auto& [x, y] : {std::pair{10, 20}, {100, 100}, {179, 309}, {150, 300}})
        ExpectAt(x, y, blended, 1, "blended over the background");
    ExpectAt(9, 10, blended, 1, "the fill beside");
    ExpectAt(100, 19, {51, 51, 51}, 0, "above the rectangle");
    ExpectAt(100, 310, {51, 51, 51}, 0, "below the rectangle");
}

}  // namespace
}  // namespace eng
