// The colour shop on a small scene: items built with the shop's child layout, a controller for the
// purse-change badge and a sound manager whose two clicks can be told apart. Items are clicked
// through the UI, as a finger would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "game/flow/game_manager.h"
#include "game/menus/shop_manager.h"
#include "game/services/sound_manager.h"
#include "shop_app.h"

namespace shoptest {
namespace {

namespace keys = game::keys;
using game::ShopManager;

constexpr eng::Color kWhite{1.f, 1.f, 1.f, 1.f};
constexpr eng::Color kCyan{0x3B / 255.f, 1.f, 0xED / 255.f, 1.f};        // "3BFFED"
constexpr eng::Color kGreen{0x41 / 255.f, 1.f, 0x3B / 255.f, 1.f};       // "41FF3B"
constexpr eng::Color kRed{1.f, 0x3B / 255.f, 0x3F / 255.f, 0.5f};        // "FF3B3F", alpha ignored

class ShopTest : public ::testing::Test {
protected:
    // The swatch colours of the items, in item order (scene configuration, set before Load).
    std::vector<eng::Color> swatches{kWhite, kCyan, kGreen, kRed};

    void SetUp() override {
        eng::Log::SetEcho(false);
        app.rt.RegisterScene("ShopScene", 1, [this](eng::Runtime& r) { Build(r); });
    }

    void Load() {
        ASSERT_TRUE(rt.LoadSceneNow("ShopScene"));
        Step();
    }
    void Reload() {
        rt.LoadScene("ShopScene");
        Step(2);
    }
    // For tables of cases: each case starts from a freshly loaded scene.
    void LoadAgain() {
        if (rt.activeSceneName().empty())
            Load();
        else
            Reload();
    }
    void Step(int frames = 1) { app.Step(frames); }
    // Opens the shop as ButtonClickShowShop does.
    void Open() {
        gm().canvasShop->SetActive(true);
        Step();
    }
    // Clicks item i (from 1); returns the click sound it played, "" for none.
    std::string ClickItem(int i) { return app.Click("ShopItem" + std::to_string(i)); }
    template <class F>
    std::string Sound(F&& action) {
        sound().audioSource->clip = {};
        action();
        return sound().audioSource->clip.name;
    }

    game::GameManager& gm() { return *game::GameManager::Instance; }
    game::SoundManager& sound() { return *game::SoundManager::Instance; }
    ShopManager& shop() { return *gm().canvasShop->GetComponent<ShopManager>(); }
    eng::GameObject& Item(int i) { return *shop().listItemShop[static_cast<size_t>(i - 1)]; }
    static eng::GameObject& Child(eng::GameObject& o, int i) { return *o.transform().GetChild(i); }

    // Each item as shown: "sale", "owned" or "worn" (or "mixed" for marks that disagree), then
    // "+" when its button is interactable and "-" when not.
    std::vector<std::string> States() {
        std::vector<std::string> out;
        for (size_t i = 0; i < shop().listItemShop.size(); ++i) {
            eng::GameObject& item = *shop().listItemShop[i];
            eng::GameObject& button = Child(item, 4);
            const bool sale = Child(button, 0).activeSelf() && Child(button, 1).activeSelf();
            const bool noSale = !Child(button, 0).activeSelf() && !Child(button, 1).activeSelf();
            const bool owned = Child(button, 2).activeSelf();
            const bool title = Child(item, 7).activeSelf();
            std::string s = sale && !owned && !title ? "sale"
                            : noSale && owned        ? (title ? "worn" : "owned")
                                                     : "mixed";
            out.push_back(s + (button.GetComponent<eng::Button>()->interactable ? "+" : "-"));
        }
        return out;
    }
    // Every stored key and value, for telling whether anything was written.
    std::string Stored() const {
        std::string s;
        for (const auto& [key, v] : store.Snapshot())
            s += key + "=" + (v.isString ? v.stringValue : std::to_string(v.intValue)) + ";";
        return s;
    }
    bool NoticeShown() { return gm().tradeDiamond->activeSelf(); }
    std::string NoticeText() { return Child(*gm().tradeDiamond, 1).GetComponent<eng::Text>()->text; }

    App app;
    eng::Store& store = *app.store;
    eng::Runtime& rt = app.rt;

private:
    static eng::RectTransform& Rect(eng::GameObject& o, eng::Vec2 size, eng::Vec2 at = {}) {
        auto& r = o.AddComponent<eng::RectTransform>();
        r.sizeDelta = size;
        r.anchoredPosition = at;
        return r;
    }

