// Headless screenshots of a small scene: sprites and lines land on known pixels in known colours.
// KEEP_SHOTS=1 (with TEST_TMPDIR) keeps the PNGs to look at.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/draw_context.h"
#include "engine/render/line_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/svg.h"
#include "shot.h"

namespace eng {
namespace {

constexpr int kW = 180, kH = 320;  // 32 screen pixels per world unit with orthographicSize 5

using test::Rgb;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        rt.AddSubsystem(&render);
        std::string error;
        ASSERT_TRUE(render.Open({RENDER_TEST_ASSETS, kW, kH, true}, error)) << error;
        GameObject& cam = rt.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition({0.f, 0.f, -10.f});
        Camera& c = cam.AddComponent<Camera>();
        c.orthographicSize = 5.f;
        c.backgroundColor = {0.2f, 0.2f, 0.2f, 1.f};  // 51, 51, 51
        png = (std::filesystem::path(::testing::TempDir()) /
               (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png"))
                  .string();
    }
    void TearDown() override {
        if (!std::getenv("KEEP_SHOTS")) std::filesystem::remove(png);
        Log::SetEcho(true);
    }

    SpriteRenderer& AddSprite(const char* name, const char* asset, Vec2 size, Vec3 at, GameObject* parent = nullptr) {
        GameObject& o = rt.CreateObject(name, parent);
        o.transform().SetPosition(at);
        SpriteRenderer& s = o.AddComponent<SpriteRenderer>();
        s.sprite = {asset, size};
        return s;
    }
    LineRenderer& AddLine(const char* name, std::initializer_list<Vec3> points, float width, Color colour) {
        LineRenderer& l = rt.CreateObject(name).AddComponent<LineRenderer>();
        l.SetPositionCount(static_cast<int>(points.size()));
        int i = 0;
        for (Vec3 p : points) l.SetPosition(i++, p);
        l.startWidth = l.endWidth = width;
        l.startColor = l.endColor = colour;
        return l;
    }

    // Takes the screenshot and reads the PNG back, as a viewer would.
    void Shoot() { shot.Take(render, png, kW, kH); }
    Rgb At(int x, int y) const { return shot.At(x, y); }
    void ExpectAt(int x, int y, Rgb want, const char* what) const { shot.ExpectAt(x, y, want, 3, what); }

    RenderSystem render;  // outlives the runtime
    Runtime rt;
    std::string png;
    test::Shot shot;
};

constexpr Rgb kBg{51, 51, 51}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kYellow{255, 255, 0}, kCyan{0, 255, 255};

TEST_F(DrawTest, SpritesAndLinesLandOnKnownPixels) {
    // Quadrants picture, 2x2 units = 64x64 px: red top-left, green top-right, blue bottom-left,
    // white bottom-right.
    AddSprite("plain", "quadrants", {2.f, 2.f}, {-1.5f, 3.f, 0.f});  // centre (42, 64)
    AddSprite("flipped", "quadrants", {2.f, 2.f}, {1.5f, 3.f, 0.f}).flipX = true;  // centre (138, 64)
    SpriteRenderer& turned = AddSprite("turned", "quadrants", {2.f, 2.f}, {-1.5f, 0.f, 0.f});  // centre (42, 160)
    turned.transform().SetRotation(90.f);  // counter-clockwise: the top-left quadrant goes bottom-left
    // A parent's scale multiplies its child's: 1x1 unit drawn 2x1 units = 64x32 px around (138, 160).
    GameObject& parent = rt.CreateObject("parent");
    parent.transform().SetPosition({1.5f, 0.f, 0.f});
    parent.transform().SetLocalScale({2.f, 1.f, 1.f});
    AddSprite("scaledChild", "white", {1.f, 1.f}, {1.5f, 0.f, 0.f}, &parent).color = {1.f, 0.f, 0.f, 0.5f};
    // A turned child of an unevenly scaled parent is sheared: drawn as two triangles at (90, 112).
    GameObject& squash = rt.CreateObject("squash");
    squash.transform().SetPosition({0.f, 1.5f, 0.f});
    squash.transform().SetLocalScale({1.f, 0.5f, 1.f});
    SpriteRenderer& sheared = AddSprite("sheared", "white", {0.5f, 0.5f}, {0.f, 1.5f, 0.f}, &squash);
    sheared.transform().SetLocalRotation(45.f);
    sheared.color = {0.f, 1.f, 0.f, 1.f};
    // Sorting order beats creation order: the red square (order 5, made first) is over the blue one.
    SpriteRenderer& top = AddSprite("top", "white", {1.f, 1.f}, {0.f, -2.5f, 0.f});  // centre (90, 240)
    top.color = {1.f, 0.f, 0.f, 1.f};
    top.sortingOrder = 5;
    AddSprite("under", "white", {2.f, 2.f}, {0.f, -2.5f, 0.f}).color = {0.f, 0.f, 1.f, 1.f};
    // A wider picture stretched into a square box keeps its halves at half the box each.
    AddSprite("stretched", "wide", {1.f, 1.f}, {2.f, -2.5f, 0.f});  // centre (154, 240)
    AddSprite("missing", "no_such_asset", {1.f, 1.f}, {0.f, 0.f, 0.f});
    AddSprite("broken", "broken", {1.f, 1.f}, {0.f, 0.f, 0.f});
    // A horizontal line 0.5 units (16 px) wide at y = -4 (screen row 288).
    AddLine("line", {{-2.5f, -4.f, 0.f}, {2.5f, -4.f, 0.f}}, 0.5f, {1.f, 1.f, 0.f, 1.f});
    // The rope's shape: its last vertex repeated, down screen column 10 from row 192 to 272.
    AddLine("rope", {{-2.5f, -1.f, 0.f}, {-2.5f, -3.5f, 0.f}, {-2.5f, -3.5f, 0.f}}, 0.25f, {0.f, 1.f, 1.f, 1.f});
    // Zero length: two vertices on one point, 1 unit wide, at screen (170, 208).
    AddLine("still", {{2.5f, -1.5f, 0.f}, {2.5f, -1.5f, 0.f}}, 1.f, {1.f, 0.f, 1.f, 1.f});
    Shoot();

    struct Probe {
        int x, y;
        Rgb want;
        const char* what;
    };
    const Probe probes[] = {
        {26, 48, kRed, "plain top-left"},        {58, 48, kGreen, "plain top-right"},
        {26, 80, kBlue, "plain bottom-left"},    {58, 80, kWhite, "plain bottom-right"},
        {5, 64, kBg, "left of plain"},           {122, 48, kGreen, "flipped top-left"},
        {154, 48, kRed, "flipped top-right"},    {122, 80, kWhite, "flipped bottom-left"},
        {26, 176, kRed, "turned bottom-left"},   {26, 144, kGreen, "turned top-left"},
        {58, 144, kWhite, "turned top-right"},   {108, 150, {153, 25, 25}, "scaled child, left end"},
        {168, 170, {153, 25, 25}, "scaled child, right end"}, {100, 160, kBg, "left of the scaled child"},
        {90, 240, kRed, "sorted on top"},        {64, 240, kBlue, "sorted under"},
        {143, 240, kRed, "stretched left half"}, {165, 240, kBlue, "stretched right half"},
        {90, 288, kYellow, "line centre"},       {12, 283, kYellow, "line near its end"},
        {90, 300, kBg, "beside the line"},       {4, 288, kBg, "beyond the line's end"},
        {10, 230, kCyan, "rope"},                {20, 230, kBg, "beside the rope"},
        {170, 208, kBg, "zero-length line"},     {90, 16, kBg, "empty top"},
        {90, 160, kBg, "missing and broken sprites draw nothing"}, {90, 112, kGreen, "sheared"},
        {90, 100, kBg, "above the sheared one"},
    };
    for (const Probe& p : probes) ExpectAt(p.x, p.y, p.want, p.what);
}

// One sweep removes many renderers at once (a scene's unload): the list is closed up in one
// pass, so the ones left must keep their creation order and the removed ones must all go.
TEST_F(DrawTest, RenderersLeftAfterABatchRemovalKeepTheirOrder) {
    const Color red{1.f, 0.f, 0.f, 1.f}, blue{0.f, 0.f, 1.f, 1.f};
    std::vector<SpriteRenderer*> under, over;
    for (int i = 0; i < 5; ++i)  // columns 1 unit wide, 32 px apart from x = 26
        (under.emplace_back(&AddSprite("under", "white", {1.f, 1.f}, {-2.f + i, 0.f, 0.f})))->color = blue;
    for (int i = 0; i < 5; ++i)
        (over.emplace_back(&AddSprite("over", "white", {1.f, 1.f}, {-2.f + i, 0.f, 0.f})))->color = red;
    rt.Destroy(over[0]->gameObject());
    rt.Destroy(under[1]->gameObject());
    rt.Destroy(over[2]->gameObject());
    rt.Destroy(over[4]->gameObject());
    rt.Destroy(rt.CreateObject("no renderer"));
    rt.Frame(1.0 / 60.0);
    AddSprite("new", "white", {1.f, 1.f}, {1.f, 0.f, 0.f}).color = {0.f, 1.f, 0.f, 1.f};  // over column 3
    Shoot();
    const Rgb want[] = {kBlue, kRed, kBlue, kGreen, kBlue};
    for (int i = 0; i < 5; ++i) ExpectAt(26 + 32 * i, 160, want[i], "column");
}

TEST_F(DrawTest, TexturesAreCachedAndRebuiltAfterADeviceReset) {
    AddSprite("a", "quadrants", {2.f, 2.f}, {0.f, 0.f, 0.f});
    AddSprite("b", "quadrants", {2.f, 2.f}, {0.f, 2.f, 0.f});  // same size: same texture
    int resets = 0;
    render.AddTextureResetListener([&] { ++resets; });
    Shoot();
    EXPECT_EQ(render.rasterizations(), 1u);
    Shoot();
    EXPECT_EQ(render.rasterizations(), 1u);  // nothing new to rasterize

    SDL_Event reset{};
    reset.type = SDL_RENDER_DEVICE_RESET;
    render.HandleEvent(reset);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(render.cachedTextures(), 0u);
    Shoot();
    EXPECT_EQ(render.rasterizations(), 2u);
    ExpectAt(90 - 16, 160 - 16, kRed, "after the reset");
}

TEST_F(DrawTest, APictureLargerThanTheScreenKeepsItsPlaceToTheEdges) {
    // Centred at screen (130, 240), far larger than the 180x320 picture: drawn at its size, and
    // too large for a texture of its size (scaled up from the largest one allowed).
    for (float units : {20.f, 30.f}) {
        SpriteRenderer& s = AddSprite("big", "quadrants", {units, units}, {1.25f, -2.5f, 0.f});
        Shoot();
        const struct {
            int x, y;
            Rgb want;
        } probes[] = {{0, 0, kRed},       {kW - 1, 0, kGreen},  {0, kH - 1, kBlue},   {kW - 1, kH - 1, kWhite},
                      {127, 237, kRed},   {133, 237, kGreen},   {127, 243, kBlue},    {133, 243, kWhite}};
        for (const auto& p : probes) ExpectAt(p.x, p.y, p.want, units == 20.f ? "at its size" : "scaled up");
        rt.Destroy(s.gameObject());
        rt.Frame(1.0 / 60.0);
    }
}

// A picture larger than the screen is kept in tiles, made only where they show: they meet
// without a seam, land where the picture whole would, and go once the picture is not drawn.
TEST_F(DrawTest, APictureLargerThanTheScreenIsDrawnFromTheTilesThatShow) {
    constexpr int kBigW = 1080, kBigH = 1920;
    std::string error;
    ASSERT_TRUE(render.Open({RENDER_TEST_ASSETS, kBigW, kBigH, true}, error)) << error;
    // 192 px per unit; 12 x 12 units = 2304 px square centred at screen (732, 1056): tiles of 512
    // texels start at x = -420, 92, 604 (1116 lies off the screen) and y = -96, 416, 928, 1440.
    rt.FindWithTag("MainCamera")->GetComponent<Camera>()->orthographicSize = 5.f;
    AddSprite("big", "quadrants", {12.f, 12.f}, {1.f, -0.5f, 0.f});
    ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    EXPECT_EQ(render.cachedTextures(), 12u) << "3 columns of 4 rows show; the rest is not made";
    const SDL_Surface* out = render.offscreenSurface();
    const auto at = [&](int x, int y) {
        const Uint32 p = static_cast<const Uint32*>(out->pixels)[y * (out->pitch / 4) + x];
        return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
    };
    const auto expect = [&](int x, int y, Rgb want, const char* what) {
        const Rgb got = at(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= 3 && std::abs(got.g - want.g) <= 3 && std::abs(got.b - want.b) <= 3)
            << what << " at (" << x << ", " << y << "): " << got.r << "," << got.g << "," << got.b;
    };
    // Either side of every seam inside one quadrant: the picture's colour, never the background.
    for (int x : {91, 92, 603, 604})
        for (int y : {100, 415, 416, 700}) expect(x, y, kRed, "across a seam");
    for (int y : {927, 928, 1439, 1440}) expect(400, y, y < 1056 ? kRed : kBlue, "across a seam");
    // The quadrants meet at the picture's centre, as they would whole.
    expect(731, 1055, kRed, "top-left of the centre");
    expect(732, 1055, kGreen, "top-right of the centre");
    expect(731, 1056, kBlue, "bottom-left of the centre");
    expect(732, 1056, kWhite, "bottom-right of the centre");

    rt.Find("big")->GetComponent<SpriteRenderer>()->SetEnabled(false);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    EXPECT_EQ(render.cachedTextures(), 0u) << "a big picture's tiles go soon after it is no longer drawn";
}

TEST_F(DrawTest, TexturesNoLongerDrawnAreFreed) {
    std::string error;
    SpriteRenderer& small = AddSprite("small", "white", {1.f, 1.f}, {-1.f, 2.f, 0.f});
    SpriteRenderer& big = AddSprite("big", "quadrants", {5.f, 9.f}, {0.f, 0.f, 0.f});  // most of the picture
    SpriteRenderer& idle = AddSprite("idle", "wide", {1.f, 0.5f}, {0.f, 3.f, 0.f});
    ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    EXPECT_EQ(render.cachedTextures(), 3u);
    // A size left for another, a large picture no longer drawn, a small one no longer drawn.
    small.sprite.size = {2.f, 2.f};
    big.SetEnabled(false);
    idle.SetEnabled(false);
    for (int i = 0; i < 60; ++i) ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    EXPECT_EQ(render.cachedTextures(), 2u) << "the new size of white and the small idle picture";
    EXPECT_EQ(render.rasterizations(), 4u);
    // The small idle picture is kept for a while: showing it again rasterizes nothing.
    idle.SetEnabled(true);
    ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    EXPECT_EQ(render.rasterizations(), 4u);
}

TEST_F(DrawTest, ASizeThatKeepsChangingIsServedFromAFewTextures) {
    std::string error;
    ASSERT_TRUE(render.DrawOffscreen(error)) << error;  // makes the offscreen renderer
    // A window's context: a slow zoom holds each size for two draws, then moves on.
    DrawContext dc(render, render.sdl(), {0.f, 0.f}, 32.f, kW, kH, 1.f, /*continuous=*/true);
    SizeHistory history;
    ASSERT_NE(dc.SpriteTexture("white", 100, 100, history), nullptr);
    const uint64_t before = render.rasterizations();
    for (int px = 101; px <= 140; ++px)
        for (int held = 0; held < 2; ++held) dc.SpriteTexture("white", px, px, history);
    EXPECT_LE(render.rasterizations() - before, 2u) << "ladder steps only";
    for (int i = 0; i < DrawContext::kSettleDraws; ++i) dc.SpriteTexture("white", 140, 140, history);
    const uint64_t settled = render.rasterizations();
    int w = 0, h = 0;
    SDL_QueryTexture(dc.SpriteTexture("white", 140, 140, history), nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 140) << "held still, the size is rasterized exactly";
    EXPECT_EQ(h, 140);
    EXPECT_LE(render.rasterizations() - settled, 1u);
}

TEST_F(DrawTest, ATexturedLineOfAnyLengthIsDrawnToItsEnd) {
    // The rope's repeat (0.64 units) over lengths whose ends fall on, just off and far past a
    // whole number of repeats; 34.56 is 54 repeats, where rounding once stalled the pieces.
    for (float length : {0.64f, 1.f, 20.48f, 34.56f, 34.5601f, 100.f, 1e4f}) {
        SCOPED_TRACE(length);
        Camera& cam = *rt.FindWithTag("MainCamera")->GetComponent<Camera>();
        cam.orthographicSize = 0.6f * length;  // the line spans 5/6 of the picture's height
        const float bottom = -0.5f * length;
        LineRenderer& l = AddLine("long", {{0.f, bottom, 0.f}, {0.f, bottom + 0.5f * length, 0.f},
                                           {0.f, bottom + length, 0.f}},
                                  length / 20.f, {0.f, 1.f, 1.f, 1.f});
        l.texture = {"white", {0.f, 0.64f}};
        Shoot();
        // Screen rows: the line runs from row 293 (its start) up to row 27 (its end).
        for (int row : {290, 200, 160, 100, 30}) ExpectAt(90, row, kCyan, "on the line");
        ExpectAt(90, 20, kBg, "past the line's end");
        ExpectAt(90, 300, kBg, "before the line's start");
        rt.Destroy(l.gameObject());
        rt.Frame(1.0 / 60.0);
    }
}

// A shot that cannot be written (here: a file size limit, as a full disk) reports it and leaves
// the picture that was at its path, with no half-written file beside it.
TEST_F(DrawTest, AFailedScreenshotKeepsThePictureThatWasThere) {
    AddSprite("a", "quadrants", {2.f, 2.f}, {0.f, 0.f, 0.f});
    Shoot();
    const auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string good = bytesOf(png);
    ASSERT_GT(good.size(), 200u);
    const auto folder = std::filesystem::path(png).parent_path();
    // Only files named after the shot: the folder is shared with whatever else runs meanwhile.
    const std::string stem = std::filesystem::path(png).filename().string();
    const auto filesInFolder = [&] {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().find(stem) != std::string::npos) ++n;
        return n;
    };
    const size_t files = filesInFolder();

