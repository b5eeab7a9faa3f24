// Picks the background picture of the scene (a random one of 13; number 12 in the tutorial) and
// hands its two scales to the game controller's transitions.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/render/sprite_renderer.h"

namespace game {

class BackgroundManager : public eng::ComponentOf<BackgroundManager> {
public:
    static constexpr std::string_view kTypeName = "BackgroundManager";

    static constexpr int kBackgroundCount = 13;
    static constexpr int kTutorialBackground = 12;

    eng::Ref<eng::SpriteRenderer> backgroundMain;               // the renderer that shows the picture
    std::vector<eng::Ref<eng::SpriteRenderer>> listBackground;  // candidates by number (13)
    std::vector<eng::Vec3> beforeScaleList;                     // local scale before the play transition
    std::vector<eng::Vec3> afterScaleList;                      // and after it
    int id = 0;                                                 // the chosen number
    bool onceTime = true;                                       // the choice is still to be made

    void Update() override;
    void Inspect(eng::Fields& f) const override;
};

}  // namespace game
