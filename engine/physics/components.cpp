// The components' own methods: the velocities, forces and position of a Rigidbody2D read from
// and written to its live body, the hinge's connection and reaction force, and what each shows
// in a dump (Inspect).
#include "engine/physics/physics_internal.h"

namespace eng {

Vec2 Rigidbody2D::velocity() const {
    const BodyRecord* r = link_.get();
    if (r && r->body && r->driveSteps == 0) {
        const b2Vec2 v = r->body->GetLinearVelocity();
        return {v.x, v.y};
    }
    return velocity_;
}

void Rigidbody2D::SetVelocity(Vec2 v) {
    if (!Finite(v)) return ReportNotFinite(gameObject(), "a velocity");
    velocity_ = v;
    BodyRecord* r = link_.get();
    if (r && r->body && r->driveSteps == 0) r->body->SetLinearVelocity({v.x, v.y});
}

float Rigidbody2D::angularVelocity() const {
    const BodyRecord* r = link_.get();
    if (r && r->body && r->driveSteps == 0) return r->body->GetAngularVelocity() * kRadToDeg;
    return angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (!std::isfinite(degreesPerSecond)) return ReportNotFinite(gameObject(), "an angular velocity");
    angularVelocity_ = degreesPerSecond;
    BodyRecord* r = link_.get();
    if (r && r->body && r->driveSteps == 0) r->body->SetAngularVelocity(degreesPerSecond * kDegToRad);
}

void Rigidbody2D::AddForce(Vec2 newtons) {
    if (!Finite(newtons)) return ReportNotFinite(gameObject(), "a force");
    BodyRecord* r = link_.get();
    if (r && r->body) {
        r->body->ApplyForceToCenter({newtons.x, newtons.y}, true);
    } else {
        pendingForce_ = pendingForce_ + newtons;
    }
}

Vec2 Rigidbody2D::position() const {
    const BodyRecord* r = link_.get();
    if (r && r->body) {
        const b2Vec2 p = r->body->GetPosition();
        return {p.x, p.y};
    }
    const Vec3 p = transform().position();
    return {p.x, p.y};
}

void Rigidbody2D::Inspect(Fields& f) const {
    f("bodyType", bodyType)("mass", mass)("gravityScale", gravityScale)("linearDamping", linearDamping)(
        "angularDamping", angularDamping)("fixedRotation", fixedRotation)("bullet", bullet)(
        "useFullKinematicContacts", useFullKinematicContacts)("velocity", velocity())("angularVelocity",
                                                                                     angularVelocity());
}

void BoxCollider2D::Inspect(Fields& f) const { f("size", size)("offset", offset)("isTrigger", isTrigger); }

void CircleCollider2D::Inspect(Fields& f) const { f("radius", radius)("offset", offset)("isTrigger", isTrigger); }

void HingeJoint2D::SetConnectedBody(Rigidbody2D* body) {
    connectedBody = body;
    ++connection_.request;
    connection_.anchorKnown = false;
    // Taken now, from the poses the code sees, so the link keeps the distance of this moment
    // even though the joint is made at the next step.
    if (body) PhysicsSystem::Impl::CaptureAnchor(*this, transform(), body->transform());
}

Vec2 HingeJoint2D::reactionForce() const {
    const JointRecord* r = link_.get();
    if (!r || !r->joint) return {};
    const b2Vec2 force = r->joint->GetReactionForce(1.f / r->system->stepDt);
    return {force.x, force.y};
}

void HingeJoint2D::Inspect(Fields& f) const {
    f("connectedBody", connectedBody)("useLimits", useLimits)("lowerAngle", lowerAngle)("upperAngle", upperAngle)(
        "useMotor", useMotor)("motorSpeed", motorSpeed)("maxMotorTorque", maxMotorTorque);
}

}  // namespace eng
