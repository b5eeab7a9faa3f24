// A window drawn by SDL's software renderer (SDL's dummy video driver: no display needed): the
// shortcuts it takes over a headless picture land the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/software_blit.h"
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

// The window blends a textured line itself, but for what SDL draws otherwise: a quad with edges
// along the axes (SDL copies it as a rectangle) and vertices of more than one colour.
TEST_F(SoftwareWindowTest, TexturedTrianglesAreBlendedByTheWindowWhereSdlWouldDrawThemAsTriangles) {
    SDL_Texture* t = render.SpriteTexture("quadrants", 64, 64);
    ASSERT_NE(t, nullptr);
    const SDL_Color white{255, 255, 255, 255};
    const int idx[6] = {0, 1, 2, 1, 3, 2};
    SDL_Vertex slanted[4] = {{{40.f, 50.f}, white, {0.f, 0.f}}, {{60.f, 45.f}, white, {1.f, 0.f}},
                             {{50.f, 90.f}, white, {0.f, 1.f}}, {{70.f, 85.f}, white, {1.f, 1.f}}};
    EXPECT_TRUE(render.BlendGeometry(t, slanted, 4, idx, 6));
    SDL_Vertex upright[4] = {{{40.f, 50.f}, white, {0.f, 0.f}}, {{60.f, 50.f}, white, {1.f, 0.f}},
                             {{40.f, 90.f}, white, {0.f, 1.f}}, {{60.f, 90.f}, white, {1.f, 1.f}}};
    EXPECT_FALSE(render.BlendGeometry(t, upright, 4, idx, 6));
    slanted[3].color = {255, 0, 0, 255};
    EXPECT_FALSE(render.BlendGeometry(t, slanted, 4, idx, 6));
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

// A sprite turned by the window in one pass lands where SDL's own turn puts it.
TEST_F(SoftwareWindowTest, APictureTurnedInOnePassLandsWhereTheTurnPutsIt) {
    bool drawn = false;
    render.AddOverlay([&](RenderSystem& r) {
        if (r.probe() || !r.SpriteTexture("quadrants", 64, 64)) return;
        // Screen pixels: centred on (90, 160); -30 degrees clockwise is 30 counter-clockwise.
        drawn = r.BlendTurned("quadrants", 64, 64, {58.f, 128.f, 64.f, 64.f}, -30.0, false, {255, 255, 255, 255});
    });
    Shoot();
    ASSERT_TRUE(drawn);
    ExpectQuadrants(90, 160, 30.f, "turned 30 degrees");
    EXPECT_EQ(render.cpuPixelBytes(), 0u);  // read from the texture itself: no copy kept
}

// A picture (ARGB8888, w x h) drawn by SDL's software renderer onto `theirs` and by our loops
// onto `ours`, two side x side RGB888 targets.
struct SdlAndOurs {
    SdlAndOurs(std::vector<Uint32>& pic, int w, int h, int side) {
        src = SDL_CreateRGBSurfaceWithFormatFrom(pic.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        theirs = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGB888);
        ours = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_RGB888);
        if (theirs) renderer = SDL_CreateSoftwareRenderer(theirs);
        if (renderer && src) texture = SDL_CreateTextureFromSurface(renderer, src);
        if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    ~SdlAndOurs() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(ours);
        SDL_FreeSurface(theirs);
        SDL_FreeSurface(src);
    }
    SdlAndOurs(const SdlAndOurs&) = delete;
    SdlAndOurs& operator=(const SdlAndOurs&) = delete;
    bool ok() const { return src && theirs && ours && renderer && texture; }
    SDL_Surface *src = nullptr, *theirs = nullptr, *ours = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

// A target's pattern for the comparisons below: 8-pixel blocks of colour.
Uint32 Backdrop(int x, int y) {
    return static_cast<Uint32>((x / 8 * 37) % 256) << 16 | static_cast<Uint32>((y / 8 * 53) % 256) << 8 | 90u;
}

// The one-pass turn against SDL's RenderCopyEx (nearest texels, blended) on the same picture
// and target: a fixture of translucent 4-texel blocks over a target of coloured blocks, turned, mirrored
// and tinted. Nearest texels: the two may take a different texel where a pixel's centre falls
// near a texel's edge, never one farther than the next pixel's (and the next pixel may lie on another block of the target).
TEST(SoftwareBlit, ATurnedBlendMatchesSdlsTurn) {
    constexpr int kSw = 40, kSh = 24, kT = 120;
    std::vector<Uint32> pic(kSw * kSh);
    for (int y = 0; y < kSh; ++y)
        for (int x = 0; x < kSw; ++x) {
            const Uint32 bx = x / 4, by = y / 4;
            const Uint32 a = (bx + by) % 4 == 0 ? 0u : (bx * 53 + by * 31) % 2 == 0 ? 255u : 40u + (bx * 37 + by * 11) % 200;
            pic[y * kSw + x] = a << 24 | ((bx * 41) % 256) << 16 | ((by * 67) % 256) << 8 | ((bx * by * 13) % 256);
        }
    SdlAndOurs bench(pic, kSw, kSh, kT);
    ASSERT_TRUE(bench.ok());
    SDL_Surface *theirs = bench.theirs, *ours = bench.ours;
    SDL_Renderer* r = bench.renderer;
    SDL_Texture* tex = bench.texture;
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    const struct {
        double angle;
        bool flip;
        SDL_Color mod;
        SDL_FRect dst;
    } cases[] = {
        {30.0, false, {255, 255, 255, 255}, {40.f, 48.f, 40.f, 24.f}},
        {-75.0, true, {255, 255, 255, 255}, {30.f, 40.f, 60.f, 36.f}},
        {197.0, false, {200, 120, 255, 160}, {40.f, 48.f, 40.f, 24.f}},
        {12.5, true, {255, 255, 255, 90}, {-10.f, 70.f, 80.f, 48.f}},  // crosses the target's edge
    };
    for (const auto& c : cases) {
        for (SDL_Surface* t : {theirs, ours})
            for (int y = 0; y < kT; ++y)
                for (int x = 0; x < kT; ++x)
                    reinterpret_cast<Uint32*>(static_cast<Uint8*>(t->pixels) + y * t->pitch)[x] = Backdrop(x, y);
        SDL_SetTextureColorMod(tex, c.mod.r, c.mod.g, c.mod.b);
        SDL_SetTextureAlphaMod(tex, c.mod.a);
        SDL_RenderCopyExF(r, tex, nullptr, &c.dst, c.angle, nullptr, c.flip ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        SDL_RenderFlush(r);
        BlendTurned({pic.data(), kSw, kSh, kSw}, ours, {0, 0, kT, kT}, c.dst.x + 0.5 * c.dst.w, c.dst.y + 0.5 * c.dst.h,
                    c.dst.w, c.dst.h, c.angle, c.flip, c.mod);
        const auto at = [](SDL_Surface* t, int x, int y) {
            return reinterpret_cast<Uint32*>(static_cast<Uint8*>(t->pixels) + y * t->pitch)[x];
        };
        const auto near = [](Uint32 a, Uint32 b) {
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 2)
                    return false;
            return true;
        };
        // Each of SDL's pixels is ours at most a pixel away (a texel's edge or the rim taken a
        // pixel over), blended within two levels (SDL's blits round differently by their path).
        int inked = 0, off = 0;
        for (int y = 1; y < kT - 1; ++y)
            for (int x = 1; x < kT - 1; ++x) {
                const Uint32 bg = Backdrop(x, y);
                if (near(at(theirs, x, y), bg) && near(at(ours, x, y), bg)) continue;
                ++inked;
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) found = near(at(theirs, x, y), at(ours, x + dx, y + dy));
                off += !found;
            }
        EXPECT_GT(inked, 300) << "angle " << c.angle;
        EXPECT_LE(off * 100, inked * 3) << "angle " << c.angle << ": " << off << " of " << inked << " pixels differ";
    }
}

