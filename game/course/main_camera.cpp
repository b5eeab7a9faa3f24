/*
 * Moves the camera object toward its target with a damped follow and jitters it while a shake
 * runs. ShakeInSeconds only raises and lowers a flag; Update reads it, sets the jittered position
 * first and then takes the follow step from there, so a shake does not stop the follow.
 */
#include "game/course/main_camera.h"

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "game/course/damped_follow.h"

namespace game {

void MainCamera::Awake() {
    Instance = this;
    camera = gameObject().GetComponent<eng::Camera>();
}

void MainCamera::OnDestroy() {
    // A newer camera that has already taken Instance keeps it.
    if (Instance == this) Instance = nullptr;
}

void MainCamera::Update() {
    eng::Transform& t = transform();
    if (isShakeEffect) {
        const float r1 = eng::Random::Range(-kShakeAmplitude, kShakeAmplitude);
        const float r2 = eng::Random::Range(-kShakeAmplitude, kShakeAmplitude);
        const eng::Vec3 held = beforePositionShakeEffect;
        t.SetPosition({held.x + r1, held.y + r2, held.z});
    } else {
        // Refreshed while no shake runs, so the jitter scatters around one fixed point and its
        // offsets cannot add up from frame to frame.
        beforePositionShakeEffect = t.position();
    }

    eng::GameObject* followed = target.get();
    if (!followed) return;
    const eng::Vec3 self = t.position();
    const eng::Vec3 goal = followed->transform().position();
    // Without a camera the goal itself is the destination; z stays the camera's own.
    eng::Vec3 destination{goal.x, goal.y, self.z};
    if (const eng::Camera* cam = camera.get()) {
        // The world point under the view's centre at the target's depth: the camera moves by
        // the target's offset from it.
        const float depth = cam->WorldToViewportPoint(goal).z;
        const eng::Vec3 centre = cam->ViewportToWorldPoint({0.5f, 0.5f, depth});
        destination = self + (goal - centre);
    }
    t.SetPosition(DampedFollow(self, destination, velocity, dampTime, eng::Time::deltaTime()));
}

eng::Routine MainCamera::ShakeInSeconds(float seconds) {
    isShakeEffect = true;
    const double end = eng::Time::realtimeSinceStartup() + seconds;
    while (eng::Time::realtimeSinceStartup() < end) co_await eng::NextFrame{};
    isShakeEffect = false;
    co_await eng::NextFrame{};
}

void MainCamera::Inspect(eng::Fields& f) const {
    f("dampTime", dampTime)("velocity", velocity)("target", target)("isShakeEffect", isShakeEffect)(
        "beforePositionShakeEffect", beforePositionShakeEffect)("camera", camera);
}

}  // namespace game
