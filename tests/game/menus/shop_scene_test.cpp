// The shop as the game scene builds it: its colours and pages, the page arrows, the body shown in
// the worn colour, and a purchase kept on disk across a scene reload and a restart of the app.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/clips.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "game/flow/game_manager.h"
#include "game/menus/shop_display.h"
#include "game/menus/shop_manager.h"
#include "game/scenes/scenes.h"
#include "shop_app.h"

namespace shoptest {
namespace {

namespace keys = game::keys;
using game::ShopManager;

// The colour of item 2, stored as the code "3BFFED": each pair of hex digits is one channel over
// 255.
constexpr eng::Color kCyan{0x3B / 255.f, 1.f, 0xED / 255.f, 1.f};

// Runs the real game scene in an App whose store lies on disk in a folder of the test's own, and
// drives the shop by tapping buttons by name. Reload() builds the scene again over the same open
// store, while Restart() drops the whole app, so that afterwards only what reached the folder is
// left. Both replace the scene's objects, which is why the accessors look them up at each call and
// why references must not be kept across either.
class ShopSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        // Per process and test: other builds may run the same tests at the same time.
        dir = std::filesystem::temp_directory_path() /
              ("hookrun_shop_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut off may have left a folder under the same process id, and its
        // purchases would spoil the first set-up.
        std::filesystem::remove_all(dir);
        Start();
    }
    void TearDown() override {
        // The app goes before its folder, so that the store is closed when the files are deleted.
        app.reset();
        std::filesystem::remove_all(dir);
    }

    // Launches the app on the game scene's menu, as after the boot scene.
    void Start() {
        app = std::make_unique<App>(dir, 720, 1280);
        // Each App has a new runtime, so the scenes must be registered again before one is loaded
        // by name.
        game::RegisterScenes(app->rt);
        ASSERT_TRUE(app->rt.LoadSceneNow(game::kGameSceneName));
        Step(2);
    }
    void Restart() {
        app->rt.NotifyQuit();
        // Needed although Start() assigns app anyway: make_unique would build the new App on the
        // folder before the old one was released, and two stores would share it.
        app.reset();
        Start();
    }
    void Reload() {
        app->rt.LoadScene(game::kGameSceneName);
        Step(2);
    }
    void Step(int frames = 1) { app->Step(frames); }
    std::string Click(const std::string& name) { return app->Click(name); }

    eng::Store& store() { return *app->store; }
    game::GameManager& gm() { return *game::GameManager::Instance; }
    // Goes through the manager's canvas, so the shop is found while it is hidden too.
    ShopManager& shop() { return *gm().canvasShop->GetComponent<ShopManager>(); }
    // A null parent gives null, so calls can be nested and a missing object shows up at a check.
    static eng::GameObject* Child(const eng::GameObject* o, int i) { return o ? o->transform().GetChild(i) : nullptr; }
    // Counts from 1 like the object names. An i of 0 would turn into the largest size_t and index
    // far outside the list.
    eng::GameObject& Item(int i) { return *shop().listItemShop[static_cast<size_t>(i - 1)]; }
    // "sale", "owned" or "worn" as item i shows it.
    std::string State(int i) {
        eng::GameObject* button = Child(&Item(i), 4);
        // The price mark decides first, so an item for sale reads "sale" whatever its in-use mark,
        // child 7, shows.
        if (Child(button, 0)->activeSelf()) return "sale";
        return Child(&Item(i), 7)->activeSelf() ? "worn" : "owned";
    }
    eng::Color BodyColour() {
        return app->rt.FindWithTag("Player")->transform().GetChild(2)->GetComponent<eng::SpriteRenderer>()->color;
    }
    eng::Color PreviewColour() {
        const auto* preview = app->rt.FindComponent<game::BodyPreview>();
        eng::Color c = preview->parts.back()->color;
        // Changes only the copy, so that the comparison covers red, green and blue and leaves out
        // how transparent the preview is.
        c.a = 1.f;
        return c;
    }

