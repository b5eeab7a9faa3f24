// The controller's side of game/services/controller_link.h.
#include "game/services/controller_link.h"

#include "engine/core/object.h"
#include "game/flow/game_manager.h"

namespace game {

// Runs on owner, so the routine belongs to that object and not to the controller.
void ShowDiamondsGained(eng::GameObject& owner, int diamonds) {
    if (GameManager* gm = GameManager::Instance) owner.StartRoutine(gm->ShowTradeDiamonds(diamonds));
}

// Without a live controller the call does nothing.
void ContinueRunAfterReward() {
    if (GameManager* gm = GameManager::Instance) gm->ContinueFromResult();
}

}  // namespace game