// A textured strip blended in one pass against SDL's RenderGeometry on the same picture and
// target: a line of quads, two triangles each, the texture repeated along it, slanted both ways,
// tinted, faded, and across the target's edge. The same pixels: the loop takes SDL's steps
// (vertices on whole pixels, whole texels, the top-left rule on shared edges, SDL's blend). (SDL
// copies a quad with edges along the axes as a rectangle instead: the window leaves those to it.)
TEST(SoftwareBlit, ABlendedStripMatchesSdlsGeometry) {
    constexpr int kSw = 12, kSh = 16, kT = 120;
    std::vector<Uint32> pic(kSw * kSh);
    for (int y = 0; y < kSh; ++y)
        for (int x = 0; x < kSw; ++x) {
            const Uint32 a = x == 0 || x == kSw - 1 ? 110u : y % 4 == 0 ? 170u : y == 5 ? 0u : 255u;
            pic[y * kSw + x] = a << 24 | ((x * 41) % 256) << 16 | ((y * 67) % 256) << 8 | 200u;
        }
    SdlAndOurs bench(pic, kSw, kSh, kT);
    ASSERT_TRUE(bench.ok());
    const struct {
        SDL_FPoint from, to;
        float width;
        SDL_Color colour;
    } cases[] = {
        {{20.3f, 10.7f}, {70.6f, 105.2f}, 14.f, {255, 255, 255, 255}},
        {{100.5f, 20.f}, {15.f, 60.25f}, 11.5f, {255, 200, 120, 170}},
        {{-20.f, 90.f}, {60.f, 40.f}, 16.f, {255, 255, 255, 255}},  // from beyond the target's edge
        {{30.f, 100.f}, {95.f, 101.5f}, 9.f, {255, 255, 255, 90}},  // nearly level
    };
    for (const auto& c : cases) {
        for (SDL_Surface* t : {bench.theirs, bench.ours})
            for (int y = 0; y < kT; ++y)
                for (int x = 0; x < kT; ++x)
                    reinterpret_cast<Uint32*>(static_cast<Uint8*>(t->pixels) + y * t->pitch)[x] = Backdrop(x, y);
        // Pieces of 13 pixels along the line, the texture's height each.
        const float dx = c.to.x - c.from.x, dy = c.to.y - c.from.y, len = std::hypot(dx, dy);
        const float nx = -dy / len * 0.5f * c.width, ny = dx / len * 0.5f * c.width;
        std::vector<SDL_Vertex> v;
        std::vector<int> idx;
        for (float a = 0.f; a < len; a += 13.f) {
            const float b = std::min(len, a + 13.f), ta = a / len, tb = b / len;
            const SDL_FPoint p0{c.from.x + dx * ta, c.from.y + dy * ta}, p1{c.from.x + dx * tb, c.from.y + dy * tb};
            const int base = static_cast<int>(v.size());
            v.push_back({{p0.x + nx, p0.y + ny}, c.colour, {0.f, 0.f}});
            v.push_back({{p0.x - nx, p0.y - ny}, c.colour, {1.f, 0.f}});
            v.push_back({{p1.x + nx, p1.y + ny}, c.colour, {0.f, (b - a) / 13.f}});
            v.push_back({{p1.x - nx, p1.y - ny}, c.colour, {1.f, (b - a) / 13.f}});
            for (int k : {0, 1, 2, 1, 3, 2}) idx.push_back(base + k);
        }
        SDL_RenderGeometry(bench.renderer, bench.texture, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        SDL_RenderFlush(bench.renderer);
        BlendTriangles({pic.data(), kSw, kSh, kSw}, bench.ours, {0, 0, kT, kT}, v.data(), idx.data(),
                       static_cast<int>(idx.size()));
        int inked = 0, differ = 0;
        for (int y = 0; y < kT; ++y)
            for (int x = 0; x < kT; ++x) {
                const auto at = [x, y](SDL_Surface* t) {
                    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(t->pixels) + y * t->pitch)[x] & 0xFFFFFFu;
                };
                inked += at(bench.theirs) != Backdrop(x, y);
                differ += at(bench.theirs) != at(bench.ours);
            }
        EXPECT_GT(inked, 400) << "from " << c.from.x << ", " << c.from.y;
        EXPECT_EQ(differ, 0) << "from " << c.from.x << ", " << c.from.y << ": of " << inked << " pixels drawn";
    }
}