    AddSprite("b", "white", {3.f, 3.f}, {0.f, 3.f, 0.f});  // another picture
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    rlimit small = before;
    small.rlim_cur = 100;  // bytes: the PNG's first chunks fit, the rest does not
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool ok = render.Screenshot(png, error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("PNG"), std::string::npos) << error;
    EXPECT_EQ(bytesOf(png), good);
    EXPECT_EQ(filesInFolder(), files) << "nothing left beside it";
    // Once it can be written, the new picture replaces the old.
    ASSERT_TRUE(render.Screenshot(png, error)) << error;
    EXPECT_NE(bytesOf(png), good);
    EXPECT_EQ(filesInFolder(), files);
}

// A window whose picture would not change presents the one it has (a paused game): the
// fingerprint of what a frame would draw tells, and taking it draws nothing.
TEST_F(DrawTest, AFrameIsKnownToDrawTheSamePictureWithoutDrawingIt) {
    SpriteRenderer& s = AddSprite("s", "quadrants", {2.f, 2.f}, {0.f, 0.f, 0.f});
    LineRenderer& l = AddLine("l", {{-2.f, -3.f, 0.f}, {2.f, -3.f, 0.f}}, 0.5f, {1.f, 1.f, 0.f, 1.f});
    std::string error;
    ASSERT_TRUE(render.DrawOffscreen(error)) << error;
    const SDL_Surface* out = render.offscreenSurface();
    const std::string drawn(static_cast<const char*>(out->pixels), static_cast<size_t>(out->pitch) * out->h);
    const std::optional<uint64_t> still = render.PictureFingerprint();
    ASSERT_TRUE(still.has_value());
    EXPECT_EQ(render.PictureFingerprint(), still) << "nothing changed";

    struct Change {
        const char* what;
        std::function<void()> make, undo;
    };
    const Change changes[] = {
        {"a sprite moved", [&] { s.transform().SetPosition({0.01f, 0.f, 0.f}); },
         [&] { s.transform().SetPosition({0.f, 0.f, 0.f}); }},
        {"a sprite's colour", [&] { s.color.g = 0.5f; }, [&] { s.color.g = 1.f; }},
        {"a sprite's picture", [&] { s.sprite.asset = "wide"; }, [&] { s.sprite.asset = "quadrants"; }},
        {"a line's point", [&] { l.SetPosition(1, {2.f, -2.f, 0.f}); }, [&] { l.SetPosition(1, {2.f, -3.f, 0.f}); }},
        {"the camera", [&] { rt.FindWithTag("MainCamera")->GetComponent<Camera>()->orthographicSize = 6.f; },
         [&] { rt.FindWithTag("MainCamera")->GetComponent<Camera>()->orthographicSize = 5.f; }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_NE(render.PictureFingerprint(), still) << c.what;
        c.undo();
        EXPECT_EQ(render.PictureFingerprint(), still) << c.what << ", undone";
    }
    EXPECT_EQ(std::string(static_cast<const char*>(out->pixels), static_cast<size_t>(out->pitch) * out->h), drawn)
        << "a fingerprint draws nothing";
}

TEST_F(DrawTest, OverlaysDrawAfterTheWorldInScreenPixels) {
    SpriteRenderer& s = AddSprite("s", "white", {2.f, 2.f}, {0.f, 0.f, 0.f});
    s.sortingOrder = 1000;
    std::vector<int> order;
    render.AddOverlay([&](RenderSystem& r) {
        order.push_back(1);
        SDL_SetRenderDrawColor(r.sdl(), 0, 0, 255, 255);
        const SDL_FRect box{80.f, 150.f, 20.f, 20.f};
        SDL_RenderFillRectF(r.sdl(), &box);
    });
    render.AddOverlay([&](RenderSystem&) { order.push_back(2); });
    Shoot();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ExpectAt(90, 160, kBlue, "overlay over the world");
    ExpectAt(70, 160, kWhite, "world around the overlay");
}

TEST(Svg, StretchingRewritesOnlyTheRootSize) {
    const std::string src =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height='10' "
        "viewBox=\"0 0 40 10\" preserveAspectRatio=\"xMidYMid\"><rect stroke-width=\"3\" width=\"5\"/></svg>";
    const std::string out = svg::StretchedTo(src, 64, 32);
    EXPECT_NE(out.find("<svg width=\"64\" height=\"32\" preserveAspectRatio=\"none\" "
                       "xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 10\">"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("<rect stroke-width=\"3\" width=\"5\"/>"), std::string::npos) << out;
    EXPECT_EQ(svg::StretchedTo("<svg width=\"4\" height=\"4\"><rect/></svg>", 8, 8), "");  // no viewBox
    EXPECT_EQ(svg::StretchedTo("<svg viewBox=\"0 0 1 1\" width=\"4", 8, 8), "");          // unterminated
}

}  // namespace
}  // namespace eng

// An SVG cut short, with no size and nothing to draw, fails cleanly. In the sanitizer build the
// 16 bytes SDL_image's parser leaks on it are the suppressed third-party leak
// (sanitizers/lsan.supp): this process must still exit cleanly.
TEST(Svg, ACutShortFileFailsAndItsParserLeakIsNotOurs) {
    SDL_Surface* s = eng::svg::Rasterize("<svg xmlns=\"http://www.w3.org/2000/svg\"><linearGradient id=\"g\">", 8, 8);
    EXPECT_EQ(s, nullptr);
    if (s) SDL_FreeSurface(s);
}
