// The game's scenes by name and build index: all that loading a scene needs, without the builders
// (game/scenes/scenes.h).
#pragma once

namespace game {

inline constexpr int kBootScene = 0;  // "Boot"
inline constexpr int kGameScene = 1;  // "LightScene"
inline constexpr const char* kGameSceneName = "LightScene";
inline constexpr const char* kTutorialSceneName = "Tutorial";

}  // namespace game
