#include "game/player/player_templates.h"

#include "engine/render/line_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/player/rope_script.h"

namespace game {

using BodyType = eng::Rigidbody2D::BodyType;

eng::Rigidbody2D& AddPlayerBody(eng::GameObject& player) {
    auto& body = player.AddComponent<eng::Rigidbody2D>();
    body.bodyType = BodyType::Dynamic;
    body.mass = swing::kPlayerMass;
    body.gravityScale = swing::kGravityScale;
    body.linearDamping = swing::kPlayerLinearDamping;
    body.angularDamping = swing::kPlayerAngularDamping;
    // Swings reach ~10 units/s; thin moving hazards (kinematic) need continuous collision.
    body.bullet = true;
    player.AddComponent<eng::CircleCollider2D>().radius = swing::kPlayerRadius;
    return body;
}

RopeTemplates BuildRopeTemplates(eng::Runtime& rt) {
    eng::GameObject& node = rt.CreateTemplate("RopeNode");
    {
        auto& body = node.AddComponent<eng::Rigidbody2D>();
        body.bodyType = BodyType::Dynamic;
        body.mass = swing::kNodeMass;
        body.gravityScale = swing::kGravityScale;
        body.linearDamping = swing::kPlayerLinearDamping;
        body.angularDamping = swing::kNodeAngularDamping;
        // No collider: the rope passes through the course, as the hook's flight does.
        node.AddComponent<eng::HingeJoint2D>();
        auto& knot = node.AddComponent<eng::SpriteRenderer>();
        knot.sprite = {"node", {0.15f, 0.15f}};
        knot.sortingOrder = swing::kHookSortingOrder;
    }

    eng::GameObject& hook = rt.CreateTemplate("Hook");
    // Static: the rope pins its position every frame; it is never pushed, and its triggers meet
    // only dynamic bodies (the player), never the course's static or moving pieces.
    hook.AddComponent<eng::Rigidbody2D>().bodyType = BodyType::Static;
    {
        auto& press = hook.AddComponent<eng::CircleCollider2D>();
        press.radius = swing::kHookPressRadius;
        press.isTrigger = true;  // pressable, pushes nothing
    }
    hook.AddComponent<eng::HingeJoint2D>();
    {
        auto& line = hook.AddComponent<eng::LineRenderer>();
        line.startWidth = line.endWidth = swing::kRopeWidth;
        line.texture = {"rope", {swing::kRopeWidth, swing::kRopeTile}};
        line.sortingOrder = swing::kRopeSortingOrder;
    }
    {
        auto& claw = hook.AddComponent<eng::SpriteRenderer>();
        claw.sprite = {"hook", {0.25f, 0.25f}};
        claw.sortingOrder = swing::kHookSortingOrder;
    }
    eng::GameObject& box = rt.CreateObject("BoxColliderRope", &hook);
    {
        // No body of its own: it belongs to the hook's, so a press on it reaches the hook.
        auto& c = box.AddComponent<eng::BoxCollider2D>();
        c.size = {RopeScript::kBoxWidth, 2.f * RopeScript::kBoxOverhang};
        c.isTrigger = true;
    }
    auto& rope = hook.AddComponent<RopeScript>();
    rope.nodePrefab = node;
    rope.boxColliderRope = box;
    return {&hook, &node};
}

}  // namespace game
