#include "game/course/background.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "game/course/damped_follow.h"

namespace game {

void Background::Update() {
    const float dt = eng::Time::deltaTime();
    if (dt <= 0.f) {
        Step(dt);  // paused: the drift cycle's end still resets, nothing moves
        return;
    }
    // A frame a hair over one step (a window's 60 Hz jitter) is still taken in one.
    constexpr float kSlack = 1e-3f;
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / kMaxStep - kSlack)));
    const float h = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) Step(h);
}

void Background::Step(float dt) {
    eng::Transform& t = transform();
    time += dt;
    // Right for 2 s, left for 4 s, right for 2 s: the cycle sums to no drift.
    float drift = 0.f;
    if (time < 2.f)
        drift = kDriftSpeed * dt;
    else if (time < 6.f)
        drift = -kDriftSpeed * dt;
    else if (time < 8.f)
        drift = kDriftSpeed * dt;
    else
        time = 0.f;
    if (drift != 0.f) {
        eng::Vec3 p = t.position();
        p.x += drift;
        t.SetPosition(p);
    }

    eng::GameObject* followed = target.get();
    if (!followed) return;
    const eng::Vec3 self = t.position();
    const eng::Vec3 destination = self + (followed->transform().position() - self) * kPull;
    t.SetPosition(DampedFollow(self, destination, velocity, dampTime, dt));
}

void Background::Inspect(eng::Fields& f) const {
    f("dampTime", dampTime)("velocity", velocity)("target", target)("time", time);
}

}  // namespace game
