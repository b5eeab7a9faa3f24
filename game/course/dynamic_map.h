// The endless course generator: clones trap segments ahead of the player, places the level's
// finish line once at the target distance and removes old segments behind in batches of four.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace game {

class DynamicMap : public eng::ComponentOf<DynamicMap> {
public:
    static constexpr std::string_view kTypeName = "DynamicMap";

    // The live generator of the loaded game scene.
    static inline DynamicMap* Instance = nullptr;

    eng::Ref<eng::GameObject> firstMainTrap;            // the hand-placed first segment
    eng::Ref<eng::GameObject> mainTrap1;                // template of every further segment
    std::vector<eng::Ref<eng::GameObject>> listMainTrap;  // after set-up: the newest segment only
    std::vector<eng::Ref<eng::GameObject>> listDestroy;   // every segment not yet destroyed, oldest first
    eng::Ref<eng::GameObject> endGameObject;            // template of the finish line, cloned once
};

}  // namespace game
