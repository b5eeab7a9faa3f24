// A background that sticks close to its target while swaying left and right on an 8 s cycle.
#pragma once

#include <string_view>

#include "engine/core/object.h"

namespace game {

class Background : public eng::ComponentOf<Background> {
public:
    static constexpr std::string_view kTypeName = "Background";

    float dampTime = 0.15f;            // seconds: smooth time of the follow
    eng::Vec3 velocity{};              // units/s: the follow's spring state
    eng::Ref<eng::GameObject> target;  // followed; none or destroyed: drift only
    float time = 0.f;                  // seconds of game time into the drift cycle

    static constexpr float kDriftSpeed = 15.f;  // world units per second of game time
    // The follow aims this many times the target's offset away, so it pulls far harder than the
    // camera's and the drift shows only as a sway.
    static constexpr float kPull = 12.f;
    // Seconds of game time: a longer frame is followed in equal steps no longer than this. The
    // pull is so strong that one step of a 30 fps frame overshoots and swings ever wider (the
    // background slides off the view); at 1/60 s a step is stable, so every frame rate moves the
    // background as 60 fps does.
    static constexpr float kMaxStep = 1.f / 60.f;

    void Update() override;
    void Inspect(eng::Fields& f) const override;

private:
    void Step(float dt);  // drift, then follow, for dt seconds of game time
};

}  // namespace game
