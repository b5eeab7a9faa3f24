/*
 * Connects the controller to the hook thrower through ThrowHook::Instance, which is looked up and
 * null-checked on each call instead of being cached. Reads return a snapshot by value; the other
 * calls act on the live thrower.
 */
#include "game/flow/throw_hook_link.h"

#include "game/player/throw_hook.h"

namespace game {
namespace {

// The respawn comes with the run-end work; until the thrower has it, continues are not sold.
template <class T>
constexpr bool kCanRespawn = requires(T& hook) { hook.NewSpawn(); };

template <class T>
void Respawn(T& hook) {
    // Being in a template, the discarded branch is never instantiated, so this compiles even for a
    // thrower type without NewSpawn.
    if constexpr (kCanRespawn<T>) hook.NewSpawn();
}

}  // namespace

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
    hook->CreateNodeAtPosition({p.x + 0.75f, p.y + 2.15f, p.z});
}

bool CanRespawnHook() { return kCanRespawn<ThrowHook> && ThrowHook::Instance != nullptr; }

void RespawnHook() {
    if (ThrowHook* hook = ThrowHook::Instance) Respawn(*hook);
}

}  // namespace game
