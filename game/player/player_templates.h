// The player's physics and the two rope templates, so that a scene builder sets them up in one
// call each. Every tuning value of the swing lives here.
#pragma once

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace game {

namespace swing {
// The player's body. Rigid-link pendulum periods at this gravity: 3.3 s for a 4-unit rope,
// 2.3 s for a 2-unit one (gravity 9.81 × kGravityScale).
inline constexpr float kPlayerMass = 1.f;             // kg
inline constexpr float kGravityScale = 1.5f;          // livelier than 1 g on a phone-sized view
inline constexpr float kPlayerLinearDamping = 0.05f;  // 1/s: a swing keeps most of its energy
inline constexpr float kPlayerAngularDamping = 1.f;   // 1/s: a free body's spin settles
inline constexpr float kPlayerRadius = 0.24f;         // world units: the solid shell of the body art
// The rope's knot: light, so the rope hangs from the hook like a rope and not a second weight.
inline constexpr float kNodeMass = 0.1f;              // kg
inline constexpr float kNodeAngularDamping = 1.f;     // 1/s
// Presses: the hook's own circle is larger than its picture so a finger finds it.
inline constexpr float kHookPressRadius = 0.35f;      // world units
// The rope's look.
inline constexpr float kRopeWidth = 0.08f;            // world units
inline constexpr float kRopeTile = 0.64f;             // world units along the rope per texture repeat
inline constexpr int kRopeSortingOrder = 5;           // over the course, under the hook and knot
inline constexpr int kHookSortingOrder = 6;
}  // namespace swing

// Gives the player object its dynamic body (mass, damping, gravity scale, continuous collision)
// and a circle collider.
eng::Rigidbody2D& AddPlayerBody(eng::GameObject& player);

struct RopeTemplates {
    eng::GameObject* hook;  // assign to ThrowHook::hook
    eng::GameObject* node;  // the hook's RopeScript::nodePrefab, already set
};

// Creates the node template "RopeNode" and the hook template "Hook" (children: "BoxColliderRope").
RopeTemplates BuildRopeTemplates(eng::Runtime& rt);

}  // namespace game
