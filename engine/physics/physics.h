// 2D physics: bodies, colliders, triggers, hinge joints, contacts and presses, on Box2D 2.4.
//
//   eng::PhysicsSystem physics;
//   runtime.AddSubsystem(&physics);          // before any scene is built
//   physics.SetScreenToWorld([&](eng::Vec2 s) { return camera.ScreenToWorld(s); });
//
//   auto& body = player.AddComponent<eng::Rigidbody2D>();
//   body.mass = 2.f;
//   player.AddComponent<eng::CircleCollider2D>().radius = 0.4f;
//   hook.AddComponent<eng::Rigidbody2D>().bodyType = eng::Rigidbody2D::BodyType::Kinematic;
//   hook.AddComponent<eng::HingeJoint2D>().SetConnectedBody(&body);
//
// Units: world units are metres, mass in kilograms, time in seconds of game time, angles in
// degrees (counter-clockwise). Public fields may be written directly or through their setters at
// any time (every frame if need be): the world takes the new values before the next fixed step
// and before presses are tested, and rebuilds a collider's shape only when its value changed.
//
// Events reach every active, enabled component of the collider's object and, when the collider
// belongs to a body on an ancestor, of that body's object too (so a press on a child's box reaches
// the body's owner). The "other" object of an event is the other collider's body object, or the
// collider's own object when it has no body. A press reaches one collider only, the one drawn in
// front where several overlap (ColliderAtPoint).
//
// Box2D never sees a call from inside its own callbacks: contacts are collected during a step and
// delivered after it, so handlers may destroy, move, re-joint, hide or load a scene.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace eng {

class PhysicsSystem;

namespace detail {
struct BodyRecord;
struct ColliderRecord;
struct JointRecord;

// A component's link to its record in the physics system, through a cell it shares with the
// record: the system empties the cell when the record goes or the system itself is destroyed, so
// the component never reaches freed state whichever of the two outlives the other. Copies start
// unlinked: a clone gets records of its own when it is added to the runtime.
template <class T>
struct PhysicsLink {
    std::shared_ptr<T*> cell;
    T* get() const { return cell ? *cell : nullptr; }
    PhysicsLink() = default;
    PhysicsLink(const PhysicsLink&) {}
    PhysicsLink& operator=(const PhysicsLink&) { return *this; }
};

// How a hinge was last connected. Copies start unconnected: a clone takes its anchor anew.
struct HingeConnection {
    uint64_t request = 0;       // bumped by SetConnectedBody: the joint is made anew
    bool anchorKnown = false;   // the anchor below was taken at the connection
    Vec2 anchor{};              // on the connected body, in its frame (units, unscaled)
    float referenceAngle = 0.f; // radians: connected angle minus own angle at the connection
    HingeConnection() = default;
    HingeConnection(const HingeConnection&) {}
    HingeConnection& operator=(const HingeConnection&) { return *this; }
};
}  // namespace detail

// A body: dynamic (moved by forces, gravity and contacts), kinematic (moved by its velocity or by
// code, pushes dynamic bodies, is never pushed) or static (moved only by code).
//
// Mass is set on the body (kilograms), not as a density of its colliders: the colliders' shapes
// place the centre of mass and shape the rotational inertia, the total is `mass` whatever their
// size. A body without colliders has the inertia of a disc of radius 0.25 units.
//
// Code that moves the object (its transform or an ancestor's) moves the body: a dynamic body is
// placed there and keeps its velocity; a kinematic body travels there by velocity over the
// frame's steps so that dynamic bodies in the way are pushed properly (a jump of more than 1.5
// units per step is a teleport); a static body is placed there.
class Rigidbody2D : public ComponentOf<Rigidbody2D> {
public:
    static constexpr std::string_view kTypeName = "Rigidbody2D";
    enum class BodyType { Dynamic = 0, Kinematic = 1, Static = 2 };

    BodyType bodyType = BodyType::Dynamic;
    float mass = 1.f;            // kg, dynamic bodies only; must be > 0
    float gravityScale = 1.f;    // multiplies the world's gravity for this body
    float linearDamping = 0.f;   // 1/s: velocity lost to drag
    float angularDamping = 0.f;  // 1/s
    bool fixedRotation = false;  // never rotates (infinite inertia)
    bool bullet = false;         // continuous collision against dynamic bodies too, for fast bodies
    // Kinematic bodies only: also touch static and kinematic bodies (contacts and triggers are
    // reported as with dynamic ones). Off, a kinematic body touches dynamic bodies only, so an
    // obstacle moved by code through walls reports nothing; code-moved obstacles that must react
    // to walls turn it on.
    bool useFullKinematicContacts = false;

    Vec2 velocity() const;  // units/s
    void SetVelocity(Vec2 unitsPerSecond);
    float angularVelocity() const;  // degrees/s, counter-clockwise
    void SetAngularVelocity(float degreesPerSecond);
    // A force in newtons at the centre of mass, applied during the next fixed step.
    void AddForce(Vec2 newtons);
    // The body's origin in the world as last simulated (the object's position until its first step).
    Vec2 position() const;

    void Inspect(Fields& f) const override;

private:
    friend class PhysicsSystem;
    detail::PhysicsLink<detail::BodyRecord> link_;
    Vec2 velocity_{};              // kept while there is no live body, and for kinematic bodies moved by code
    float angularVelocity_ = 0.f;  // degrees/s, likewise
    Vec2 pendingForce_{};          // newtons, until the body exists
};

// Base of the colliders. A collider belongs to the nearest Rigidbody2D up its hierarchy (its own
// object first); without one it has a static body of its own that follows its object.
class Collider2D : public Component {
public:
    Vec2 offset{};           // centre in the object's local units (scaled with the object)
    bool isTrigger = false;  // reports OnTriggerEnter2D, lets bodies pass through, weighs nothing