    std::filesystem::path dir;
    std::unique_ptr<App> app;
};

TEST_F(ShopSceneTest, ThreePagesOfColoursWithWhiteFirstAndThePriceOnEachForSale) {
    EXPECT_EQ(Click("ButtonClickShowShop"), std::string(eng::audio::kClickRight));
    ASSERT_EQ(shop().listPage.size(), 3u);
    ASSERT_GE(shop().listItemShop.size(), 8u);

    std::set<std::string> codes;
    // The item count must divide by three. Twelve items would give 4 a page, so item 5, with i =
    // 4, would open the second page.
    const size_t perPage = shop().listItemShop.size() / 3;
    for (size_t i = 0; i < shop().listItemShop.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i + 1));
        const eng::GameObject& item = *shop().listItemShop[i];
        EXPECT_EQ(item.name, "ShopItem" + std::to_string(i + 1));
        // Pages fill in item order, the same number on each.
        EXPECT_EQ(item.transform().parent(), shop().listPage[i / perPage].get());
        const eng::GameObject* button = Child(&item, 4);
        // The asserts stop the test before the lines below dereference a missing part.
        ASSERT_NE(button->GetComponent<eng::Button>(), nullptr);
        ASSERT_NE(Child(&item, 6)->GetComponent<eng::Image>(), nullptr);
        ASSERT_NE(Child(&item, 7), nullptr);
        EXPECT_EQ(button->transform().childCount(), 3);
        const eng::Text* price = Child(button, 1)->GetComponent<eng::Text>();
        ASSERT_NE(price, nullptr);
        // Has to agree with what a purchase takes: the restart test goes from 1200 to 200.
        EXPECT_EQ(price->text, "1000");
        codes.insert(ShopManager::CodeOf(*button->GetComponent<eng::Button>()));
    }
    // The set drops repeated codes. Ownership is stored under the code, so buying one of two equal
    // items would give both.
    EXPECT_EQ(codes.size(), shop().listItemShop.size()) << "two items share a colour";
    EXPECT_EQ(ShopManager::CodeOf(*shop().buttons[0]), "FFFFFF");
    // Checked one way only: the shop may offer colours that listColor lacks.
    for (const std::string& code : gm().listColor) EXPECT_TRUE(codes.count(code)) << code << " is not offered";
    EXPECT_EQ(State(1), "worn");
    EXPECT_EQ(State(2), "sale");
}

TEST_F(ShopSceneTest, ArrowsTurnThePagesAndDimWhereTheyCannotMove) {
    Click("ButtonClickShowShop");
    const auto* pager = app->rt.FindComponent<game::ShopPager>();
    ASSERT_NE(pager, nullptr);
    auto alpha = [](const eng::Ref<eng::GameObject>& arrow) { return arrow->GetComponent<eng::Image>()->color.a; };
    // One character per dot, '#' for the lit one, so ".#." is the middle page.
    auto lit = [&] {
        std::string s;
        for (const auto& dot : pager->dots) s += dot->color == pager->dotLit ? '#' : '.';
        return s;
    };
    struct Turn {
        const char* arrow;
        int page;
        bool canGoBack, canGoOn;
        const char* dots;
    };
    // The first turn tries to go back from page 0 and the fourth to go on from page 2; both must
    // stay where they are.
    const Turn turns[] = {{"PreviosPage", 0, false, true, "#.."}, {"NextPage", 1, true, true, ".#."},
                          {"NextPage", 2, true, false, "..#"},   {"NextPage", 2, true, false, "..#"},
                          {"PreviosPage", 1, true, true, ".#."}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(std::string(t.arrow) + " to page " + std::to_string(t.page));
        EXPECT_EQ(Click(t.arrow), std::string(eng::audio::kClickRight));  // also at an end
        EXPECT_EQ(shop().countPage, t.page);
        for (int p = 0; p < 3; ++p) EXPECT_EQ(shop().listPage[static_cast<size_t>(p)]->activeSelf(), p == t.page);
        // Only full alpha counts as able to move, which leaves the exact dimmed value free.
        EXPECT_EQ(alpha(pager->previous) == 1.f, t.canGoBack);
        EXPECT_EQ(alpha(pager->next) == 1.f, t.canGoOn);
        EXPECT_EQ(lit(), t.dots);
    }
    // The items of the page turned to take clicks.
    store().SetInt(keys::TotalDiamonds, 1000);
    // The turns end on page 1, counted from 0. Item 7 lies there when a page holds four to six
    // items, as 6 / 4, 6 / 5 and 6 / 6 all give 1.
    EXPECT_EQ(Click("ShopItem7"), std::string(eng::audio::kClickRight));
    EXPECT_EQ(State(7), "owned");
}

