// The game's panels on phones and tablets of real shapes: nothing cut off at an edge, the panels
// in the middle, the run's numbers in the top corners and its pause button in the bottom right.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

struct Shape {
    const char* name;
    int w, h;
};
// ctest lists each case by its name rather than its bytes.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }
constexpr Shape kShapes[] = {
    {"720x1280 (9:16)", 720, 1280},       {"1080x2340 (19.5:9)", 1080, 2340}, {"1170x2532 (19.5:9)", 1170, 2532},
    {"1440x3200 (20:9)", 1440, 3200},     {"1536x2048 (3:4 tablet)", 1536, 2048},
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

Rect ScreenRectOf(const eng::GameObject& o) {
    Rect r;
    EXPECT_TRUE(eng::ui::ElementScreenRect(o, r.x, r.y, r.w, r.h)) << o.path();
    return r;
}

class PhoneLayout : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        store.SetString(game::keys::Tutorial, "OK");
        game.ui.SetPictureSize(GetParam().w, GetParam().h);
        ASSERT_TRUE(game.rt.LoadSceneNow(game::kGameSceneName));
        game.Step(2);
    }
    // Screen pixels per mock-up pixel: the width decides on phones, the height on tablets.
    float Scale() const { return std::min(GetParam().w / 1080.f, GetParam().h / 1920.f); }

    // Every shown picture and text on the shown canvases lies inside the screen.
    void ExpectNothingCutOff(const char* when) {
        SCOPED_TRACE(when);
        const float w = static_cast<float>(GetParam().w), h = static_cast<float>(GetParam().h);
        game.rt.ForEachObject([&](eng::GameObject& o) {
            if (!o.activeInHierarchy() || !eng::ui::CanvasOf(o)) return;
            const auto* img = o.GetComponent<eng::Image>();
            const auto* txt = o.GetComponent<eng::Text>();
            if (!(img && img->enabled()) && !(txt && txt->enabled() && !txt->text.empty())) return;
            const Rect r = ScreenRectOf(o);
            constexpr float kSlack = 1.f;  // pixels of rounding
            EXPECT_TRUE(r.x >= -kSlack && r.y >= -kSlack && r.x + r.w <= w + kSlack && r.y + r.h <= h + kSlack)
                << o.path() << " at " << r.x << ", " << r.y << " size " << r.w << " x " << r.h;
        });
    }
    eng::GameObject& Named(const std::string& path) {
        eng::GameObject* found = nullptr;
        game.rt.ForEachObject([&](eng::GameObject& o) {
            if (o.path() == path) found = &o;
        });
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    void ExpectCentredAcross(const std::string& path) {
        const Rect r = ScreenRectOf(Named(path));
        EXPECT_NEAR(r.x + r.w / 2, GetParam().w / 2.f, 1.f) << path;
    }

    eng::Store store;
    HeadlessGame game{store};
};

TEST_P(PhoneLayout, MenuPanelsAndTheRunFitTheScreenWithTheirCornersAndCentres) {
    const float s = Scale();
    const float w = static_cast<float>(GetParam().w), h = static_cast<float>(GetParam().h);
    ExpectNothingCutOff("main menu");
    // The purse and the sound toggle keep their mock-up margins from their corners.
    const Rect purse = ScreenRectOf(Named("canvasMainMenu/Purse"));
    const Rect sound = ScreenRectOf(Named("canvasMainMenu/ButtonSoundMainMenu"));
    EXPECT_NEAR(purse.x, 50.f * s, 1.f);
    EXPECT_NEAR(w - (sound.x + sound.w), 45.f * s, 1.f);
    EXPECT_NEAR(purse.y, 30.f * s, 1.f);
    ExpectCentredAcross("canvasMainMenu/ButtonClickPlay");
    // The buttons stay low on a long phone: the quit row keeps its distance from the bottom.
    const Rect quit = ScreenRectOf(Named("canvasMainMenu/ButtonClickQuit"));
    EXPECT_NEAR(h - (quit.y + quit.h), 140.f * s, 1.f);

    game.Click("ButtonClickPlay");
    ExpectNothingCutOff("mode selection");
    ExpectCentredAcross("canvasSelectionMode/Panel");
    game.Click("ButtonClickLevelMode");
    ExpectNothingCutOff("level select");
    ExpectCentredAcross("canvasLevelMode/Panel");
    game.input.QueueBack();
    game.Step();
    game.input.QueueBack();
    game.Step();
    game.Click("ButtonClickShowShop");
    ExpectNothingCutOff("shop");
    ExpectCentredAcross("canvasShop/Panel");
    game.input.QueueBack();
    game.Step();

    game.Click("ButtonClickPlay");
    game.Click("ButtonClickEndlessMode");
    game.Step(130);  // the zoom-out is over
    ExpectNothingCutOff("endless run");
    const Rect diamonds = ScreenRectOf(Named("canvasGamePlay/RunDiamonds"));
    const Rect total = ScreenRectOf(Named("canvasGamePlay/Purse"));
    const Rect pause = ScreenRectOf(Named("canvasGamePlay/pauseRunGO/ButtonPauseRun"));
    EXPECT_NEAR(diamonds.x, 50.f * s, 1.f);
    EXPECT_NEAR(diamonds.y, 50.f * s, 1.f);
    EXPECT_NEAR(w - (total.x + total.w), 40.f * s, 1.f);
    EXPECT_NEAR(w - (pause.x + pause.w), 35.f * s, 1.f);
    EXPECT_NEAR(h - (pause.y + pause.h), 25.f * s, 1.f);
    ExpectCentredAcross("canvasGamePlay/textDistance");

    game.input.QueueBack();
    game.Step();
    ExpectNothingCutOff("run's pause");
    const Rect paused = ScreenRectOf(Named("canvasPauseGameplay/Panel"));
    EXPECT_NEAR(paused.x + paused.w / 2, w / 2, 1.f);
    EXPECT_NEAR(paused.y + paused.h / 2, h / 2, 1.f);
    game.Click("ButtonClickReturn");

    game.gm().canvasResult->SetActive(true);  // the result panel as a death shows it
    game.Step();
    ExpectNothingCutOff("result");
    ExpectCentredAcross("canvasResult/Panel");
}

INSTANTIATE_TEST_SUITE_P(Shapes, PhoneLayout, ::testing::ValuesIn(kShapes), [](const auto& info) {
    return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
});

}  // namespace
}  // namespace scenetest
