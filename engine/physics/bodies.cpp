// Bodies: a Box2D body made for each Rigidbody2D (and for each collider without one); its type
// and fields taken up when they change; moves by code (kinematic bodies driven there by
// velocity, the others placed); showing and hiding; the mass set as a whole; the write-back of
// simulated poses to the transforms after a step and the draw offsets that show them
// interpolated.
#include "engine/physics/physics_internal.h"

namespace eng {

void PhysicsSystem::Impl::ClearDrawOffset(BodyRecord& br) {
    if (!br.offsetSet) return;
    br.object->transform().SetDrawOffset({0.f, 0.f}, 0.f);
    br.offsetSet = false;
}

// Takes the body and everything on it out of the world; the record stays until compaction.
void PhysicsSystem::Impl::DestroyBody(BodyRecord& br) {
    DestroyJointsOf(br);
    for (auto& cr : colliders)
        if (cr->owner == &br) {
            DestroyFixture(*cr);
            cr->owner = nullptr;
            cr->ownsBody = false;
            cr->ownerDirty = true;
        }
    if (br.body) world.DestroyBody(br.body);
    br.body = nullptr;
    ClearDrawOffset(br);
    br.dead = true;
    anyDead = true;
}

void PhysicsSystem::Impl::RememberPose(BodyRecord& br, const Transform& t) {
    br.version = t.version();
    br.hadParent = t.parent() != nullptr;
    if (!br.hadParent) {
        const Vec3 p = t.localPosition();
        br.localPos = {p.x, p.y};
        br.localRot = t.localRotation();
    } else {
        const Vec3 p = t.position();
        br.worldPos = {p.x, p.y};
        br.worldRot = t.rotation();
    }
}

// The transform shows another pose than the one last synced (the hook re-pinned at the same
// point, or a touched parent, changes the version but not the pose).
bool PhysicsSystem::Impl::PoseChanged(const BodyRecord& br, const Transform& t) {
    if (t.version() == br.version) return false;
    if (!t.parent()) {
        const Vec3 p = t.localPosition();
        return br.hadParent || p.x != br.localPos.x || p.y != br.localPos.y || t.localRotation() != br.localRot;
    }
    const Vec3 p = t.position();
    return !br.hadParent || p.x != br.worldPos.x || p.y != br.worldPos.y || t.rotation() != br.worldRot;
}

// True when the transform shows another pose than the one last synced (and remembers it).
bool PhysicsSystem::Impl::MovedByCode(BodyRecord& br, const Transform& t, uint64_t v, Pose& now) {
    if (v == br.version) return false;
    br.version = v;
    if (!t.parent()) {
        const Vec3 p = t.localPosition();
        const float r = t.localRotation();
        if (!br.hadParent && p.x == br.localPos.x && p.y == br.localPos.y && r == br.localRot) return false;
        br.hadParent = false;
        br.localPos = {p.x, p.y};
        br.localRot = r;
        now = {{p.x, p.y}, NormalizeDegrees(r)};
        return true;
    }
    const Vec3 p = t.position();
    const float r = t.rotation();
    if (br.hadParent && p.x == br.worldPos.x && p.y == br.worldPos.y && r == br.worldRot) return false;
    br.hadParent = true;
    br.worldPos = {p.x, p.y};
    br.worldRot = r;
    now = {{p.x, p.y}, r};
    return true;
}

void PhysicsSystem::Impl::ResetInterpolation(BodyRecord& br) {
    br.prevPos = br.currPos = br.body->GetPosition();
    br.prevAngle = br.currAngle = br.body->GetAngle();
}

void PhysicsSystem::Impl::RestoreUserVelocity(BodyRecord& br) {
    if (!br.rb) return;
    const Vec2 v = br.rb->velocity_;
    br.body->SetLinearVelocity({v.x, v.y});
    br.body->SetAngularVelocity(br.rb->angularVelocity_ * kDegToRad);
}

void PhysicsSystem::Impl::EnsureBody(BodyRecord& br) {
    if (br.body) return;
    const Transform& t = br.object->transform();
    Pose p = WorldPose(t);
    if (!Finite(p)) {
        ReportNotFinite(*br.object, "a position");
        p = {};
    }
    b2BodyDef bd;
    bd.position.Set(p.position.x, p.position.y);
    bd.angle = p.degrees * kDegToRad;
    bd.enabled = WantEnabled(br);
    bd.userData.pointer = reinterpret_cast<uintptr_t>(&br);
    if (Rigidbody2D* rb = br.rb) {
        bd.type = ToB2(rb->bodyType);
        bd.gravityScale = rb->gravityScale;
        bd.linearDamping = rb->linearDamping;
        bd.angularDamping = rb->angularDamping;
        bd.fixedRotation = rb->fixedRotation;
        bd.bullet = rb->bullet;
        bd.linearVelocity.Set(rb->velocity_.x, rb->velocity_.y);
        bd.angularVelocity = rb->angularVelocity_ * kDegToRad;
        br.type = rb->bodyType;
        br.gravityScale = rb->gravityScale;
        br.linearDamping = rb->linearDamping;
        br.angularDamping = rb->angularDamping;
        br.fixedRotation = rb->fixedRotation;
        br.bullet = rb->bullet;
        br.fullKinematic = rb->useFullKinematicContacts;
        br.mass = rb->mass;
    } else {
        bd.type = b2_staticBody;
        br.type = Rigidbody2D::BodyType::Static;
    }
    br.body = world.CreateBody(&bd);
    br.enabled = bd.enabled;
    br.massDirty = true;
    massPending = true;
    br.driveSteps = 0;
    br.interpolate = false;
    RememberPose(br, t);
    ResetInterpolation(br);
    if (br.rb && (br.rb->pendingForce_.x != 0.f || br.rb->pendingForce_.y != 0.f)) {
        br.body->ApplyForceToCenter({br.rb->pendingForce_.x, br.rb->pendingForce_.y}, true);
        br.rb->pendingForce_ = {};
    }
}

void PhysicsSystem::Impl::ApplyParams(BodyRecord& br) {
    const Rigidbody2D& rb = *br.rb;
    b2Body* b = br.body;
    const bool wasFull = FullKinematic(br);
    if (rb.bodyType != br.type) {
        ForgetManualPairsOfBody(br);
        // Its triggers are made again (in this sync) in or out of the broad-phase, as the type says.
        for (auto& cr : colliders)
            if (cr->owner == &br && cr->fixture && cr->shape.trigger) DestroyFixture(*cr);
        br.type = rb.bodyType;
        b->SetType(ToB2(rb.bodyType));
        UpdateListedOfBody(br);
        if (br.enabled && br.type != Rigidbody2D::BodyType::Dynamic) MarkMoved(br);
        if (br.driveSteps > 0) RestoreUserVelocity(br);
        br.driveSteps = 0;
        br.interpolate = false;
        br.massDirty = true;
        massPending = true;
        ResetInterpolation(br);
        ClearDrawOffset(br);
    }
    if (rb.gravityScale != br.gravityScale) b->SetGravityScale(br.gravityScale = rb.gravityScale);
    if (rb.linearDamping != br.linearDamping) b->SetLinearDamping(br.linearDamping = rb.linearDamping);
    if (rb.angularDamping != br.angularDamping) b->SetAngularDamping(br.angularDamping = rb.angularDamping);
    if (rb.bullet != br.bullet) b->SetBullet(br.bullet = rb.bullet);
    if (rb.fixedRotation != br.fixedRotation) {
        b->SetFixedRotation(br.fixedRotation = rb.fixedRotation);
        br.massDirty = true;  // Box2D recomputed it from densities
        massPending = true;
    }
    if (rb.useFullKinematicContacts != br.fullKinematic) {
        ForgetManualPairsOfBody(br);
        br.fullKinematic = rb.useFullKinematicContacts;
        if (br.enabled) MarkMoved(br);  // tested anew at the next step
    }
    if (rb.mass != br.mass) {
        br.mass = rb.mass;
        br.massDirty = true;
        massPending = true;
    }
    if (FullKinematic(br) != wasFull) RelistOfBody(br);  // its colliders' neighbours differ
}

// Places the body where its object is, as a jump (creation, showing again, big moves).
void PhysicsSystem::Impl::Teleport(BodyRecord& br, Pose p) {
    b2Body* b = br.body;
    const float angle = b->GetAngle() + WrapPi(p.degrees * kDegToRad - b->GetAngle());
    b->SetTransform({p.position.x, p.position.y}, angle);
    br.boxesFresh = false;  // a jump: its colliders' boxes are made again
    if (br.driveSteps > 0) RestoreUserVelocity(br);
    br.driveSteps = 0;
    ResetInterpolation(br);
    if (br.type == Rigidbody2D::BodyType::Dynamic) {
        b->SetAwake(true);
    } else {
        MarkMoved(br);
        WakeOverlapping(br);
    }
}

void PhysicsSystem::Impl::ReconcileEnabled(BodyRecord& br) {
    const bool want = WantEnabled(br);
    if (want == br.enabled) return;
    br.enabled = want;
    if (!want) {
        ForgetManualPairsOfBody(br);
        DestroyJointsOf(br);
        if (br.driveSteps > 0) RestoreUserVelocity(br);
        br.driveSteps = 0;
        br.body->SetEnabled(false);
        UpdateListedOfBody(br);
        ClearDrawOffset(br);
    } else {
        br.body->SetEnabled(true);
        UpdateListedOfBody(br);
        const Transform& t = br.object->transform();
        RememberPose(br, t);
        const Pose p = WorldPose(t);
        if (Finite(p))
            Teleport(br, p);
        else
            ReportNotFinite(*br.object, "a position");
    }
}

// Dynamic bodies touching a non-dynamic body that jumped or changed shape wake up, so that
// Box2D looks at their contacts.
void PhysicsSystem::Impl::WakeOverlapping(BodyRecord& br) {
    if (!anySleeping) return;
    struct Waker : b2QueryCallback {
        b2Body* self;
        bool ReportFixture(b2Fixture* f) override {
            b2Body* b = f->GetBody();
            if (b != self && b->GetType() == b2_dynamicBody && !b->IsAwake()) b->SetAwake(true);
            return true;
        }
    } waker;
    waker.self = br.body;
    for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext()) world.QueryAABB(&waker, f->GetAABB(0));
    // An outside trigger's box as the broad-phase would hold it after the jump.
    for (const ColliderRecord* cr : br.outside) {
        b2AABB box;
        cr->fixture->GetShape()->ComputeAABB(&box, br.body->GetTransform(), 0);
        world.QueryAABB(&waker, box);
    }
}

