// The padlock of a level tile: shown, in place of the level number, while the tile's button is
// not interactable. The level layout decides the lock; this only shows it.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"

namespace game {

class LevelLock : public eng::ComponentOf<LevelLock> {
public:
    static constexpr std::string_view kTypeName = "LevelLock";

    eng::Ref<eng::Button> button;       // the tile's button (level button child 0)
    eng::Ref<eng::Text> number;         // the level number (child 1): hidden while locked
    eng::Ref<eng::GameObject> padlock;  // shown while locked

    // The page is laid out in press handlers and at set-up; OnEnable covers the frame the panel
    // opens in, Update every page turn after it.
    void OnEnable() override { Sync(); }
    void Update() override { Sync(); }
    void Inspect(eng::Fields& f) const override { f("button", button)("number", number)("padlock", padlock); }

    void Sync();
};

}  // namespace game
