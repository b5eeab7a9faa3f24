// What the shop panel shows beside its items: the player's body in the worn colour, the purse,
// and the page arrows and dots. Each follows the store or the shop every frame, and also as the
// panel opens (OnEnable), so the frame that opens it is already right.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphics.h"
#include "game/menus/shop_manager.h"

namespace game {

// A picture of the body whose colour-taking parts wear the stored "CurrentColor", as the player
// in the world does. An empty or damaged code shows white, never a transparent body.
class BodyPreview : public eng::ComponentOf<BodyPreview> {
public:
    static constexpr std::string_view kTypeName = "BodyPreview";

    // Rim, underglow, eyes (and a halo): white art the colour multiplies; each keeps its alpha.
    std::vector<eng::Ref<eng::Image>> parts;

    void OnEnable() override { Sync(); }
    void Update() override { Sync(); }
    void Inspect(eng::Fields& f) const override { f("parts", parts); }
    void Sync();
};

// A text that shows the stored purse ("TotalDiamonds") in decimal, hidden while the controller's
// purse-change badge (tradeDiamond) is shown, as the badge is placed over it.
class PurseText : public eng::ComponentOf<PurseText> {
public:
    static constexpr std::string_view kTypeName = "PurseText";

    eng::Ref<eng::Text> text;

    void OnEnable() override { Sync(); }
    void Update() override { Sync(); }
    void Inspect(eng::Fields& f) const override { f("text", text); }
    void Sync();
};

// The page arrows and the page dots of the shop. An arrow that cannot move (previous on the
// first page, next on the last) is dimmed but still takes the click, which plays the click
// sound and changes nothing; the dot of the page shown is lit.
class ShopPager : public eng::ComponentOf<ShopPager> {
public:
    static constexpr std::string_view kTypeName = "ShopPager";

    eng::Ref<ShopManager> shop;
    eng::Ref<eng::GameObject> previous;  // the arrow bound to PreviosPage
    eng::Ref<eng::GameObject> next;      // the arrow bound to NextPage
    std::vector<eng::Ref<eng::Image>> dots;  // one a page, in page order
    eng::Color dotLit = eng::Color::White();
    eng::Color dotUnlit = eng::Color::White();

    static constexpr float kDimmedAlpha = 0.3f;  // of an arrow that cannot move

    void OnEnable() override { Sync(); }
    void Update() override { Sync(); }
    void Inspect(eng::Fields& f) const override;
    void Sync();
};

}  // namespace game