void PhysicsSystem::Impl::ApplyMass(BodyRecord& br) {
    br.massDirty = false;
    if (!br.body || br.type != Rigidbody2D::BodyType::Dynamic) return;
    float m = br.rb->mass;
    if (!(m > 0.f)) {
        Log::DiagnosticOnce("physics.mass", "a Rigidbody2D mass must be above 0 kg; " + br.object->path() +
                                                " uses 0.001 kg");
        m = 0.001f;
    }
    // Shapes at density 1 give the centre and the distribution; the total is the body's mass.
    // Triggers are areas, not matter: they weigh nothing.
    float area = 0.f, iOrigin = 0.f;
    b2Vec2 moment(0.f, 0.f);
    for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext()) {
        if (f->IsSensor()) continue;
        b2MassData md;
        f->GetShape()->ComputeMass(&md, 1.f);
        area += md.mass;
        moment += md.mass * md.center;
        iOrigin += md.I;
    }
    b2MassData out;
    out.mass = m;
    float iCentre;
    if (area > 0.f) {
        out.center = (1.f / area) * moment;
        iCentre = (iOrigin - area * b2Dot(out.center, out.center)) * (m / area);
        if (!(iCentre > 0.f)) iCentre = 0.5f * m * kBareBodyRadius * kBareBodyRadius;
    } else {
        out.center.SetZero();
        iCentre = 0.5f * m * kBareBodyRadius * kBareBodyRadius;
    }
    out.I = iCentre + m * b2Dot(out.center, out.center);
    br.body->SetMassData(&out);
}

