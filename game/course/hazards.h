// The course's small behaviours: lethal objects, moving obstacles, the drift of the course,
// diamonds, the finish line and sprite outlines. Each sits on a course object (in a scene or in
// a segment template); none offers operations to other components.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "game/tuning.h"
#include "engine/core/ref.h"
#include "engine/core/types.h"
#include "engine/render/sprite_renderer.h"

namespace game {

// Lethal: a physical contact with the player ends the run (restarts the tutorial). An object
// whose name contains "DeathObject" also stays under the player horizontally and sinks at the
// game speed; the respawn after a continue uses the lethal object's parent (a trap segment), so
// a lethal object's parent is a segment or nothing.
class DeathObject : public eng::ComponentOf<DeathObject> {
public:
    static constexpr std::string_view kTypeName = "DeathObject";
    static constexpr std::string_view kFollowerName = "DeathObject";  // case-sensitive part of a name
    static constexpr float kShakeSeconds = tuning::kShakeSeconds;

    float speed = 1.f;  // world units per second: sinking speed, the game speed while alive

    void Update() override;
    void OnCollisionEnter2D(const eng::Collision2D& collision) override;
    void Inspect(eng::Fields& f) const override;
};

// An obstacle that oscillates along one axis around where it started, or orbits its parent,
// and may spin. Positions are world positions.
class ObjectMovement : public eng::ComponentOf<ObjectMovement> {
public:
    static constexpr std::string_view kTypeName = "ObjectMovement";

    enum class TypeMovementMain : int {
        Type1 = 0,            // vertical oscillation
        Type2 = 1,            // horizontal oscillation
        Type3 = 2,            // still
        Type4 = 3,            // still
        RotationAtPoint = 4,  // orbits the parent's position
    };
    enum class Action : int {
        Action1 = 0,  // toward the upper or right bound
        Action2 = 1,  // toward the lower or left bound
    };
    enum class TypeMovementObject : int {
        Rotation = 0,  // spins at kSpinDegrees per second
        None = 1,
    };

    static constexpr float kOrbitDegrees = tuning::kOrbitDegrees;
    static constexpr float kSpinDegrees = tuning::kSpinDegrees;
    static constexpr int kMinSpeed = tuning::kMinMoveSpeed, kMaxSpeed = tuning::kMaxMoveSpeed;

    TypeMovementMain typeMovementMain = TypeMovementMain::Type3;
    Action action = Action::Action1;          // current direction of an oscillation
    eng::Vec3 beforePosition{};               // centre of the oscillation: world position at start-up
    float distance = 2.f;                     // world units: half the range of the oscillation
    float speed = 2.f;                        // world units per second; drawn again at start-up
    TypeMovementObject movementObject = TypeMovementObject::None;

    void Start() override;
    void Update() override;
    // A body tagged "Object" turns an oscillation back at once.
    void OnCollisionEnter2D(const eng::Collision2D& collision) override;
    void Inspect(eng::Fields& f) const override;
};

// The course's drift: down and to the left at the game speed, stopped while the player is dead.
class ObjectMovement2 : public eng::ComponentOf<ObjectMovement2> {
public:
    static constexpr std::string_view kTypeName = "ObjectMovement2";

    float speed = 1.f;  // world units per second along each of x and y; the game speed while alive

    void Start() override;
    void Update() override;
    void Inspect(eng::Fields& f) const override;
};

// A diamond: the player's touch adds one to the run and removes it.
class Coin : public eng::ComponentOf<Coin> {
public:
    static constexpr std::string_view kTypeName = "Coin";
    void OnTriggerEnter2D(eng::GameObject& other) override;
};

// The finish line: wins the level, or completes the tutorial.
class FinishGame : public eng::ComponentOf<FinishGame> {
public:
    static constexpr std::string_view kTypeName = "FinishGame";
    void OnTriggerEnter2D(eng::GameObject& other) override;
};

// Keeps this object's sprite the same picture as mainSR's, frame by frame.
class OutlineAnimation : public eng::ComponentOf<OutlineAnimation> {
public:
    static constexpr std::string_view kTypeName = "OutlineAnimation";

    eng::Ref<eng::SpriteRenderer> mainSR;  // the renderer copied
    eng::Ref<eng::SpriteRenderer> mySR;    // the renderer on this object, taken at creation

    void Awake() override;
    void Update() override;
    void Inspect(eng::Fields& f) const override;
};

}  // namespace game
