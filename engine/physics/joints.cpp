// Hinge joints: the anchor taken when a connection is made, the Box2D revolute joint made while
// both bodies exist and are shown, its limits and motor taken up when they change.
#include "engine/physics/physics_internal.h"

namespace eng {

// Keeps a Box2D revolute joint in step with its hinge component. SyncStructure calls SyncJoint
// before each step, after bodies and colliders are synced, so the body records read here are
// current. SyncJoint drops the joint when the connection or a body record changes or either side
// is off, and otherwise makes it or passes on changed settings. The anchor lives in the component,
// not the joint, so it outlasts a joint that is dropped and made again.
void PhysicsSystem::Impl::DestroyJoint(JointRecord& jr) {
    if (jr.joint) world.DestroyJoint(jr.joint);
    jr.joint = nullptr;
    jr.a = jr.b = nullptr;
}

// Box2D deletes a body's joints along with the body, so this must run first or jr.joint would
// dangle. The records stay listed for SyncJoint to join again.
void PhysicsSystem::Impl::DestroyJointsOf(const BodyRecord& br) {
    for (auto& jr : joints)
        if (jr->joint && (jr->a == &br || jr->b == &br)) DestroyJoint(*jr);
}

void PhysicsSystem::Impl::CaptureAnchor(HingeJoint2D& h, const Transform& own, const Transform& connected) {
    const Pose a = WorldPose(own), b = WorldPose(connected);
    const float rb = b.degrees * kDegToRad;
    const Vec2 d = a.position - b.position;
    const float cs = std::cos(rb), sn = std::sin(rb);
    // The offset turned back by the connected body's angle: own at (2, 3), connected at (2, 0)
    // turned 90 degrees, gives d = (0, 3) and anchor (3, 0).
    h.connection_.anchor = {cs * d.x + sn * d.y, -sn * d.x + cs * d.y};
    h.connection_.referenceAngle = WrapPi(rb - a.degrees * kDegToRad);
    if (!Finite(h.connection_.anchor) || !std::isfinite(h.connection_.referenceAngle)) {
        ReportNotFinite(h.gameObject(), "a hinge between poses");
        h.connection_.anchor = {};
        h.connection_.referenceAngle = 0.f;
    }
    // Set after the zero fallback too, so the capture isn't tried again before every step.
    h.connection_.anchorKnown = true;
}

void PhysicsSystem::Impl::SyncJoint(JointRecord& jr) {
    HingeJoint2D& h = *jr.hinge;
    Rigidbody2D* conn = h.connectedBody.get();
    if (h.connection_.request != jr.request || conn != jr.connected || h.connectedBody.objectId() != jr.connectedId) {
        // Set through the field rather than SetConnectedBody: the anchor is taken when made.
        if (h.connection_.request == jr.request) h.connection_.anchorKnown = false;
        jr.request = h.connection_.request;
        jr.connected = conn;
        jr.connectedId = h.connectedBody.objectId();
        DestroyJoint(jr);
    }
    // The component lookup is repeated only after a Rigidbody2D was added or removed somewhere.
    if (jr.ownEpoch != ownerEpoch) {
        jr.ownEpoch = ownerEpoch;
        jr.own = jr.object->GetComponent<Rigidbody2D>();
    }
    Rigidbody2D* own = conn ? jr.own : nullptr;
    BodyRecord* a = own ? own->link_.get() : nullptr;
    BodyRecord* b = conn ? conn->link_.get() : nullptr;
    const bool want = a && b && a != b && h.enabled() && jr.object->activeInHierarchy() && a->body && b->body &&
                      a->enabled && b->enabled;
    if (!want) {
        if (conn && !own)
            Log::DiagnosticOnce("physics.hinge." + jr.object->path(),
                                "a HingeJoint2D needs a Rigidbody2D on its own object: " + jr.object->path());
        DestroyJoint(jr);
        return;
    }
    if (jr.joint && (jr.a != a || jr.b != b)) DestroyJoint(jr);
    if (!jr.joint) {
        if (!h.connection_.anchorKnown) CaptureAnchor(h, a->object->transform(), b->object->transform());
        b2RevoluteJointDef jd;
        jd.bodyA = a->body;
        jd.bodyB = b->body;
        jd.localAnchorA.SetZero();
        jd.localAnchorB.Set(h.connection_.anchor.x, h.connection_.anchor.y);
        const float relative = b->body->GetAngle() - a->body->GetAngle();
        // Body angles can count whole turns. With relative at 725 degrees and a captured 0, this
        // gives 720, so the joint starts at 5 degrees and the limits apply to that.
        jd.referenceAngle = relative + WrapPi(h.connection_.referenceAngle - relative);
        jd.collideConnected = false;
        jd.enableLimit = h.useLimits;
        jd.lowerAngle = h.lowerAngle * kDegToRad;
        jd.upperAngle = std::max(h.lowerAngle, h.upperAngle) * kDegToRad;
        jd.enableMotor = h.useMotor;
        jd.motorSpeed = h.motorSpeed * kDegToRad;
        jd.maxMotorTorque = h.maxMotorTorque;
        jd.userData.pointer = reinterpret_cast<uintptr_t>(&jr);
        jr.joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&jd));
        jr.a = a;
        jr.b = b;
        jr.useLimits = h.useLimits;
        jr.useMotor = h.useMotor;
        // Kept as the fields have them, in degrees and unclamped, so the comparisons below find a
        // difference only when a field changes.
        jr.lower = h.lowerAngle;
        jr.upper = h.upperAngle;
        jr.speed = h.motorSpeed;
        jr.torque = h.maxMotorTorque;
        // Creating a joint doesn't wake sleeping bodies.
        a->body->SetAwake(true);
        b->body->SetAwake(true);
        return;
    }
    if (h.useLimits != jr.useLimits) jr.joint->EnableLimit(jr.useLimits = h.useLimits);
    if (h.lowerAngle != jr.lower || h.upperAngle != jr.upper) {
        jr.lower = h.lowerAngle;
        jr.upper = h.upperAngle;
        jr.joint->SetLimits(jr.lower * kDegToRad, std::max(jr.lower, jr.upper) * kDegToRad);
    }
    if (h.useMotor != jr.useMotor) jr.joint->EnableMotor(jr.useMotor = h.useMotor);
    if (h.motorSpeed != jr.speed) jr.joint->SetMotorSpeed((jr.speed = h.motorSpeed) * kDegToRad);
    if (h.maxMotorTorque != jr.torque) jr.joint->SetMaxMotorTorque(jr.torque = h.maxMotorTorque);
}

}  // namespace eng