// An upright picture drawn from its runs of ink lands as SDL's own blended copy texel for pixel:
// opaque, translucent and transparent texels, tinted or not, across the target's edges; short
// runs of each kind mixed, and a glow's long translucent runs (blended several pixels at a time)
// with a few pixels left over at a run's end.
TEST(SoftwareBlit, InkRunsMatchSdlsCopy) {
    constexpr int kSw = 37, kSh = 21, kT = 64;
    std::vector<Uint32> mixed(kSw * kSh), glow(kSw * kSh);
    for (int y = 0; y < kSh; ++y)
        for (int x = 0; x < kSw; ++x) {
            const Uint32 k = static_cast<Uint32>(x * 7 + y * 13);
            const Uint32 a = k % 5 == 0 ? 0u : k % 3 == 0 ? 255u : (k * 29) % 256;
            mixed[y * kSw + x] = a << 24 | ((k * 41) % 256) << 16 | ((k * 67) % 256) << 8 | ((k * 13) % 256);
            // Alpha 1..254 but for a transparent column at x = 30: runs of 30 and of 6 pixels.
            const Uint32 g = x == 30 ? 0u : 1u + static_cast<Uint32>(x * 5 + y * 11) % 254;
            glow[y * kSw + x] = g << 24 | ((x * 23) % 256) << 16 | ((y * 57) % 256) << 8 | ((g * 3) % 256);
        }
    for (std::vector<Uint32>* picture : {&mixed, &glow}) {
        const InkRuns ink = MakeInkRuns({picture->data(), kSw, kSh, kSw});
        SdlAndOurs bench(*picture, kSw, kSh, kT);
        ASSERT_TRUE(bench.ok());
        SDL_Surface *theirs = bench.theirs, *ours = bench.ours;
        SDL_Renderer* r = bench.renderer;
        SDL_Texture* tex = bench.texture;
        const struct {
            int x, y;
            SDL_Color mod;
        } cases[] = {{5, 7, {255, 255, 255, 255}}, {-6, 50, {200, 120, 255, 160}}, {40, -3, {255, 255, 255, 90}}};
        for (const auto& c : cases) {
            for (SDL_Surface* t : {theirs, ours})
                for (int y = 0; y < kT; ++y)
                    for (int x = 0; x < kT; ++x)
                        reinterpret_cast<Uint32*>(static_cast<Uint8*>(t->pixels) + y * t->pitch)[x] =
                            static_cast<Uint32>((x * 7) % 256) << 16 | static_cast<Uint32>((y * 5) % 256) << 8 | 90u;
            SDL_SetTextureColorMod(tex, c.mod.r, c.mod.g, c.mod.b);
            SDL_SetTextureAlphaMod(tex, c.mod.a);
            const SDL_Rect dst{c.x, c.y, kSw, kSh};
            SDL_RenderCopy(r, tex, nullptr, &dst);
            SDL_RenderFlush(r);
            BlendInk(ink, ours, {0, 0, kT, kT}, c.x, c.y, c.mod);
            int worst = 0;
            for (int y = 0; y < kT; ++y)
                for (int x = 0; x < kT; ++x) {
                    const Uint32 a =
                        reinterpret_cast<Uint32*>(static_cast<Uint8*>(theirs->pixels) + y * theirs->pitch)[x];
                    const Uint32 b = reinterpret_cast<Uint32*>(static_cast<Uint8*>(ours->pixels) + y * ours->pitch)[x];
                    for (int shift : {0, 8, 16})
                        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFFu) -
                                                         static_cast<int>((b >> shift) & 0xFFu)));
                }
            EXPECT_LE(worst, 1) << (picture == &glow ? "glow" : "mixed") << " at " << c.x << ", " << c.y;
        }
    }
}

