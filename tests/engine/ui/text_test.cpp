// Drawing texts and images on a software renderer: the text picture cache, where texts land,
// and the looks of buttons.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

namespace {

using eng::GameObject;

// The coordinates in the tests are worked out for this size: an element of 600×300 becomes 200×100
// pixels around the centre (180, 320). Another size would move every expected edge.
constexpr int kW = 360, kH = 640;  // a small 9:16 picture: 1/3 screen pixel per reference pixel

// Bounding box of the matching pixels, both ends inclusive. It starts inside out, so the first
// pixel found sets all four sides; while count is 0 the sides mean nothing.
struct Ink {
    int minX = kW, minY = kH, maxX = -1, maxY = -1, count = 0;
};

// Draws into a surface in memory, so the tests can read the result back pixel by pixel. Draw()
// does not step the runtime: a changed property has to show at the next draw without a frame in
// between.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        ASSERT_EQ(SDL_Init(0), 0);
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr);
        // The renderer draws straight into the surface but does not own it, so the surface has to
        // live longer.
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr);
        ui = std::make_unique<eng::UISystem>();
        ui->SetPictureSize(kW, kH);
        rt = std::make_unique<eng::Runtime>();
        rt->AddSubsystem(ui.get());
        canvas = &rt->CreateObject("canvas");
        canvas->AddComponent<eng::Canvas>();
    }
    void TearDown() override {
        // The runtime goes first because it was given a plain pointer to the UI system.
        rt.reset();
        ui.reset();  // its textures go before the renderer
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }

    // An element 600×300 reference pixels centred on the canvas: screen (80, 270)–(280, 370).
    GameObject& Element(const char* name) {
        auto& o = rt->CreateObject(name, canvas);
        auto& r = o.AddComponent<eng::RectTransform>();
        r.sizeDelta = {600, 300};
        return o;
    }
    void Draw() {
        // Opaque black wipes the previous draw, and its red value of 0 is what lets FindInk() tell
        // drawn pixels from the background.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        eng::UISystem::DrawTarget t;
        t.renderer = renderer;
        t.screenW = kW;
        t.screenH = kH;
        ui->Draw(t);
    }
    SDL_Color Pixel(int x, int y) const {
        // Rows are stepped by pitch, since a surface may pad them beyond the width times 4 bytes.
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        SDL_Color c;
        SDL_GetRGBA(v, surface->format, &c.r, &c.g, &c.b, &c.a);
        return c;
    }
    // Where pixels brighter than `threshold` in the red channel lie.
    Ink FindInk(int threshold = 128) const {
        // Only red counts, so pure green or blue drawings leave no ink.
        Ink ink;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Pixel(x, y).r > threshold) {
                    ink.minX = std::min(ink.minX, x);
                    ink.maxX = std::max(ink.maxX, x);
                    ink.minY = std::min(ink.minY, y);
                    ink.maxY = std::max(ink.maxY, y);
                    ++ink.count;
                }
        return ink;
    }

    // These start null because TearDown() also runs when an assertion ends SetUp() early.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<eng::UISystem> ui;
    std::unique_ptr<eng::Runtime> rt;
    GameObject* canvas = nullptr;
};

