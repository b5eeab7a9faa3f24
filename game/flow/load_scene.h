// Boot: starts loading the game scene (build index 1) as soon as the boot scene exists.
#pragma once

#include "engine/core/object.h"

namespace game {

class LoadScene : public eng::ComponentOf<LoadScene> {
public:
    static constexpr std::string_view kTypeName = "LoadScene";
    void Awake() override;
};

}  // namespace game
