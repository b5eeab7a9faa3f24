#include "game/menus/shop_display.h"

#include <string>

#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/core/stored_color.h"
#include "game/flow/game_manager.h"

namespace game {

namespace {

// The alpha of an arrow's picture and of the pictures on it (the icon).
void SetArrowAlpha(eng::GameObject* arrow, float alpha) {
    if (!arrow) return;
    if (auto* img = arrow->GetComponent<eng::Image>()) img->color.a = alpha;
    for (int i = 0; i < arrow->transform().childCount(); ++i)
        if (auto* img = arrow->transform().GetChild(i)->GetComponent<eng::Image>()) img->color.a = alpha;
}

}  // namespace

void BodyPreview::Sync() {
    const eng::Color worn = StoredColor(keys::CurrentColor);
    for (const eng::Ref<eng::Image>& part : parts)
        if (eng::Image* img = part.get()) img->color = {worn.r, worn.g, worn.b, img->color.a};
}

void PurseText::Sync() {
    eng::Text* t = text.get();
    if (!t) return;
    t->SetText(std::to_string(prefs::GetInt(keys::TotalDiamonds)));
    // The purse-change badge is drawn over the purse and is not quite opaque: the old total
    // would show through the amount.
    const GameManager* gm = GameManager::Instance;
    const eng::GameObject* badge = gm ? gm->tradeDiamond.get() : nullptr;
    t->color.a = badge && badge->activeInHierarchy() ? 0.f : 1.f;
}

void ShopPager::Sync() {
    const ShopManager* s = shop.get();
    if (!s) return;
    SetArrowAlpha(previous.get(), s->countPage > 0 ? 1.f : kDimmedAlpha);
    SetArrowAlpha(next.get(), s->countPage < ShopManager::kPageCount - 1 ? 1.f : kDimmedAlpha);
    for (size_t i = 0; i < dots.size(); ++i)
        if (eng::Image* dot = dots[i].get()) dot->color = static_cast<int>(i) == s->countPage ? dotLit : dotUnlit;
}

void ShopPager::Inspect(eng::Fields& f) const {
    f("shop", shop)("previous", previous)("next", next)("dots", dots)("dotLit", dotLit)("dotUnlit", dotUnlit);
}

}  // namespace game
