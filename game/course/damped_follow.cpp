#include "game/course/damped_follow.h"

#include <algorithm>

namespace game {

namespace {
float Dot(eng::Vec3 a, eng::Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

eng::Vec3 DampedFollow(eng::Vec3 current, eng::Vec3 destination, eng::Vec3& velocity, float smoothTime, float dt) {
    // A paused frame: the formula would leave everything in place up to rounding
    // (D + (C - D) need not equal C in floats), so leave it exactly.
    if (dt == 0.f) return current;
    const float t = std::max(0.0001f, smoothTime);
    const float omega = 2.f / t;
    const float x = omega * dt;
    const float k = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const eng::Vec3 delta = current - destination;
    const eng::Vec3 m = (velocity + delta * omega) * dt;
    velocity = (velocity - m * omega) * k;
    eng::Vec3 result = destination + (delta + m) * k;
    if (Dot(destination - current, result - destination) > 0.f) {
        result = destination;
        velocity = {};
    }
    return result;
}

}  // namespace game
