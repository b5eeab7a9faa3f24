// Writes a smoothed frame rate into a text once per frame.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/graphics.h"

namespace game {

class ShowFPS : public eng::ComponentOf<ShowFPS> {
public:
    static constexpr std::string_view kTypeName = "ShowFPS";

    eng::Ref<eng::Text> fpsText;
    float deltaTime = 0.f;  // seconds of game time: moving average, weight 0.1 on the newest frame

    void Update() override;
    void Inspect(eng::Fields& f) const override { f("fpsText", fpsText)("deltaTime", deltaTime); }

    // Whole frames per second shown for an average frame time (seconds): the ceiling of its
    // reciprocal. While the time scale is 0 the average decays toward 0 and the rate grows
    // without bound, to infinity once the average underflows to 0; a rate beyond an int is
    // shown as the int's limit.
    static int ShownRate(float averageSeconds);
};

}  // namespace game
