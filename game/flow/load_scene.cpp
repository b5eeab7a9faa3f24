/*
 * Boot step that requests build scene 1 asynchronously on waking.
 */
#include "game/flow/load_scene.h"

#include "engine/core/runtime.h"

namespace game {

void LoadScene::Awake() { runtime().LoadSceneAsync(1); }

}  // namespace game
