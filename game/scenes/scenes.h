// The game's scene builders and their registration; the names and build indexes are in
// game/core/scene_names.h.
#pragma once

#include "game/core/scene_names.h"

namespace eng {
class Runtime;
}

namespace game {

// Registers Boot (0), LightScene (1) and Tutorial with the runtime.
void RegisterScenes(eng::Runtime& rt);

void BuildBootScene(eng::Runtime& rt);
void BuildGameScene(eng::Runtime& rt);
void BuildTutorialScene(eng::Runtime& rt);

}  // namespace game