    void Build(eng::Runtime& r) {
        eng::GameObject& soundObject = r.CreateObject("SoundManager");
        soundObject.AddComponent<eng::AudioSource>();
        auto& sm = soundObject.AddComponent<game::SoundManager>();
        sm.clickRight.name = "click_right";
        sm.clickWrong.name = "click_wrong";

        auto& g = r.CreateObject("GameManager").AddComponent<game::GameManager>();
        eng::GameObject& notices = r.CreateObject("Notices");
        notices.AddComponent<eng::Canvas>().sortingOrder = 10;
        g.tradeDiamond = &r.CreateObject("tradeDiamond", &notices);
        r.CreateObject("icon", g.tradeDiamond.get());
        r.CreateObject("amount", g.tradeDiamond.get()).AddComponent<eng::Text>();
        g.tradeDiamond->SetActive(false);

        // The shop: hidden until opened, three pages, every item on the first one in a row.
        eng::GameObject& canvas = r.CreateObject("canvasShop");
        canvas.AddComponent<eng::Canvas>();
        auto& s = canvas.AddComponent<ShopManager>();
        for (int p = 0; p < 3; ++p) s.listPage.emplace_back(&r.CreateObject("Page" + std::to_string(p + 1), &canvas));
        for (size_t i = 0; i < swatches.size(); ++i) {
            eng::GameObject& item = r.CreateObject("ShopItem" + std::to_string(i + 1), s.listPage[0].get());
            Rect(item, {200.f, 200.f}, {-450.f + 220.f * static_cast<float>(i), 0.f});
            for (const char* deco : {"frame", "glow", "ring", "shadow"}) r.CreateObject(deco, &item);
            eng::GameObject& button = r.CreateObject("Button", &item);
            Rect(button, {200.f, 200.f});
            button.AddComponent<eng::Image>();
            button.AddComponent<eng::Button>();
            for (const char* mark : {"priceIcon", "priceText", "owned"}) r.CreateObject(mark, &button);
            r.CreateObject("socket", &item);
            eng::GameObject& swatch = r.CreateObject("Swatch", &item);
            swatch.AddComponent<eng::Image>().color = swatches[i];
            swatch.GetComponent<eng::Image>()->raycastTarget = false;
            r.CreateObject("InUse", &item);
            s.listItemShop.emplace_back(&item);
        }
        canvas.SetActive(false);
        g.canvasShop = &canvas;
    }
};

// --- set-up ----------------------------------------------------------------------------------

TEST_F(ShopTest, FirstSetUpOwnsAndWearsWhiteWhenTheShopFirstOpens) {
    Load();
    EXPECT_EQ(store.GetString(keys::FirstIDClick), "");  // nothing until the shop is shown
    EXPECT_EQ(shop().count, 0);

    gm().canvasShop->SetActive(true);
    // Inside the call that shows it, so the frame that opens the shop draws the set-up.
    EXPECT_EQ(store.GetString("FFFFFF"), "FFFFFF");
    EXPECT_EQ(store.GetInt(keys::IDClick), 1);
    EXPECT_EQ(store.GetString(keys::FirstIDClick), "OK");
    EXPECT_EQ(store.GetString(keys::CurrentColor), "FFFFFF");
    EXPECT_EQ(States(), (std::vector<std::string>{"worn-", "sale+", "sale+", "sale+"}));
    EXPECT_EQ(shop().count, 4);
    ASSERT_EQ(shop().buttons.size(), 4u);
    EXPECT_EQ(ShopManager::CodeOf(*shop().buttons[3]), "FF3B3F");  // the swatch's alpha plays no part
    ASSERT_EQ(shop().useTitle.size(), 4u);
    EXPECT_EQ(&shop().buttons[2]->gameObject(), &Child(Item(3), 4));
    EXPECT_EQ(shop().useTitle[2].get(), &Child(Item(3), 7));
    EXPECT_EQ(shop().countPage, 0);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(shop().listPage[static_cast<size_t>(p)]->activeSelf(), p == 0);

    // Closing and opening again sets nothing up twice.
    gm().canvasShop->SetActive(false);
    gm().canvasShop->SetActive(true);
    EXPECT_EQ(shop().count, 4);
    EXPECT_EQ(shop().buttons[0]->listenerCount(), 1);
}

TEST_F(ShopTest, LaterSetUpsKeepTheStoredChoice) {
    store.SetString(keys::FirstIDClick, "OK");
    store.SetInt(keys::IDClick, 3);
    store.SetString("41FF3B", "41FF3B");
    store.SetString("FF3B3F", "ff3b3f");  // only the code itself means owned
    Load();
    Open();
    EXPECT_EQ(store.GetInt(keys::IDClick), 3);
    EXPECT_EQ(store.GetString(keys::CurrentColor), "41FF3B");
    EXPECT_EQ(States(), (std::vector<std::string>{"owned+", "sale+", "worn-", "sale+"}));
}

// An item whose swatch has no picture has no colour: never owned, and a click on it takes nothing.
TEST_F(ShopTest, AnItemWithoutASwatchSellsNothing) {
    store.SetInt(keys::TotalDiamonds, 1000);
    Load();
    eng::GameObject& swatch = Child(Item(2), 6);
    swatch.DestroyComponent(*swatch.GetComponent<eng::Image>());
    Step();
    Open();
    EXPECT_EQ(States(), (std::vector<std::string>{"worn-", "sale+", "sale+", "sale+"}));
    ClickItem(2);
    EXPECT_EQ(store.GetInt(keys::TotalDiamonds), 1000);
    EXPECT_EQ(store.GetString(""), "");
}

// A stored choice that names an unowned colour or no item selects nothing and leaves the worn
// colour as it was.
TEST_F(ShopTest, AStoredChoiceThatIsNotOwnedSelectsNothing) {
    for (int idClick : {2, 5, 0, -1}) {
        SCOPED_TRACE("IDClick " + std::to_string(idClick));
        store.SetString(keys::FirstIDClick, "OK");
        store.SetInt(keys::IDClick, idClick);
        store.SetString(keys::CurrentColor, "FF3BEF");
        LoadAgain();
        Open();
        EXPECT_EQ(States(), (std::vector<std::string>{"owned+", "sale+", "sale+", "sale+"}));
        EXPECT_EQ(store.GetString(keys::CurrentColor), "FF3BEF");
        EXPECT_EQ(store.GetInt(keys::IDClick), idClick);
    }
}

// --- buying and wearing ------------------------------------------------------------------------

TEST_F(ShopTest, APurchaseNeedsTheWholePriceAndDoesNotSelect) {
    struct Case {
        int purse;
        bool bought;
        int left;
    };
    for (const Case c : {Case{1000, true, 0}, Case{999, false, 999}, Case{0, false, 0}, Case{2500, true, 1500}}) {
        SCOPED_TRACE("purse " + std::to_string(c.purse));
        store.SetString("3BFFED", "");
        store.SetString(keys::FirstIDClick, "");
        store.SetInt(keys::TotalDiamonds, c.purse);
        LoadAgain();
        Open();
        const std::string before = Stored();

        EXPECT_EQ(ClickItem(2), c.bought ? "click_right" : "click_wrong");
        EXPECT_EQ(store.GetInt(keys::TotalDiamonds), c.left);
        if (!c.bought) {
            EXPECT_EQ(Stored(), before);
            EXPECT_EQ(store.GetString("3BFFED"), "");
            EXPECT_FALSE(NoticeShown());
            EXPECT_EQ(States(), (std::vector<std::string>{"worn-", "sale+", "sale+", "sale+"}));
            continue;
        }
        EXPECT_EQ(store.GetString("3BFFED"), "3BFFED");
        // Bought, not worn: the choice, the worn colour and the flags stay.
        EXPECT_EQ(store.GetInt(keys::IDClick), 1);
        EXPECT_EQ(store.GetString(keys::CurrentColor), "FFFFFF");
        EXPECT_EQ(States(), (std::vector<std::string>{"worn-", "owned+", "sale+", "sale+"}));
        EXPECT_TRUE(NoticeShown());
        EXPECT_EQ(NoticeText(), "-1000");
    }
}

TEST_F(ShopTest, ClickingAnOwnedColourWearsItAndFreesTheOneWornBefore) {
    store.SetInt(keys::TotalDiamonds, 2000);
    Load();
    Open();
    ClickItem(2);
    ClickItem(3);
    ASSERT_EQ(store.GetInt(keys::TotalDiamonds), 0);

    EXPECT_EQ(ClickItem(3), "click_right");
    EXPECT_EQ(store.GetInt(keys::IDClick), 3);
    EXPECT_EQ(store.GetString(keys::CurrentColor), "41FF3B");
    EXPECT_EQ(States(), (std::vector<std::string>{"owned+", "owned+", "worn-", "sale+"}));

    EXPECT_EQ(ClickItem(3), "");  // the worn item takes no click
    EXPECT_EQ(ClickItem(1), "click_right");
    EXPECT_EQ(store.GetInt(keys::IDClick), 1);
    EXPECT_EQ(store.GetString(keys::CurrentColor), "FFFFFF");
    EXPECT_EQ(States(), (std::vector<std::string>{"worn-", "owned+", "owned+", "sale+"}));
    EXPECT_EQ(store.GetInt(keys::TotalDiamonds), 0);  // wearing is free
}

TEST_F(ShopTest, TwoItemsOfOneColourShareOwnershipButNotTheChoice) {
    swatches = {kWhite, kCyan, kCyan};
    store.SetInt(keys::TotalDiamonds, 1500);
    Load();
    Open();
    ClickItem(3);
    EXPECT_EQ(store.GetString("3BFFED"), "3BFFED");
    // The other item learns of it at the next set-up.
    EXPECT_EQ(States(), (std::vector<std::string>{"worn-", "sale+", "owned+"}));
    EXPECT_EQ(ClickItem(2), "click_right");  // owned already: worn, not bought again
    EXPECT_EQ(store.GetInt(keys::TotalDiamonds), 500);
    EXPECT_EQ(store.GetInt(keys::IDClick), 2);
    EXPECT_EQ(States(), (std::vector<std::string>{"owned+", "worn-", "owned+"}));

    Reload();
    Open();
    EXPECT_EQ(States(), (std::vector<std::string>{"owned+", "worn-", "owned+"}));
    ClickItem(3);
    EXPECT_EQ(store.GetInt(keys::IDClick), 3);
    EXPECT_EQ(States(), (std::vector<std::string>{"owned+", "owned+", "worn-"}));
}

TEST_F(ShopTest, TheCodeIsReadFromTheSwatchAtTheClickToTheNearestByte) {
    store.SetInt(keys::TotalDiamonds, 1000);
    Load();
    Open();
    // Channels between byte values: 127.5 rounds to even (128), 63.75 to 64; out of range clamps.
    Child(Item(4), 6).GetComponent<eng::Image>()->color = {0.5f, 0.25f, 1.5f, 0.f};
    EXPECT_EQ(ShopManager::CodeOf(*shop().buttons[3]), "8040FF");
    EXPECT_EQ(ClickItem(4), "click_right");
    EXPECT_EQ(store.GetString("8040FF"), "8040FF");
    EXPECT_EQ(store.GetString("FF3B3F"), "");  // the colour the item had at set-up
    EXPECT_EQ(store.GetInt(keys::TotalDiamonds), 0);

    Child(Item(3), 6).GetComponent<eng::Image>()->color = {-0.2f, 0.999f, 0.f, 1.f};
    EXPECT_EQ(ShopManager::CodeOf(*shop().buttons[2]), "00FF00");
}

TEST_F(ShopTest, ClosingTheShopEndsItsPurseNotice) {
    store.SetInt(keys::TotalDiamonds, 1000);
    Load();
    Open();
    ClickItem(2);
    ASSERT_TRUE(NoticeShown());
    gm().canvasShop->SetActive(false);  // the back key, within the notice's 3 seconds
    EXPECT_FALSE(NoticeShown());

    // Left open, the notice goes by itself after 3 seconds of game time.
    store.SetInt(keys::TotalDiamonds, 1000);
    gm().canvasShop->SetActive(true);
    ClickItem(3);
    ASSERT_TRUE(NoticeShown());
    Step(175);
    EXPECT_TRUE(NoticeShown());
    Step(10);
    EXPECT_FALSE(NoticeShown());
}

// --- pages -----------------------------------------------------------------------------------

TEST_F(ShopTest, PagesStopAtTheEndsAndStillClick) {
    Load();
    Open();
    auto shown = [&] {
        std::string s;
        for (const auto& page : shop().listPage) s += page->activeSelf() ? '#' : '.';
        return s;
    };
    struct Turn {
        bool next;
        int page;
        const char* shown;
    };
    const Turn turns[] = {{false, 0, "#.."}, {true, 1, ".#."}, {true, 2, "..#"}, {true, 2, "..#"},
                          {false, 1, ".#."}, {false, 0, "#.."}, {false, 0, "#.."}};
    for (const Turn& s : turns) {
        EXPECT_EQ(Sound([&] { s.next ? shop().NextPage() : shop().PreviosPage(); }), "click_right");
        EXPECT_EQ(shop().countPage, s.page);
        EXPECT_EQ(shown(), s.shown);
    }
}

}  // namespace
}  // namespace shoptest
