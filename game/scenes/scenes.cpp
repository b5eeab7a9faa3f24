// The boot scene and the scene registry. The playable scenes are in game_scene.cpp and
// tutorial_scene.cpp.
#include "game/scenes/scenes.h"

#include "engine/core/runtime.h"
#include "game/flow/load_scene.h"
#include "game/scenes/scene_parts.h"
#include "game/scenes/service_parts.h"

namespace game {

namespace {
constexpr int kTutorialScene = 2;
}

void RegisterScenes(eng::Runtime& rt) {
    rt.RegisterScene("Boot", kBootScene, BuildBootScene);
    rt.RegisterScene(kGameSceneName, kGameScene, BuildGameScene);
    rt.RegisterScene(kTutorialSceneName, kTutorialScene, BuildTutorialScene);
}

// Boot: the managers that live for the whole app, then straight on to the game scene.
void BuildBootScene(eng::Runtime& rt) {
    // First, so that it is the one that survives: the game scene's copy removes itself.
    parts::BuildSoundManager(rt);
    parts::BuildServiceFronts(rt);

    eng::GameObject& boot = rt.CreateObject("LoadScene");
    boot.AddComponent<LoadScene>();
}

}  // namespace game