    // The body it belongs to, or null when it has a static body of its own.
    Rigidbody2D* attachedRigidbody() const { return gameObject().GetComponentInParent<Rigidbody2D>(); }

protected:
    enum class Kind { Box, Circle };
    Kind kind_ = Kind::Box;  // set by the concrete collider's constructor

private:
    friend class PhysicsSystem;
    detail::PhysicsLink<detail::ColliderRecord> link_;
};

// A box; `size` in the object's local units, scaled by the object's lossy scale, aligned with the
// object's axes. Sizes below 0.01 units are raised to 0.01.
class BoxCollider2D : public ComponentOf<BoxCollider2D, Collider2D> {
public:
    static constexpr std::string_view kTypeName = "BoxCollider2D";
    BoxCollider2D() { kind_ = Kind::Box; }

    Vec2 size{1.f, 1.f};
    void SetSize(Vec2 s) { size = s; }

    void Inspect(Fields& f) const override;
};

// A circle; `radius` in local units, scaled by the larger of the object's two lossy scales.
class CircleCollider2D : public ComponentOf<CircleCollider2D, Collider2D> {
public:
    static constexpr std::string_view kTypeName = "CircleCollider2D";
    CircleCollider2D() { kind_ = Kind::Circle; }

    float radius = 0.5f;

    void Inspect(Fields& f) const override;
};

// A hinge between the body on this object and `connectedBody`. The pivot is this object's origin;
// on the connected body it is the point that lay under the pivot when the connection was made,
// so the connected body is held at the distance it had then (a rigid link). The bodies joined do
// not collide with each other. Setting the connected body again (even the same one) makes a new
// joint from the current poses; null leaves the body free. While either object is hidden there is
// no joint; when both are shown again it comes back with the anchor it was made with.
class HingeJoint2D : public ComponentOf<HingeJoint2D> {
public:
    static constexpr std::string_view kTypeName = "HingeJoint2D";

    Ref<Rigidbody2D> connectedBody;  // null: no joint
    bool useLimits = false;
    float lowerAngle = 0.f;  // degrees, the connected body's turn relative to the connection's pose
    float upperAngle = 0.f;  // degrees
    bool useMotor = false;
    float motorSpeed = 0.f;          // degrees/s
    float maxMotorTorque = 10000.f;  // N·m

    void SetConnectedBody(Rigidbody2D* body);

    // The force the joint applied to the connected body in the last step, newtons; zero without a
    // joint. A body hanging at rest feels its weight, upward.
    Vec2 reactionForce() const;

    void Inspect(Fields& f) const override;

private:
    friend class PhysicsSystem;
    detail::PhysicsLink<detail::JointRecord> link_;
    detail::HingeConnection connection_;
};

// The world and the frame's physics: fixed steps of the runtime's fixedDeltaTime from an
// accumulator of scaled frame time (at most kMaxStepsPerFrame, none at time scale 0); before each
// step the world takes up what code changed, after it dynamic bodies are written back to their
// transforms and the contacts that began are delivered; after the phase bodies are given draw
// offsets that show them interpolated between their last two steps.
//
// Box2D keeps no contacts between two non-dynamic bodies. When one of them is a kinematic body
// with useFullKinematicContacts, the system tests the pair itself whenever either moved or
// changed shape in the step, and reports it like any other contact: once when it begins, again
// only after the two have been apart.
//
// Add it to the runtime before objects with physics components are made. It may be destroyed
// before or after the runtime; it is not used once the runtime is gone.
class PhysicsSystem : public Subsystem {
public:
    explicit PhysicsSystem(Vec2 gravity = {0.f, -9.81f});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    static constexpr int kMaxStepsPerFrame = 4;  // further whole steps of a long frame are dropped
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    Vec2 gravity() const;
    void SetGravity(Vec2 unitsPerSecondSquared);

    // Turns a pointer's screen pixel into a world point; the app wires it to the main camera.
    // Returning nothing (or no hook at all) lets presses land on no collider.
    void SetScreenToWorld(std::function<std::optional<Vec2>(Vec2 screen)> f) { screenToWorld_ = std::move(f); }

    // The objects of every collider under `world` (triggers too, active objects only), in
    // collider creation order: each collider gives its own object and then its body's object,
    // each object once.
    std::vector<GameObject*> OverlapPoint(Vec2 world);

    // The one collider a press at `world` reaches: of those under the point (as OverlapPoint),
    // the one drawn in front. That is the one nearest the camera (the lowest world z of its
    // object), then the one with the highest drawing order, then the one created last. A
    // collider's drawing order is the highest of the renderers on its object or, when its object
    // draws nothing, on its body's object; a collider that draws nothing lies behind every one
    // that does. Null when no collider is under the point. The press handlers of its object and
    // of its body's object are the ones called.
    Collider2D* ColliderAtPoint(Vec2 world);

    // Fixed steps run so far (tests and tools).
    uint64_t stepCount() const { return stepCount_; }

    void OnPhysicsPhase(Runtime& rt) override;
    void OnPressPhase(Runtime& rt) override;
    void OnEndOfFrame(Runtime& rt) override;
    void OnComponentAdded(Component& c) override;
    void OnComponentRemoved(Component& c) override;
    void OnActiveChanged(GameObject& o, bool active) override;

    class Impl;  // the world and the records behind the components (physics_internal.h)

private:
    friend class Rigidbody2D;
    friend class HingeJoint2D;
    std::unique_ptr<Impl> impl_;
    std::function<std::optional<Vec2>(Vec2)> screenToWorld_;
    uint64_t stepCount_ = 0;
};

}  // namespace eng
