#include "game/services/show_fps.h"

#include <cmath>
#include <string>

#include "engine/core/runtime.h"

namespace game {

int ShowFPS::ShownRate(float averageSeconds) {
    // Also catches 0, negative and NaN averages, whose reciprocal is no rate at all.
    if (!(averageSeconds * kMaxShown > 1.f)) return kMaxShown;
    return static_cast<int>(std::ceil(1.f / averageSeconds));
}

void ShowFPS::Update() {
    const float d = eng::Time::deltaTime();
    deltaTime += (d - deltaTime) * 0.1f;
    if (eng::Text* t = fpsText.get()) t->SetText(std::to_string(ShownRate(deltaTime)));
}

}  // namespace game