// Opaque texels copied into the window's picture land byte for byte as SDL's unblended copy
// between two surfaces of one format: part of a picture, across the target's edges and a clip.
TEST(SoftwareBlit, CopiedPixelsMatchSdlsCopy) {
    constexpr int kSw = 23, kSh = 17, kT = 40;
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, kSw, kSh, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* theirs = SDL_CreateRGBSurfaceWithFormat(0, kT, kT, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kT, kT, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_TRUE(src && theirs && ours);
    const auto px = [](SDL_Surface* s, int x, int y) -> Uint32& {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
    };
    for (int y = 0; y < kSh; ++y)
        for (int x = 0; x < kSw; ++x) px(src, x, y) =
                0xFF000000u | static_cast<Uint32>(x * 11) << 16 | static_cast<Uint32>(y * 15) << 8 | 7u;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    const struct {
        SDL_Rect from, clip;
        int x, y;
    } cases[] = {
        {{0, 0, kSw, kSh}, {0, 0, kT, kT}, 5, 9},
        {{4, 3, 12, 10}, {0, 0, kT, kT}, -6, 35},     // crosses the left and bottom edges
        {{0, 0, kSw, kSh}, {10, 12, 15, 9}, 8, 6},    // clipped on every side
        {{20, 2, 10, 30}, {0, 0, kT, kT}, 30, -4},    // the texels asked for past the picture's edge
    };
    for (const auto& c : cases) {
        for (SDL_Surface* t : {theirs, ours})
            for (int y = 0; y < kT; ++y)
                for (int x = 0; x < kT; ++x) px(t, x, y) = 0xFF000000u | static_cast<Uint32>(x * 5 + y * 3);
        SDL_SetClipRect(theirs, &c.clip);
        SDL_Rect from = c.from, to{c.x, c.y, 0, 0};
        SDL_BlitSurface(src, &from, theirs, &to);
        CopyPixels({static_cast<const Uint32*>(src->pixels), kSw, kSh, src->pitch / 4}, c.from, ours, c.clip, c.x, c.y);
        int differ = 0;
        for (int y = 0; y < kT; ++y)
            for (int x = 0; x < kT; ++x) differ += px(theirs, x, y) != px(ours, x, y);
        EXPECT_EQ(differ, 0) << "texels at " << c.from.x << ", " << c.from.y << " to " << c.x << ", " << c.y;
    }
    SDL_FreeSurface(ours);
    SDL_FreeSurface(theirs);
    SDL_FreeSurface(src);
}

}  // namespace
}  // namespace eng
