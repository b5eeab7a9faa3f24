// How a run ends: the level win, the respawn after a continue and the rope drop.
#include "engine/core/runtime.h"
#include "game/player/throw_hook.h"

namespace game {

void ThrowHook::ShowFinshGameCanvas(bool /*isSave*/) {
    isFinish = true;
    isDeath = true;
}

void ThrowHook::NewSpawn() { isContinue = true; }

void ThrowHook::RemoveFirstRope() {
    if (count != 2 || listCircle.empty()) return;
    if (eng::GameObject* oldest = listCircle.front().get()) runtime().Destroy(*oldest);
    listCircle.erase(listCircle.begin());
    --count;
}

}  // namespace game