TEST_F(DrawTest, UnchangedTextsAreNotRasterizedAgain) {
    std::string error;
    // Without a usable font no text is drawn, so this stops the test before the counts below could
    // mislead.
    ASSERT_FALSE(ui->ResolveFont(error).empty()) << error;
    auto& text = Element("score").AddComponent<eng::Text>();
    text.SetText("123");
    text.fontSize = 120;
    Draw();
    ASSERT_EQ(ui->rasterizations(), 1u);
    ASSERT_GT(FindInk().count, 0) << "the text is drawn";

    for (int i = 0; i < 3; ++i) {
        text.SetText("123");  // what a per-frame step does
        Draw();
    }
    // The count stays at 1 through the three repeats and this change of alpha.
    text.color.a = 0.5f;  // alpha is applied when drawing
    Draw();
    EXPECT_EQ(ui->rasterizations(), 1u);

    // From here each draw follows one kind of change, so the expected count rises by exactly one
    // each time: 2, 3, 4.
    text.color = {1.f, 0.2f, 0.2f, 1.f};
    Draw();
    EXPECT_EQ(ui->rasterizations(), 2u) << "a new colour";
    text.SetText("124");
    Draw();
    EXPECT_EQ(ui->rasterizations(), 3u) << "a new content";
    text.fontSize = 90;
    Draw();
    EXPECT_EQ(ui->rasterizations(), 4u) << "a new size";
    // The cleared screen must also stay empty, so the picture of the former content may not be
    // drawn again.
    text.SetText("");
    Draw();
    EXPECT_EQ(ui->rasterizations(), 4u) << "an empty text makes no picture";
    EXPECT_EQ(FindInk().count, 0);
}

TEST_F(DrawTest, TextsAlignAndWrapInTheirRectangle) {
    auto& text = Element("label").AddComponent<eng::Text>();
    text.fontSize = 60;
    text.text = "Hi";
    // The element covers screen x 80..280, y 270..370.
    text.alignment = eng::TextAnchor::UpperLeft;
    Draw();
    Ink left = FindInk();
    ASSERT_GT(left.count, 0);
    EXPECT_GE(left.minX, 80);
    // The few pixels of slack on each side leave room for the blank margin around the glyphs.
    EXPECT_LT(left.minX, 90);
    EXPECT_GE(left.minY, 270);
    EXPECT_LT(left.minY, 285);

    text.alignment = eng::TextAnchor::LowerRight;
    Draw();
    Ink right = FindInk();
    EXPECT_LE(right.maxX, 280);
    EXPECT_GT(right.maxX, 270);
    EXPECT_LE(right.maxY, 370);
    EXPECT_GT(right.maxY, 355);

    // A long line breaks inside the rectangle when wrapping, and runs past it when not.
    text.text = "a long line of words that cannot fit";
    text.alignment = eng::TextAnchor::MiddleLeft;
    Draw();
    Ink wrapped = FindInk();
    EXPECT_GE(wrapped.minX, 80);
    EXPECT_LE(wrapped.maxX, 280);
    // A font size of 60 is 20 screen pixels, so ink spanning over 40 rows needs more than one
    // line, while a single line stays under 30.
    EXPECT_GT(wrapped.maxY - wrapped.minY, 40) << "several lines";
    text.wrap = false;
    Draw();
    Ink oneLine = FindInk();
    // Left alignment pins the start of the line, so the part that does not fit sticks out on the
    // right.
    EXPECT_GT(oneLine.maxX, 280);
    EXPECT_LT(oneLine.maxY - oneLine.minY, 30) << "one line";
}

TEST_F(DrawTest, ImagesAndButtonLooks) {
    GameObject& o = Element("swatch");
    auto& img = o.AddComponent<eng::Image>();
    img.color = {1.f, 0.f, 0.f, 1.f};
    Draw();
    EXPECT_EQ(Pixel(180, 320).r, 255);  // inside
    // The rectangle's corner is (80, 270), so this is one pixel inside it, and x = 79 and y = 371
    // are just past the left and bottom edges.
    EXPECT_EQ(Pixel(81, 271).r, 255);
    EXPECT_EQ(Pixel(79, 320).r, 0);      // just outside
    EXPECT_EQ(Pixel(180, 371).r, 0);

    // A disabled button dims its image when drawn; the image's own colour is left alone (the
    // shop reads colours back from images).
    auto& b = o.AddComponent<eng::Button>();
    b.interactable = false;
    Draw();
    const SDL_Color dim = Pixel(180, 320);
    // The range fixes no exact dimming factor: the red must be clearly below its full 255 yet
    // still visible.
    EXPECT_GT(dim.r, 40);
    EXPECT_LT(dim.r, 200);
    EXPECT_EQ(img.color, (eng::Color{1.f, 0.f, 0.f, 1.f}));

    // Hidden: nothing drawn.
    o.SetActive(false);
    Draw();
    EXPECT_EQ(Pixel(180, 320).r, 0);
}

