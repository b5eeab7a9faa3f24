// The hook thrower's side of game/flow/throw_hook_link.h.
#include "game/flow/throw_hook_link.h"

#include "game/player/throw_hook.h"
#include "game/tuning.h"

namespace game {

HookState ReadHook() {
    const ThrowHook* hook = ThrowHook::Instance;
    if (!hook) return {};
    return {true, hook->distance, hook->isDeath};
}

void SetHookClick(bool accepted) {
    if (ThrowHook* hook = ThrowHook::Instance) hook->isClick = accepted;
}

void ThrowOpeningHook() {
    ThrowHook* hook = ThrowHook::Instance;
    if (!hook) return;
    const eng::Vec3 p = hook->gameObject().transform().position();
    hook->CreateNodeAtPosition({p.x + tuning::kOpeningHookOffset.x, p.y + tuning::kOpeningHookOffset.y, p.z});
}

bool CanRespawnHook() {
    const ThrowHook* hook = ThrowHook::Instance;
    // A processed death (not a win) that has not been continued yet.
    return hook && hook->isDeath && !hook->isFinish && !hook->onceTime && !hook->isContinue;
}

void RespawnHook() {
    if (ThrowHook* hook = ThrowHook::Instance) hook->NewSpawn();
}

}  // namespace game
