// Keeps the game camera centred on its target with a soft lag, and shakes it on a death.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "game/tuning.h"
#include "engine/core/routine.h"
#include "engine/render/camera.h"

namespace game {

class MainCamera : public eng::ComponentOf<MainCamera> {
public:
    static constexpr std::string_view kTypeName = "MainCamera";

    // The camera follower of the loaded scene. Its object's children 4 and 5 carry the two
    // particle effects the player recolours.
    static inline MainCamera* Instance = nullptr;

    float dampTime = 0.15f;                    // seconds: smooth time of the follow
    eng::Vec3 velocity{};                      // units/s: the follow's spring state
    eng::Ref<eng::GameObject> target;          // kept centred; none or destroyed: no follow
    bool isShakeEffect = false;                // a shake is running
    eng::Vec3 beforePositionShakeEffect{};     // where the camera stood when the shake began
    eng::Ref<eng::Camera> camera;              // the camera on this object

    static constexpr float kShakeAmplitude = tuning::kShakeAmplitude;

    // Jitters the camera for `seconds` of real time (a pause does not lengthen it). Start it with
    // gameObject().StartRoutine(MainCamera::Instance->ShakeInSeconds(1)).
    eng::Routine ShakeInSeconds(float seconds);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Inspect(eng::Fields& f) const override;
};

}  // namespace game
