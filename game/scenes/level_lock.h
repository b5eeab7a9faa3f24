// The padlock of a level tile: a mark in the tile's corner while the tile's button is not
// interactable, with the level number dimmed beside it (never hidden, so every page shows which
// level is which). The level layout decides the lock; this only shows it.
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
    eng::Ref<eng::Text> number;         // the level number (child 1)
    eng::Ref<eng::GameObject> padlock;  // shown while locked
    eng::Color openColor = eng::Color::White();    // the number on an open tile
    eng::Color lockedColor = eng::Color::White();  // the number on a locked one: dimmed, readable

    // The page is laid out in press handlers and at set-up; OnEnable covers the frame the panel
    // opens in, Update every page turn after it.
    void OnEnable() override { Sync(); }
    void Update() override { Sync(); }
    void Inspect(eng::Fields& f) const override {
        f("button", button)("number", number)("padlock", padlock)("openColor", openColor)("lockedColor", lockedColor);
    }

    void Sync();
};

}  // namespace game
