// The player's physics and the two rope templates, so that a scene builder sets them up in one
// call each. The swing's values (units and reasons) are in game/tuning.h.
#pragma once

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/tuning.h"

namespace game {

namespace swing {
using tuning::kGravityScale;
using tuning::kHookPressRadius;
using tuning::kNodeAngularDamping;
using tuning::kNodeMass;
using tuning::kPlayerAngularDamping;
using tuning::kPlayerLinearDamping;
using tuning::kPlayerMass;
using tuning::kPlayerRadius;
using tuning::kRopeTile;
using tuning::kRopeWidth;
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
