// The colour shop: items over three pages, each a colour swatch with one button. A click on a
// colour not owned buys it for 1000 diamonds; a click on an owned colour wears it. Ownership and
// the choice live only in the store; the display is rebuilt from it at every set-up.
//
// Layout of an item (children by index): 4 the button, 6 the swatch image (its colour is the
// item's colour), 7 the in-use title. Children of the button: 0 and 1 the for-sale marks, 2 the
// owned mark.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "game/tuning.h"
#include "engine/ui/button.h"

namespace game {

class ShopManager : public eng::ComponentOf<ShopManager> {
public:
    static constexpr std::string_view kTypeName = "ShopManager";

    static constexpr int kPrice = tuning::kColourPrice;
    static constexpr int kPageCount = 3;  // countPage runs 0..2

    // --- fields, in declaration order ------------------------------------------------------
    std::vector<eng::Ref<eng::GameObject>> listPage;      // the three pages
    std::vector<eng::Ref<eng::GameObject>> listItemShop;  // every item, in display order
    std::vector<eng::Ref<eng::Button>> buttons;           // item i's child 4, filled at set-up
    std::vector<eng::Ref<eng::GameObject>> useTitle;      // item i's child 7, filled at set-up
    int countPage = 0;                                    // index of the page shown
    int count = 0;  // positions handed out by the set-up; the number of items after it

    // The set-up runs when the shop first becomes active, inside that call, so the frame that
    // opens the shop already shows every item in its state.
    void Awake() override;
    // Closing the shop ends the purse-change notice it was showing.
    void OnDisable() override;
    void Inspect(eng::Fields& f) const override;

    // The click on one of `buttons`; `codeColor` is its item's colour code.
    void ClickBuy(eng::Button& button, const std::string& codeColor);
    // The page arrows: one page on or back, never past the ends; both click even at an end.
    void NextPage();
    void PreviosPage();  // spelt so on purpose: scripts and saved dumps use the name

    // The colour code of an item's button: its swatch's colour as RRGGBB, "" without a swatch.
    static std::string CodeOf(const eng::Button& button);

private:
    void ShowPage();
    void ShowMarks(eng::Button& button, bool owned);

    double tradeNoticeUntil_ = -1.0;  // game time at which our purse-change notice ends
};

}  // namespace game
