#include "game/services/show_fps.h"

#include <cmath>
#include <limits>

#include "engine/core/runtime.h"
#include "game/core/int_text.h"

namespace game {

int ShowFPS::ShownRate(float averageSeconds) {
    const float rate = std::ceil(1.f / averageSeconds);
    // float(INT_MAX) is 2^31 exactly: every float below it converts to an int.
    constexpr float kLimit = static_cast<float>(std::numeric_limits<int>::max());
    if (rate >= kLimit) return std::numeric_limits<int>::max();  // a zero average gives infinity
    if (rate < -kLimit) return std::numeric_limits<int>::min();
    if (std::isnan(rate)) return 0;  // a NaN average is no rate at all
    return static_cast<int>(rate);
}

void ShowFPS::Update() {
    const float d = eng::Time::deltaTime();
    deltaTime += (d - deltaTime) * 0.1f;
    if (eng::Text* t = fpsText.get()) t->SetText(IntText(ShownRate(deltaTime)).view());
}

}  // namespace game