void PhysicsSystem::Impl::SyncPose(BodyRecord& br, int remaining) {
    const Transform& t = br.object->transform();
    Pose p;
    const bool moved = MovedByCode(br, t, br.seen, p);
    if (moved && !Finite(p)) ReportNotFinite(*br.object, "a position");  // the body stays where it was
    if (moved && Finite(p)) {
        if (br.type == Rigidbody2D::BodyType::Kinematic) {
            b2Body* b = br.body;
            const b2Vec2 delta = b2Vec2(p.position.x, p.position.y) - b->GetPosition();
            const float turn = WrapPi(p.degrees * kDegToRad - b->GetAngle());
            const float n = static_cast<float>(remaining);
            if (delta.LengthSquared() > kMaxDriveStep * kMaxDriveStep * n * n ||
                std::fabs(turn) > kMaxDriveTurn * n) {
                Teleport(br, p);
            } else {
                // Travel there over the frame's remaining steps, pushing what is in the way.
                const float inv = 1.f / (n * stepDt);
                b->SetLinearVelocity(inv * delta);
                b->SetAngularVelocity(turn * inv);
                b->SetAwake(true);
                br.driveSteps = remaining;
                br.interpolate = false;
                ClearDrawOffset(br);
            }
        } else {
            Teleport(br, p);  // a dynamic body keeps its velocity
        }
    }
    if (br.type == Rigidbody2D::BodyType::Kinematic && br.driveSteps == 0) {
        const b2Vec2 v = br.body->GetLinearVelocity();
        if (v.x != 0.f || v.y != 0.f || br.body->GetAngularVelocity() != 0.f) MarkMoved(br);
    }
    if (br.driveSteps > 0) MarkMoved(br);
}

