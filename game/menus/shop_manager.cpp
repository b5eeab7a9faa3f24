#include "game/menus/shop_manager.h"

#include "engine/core/runtime.h"
#include "engine/ui/graphics.h"
#include "engine/ui/html_color.h"
#include "game/core/keys.h"
#include "game/core/object_util.h"
#include "game/core/prefs.h"
#include "game/effects/impact.h"
#include "game/flow/game_manager.h"
#include "game/menus/shop_display.h"
#include "game/services/sound_manager.h"

namespace game {

namespace {

constexpr int kButtonChild = 4;
constexpr int kSwatchChild = 6;
constexpr int kTitleChild = 7;
constexpr int kOwnedMark = 2;  // child of the button; 0 and 1 are the for-sale marks
constexpr std::string_view kWhite = tuning::kSparkColours[0];  // owned and worn from the start

void ClickRight() {
    if (SoundManager* s = SoundManager::Instance) s->PlayClickRight();
}

void ClickWrong() {
    if (SoundManager* s = SoundManager::Instance) s->PlayClickWrong();
}

// A colour is owned when its key holds the code itself. An item without a swatch has no code
// and is never owned (the empty key reads as the empty string, which would otherwise match).
bool Owned(const std::string& code) { return !code.empty() && prefs::GetString(code) == code; }

void Show(eng::GameObject* o, bool shown) {
    if (o) o->SetActive(shown);
}

// The in-use title of a button's item.
eng::GameObject* TitleOf(const eng::Button& button) {
    return ChildOf(button.transform().parent(), kTitleChild);
}

}  // namespace

std::string ShopManager::CodeOf(const eng::Button& button) {
    const eng::Image* swatch = ComponentOn<eng::Image>(ChildOf(button.transform().parent(), kSwatchChild));
    return swatch ? eng::ToHtmlStringRGB(swatch->color) : std::string();
}

void ShopManager::Awake() {
    ShowPage();

    for (const eng::Ref<eng::GameObject>& item : listItemShop) {
        // An item built without a button or title keeps its place in the order: positions are
        // what "IDClick" stores.
        buttons.emplace_back(ComponentOn<eng::Button>(ChildOf(item.get(), kButtonChild)));
        useTitle.emplace_back(ChildOf(item.get(), kTitleChild));
    }

    prefs::SetString(kWhite, kWhite);  // white is owned, at every set-up
    if (prefs::GetString(keys::FirstIDClick).empty()) {
        prefs::SetInt(keys::IDClick, 1);
        prefs::SetString(keys::FirstIDClick, keys::kDone);
    }

    const int selected = prefs::GetInt(keys::IDClick);
    const eng::Ref<ShopManager> self(this);
    for (size_t i = 0; i < buttons.size(); ++i) {
        const int position = ++count;
        eng::Button* button = buttons[i].get();
        if (!button) continue;

        // The colour is read from the swatch at the moment of the click, not now.
        const eng::Ref<eng::Button> clicked(button);
        button->AddListener([self, clicked] {
            ShopManager* shop = self.get();
            eng::Button* b = clicked.get();
            if (!shop || !b) return;
            if (std::string code = CodeOf(*b); !code.empty()) shop->ClickBuy(*b, code);
        });

        const std::string code = CodeOf(*button);
        const bool owned = Owned(code);
        ShowMarks(*button, owned);
        // An unowned item keeps the interactable flag the scene gave it.
        if (!owned) {
            Show(useTitle[i].get(), false);
        } else if (position == selected) {
            prefs::SetString(keys::CurrentColor, code);
            Show(useTitle[i].get(), true);
            button->interactable = false;
        } else {
            Show(useTitle[i].get(), false);
            button->interactable = true;
        }
    }
}

void ShopManager::OnDisable() {
    // The notice's routine runs on this object and ends with it: hide the badge it would have
    // hidden, or it would stay on screen until the next purse change.
    if (gameObject().markedForDestroy() || eng::Time::time() > tradeNoticeUntil_) return;
    tradeNoticeUntil_ = -1.0;
    if (GameManager* gm = GameManager::Instance) SetActive(gm->tradeDiamond, false);
}

void ShopManager::ClickBuy(eng::Button& button, const std::string& codeColor) {
    // The clicked position, by the identity of the button's object.
    int p = 0;
    for (size_t i = 0; i < buttons.size() && p == 0; ++i)
        if (const eng::Button* b = buttons[i].get(); b && &b->gameObject() == &button.gameObject())
            p = static_cast<int>(i) + 1;
    if (p == 0) return;  // not one of this shop's buttons

    if (Owned(codeColor)) {
        ClickRight();
        prefs::SetInt(keys::IDClick, p);
        ShowMarks(button, true);
        prefs::SetString(keys::CurrentColor, codeColor);
        Show(TitleOf(button), true);
        button.interactable = false;
        for (const eng::Ref<eng::Button>& other : buttons) {
            eng::Button* b = other.get();
            if (!b || &b->gameObject() == &button.gameObject()) continue;
            Show(TitleOf(*b), false);
            b->interactable = true;
        }
        return;
    }

    if (prefs::GetInt(keys::TotalDiamonds) < kPrice) {
        ClickWrong();
        // The shop's purse shakes red: it holds too little.
        if (const PurseText* purse = gameObject().GetComponentInChildren<PurseText>(true))
            effects::Refused(&purse->gameObject());
        return;
    }
    ClickRight();
    // The purse is written before the colour is marked owned; neither write is ever undone.
    prefs::SetInt(keys::TotalDiamonds, prefs::GetInt(keys::TotalDiamonds) - kPrice);
    if (GameManager* gm = GameManager::Instance) {
        tradeNoticeUntil_ = eng::Time::time() + GameManager::kTradeDiamondsSeconds;
        gameObject().StartRoutine(gm->ShowTradeDiamonds(-kPrice));
    }
    prefs::SetString(codeColor, codeColor);
    ShowMarks(button, true);
    // Bought, not worn: the next click on it selects it.
}

void ShopManager::NextPage() {
    ClickRight();
    if (countPage < kPageCount - 1) ++countPage;
    ShowPage();
}

void ShopManager::PreviosPage() {
    ClickRight();
    if (countPage > 0) --countPage;
    ShowPage();
}

void ShopManager::ShowPage() {
    for (int i = 0; i < kPageCount && i < static_cast<int>(listPage.size()); ++i)
        SetActive(listPage[static_cast<size_t>(i)], i == countPage);
}

void ShopManager::ShowMarks(eng::Button& button, bool owned) {
    eng::GameObject& o = button.gameObject();
    for (int i = 0; i < kOwnedMark; ++i) Show(ChildOf(&o, i), !owned);
    Show(ChildOf(&o, kOwnedMark), owned);
}

void ShopManager::Inspect(eng::Fields& f) const {
    f("listPage", listPage)("listItemShop", listItemShop)("buttons", buttons)("useTitle", useTitle)(
        "countPage", countPage)("count", count);
}

}  // namespace game
