// The game's scenes, by name and build index.
#pragma once

namespace eng {
class Runtime;
}

namespace game {

inline constexpr int kBootScene = 0;        // "Boot"
inline constexpr int kGameScene = 1;        // "LightScene"
inline constexpr const char* kGameSceneName = "LightScene";
inline constexpr const char* kTutorialSceneName = "Tutorial";

// Registers Boot (0), LightScene (1) and Tutorial with the runtime.
void RegisterScenes(eng::Runtime& rt);

void BuildBootScene(eng::Runtime& rt);
void BuildGameScene(eng::Runtime& rt);
void BuildTutorialScene(eng::Runtime& rt);

}  // namespace game