// After a step: finished drives, dynamic bodies (and kinematic ones moving by their own
// velocity) written back to their transforms, interpolation samples.
void PhysicsSystem::Impl::AfterStep() {
    anySleeping = false;
    for (auto& rec : bodies) {
        BodyRecord& br = *rec;
        if (br.dead || !br.body || !br.enabled) continue;
        if (br.driveSteps > 0) {
            if (--br.driveSteps == 0) RestoreUserVelocity(br);
            continue;
        }
        b2Body* b = br.body;
        const bool selfMoving =
            br.type == Rigidbody2D::BodyType::Dynamic ||
            (br.type == Rigidbody2D::BodyType::Kinematic &&
             (b->GetLinearVelocity().x != 0.f || b->GetLinearVelocity().y != 0.f || b->GetAngularVelocity() != 0.f));
        if (!selfMoving) continue;
        br.prevPos = br.currPos;
        br.prevAngle = br.currAngle;
        if (!b->IsAwake()) {
            anySleeping = anySleeping || br.type == Rigidbody2D::BodyType::Dynamic;
            continue;
        }
        br.currPos = b->GetPosition();
        br.currAngle = b->GetAngle();
        br.interpolate = true;
        Transform& t = br.object->transform();
        const float degrees = NormalizeDegrees(br.currAngle * kRadToDeg);
        const Vec3 lp = t.localPosition();
        if (GameObject* parent = t.parent()) {
            const Vec2 local = parent->transform().InverseTransformPoint({br.currPos.x, br.currPos.y});
            t.SetLocalPosition({local.x, local.y, lp.z});
            t.SetRotation(degrees);
        } else {
            t.SetLocalPosition({br.currPos.x, br.currPos.y, lp.z});
            t.SetLocalRotation(degrees);
        }
        RememberPose(br, t);
        // Its colliders' objects moved with it: nothing for them to rebuild.
        for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            if (ColliderRecord* cr = RecordOf(f))
                cr->version = cr->object == br.object ? br.version : cr->object->transform().version();
        for (ColliderRecord* cr : br.outside)
            cr->version = cr->object == br.object ? br.version : cr->object->transform().version();
    }
}

void PhysicsSystem::Impl::UpdateDrawOffsets(float alpha) {
    for (auto& rec : bodies) {
        BodyRecord& br = *rec;
        if (!br.interpolate || !br.enabled || !br.body || br.dead) {
            ClearDrawOffset(br);
            continue;
        }
        const b2Vec2 drawn = br.prevPos + alpha * (br.currPos - br.prevPos);
        const float angle = br.prevAngle + alpha * (br.currAngle - br.prevAngle);
        Transform& t = br.object->transform();
        // Moved by code since its last step: drawn where the code put it.
        if ((drawn == br.currPos && angle == br.currAngle) || PoseChanged(br, t)) {
            ClearDrawOffset(br);
            continue;
        }
        Vec2 delta{drawn.x - br.currPos.x, drawn.y - br.currPos.y};
        if (GameObject* parent = t.parent()) {
            const Vec2 local = InverseApply(parent->transform().drawMatrix(), {drawn.x, drawn.y});
            const Vec3 lp = t.localPosition();
            delta = {local.x - lp.x, local.y - lp.y};
        }
        t.SetDrawOffset(delta, (angle - br.currAngle) * kRadToDeg);
        br.offsetSet = true;
    }
}

}  // namespace eng
