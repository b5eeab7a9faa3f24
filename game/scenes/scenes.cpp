#include "game/scenes/scenes.h"

#include "engine/core/runtime.h"
#include "game/flow/load_scene.h"

namespace game {

void RegisterScenes(eng::Runtime& rt) {
    rt.RegisterScene("Boot", kBootScene, BuildBootScene);
    rt.RegisterScene(kGameSceneName, kGameScene, BuildGameScene);
    rt.RegisterScene(kTutorialSceneName, 2, BuildTutorialScene);
}

void BuildBootScene(eng::Runtime& rt) {
    eng::GameObject& boot = rt.CreateObject("LoadScene");
    boot.AddComponent<LoadScene>();
}

void BuildGameScene(eng::Runtime&) {}

void BuildTutorialScene(eng::Runtime&) {}

}  // namespace game