// A button that cannot be used looks it all over: its label and its icon dim with its plate.
TEST_F(DrawTest, AButtonThatIsNotInteractableIsDimmedWithEverythingOnIt) {
    // Plate, icon and label are pure blue, red and green, so the red channel shows the icon alone
    // and the green channel the label alone.
    GameObject& plate = Element("button");
    plate.AddComponent<eng::Image>().color = {0.f, 0.f, 1.f, 1.f};
    auto& button = plate.AddComponent<eng::Button>();
    auto& icon = rt->CreateObject("icon", &plate);
    icon.AddComponent<eng::RectTransform>().sizeDelta = {120, 120};  // screen (160, 300)–(200, 340)
    icon.AddComponent<eng::Image>().color = {1.f, 0.f, 0.f, 1.f};
    auto& label = rt->CreateObject("label", &plate);
    auto& lr = label.AddComponent<eng::RectTransform>();
    lr.sizeDelta = {600, 300};
    auto& text = label.AddComponent<eng::Text>();
    text.SetText("GO");
    text.fontSize = 200;
    text.color = {0.f, 1.f, 0.f, 1.f};
    // Takes the highest value over the whole button rectangle, because where the strokes of the
    // glyphs fall depends on the font. Channel 0 is red; any other number reads green.
    auto brightest = [&](int channel) {
        int best = 0;
        for (int y = 270; y < 370; ++y)
            for (int x = 80; x < 280; ++x) {
                const SDL_Color c = Pixel(x, y);
                best = std::max(best, static_cast<int>(channel == 0 ? c.r : c.g));
            }
        return best;
    };
    Draw();
    const int iconLit = Pixel(180, 320).r, labelLit = brightest(1);
    // This also shows that no green letter covers the sampled icon pixel, as that would bring its
    // red down.
    ASSERT_GT(iconLit, 240);
    ASSERT_GT(labelLit, 240);
    button.interactable = false;
    Draw();
    // The limit is relative to the lit value: from 255, the dimmed one must be below 153.
    EXPECT_LT(Pixel(180, 320).r, iconLit * 0.6) << "the icon";
    EXPECT_LT(brightest(1), labelLit * 0.6) << "the label";
    EXPECT_EQ(ui->rasterizations(), 1u) << "dimmed without making the label's picture again";
}

// The typeface is the game's choice: the UI asks fontconfig for the pattern it is given.
TEST_F(DrawTest, TheFontIsLookedUpByThePatternItIsGiven) {
    std::string error;
    const std::filesystem::path byDefault = ui->ResolveFont(error);
    ASSERT_FALSE(byDefault.empty()) << error;
    // The default must differ from the typeface requested next, or finding that one would prove
    // nothing.
    EXPECT_EQ(byDefault.filename().string().find("Comfortaa"), std::string::npos) << byDefault;
    ui->SetFontPattern("Comfortaa:bold");  // installed by scripts/install-deps
    // A font was already resolved above, so this also checks that a new pattern replaces the
    // earlier answer.
    const std::filesystem::path asked = ui->ResolveFont(error);
    ASSERT_FALSE(asked.empty()) << error;
    EXPECT_NE(asked.filename().string().find("Comfortaa"), std::string::npos) << asked;
}

TEST_F(DrawTest, AMissingFontFileDrawsNoTextAndGoesOn) {
    ui->SetFontFile("/nonexistent/font.ttf");
    auto& text = Element("t").AddComponent<eng::Text>();
    text.text = "x";
    // Drawn twice, so that the draw after a failed font load is covered as well; neither may count
    // as a rasterization.
    Draw();
    Draw();
    EXPECT_EQ(ui->rasterizations(), 0u);
    EXPECT_EQ(FindInk().count, 0);
}

}  // namespace