TEST_F(ShopSceneTest, BackHidesTheShopAsTheBackKeyDoesWithoutReloadingTheScene) {
    for (const bool backKey : {false, true}) {
        SCOPED_TRACE(backKey ? "back key" : "BACK button");
        Click("ButtonClickShowShop");
        Click("NextPage");
        ASSERT_TRUE(gm().canvasShop->activeSelf());
        const game::GameManager* before = &gm();
        // At least 1 after NextPage, so a shop built anew, which starts at page 0, would be
        // noticed.
        const int page = shop().countPage;
        if (backKey) {
            app->input.QueueBack();
            Step(2);
        } else {
            EXPECT_EQ(Click("ButtonClickHomeShop"), std::string(eng::audio::kClickRight));
            Step();
        }
        EXPECT_EQ(&gm(), before) << "the scene was loaded again";
        EXPECT_FALSE(gm().canvasShop->activeSelf());
        EXPECT_TRUE(gm().canvasMainMenu->activeSelf());
        EXPECT_EQ(shop().countPage, page);  // the same shop, at the page it was left on
    }
}

TEST_F(ShopSceneTest, TheBodyWearsTheChosenColourAtOnce) {
    // Exactly one price, so the purse reads 0 after the purchase.
    store().SetInt(keys::TotalDiamonds, 1000);
    Click("ButtonClickShowShop");
    EXPECT_EQ(BodyColour(), eng::Color::White());
    EXPECT_EQ(PreviewColour(), eng::Color::White());
    Click("ShopItem2");
    EXPECT_EQ(BodyColour(), eng::Color::White());  // bought, not yet worn
    // The purse in the shop follows, and gives way to the "-1000" shown over it.
    const auto* purse = app->rt.FindComponent<game::PurseText>();
    EXPECT_EQ(purse->text->text, "0");
    EXPECT_TRUE(gm().tradeDiamond->activeSelf());
    // The purse text is hidden by its alpha alone; its value underneath is already the new one.
    EXPECT_EQ(purse->text->color.a, 0.f);

    // The second click on an owned item wears it, at no cost.
    Click("ShopItem2");
    EXPECT_EQ(BodyColour(), kCyan);
    EXPECT_EQ(PreviewColour(), kCyan);

    // A worn code that cannot be read leaves both white, never transparent.
    store().SetString(keys::CurrentColor, "nonsense");
    // No click this time: a single frame is enough for both to follow the stored code.
    Step();
    EXPECT_EQ(BodyColour(), eng::Color::White());
    EXPECT_EQ(PreviewColour(), eng::Color::White());
}

TEST_F(ShopSceneTest, APurchaseSurvivesASceneReloadAndARestart) {
    // Leaves 200, which can be told from the 0 of an empty store and from a purse charged for
    // nothing.
    store().SetInt(keys::TotalDiamonds, 1200);
    Click("ButtonClickShowShop");
    Click("ShopItem2");  // buys
    Click("ShopItem2");  // wears
    ASSERT_EQ(store().GetString(keys::CurrentColor), "3BFFED");

    auto expectKept = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(shop().count, 0);  // a new shop, not set up until shown
        // The shop must be opened before State() is asked, since the marks are set only when it is
        // first shown.
        Click("ButtonClickShowShop");
        EXPECT_EQ(State(1), "owned");
        EXPECT_EQ(State(2), "worn");
        EXPECT_EQ(State(3), "sale");
        EXPECT_EQ(store().GetInt(keys::TotalDiamonds), 200);
        EXPECT_EQ(store().GetInt(keys::IDClick), 2);
        EXPECT_EQ(BodyColour(), kCyan);
    };
    Reload();
    expectKept("after a reload of the scene");
    Restart();
    // Without a store on disk the check after the restart would say nothing about saving.
    ASSERT_TRUE(store().persistent());
    expectKept("after a restart of the app");
}

}  // namespace
}  // namespace shoptest
