/*
 * Polls the tile's button and mirrors its state, skipping null references.
 */
#include "game/scenes/level_lock.h"

namespace game {

void LevelLock::Sync() {
    const eng::Button* b = button.get();
    if (!b) return;
    const bool locked = !b->interactable;
    // Runs every frame, so SetActive is called only on a change.
    if (eng::GameObject* p = padlock.get(); p && p->activeSelf() != locked) p->SetActive(locked);
    if (eng::Text* t = number.get()) t->color = locked ? lockedColor : openColor;
}

}  // namespace game
