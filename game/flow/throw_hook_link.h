// The controller's few uses of the player's hook thrower, kept in one place and declared here so
// that flow/ needs nothing of player/ (defined with the thrower, in game/player/throw_hook_link.cpp).
// Every call is a no-op (and ReadHook reports no player) while the scene has no hook thrower (ThrowHook::Instance
// is set by its start-up, so not yet during creation-time set-ups).
#pragma once

namespace game {

struct HookState {
    bool present = false;  // a hook thrower exists in the scene
    int distance = 0;      // whole metres covered in this run
    bool isDeath = false;
};

HookState ReadHook();
void SetHookClick(bool accepted);  // whether taps throw hooks
// Hangs the player in the menu: a hook toward a point 0.75 ahead of and 2.15 above it.
void ThrowOpeningHook();
// Whether a continue can bring the player back: a death has ended the run and has not been
// continued yet.
bool CanRespawnHook();
// Brings the dead player back at the trap that killed it.
void RespawnHook();

}  // namespace game
