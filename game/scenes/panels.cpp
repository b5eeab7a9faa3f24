#include "game/scenes/panels.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/html_color.h"
#include "game/effects/impact.h"
#include "game/flow/panel_entrance.h"
#include "game/menus/shop_display.h"
#include "game/menus/shop_manager.h"
#include "game/services/ad_manager.h"
#include "game/scenes/level_lock.h"
#include "game/services/sound_button.h"
#include "game/scenes/ui_kit.h"

namespace game::panels {

using namespace game::ui;
namespace pal = game::ui::palette;
using eng::TextAnchor;

namespace {

using Handler = void (GameManager::*)();

// A click listener that calls one of the controller's handlers while the controller lives.
std::function<void()> Call(GameManager& gm, Handler handler) {
    eng::Ref<GameManager> ref(gm);
    return [ref, handler] {
        if (GameManager* g = ref.get()) (g->*handler)();
    };
}

// A modal panel's canvas: hidden, with a shade that dims and blocks what lies under it.
eng::GameObject& MakeModal(eng::Runtime& rt, std::string name, int sortingOrder) {
    eng::GameObject& canvas = MakeCanvas(rt, std::move(name), sortingOrder, false);
    MakeShade(rt, canvas);
    return canvas;
}

// A panel picture over an opaque backing: the panel art is slightly translucent, and the menu
// stays shown under the modal panels. The backing is inset so that it hides inside the rounded
// corners.
eng::GameObject& MakeSolidPanel(eng::Runtime& rt, eng::GameObject& parent, Box box, std::string asset) {
    constexpr float kInset = 34.f;
    MakeImage(rt, parent, "Backing", {box.x, box.y, box.w - 2.f * kInset, box.h - 2.f * kInset, box.pin}, "",
              palette::kNight)
        .raycastTarget = true;
    return MakePanel(rt, parent, "Panel", box, std::move(asset)).gameObject();
}

// A speaker toggle: a round button whose icon shows the sound setting.
eng::Button& MakeSoundToggle(eng::Runtime& rt, eng::GameObject& parent, std::string name, Box box, GameManager& gm) {
    eng::Button& button = MakeRoundButton(rt, parent, std::move(name), box, "icon_sound_on", "",
                                          Call(gm, &GameManager::ButtonSound));
    auto& speaker = button.gameObject().AddComponent<SoundButton>();
    eng::Image* icon = button.gameObject().transform().GetChild(0)->GetComponent<eng::Image>();
    speaker.icon = icon;
    speaker.soundOn = icon->sprite;
    speaker.soundOff = icon->sprite;
    speaker.soundOff.asset = "icon_sound_off";
    return button;
}

// Screen reference points of the panels (centres, 1080x1920 canvas).
constexpr Box kTallPanel{540.f, 990.f, 900.f, 1500.f, Pin::Center};  // panel.svg at its natural size
constexpr Box kWidePanel{540.f, 960.f, 960.f, 640.f, Pin::Center};   // panel_wide.svg at its natural size

}  // namespace

// --- main menu --------------------------------------------------------------------------------

MainMenu BuildMainMenu(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeCanvas(rt, "canvasMainMenu", order::kMainMenu);

    // Purse, top left.
    eng::GameObject& purse = MakeBadge(rt, canvas, "Purse", {230.f, 90.f, 360.f, 120.f}, "diamond",
                                       "textTotalDiamondsMainMenu", "0", 56, pal::kYellow);

    // The player hangs in the middle of the view; the records sit under it (canvasPlayer). The
    // buttons keep to the bottom, under the thumb, on phones of every length.
    MakeButton(rt, canvas, "ButtonClickPlay", {540.f, 1330.f, 600.f, 160.f, Pin::Bottom}, ButtonStyle::Primary, "PLAY",
               "icon_play", Call(gm, &GameManager::ButtonClickPlay));
    MakeButton(rt, canvas, "ButtonClickGet100Coins", {540.f, 1515.f, 600.f, 150.f, Pin::Bottom}, ButtonStyle::Secondary,
               "FREE +" + std::to_string(AdManager::kRewardDiamonds), "icon_video",
               Call(gm, &GameManager::ButtonClickGet100Coins));

    // The row of round buttons, with captions.
    constexpr float kRowY = 1705.f, kRound = 150.f;
    MakeRoundButton(rt, canvas, "ButtonClickShowShop", {270.f, kRowY, kRound, kRound, Pin::Bottom}, "icon_shop", "SHOP",
                    Call(gm, &GameManager::ButtonClickShowShop));
    MakeRoundButton(rt, canvas, "ButtonClickShowRankingUI", {450.f, kRowY, kRound, kRound, Pin::Bottom}, "icon_trophy", "RANKS",
                    Call(gm, &GameManager::ButtonClickShowRankingUI));
    MakeRoundButton(rt, canvas, "ButtonClickShowAchievementUI", {630.f, kRowY, kRound, kRound, Pin::Bottom}, "icon_medal",
                    "AWARDS", Call(gm, &GameManager::ButtonClickShowAchievementUI));
    MakeRoundButton(rt, canvas, "ButtonClickQuit", {810.f, kRowY, kRound, kRound, Pin::Bottom}, "icon_close", "QUIT",
                    Call(gm, &GameManager::ButtonClickQuit));

    // Sound on/off, top right, level with the purse.
    MakeSoundToggle(rt, canvas, "ButtonSoundMainMenu", {975.f, 90.f, 120.f, 120.f, Pin::TopRight}, gm);

    return {&canvas, purse.transform().GetChild(1)->GetComponent<eng::Text>()};
}

eng::GameObject& BuildPlayerRecords(eng::Runtime& rt) {
    eng::GameObject& canvas = MakeCanvas(rt, "canvasPlayer", order::kPlayerRecords);
    // 0: the title, placed so that the opening rope, once the player has settled, hangs through
    // the gap between "hook" and "run".
    MakeImage(rt, canvas, "Logo", {470.f, 330.f, 800.f, 252.f, Pin::Center}, "title_logo");
    // 1 and 2: the records, each a group of 0 plate, 1 icon, 2 text.
    auto record = [&](std::string name, float x, std::string icon, std::string_view text) {
        eng::GameObject& group = MakeGroup(rt, canvas, std::move(name), {x, 1130.f, 396.f, 132.f, Pin::Center});
        MakeImage(rt, group, "Plate", {198.f, 66.f, 396.f, 132.f}, "diamond_badge");
        MakeImage(rt, group, "Icon", {68.f, 66.f, 74.f, 74.f}, std::move(icon));
        MakeText(rt, group, "Text", {240.f, 66.f, 260.f, 100.f}, text, 42, pal::kWhite, TextAnchor::MiddleLeft);
    };
    record("BestDistance", 300.f, "icon_trophy", "Best 0m");
    record("BestDiamonds", 780.f, "diamond", "Best 0");
    return canvas;
}

// --- the run ----------------------------------------------------------------------------------

GamePlay BuildGamePlay(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeCanvas(rt, "canvasGamePlay", order::kGamePlay, false);
    GamePlay hud{};
    hud.canvas = &canvas;

    // Top left: this run's diamonds, and under them the goal (a level's target, or the best run).
    eng::GameObject& run = MakeBadge(rt, canvas, "RunDiamonds", {230.f, 110.f, 360.f, 120.f}, "diamond",
                                     "textDiamonds", "0", 60, pal::kYellow);
    hud.diamonds = run.transform().GetChild(1)->GetComponent<eng::Text>();
    eng::GameObject& goal = MakeGroup(rt, canvas, "Goal", {220.f, 215.f, 320.f, 56.f});
    MakeImage(rt, goal, "Icon", {50.f, 28.f, 46.f, 46.f}, "icon_trophy", pal::kLavender);
    hud.bestDiamonds = &MakeText(rt, goal, "textBestDiamonds", {190.f, 28.f, 220.f, 56.f}, "0", font::kLabel,
                                 pal::kLavender, TextAnchor::MiddleLeft);

    // Top middle: distance, the mode or level, then the stars (levels) or the record (endless).
    hud.distance = &MakeText(rt, canvas, "textDistance", {540.f, 100.f, 420.f, 110.f, Pin::Top}, "0M", 84);
    hud.nameLevel = &MakeText(rt, canvas, "textNameLevel", {540.f, 178.f, 420.f, 50.f, Pin::Top}, "Endless", font::kLabel,
                              pal::kLavender);
    eng::GameObject& stars = MakeGroup(rt, canvas, "listStarInGameplay", {540.f, 250.f, 260.f, 80.f, Pin::Top});
    for (int i = 0; i < 3; ++i)
        MakeImage(rt, stars, "Star" + std::to_string(i + 1), {50.f + 80.f * static_cast<float>(i), 40.f, 70.f, 70.f},
                  i == 0 ? "star_full" : "star_empty");
    stars.SetActive(false);
    hud.stars = &stars;
    hud.bestDistance = &MakeText(rt, canvas, "textBestDistance", {610.f, 250.f, 200.f, 56.f, Pin::Top}, "0M", font::kLabel,
                                 pal::kCyan, TextAnchor::MiddleLeft);
    MakeText(rt, hud.bestDistance->gameObject(), "Label", {-84.f, 28.f, 140.f, 56.f}, "BEST", font::kLabel,
             pal::kLavender, TextAnchor::MiddleRight)
        .wrap = false;

    // Top right: the purse.
    eng::GameObject& purse = MakeBadge(rt, canvas, "Purse", {890.f, 110.f, 300.f, 100.f, Pin::TopRight}, "diamond",
                                       "textTotalDiamonds", "0", 46, pal::kYellow);
    hud.totalDiamonds = purse.transform().GetChild(1)->GetComponent<eng::Text>();
    MakeText(rt, canvas, "PurseCaption", {890.f, 188.f, 300.f, 40.f, Pin::TopRight}, "TOTAL", font::kSmall, pal::kLavender);

    // Bottom right, under the lethal floor where no throw aims: the pause for players without a
    // back key. Shown by the controller while a run is going.
    eng::GameObject& pause = MakeGroup(rt, canvas, "pauseRunGO", {985.f, 1835.f, 120.f, 120.f, Pin::BottomRight});
    MakeRoundButton(rt, pause, "ButtonPauseRun", {60.f, 60.f, 120.f, 120.f}, "icon_pause", "",
                    Call(gm, &GameManager::ButtonPauseRun));
    pause.SetActive(false);
    hud.pauseRun = &pause;
    return hud;
}

// --- menus ------------------------------------------------------------------------------------

eng::GameObject& BuildSelectionMode(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeModal(rt, "canvasSelectionMode", order::kModal);
    eng::GameObject& p = MakeSolidPanel(rt, canvas, {540.f, 1330.f, 960.f, 640.f, Pin::Bottom}, "panel_wide");
    MakeText(rt, p, "Title", {480.f, 110.f, 760.f, 100.f}, "CHOOSE MODE", font::kHeading);
    MakeButton(rt, p, "ButtonClickEndlessMode", {480.f, 275.f, 600.f, 160.f}, ButtonStyle::Primary, "ENDLESS",
               "icon_replay", Call(gm, &GameManager::ButtonClickEndlessMode));
    MakeButton(rt, p, "ButtonClickLevelMode", {480.f, 465.f, 600.f, 160.f}, ButtonStyle::Secondary, "LEVELS",
               "icon_medal", Call(gm, &GameManager::ButtonClickLevelMode));
    MakeRoundButton(rt, p, "ButtonClickHomeSelectionMode", {880.f, 80.f, 110.f, 110.f}, "icon_close", "",
                    Call(gm, &GameManager::ButtonClickHome));
    return canvas;
}

LevelMode BuildLevelMode(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeModal(rt, "canvasLevelMode", order::kModal);
    eng::GameObject& p = MakeSolidPanel(rt, canvas, kTallPanel, "panel");
    MakeText(rt, p, "Title", {450.f, 140.f, 700.f, 110.f}, "LEVELS", font::kTitle);

    // Nine tiles, three by three. Each: 0 the button, 1 the number, 2 the star row, 3 the lock.
    eng::GameObject& list = MakeGroup(rt, p, "listButton", {450.f, 650.f, 720.f, 960.f});
    for (int i = 0; i < GameManager::kButtonsPerPage; ++i) {
        const float x = 110.f + 250.f * static_cast<float>(i % 3);
        const float y = 150.f + 320.f * static_cast<float>(i / 3);
        eng::GameObject& tile = MakeGroup(rt, list, "LevelButton" + std::to_string(i + 1), {x, y, 220.f, 220.f});
        eng::Image& face = MakePanel(rt, tile, "Button", {110.f, 110.f, 220.f, 220.f}, "level_button");
        auto& button = face.gameObject().AddComponent<eng::Button>();
        eng::Text& number = MakeText(rt, tile, "TextNumber", {110.f, 90.f, 200.f, 110.f}, std::to_string(i + 1), 75);
        eng::GameObject& row = MakeGroup(rt, tile, "Stars", {110.f, 172.f, 160.f, 48.f});
        for (int k = 0; k < 3; ++k)
            MakeImage(rt, row, "Star" + std::to_string(k + 1), {32.f + 48.f * static_cast<float>(k), 24.f, 46.f, 46.f},
                      "star_empty");
        // Locked: a padlock badge over the tile's top-right corner, the number dimmed beside it.
        eng::Image& lock = MakeImage(rt, tile, "Lock", {188.f, 34.f, 68.f, 68.f}, "lock");
        lock.gameObject().SetActive(false);
        auto& mark = tile.AddComponent<LevelLock>();
        mark.button = button;
        mark.number = number;
        mark.padlock = lock.gameObject();
        mark.openColor = pal::kWhite;
        mark.lockedColor = pal::kLavender;
        // A click on a locked tile: its padlock wobbles.
        const eng::Ref<eng::GameObject> padlock(lock.gameObject());
        button.AddRefusedListener([padlock] { effects::Refused(padlock.get()); });
    }

    // Page arrows and home, along the bottom.
    constexpr float kNavY = 1350.f;
    MakeRoundButton(rt, p, "ButtonClickPreviousPage", {150.f, kNavY, 150.f, 150.f}, "icon_back", "",
                    Call(gm, &GameManager::ButtonClickPreviousPage));
    MakeRoundButton(rt, p, "ButtonClickHomeLevelMode", {450.f, kNavY, 150.f, 150.f}, "icon_home", "",
                    Call(gm, &GameManager::ButtonClickHome));
    MakeRoundButton(rt, p, "ButtonClickNextPage", {750.f, kNavY, 150.f, 150.f}, "icon_next", "",
                    Call(gm, &GameManager::ButtonClickNextPage));
    return {&canvas, &list};
}

eng::GameObject& BuildShop(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeModal(rt, "canvasShop", order::kShop);
    eng::GameObject& p = MakeSolidPanel(rt, canvas, kTallPanel, "panel");
    auto& shop = canvas.AddComponent<ShopManager>();
    MakeText(rt, p, "Title", {450.f, 120.f, 700.f, 110.f}, "SHOP", font::kTitle);
    MakeText(rt, p, "Subtitle", {450.f, 205.f, 700.f, 50.f}, "Colours for your swinger", font::kLabel,
             pal::kLavender);

    // Header: the body in the colour worn now, the purse, and the price. The purse sits where the
    // purse-change badge appears, so a purchase's "-1000" shows over it, then the new total.
    {
        eng::GameObject& preview = MakeGroup(rt, p, "BodyPreview", {155.f, 340.f, 190.f, 190.f});
        auto& body = preview.AddComponent<BodyPreview>();
        const Box whole{95.f, 95.f, 190.f, 190.f};
        body.parts.emplace_back(&MakeImage(rt, preview, "Halo", {95.f, 95.f, 230.f, 230.f}, "shop_glow",
                                           WithAlpha(pal::kWhite, 0.22f)));
        MakeImage(rt, preview, "Body", whole, "player_body");
        for (const char* part : {"player_rim", "player_glow", "player_eyes"})
            body.parts.emplace_back(&MakeImage(rt, preview, part, whole, part));
        MakeImage(rt, preview, "Face", whole, "player_face");

        eng::GameObject& purse = MakeBadge(rt, p, "Purse", {450.f, 340.f, 360.f, 120.f}, "diamond", "TextPurse",
                                           "0", 60, pal::kYellow);
        purse.AddComponent<PurseText>().text = purse.transform().GetChild(1)->GetComponent<eng::Text>();

        eng::GameObject& price = MakeGroup(rt, p, "Price", {745.f, 340.f, 170.f, 120.f});
        MakeText(rt, price, "Label", {85.f, 30.f, 170.f, 40.f}, "EACH", font::kSmall, pal::kLavender);
        MakeImage(rt, price, "Icon", {38.f, 82.f, 50.f, 50.f}, "diamond");
        MakeText(rt, price, "Amount", {108.f, 82.f, 100.f, 50.f}, std::to_string(ShopManager::kPrice), font::kLabel,
                 pal::kYellow, TextAnchor::MiddleLeft);
    }

    // Three pages of six colours, three by two. White comes first: it is the one owned and worn
    // from the start. The first eight are the sparks' colours; the rest keep to the neon family,
    // bright enough to light the body's rim.
    std::vector<std::string_view> colours(tuning::kSparkColours.begin(), tuning::kSparkColours.end());
    for (std::string_view more : {"A63BFF", "3BB8FF", "3BFFA6", "B8FF3B",                        // page 2
                                  "FFD23B", "FF6E3B", "FF7AB6", "C6B3FF", "A8F4FF", "FFC8A0"})  // page 3
        colours.push_back(more);
    constexpr int kPerPage = 6, kColumns = 3;
    constexpr float kItem = 240.f;                       // item frame (shop_item.svg at 0.92)
    constexpr float kPitchX = 255.f, kPitchY = 280.f;
    constexpr float kScale = kItem / 260.f;              // from shop_item.svg's 260 px
    auto at = [](float x, float y, float w, float h) {  // a box in shop_item.svg's pixels
        return Box{x * kScale, y * kScale, w * kScale, h * kScale};
    };

    eng::Image& well = MakeImage(rt, p, "ListItem", {450.f, 780.f, 790.f, 590.f}, "", WithAlpha(pal::kInk, 0.3f));
    for (int page = 0; page < ShopManager::kPageCount; ++page)
        shop.listPage.emplace_back(&MakeFill(rt, well.gameObject(), "Page" + std::to_string(page + 1)));

    int number = 0;
    for (std::string_view code : colours) {
        eng::Color colour = pal::kWhite;
        std::string html = "#";
        html += code;
        eng::TryParseHtmlString(html, colour);
        const int slot = number % kPerPage;
        eng::GameObject& page = *shop.listPage[static_cast<size_t>(number / kPerPage)];
        const float x = 395.f + kPitchX * static_cast<float>(slot % kColumns - 1);
        const float y = 155.f + kPitchY * static_cast<float>(slot / kColumns);
        eng::GameObject& item = MakeGroup(rt, page, "ShopItem" + std::to_string(++number), {x, y, kItem, kItem});

        // 0-3 the frame and the lights of its swatch well.
        MakeImage(rt, item, "Frame", at(130.f, 130.f, 260.f, 260.f), "shop_item");
        MakeImage(rt, item, "Glow", at(130.f, 108.f, 230.f, 230.f), "shop_glow", WithAlpha(colour, 0.45f));
        MakeImage(rt, item, "Ring", at(130.f, 108.f, 176.f, 176.f), "shop_ring", WithAlpha(colour, 0.8f));
        MakeImage(rt, item, "Shadow", at(130.f, 122.f, 170.f, 170.f), "shop_glow", WithAlpha(pal::kInk, 0.8f));

        // 4 the button over the whole item: 0 and 1 the price, 2 the owned mark.
        eng::Image& hit = MakePanel(rt, item, "Button", at(130.f, 130.f, 260.f, 260.f), "");
        hit.color = WithAlpha(pal::kWhite, 0.f);  // takes the finger, draws nothing
        hit.gameObject().AddComponent<eng::Button>();
        MakeImage(rt, hit.gameObject(), "PriceIcon", at(76.f, 219.f, 46.f, 46.f), "diamond");
        MakeText(rt, hit.gameObject(), "PriceText", at(146.f, 219.f, 110.f, 40.f),
                 std::to_string(ShopManager::kPrice), font::kSmall + 2, pal::kYellow);
        eng::GameObject& owned = MakeGroup(rt, hit.gameObject(), "Owned", at(130.f, 130.f, 260.f, 260.f));
        MakeImage(rt, owned, "Check", at(218.f, 42.f, 64.f, 64.f), "check");
        MakeText(rt, owned, "Label", at(130.f, 219.f, 200.f, 38.f), "OWNED", font::kSmall - 4, pal::kLavender);
        owned.SetActive(false);

        // 5 and 6 the swatch in its socket; the swatch's colour is the item's colour.
        MakeImage(rt, item, "Socket", at(130.f, 108.f, 160.f, 160.f), "shop_swatch", pal::kNight);
        MakeImage(rt, item, "Swatch", at(130.f, 108.f, 148.f, 148.f), "shop_swatch", colour);

        // 7 the in-use title: the lit frame and its tag.
        eng::GameObject& inUse = MakeGroup(rt, item, "InUse", at(130.f, 130.f, 260.f, 260.f));
        MakeImage(rt, inUse, "Highlight", at(130.f, 130.f, 260.f, 260.f), "shop_item_selected");
        MakeText(rt, inUse, "Label", at(130.f, 219.f, 200.f, 38.f), "IN USE", font::kSmall - 2, pal::kInk);
        inUse.SetActive(false);

        shop.listItemShop.emplace_back(&item);
    }

    // Page arrows either side of the page dots, then the way out.
    constexpr float kPagerY = 1165.f;
    eng::Button& previous = MakeRoundButton(rt, p, "PreviosPage", {200.f, kPagerY, 120.f, 120.f},
                                            "icon_page_previous", "", {});
    eng::Button& next = MakeRoundButton(rt, p, "NextPage", {700.f, kPagerY, 120.f, 120.f}, "icon_page_next", "", {});
    const eng::Ref<ShopManager> ref(shop);
    previous.AddListener([ref] {
        if (ShopManager* s = ref.get()) s->PreviosPage();
    });
    next.AddListener([ref] {
        if (ShopManager* s = ref.get()) s->NextPage();
    });
    auto& pager = p.AddComponent<ShopPager>();
    pager.shop = shop;
    pager.previous = previous.gameObject();
    pager.next = next.gameObject();
    pager.dotLit = pal::kCyan;
    pager.dotUnlit = WithAlpha(pal::kSlate, 0.7f);
    for (int page = 0; page < ShopManager::kPageCount; ++page)
        pager.dots.emplace_back(&MakeImage(rt, p, "PageDot" + std::to_string(page + 1),
                                           {400.f + 50.f * static_cast<float>(page), kPagerY, 30.f, 30.f},
                                           "shop_swatch", pager.dotUnlit));

    // Named for the home handler it once called: scripts and the autoplayer click it by this name.
    MakeButton(rt, p, "ButtonClickHomeShop", {450.f, 1355.f, 560.f, 150.f}, ButtonStyle::Secondary, "BACK",
               "icon_back", Call(gm, &GameManager::ButtonClickHideShop));
    return canvas;
}

// --- result -----------------------------------------------------------------------------------

namespace {

// A caption on the left and its value on the right, one row of a result table.
eng::Text& Row(eng::Runtime& rt, eng::GameObject& section, std::string labelName, std::string_view label,
               std::string valueName, float y, eng::Color valueColor) {
    MakeText(rt, section, std::move(labelName), {210.f, y, 340.f, 70.f}, label, font::kLabel, pal::kLavender,
             TextAnchor::MiddleLeft);
    return MakeText(rt, section, std::move(valueName), {560.f, y, 320.f, 70.f}, "0", font::kHeading, valueColor,
                    TextAnchor::MiddleRight);
}

}  // namespace

Result BuildResult(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeModal(rt, "canvasResult", order::kResult);
    Result r{};
    r.canvas = &canvas;
    // Shorter than the other tall panels, and lower, to stay clear of the run's numbers.
    eng::GameObject& p = MakeSolidPanel(rt, canvas, {540.f, 1030.f, 900.f, 1400.f, Pin::Center}, "panel");
    // The end of the run plays first; then the shade fades in and the panel grows into place.
    auto& entrance = canvas.AddComponent<PanelEntrance>();
    entrance.group = canvas.AddComponent<eng::CanvasGroup>();
    for (int i = 1; i < canvas.transform().childCount(); ++i)  // the plates, not the shade (child 0)
        entrance.grow.emplace_back(canvas.transform().GetChild(i));

    // The titles sit high: the purse-change notice shows in the band under them (the diamonds
    // just banked, or the price of a continue).
    r.typeTitle = &MakeText(rt, p, "typeTitleText", {450.f, 85.f, 700.f, 60.f}, "Endless mode", font::kBody,
                            pal::kLavender);
    r.mainTitle = &MakeText(rt, p, "mainTitleText", {450.f, 168.f, 760.f, 120.f}, "Finish!", font::kTitle);

    // The three sections share one place; the end of the run shows one of them.
    constexpr Box kSection{450.f, 640.f, 760.f, 560.f};

    // Level: 1 target, 3 distance, 5 diamonds, 7 the stars (its children 1-3).
    eng::GameObject& level = MakeGroup(rt, p, "resultLelvel", kSection);
    Row(rt, level, "LabelTarget", "GOAL", "TextTarget", 270.f, pal::kCyan);
    Row(rt, level, "LabelDistance", "DISTANCE", "TextDistance", 370.f, pal::kWhite);
    Row(rt, level, "LabelDiamonds", "DIAMONDS", "TextDiamonds", 470.f, pal::kYellow);
    MakeImage(rt, level, "Divider", {380.f, 195.f, 640.f, 4.f}, "", WithAlpha(pal::kLavender, 0.25f));
    {
        eng::GameObject& stars = MakeGroup(rt, level, "Stars", {380.f, 90.f, 420.f, 160.f});
        // 0: the tray the stars rest on.
        MakeImage(rt, stars, "Tray", {210.f, 96.f, 440.f, 118.f}, "button", {0.55f, 0.55f, 0.75f, 0.9f});
        MakeImage(rt, stars, "Star1", {90.f, 92.f, 110.f, 110.f}, "star_full");
        MakeImage(rt, stars, "Star2", {210.f, 72.f, 140.f, 140.f}, "star_empty");
        MakeImage(rt, stars, "Star3", {330.f, 92.f, 110.f, 110.f}, "star_empty");
    }
    level.SetActive(false);
    r.level = &level;

    // Endless: 1 and 2 the records before this run, 4 and 6 this run, 8 / 1 the message.
    eng::GameObject& endless = MakeGroup(rt, p, "resultEndless", kSection);
    {
        constexpr float kBestX = 440.f, kRunX = 640.f, kDistY = 150.f, kGemY = 260.f;
        MakeText(rt, endless, "LabelBest", {kBestX, 50.f, 200.f, 50.f}, "BEST", font::kLabel, pal::kLavender);
        MakeText(rt, endless, "TextBestDistance", {kBestX, kDistY, 200.f, 80.f}, "0M", font::kBody, pal::kLavender);
        MakeText(rt, endless, "TextBestDiamonds", {kBestX, kGemY, 200.f, 80.f}, "0", font::kBody, pal::kLavender);
        MakeText(rt, endless, "LabelRun", {kRunX, 50.f, 220.f, 50.f}, "THIS RUN", font::kLabel, pal::kCyan);
        MakeText(rt, endless, "TextDistance", {kRunX, kDistY, 220.f, 80.f}, "0M", font::kHeading);
        MakeText(rt, endless, "LabelDistance", {150.f, kDistY, 240.f, 80.f}, "DISTANCE", font::kLabel,
                 pal::kLavender, TextAnchor::MiddleLeft);
        MakeText(rt, endless, "TextDiamonds", {kRunX, kGemY, 220.f, 80.f}, "0", font::kHeading, pal::kYellow);
        MakeText(rt, endless, "LabelDiamonds", {150.f, kGemY, 240.f, 80.f}, "DIAMONDS", font::kLabel,
                 pal::kLavender, TextAnchor::MiddleLeft);
        eng::GameObject& message = MakeGroup(rt, endless, "Message", {380.f, 430.f, 640.f, 120.f});
        MakeImage(rt, message, "Icon", {70.f, 60.f, 80.f, 80.f}, "star_full");
        MakeText(rt, message, "Text", {350.f, 60.f, 520.f, 110.f}, "good luck!", font::kHeading, pal::kGreen);
    }
    endless.SetActive(false);
    r.endless = &endless;

    // The continue offer, shown in place of the section.
    eng::GameObject& offer = MakeGroup(rt, p, "resultContinues", kSection);
    MakeText(rt, offer, "Title", {380.f, 40.f, 700.f, 90.f}, "CONTINUE?", font::kHeading);
    MakeText(rt, offer, "Subtitle", {380.f, 108.f, 700.f, 50.f}, "Pick up where you fell", font::kLabel,
             pal::kLavender);
    MakeButton(rt, offer, "ButtonClickContinueDiamonds", {380.f, 232.f, 600.f, 140.f}, ButtonStyle::Primary,
               std::to_string(GameManager::kContinuePrice), "diamond",
               Call(gm, &GameManager::ButtonClickContinueDiamonds));
    MakeButton(rt, offer, "ButtonClickContinueWacthAds", {380.f, 387.f, 600.f, 140.f}, ButtonStyle::Secondary,
               "WATCH AD", "icon_video", Call(gm, &GameManager::ButtonClickContinueWacthAds));
    // Declining goes back to the result (the continue control is spent either way).
    MakeButton(rt, offer, "ButtonClickDeclineContinue", {380.f, 515.f, 400.f, 90.f}, ButtonStyle::Secondary,
               "NO THANKS", "icon_back", Call(gm, &GameManager::ButtonClickDeclineContinue));
    offer.SetActive(false);
    r.continues = &offer;

    // The run's next step: continue after a death, the next level after a win (same place).
    constexpr Box kNext{450.f, 1050.f, 600.f, 160.f};
    eng::GameObject& cont = MakeGroup(rt, p, "continueGO", kNext);
    MakeButton(rt, cont, "ButtonClickContinue", {300.f, 80.f, 600.f, 160.f}, ButtonStyle::Primary, "CONTINUE",
               "icon_play", Call(gm, &GameManager::ButtonClickContinue));
    r.continueGO = &cont;
    eng::GameObject& next = MakeGroup(rt, p, "nextLevelGO", kNext);
    MakeButton(rt, next, "ButtonClickNextLevel", {300.f, 80.f, 600.f, 160.f}, ButtonStyle::Primary, "NEXT",
               "icon_next", Call(gm, &GameManager::ButtonClickNextLevel));
    next.SetActive(false);
    r.nextLevelGO = &next;

    MakeButton(rt, p, "ButtonClickReplay", {245.f, 1240.f, 390.f, 130.f}, ButtonStyle::Secondary, "REPLAY",
               "icon_replay", Call(gm, &GameManager::ButtonClickReplay));
    MakeButton(rt, p, "ButtonClickHomeResult", {655.f, 1240.f, 390.f, 130.f}, ButtonStyle::Secondary, "HOME",
               "icon_home", Call(gm, &GameManager::ButtonClickHome));
    return r;
}

eng::GameObject& BuildResumeHint(eng::Runtime& rt, eng::GameObject& hud) {
    // Low in the view, under the player who hangs in the middle, clear of the run's numbers.
    eng::GameObject& hint = MakeGroup(rt, hud, "resumeHint", {540.f, 1480.f, 700.f, 150.f, Pin::Center});
    MakeImage(rt, hint, "Plate", {350.f, 75.f, 700.f, 150.f}, "button", WithAlpha(pal::kWhite, 0.92f));
    MakeImage(rt, hint, "Icon", {95.f, 75.f, 84.f, 84.f}, "icon_play", pal::kCyan);
    MakeText(rt, hint, "Text", {385.f, 60.f, 540.f, 80.f}, "TAP TO GO ON", font::kButton).wrap = false;
    MakeText(rt, hint, "Note", {385.f, 112.f, 540.f, 40.f}, "the world waits for you", font::kSmall,
             pal::kLavender)
        .wrap = false;
    hint.SetActive(false);
    return hint;
}

// --- pauses -----------------------------------------------------------------------------------

namespace {
constexpr Box kPauseSound{860.f, 110.f, 110.f, 110.f};  // the sound toggle, in the panel's top right
}  // namespace

eng::GameObject& BuildPauseHome(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeModal(rt, "canvasPauseHome", order::kPause);
    eng::GameObject& p = MakeSolidPanel(rt, canvas, kWidePanel, "panel_wide");
    MakeText(rt, p, "Title", {480.f, 120.f, 760.f, 120.f}, "PAUSED", font::kTitle);
    MakeButton(rt, p, "ButtonClickReturnPauseHome", {480.f, 300.f, 600.f, 160.f}, ButtonStyle::Primary, "RESUME",
               "icon_play", Call(gm, &GameManager::ButtonClickReturn));
    MakeButton(rt, p, "ButtonClickQuitPauseHome", {480.f, 480.f, 460.f, 130.f}, ButtonStyle::Secondary, "QUIT",
               "icon_close", Call(gm, &GameManager::ButtonClickQuit));
    MakeSoundToggle(rt, p, "ButtonSoundPauseHome", kPauseSound, gm);
    return canvas;
}

eng::GameObject& BuildPauseGameplay(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeModal(rt, "canvasPauseGameplay", order::kPause);
    eng::GameObject& p = MakeSolidPanel(rt, canvas, kWidePanel, "panel_wide");
    MakeText(rt, p, "Title", {480.f, 120.f, 760.f, 120.f}, "PAUSED", font::kTitle);
    MakeButton(rt, p, "ButtonClickReturn", {480.f, 300.f, 600.f, 160.f}, ButtonStyle::Primary, "RESUME",
               "icon_play", Call(gm, &GameManager::ButtonClickReturn));
    MakeButton(rt, p, "ButtonClickReplayPause", {265.f, 480.f, 390.f, 130.f}, ButtonStyle::Secondary, "REPLAY",
               "icon_replay", Call(gm, &GameManager::ButtonClickReplay));
    MakeButton(rt, p, "ButtonClickHome", {695.f, 480.f, 390.f, 130.f}, ButtonStyle::Secondary, "HOME",
               "icon_home", Call(gm, &GameManager::ButtonClickHome));
    MakeSoundToggle(rt, p, "ButtonSound", kPauseSound, gm);
    return canvas;
}

// --- notices ----------------------------------------------------------------------------------

eng::GameObject& BuildDiamondNotice(eng::Runtime& rt) {
    eng::GameObject& canvas = MakeCanvas(rt, "CanvasNotice", order::kNotice);
    // A toast in the upper middle: under the menu's title, under a run's numbers and in the band
    // under the result panel's titles.
    eng::GameObject& badge = MakeBadge(rt, canvas, "tradeDiamond", {540.f, 600.f, 360.f, 120.f, Pin::Center}, "diamond",
                                       "TextAmount", "0", 60, pal::kYellow);
    badge.SetActive(false);

    // The message plate ("No video right now"), low in the middle: on the result panel it covers
    // the CONTINUE control, spent by the time a video is asked for, and leaves the offer readable.
    eng::GameObject& toast = MakeGroup(rt, canvas, "Toast", {540.f, 1380.f, 820.f, 130.f, Pin::Center});
    MakeImage(rt, toast, "Plate", {410.f, 65.f, 820.f, 130.f}, "button", WithAlpha(pal::kWhite, 0.95f))
        .gameObject()
        .SetActive(false);
    eng::Text& message = MakeText(rt, toast, "Text", {410.f, 65.f, 740.f, 110.f}, "", font::kBody);
    message.gameObject().SetActive(false);
    toast.AddComponent<Toast>().text = message;
    return badge;
}

eng::GameObject& BuildScreenFlash(eng::Runtime& rt) {
    eng::GameObject& canvas = MakeCanvas(rt, "CanvasFlash", order::kFlash);
    eng::GameObject& fill = MakeFill(rt, canvas, "Flash");
    auto& img = fill.AddComponent<eng::Image>();
    img.color = WithAlpha(pal::kWhite, 0.f);
    img.raycastTarget = false;  // a flash never takes a press
    fill.AddComponent<ScreenFlash>().image = img;
    return canvas;
}

// --- tutorial ---------------------------------------------------------------------------------

TutorialTexts BuildTutorialTexts(eng::Runtime& rt) {
    eng::GameObject& canvas = MakeCanvas(rt, "canvasTutorial", order::kTutorial);
    TutorialTexts t{};
    t.canvas = &canvas;
    MakeImage(rt, canvas, "Plate", {540.f, 250.f, 960.f, 360.f, Pin::Top}, "panel_wide");
    t.heading = &MakeText(rt, canvas, "tutorialText1", {540.f, 200.f, 800.f, 100.f, Pin::Top}, "step 1", font::kHeading,
                          pal::kCyan);
    t.instruction = &MakeText(rt, canvas, "tutorialText2", {540.f, 295.f, 800.f, 90.f, Pin::Top}, "Tap anywhere",
                              font::kBody);
    return t;
}

eng::GameObject& BuildFinishTutorial(eng::Runtime& rt, GameManager& gm) {
    eng::GameObject& canvas = MakeModal(rt, "canvasFinishTutorial", order::kResult);
    eng::GameObject& p = MakeSolidPanel(rt, canvas, kWidePanel, "panel_wide");
    MakeText(rt, p, "Title", {480.f, 120.f, 800.f, 120.f}, "WELL DONE!", font::kTitle, pal::kGreen);
    MakeText(rt, p, "Message", {480.f, 245.f, 800.f, 80.f}, "You are ready to swing", font::kBody,
             pal::kLavender);
    MakeButton(rt, p, "ButtonClickHome", {480.f, 440.f, 600.f, 160.f}, ButtonStyle::Primary, "CONTINUE",
               "icon_play", Call(gm, &GameManager::ButtonClickHome));
    return canvas;
}

}  // namespace game::panels
