// PhysicsSystem: the records made and dropped as components come and go, hiding, and the
// physics phase of the frame: fixed steps from an accumulator, each one preceded by the sync of
// every record with its component and transform (SyncStructure) and followed by the write-back,
// the overlap test of non-dynamic pairs and the delivery of the begin events.
#include "engine/physics/physics_internal.h"

#ifndef __EMSCRIPTEN__
// Box2D times the parts of every step for b2World::GetProfile, which the engine never reads,
// with a clock read at each part and at each island's (some sixty a step on the course). On a
// virtual machine those reads took a sixth of a replayed frame. These definitions stand in for
// the shared library's (it calls them through its procedure linkage table, so the program's
// own win): no clock is read and the profile's times are 0. Nothing else in the step depends on
// them. (A web build links Box2D's own, which read no clock off desktop systems.)
b2Timer::b2Timer() {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const { return 0.f; }
#endif

namespace eng {

void PhysicsSystem::Impl::Compact() {
    if (!anyDead) return;
    anyDead = false;
    std::erase_if(movers, [](const BodyRecord* r) { return r->dead; });
    std::erase_if(bodies, [](const auto& r) { return r->dead; });
    std::erase_if(colliders, [](const auto& r) { return r->dead; });
    std::erase_if(joints, [](const auto& r) { return r->dead; });
}

void PhysicsSystem::Impl::ReserveLists() {
    // A collider may get a body of its own: as many movers as records; a pair per collider, twice.
    const size_t records = bodies.size() + colliders.size();
    auto atLeast = [](auto& v, size_t n) {
        if (v.capacity() < n) v.reserve(2 * n);
    };
    atLeast(movers, records);
    atLeast(listed, colliders.size());
    atLeast(listedFull, colliders.size());
    atLeast(dirtyPairs, 2 * colliders.size());
    atLeast(manualPairs, 2 * colliders.size());
    atLeast(events, 2 * colliders.size());
    atLeast(dynamicFixtures, colliders.size());
    atLeast(outsideTouches, 2 * colliders.size());
}

// Before each step (remaining = the frame's steps still to run, this one included) and each
// press (remaining = 0: no moves by code are taken up, they wait for the steps).
void PhysicsSystem::Impl::SyncStructure(int remaining) {
    Compact();
    ++syncNo;
    // Every field and transform is looked at before every step: the checks that find nothing
    // changed are kept inline and short.
    for (size_t i = 0; i < bodies.size(); ++i) {
        BodyRecord& br = *bodies[i];
        if (br.dead) continue;
        if (br.rb) {
            if (!br.body) EnsureBody(br);
            if (ParamsChanged(br)) ApplyParams(br);
        }
        if (!br.body) continue;
        if (WantEnabled(br) != br.enabled) ReconcileEnabled(br);
        if (!br.enabled) continue;
        br.seen = br.object->transform().version();
        br.seenSync = syncNo;
        if (remaining > 0 &&
            (br.seen != br.version || br.driveSteps > 0 || br.type == Rigidbody2D::BodyType::Kinematic))
            SyncPose(br, remaining);
    }
    const uint64_t hierarchy = Transform::hierarchyVersion();
    // Own static bodies may be added while looping: index.
    for (size_t i = 0; i < colliders.size(); ++i) {
        ColliderRecord& cr = *colliders[i];
        if (cr.dead) continue;
        BodyRecord* o = cr.owner;
        // What SyncCollider would find, in short: nothing to do. A collider on its body's own
        // object that moved needs a look at the object's scale only.
        if (o && cr.fixture && o->seenSync == syncNo && !cr.ownerDirty && SameChain(cr, hierarchy) &&
            cr.col->enabled() && FieldsUnchanged(cr)) {
            if (o->object == cr.object) {
                if (o->seen == cr.version) continue;
                if (o->rb && SameBits(BodyLossy(*o), cr.lossy)) {
                    cr.version = o->seen;
                    continue;
                }
            } else if (ObjectActive(cr) && ChainVersion(cr, *o) == cr.chainVersion &&
                       SameBits(BodyLossy(*o), cr.lossy)) {
                // Below its body's object (a part of a drifting segment): the local poses in
                // between and the body object's scale are as shaped, so the body's moves leave it
                // as it is. Its version is left behind: SyncCollider's next look compares these.
                continue;
            }
        }
        SyncCollider(cr);
    }
    if (massPending) {
        massPending = false;
        for (auto& br : bodies)
            if (br->massDirty && !br->dead) ApplyMass(*br);
    }
    for (auto& jr : joints)
        if (!jr->dead) SyncJoint(*jr);
}

// ---------------------------------------------------------------------------------------------
// PhysicsSystem

PhysicsSystem::PhysicsSystem(Vec2 gravity) : impl_(std::make_unique<Impl>(gravity)) {}

PhysicsSystem::~PhysicsSystem() {
    // Components that outlive the system find their links empty. Nothing else is touched: the
    // runtime may be gone already, and with it the components.
    for (auto& r : impl_->bodies)
        if (r->cell) *r->cell = nullptr;
    for (auto& r : impl_->colliders)
        if (r->cell) *r->cell = nullptr;
    for (auto& r : impl_->joints)
        if (r->cell) *r->cell = nullptr;
}

Vec2 PhysicsSystem::gravity() const {
    const b2Vec2 g = impl_->world.GetGravity();
    return {g.x, g.y};
}

void PhysicsSystem::SetGravity(Vec2 g) { impl_->world.SetGravity({g.x, g.y}); }

void PhysicsSystem::OnComponentAdded(Component& c) {
    Impl& s = *impl_;
    if (auto* rb = ComponentCast<Rigidbody2D>(&c)) {
        auto rec = std::make_unique<BodyRecord>();
        rec->rb = rb;
        rec->object = &c.gameObject();
        rec->serial = s.nextSerial++;
        rec->cell = std::make_shared<BodyRecord*>(rec.get());
        rb->link_.cell = rec->cell;
        s.bodies.push_back(std::move(rec));
        ++s.ownerEpoch;
        // The colliders on its object and below it may have it as their nearest body now.
        for (auto& cr : s.colliders)
            for (const GameObject* g = cr->dead ? nullptr : cr->object; g && !cr->ownerDirty; g = g->transform().parent())
                if (g == &c.gameObject()) cr->ownerDirty = true;
        s.ReserveLists();
    } else if (auto* col = ComponentCast<Collider2D>(&c)) {
        auto rec = std::make_unique<ColliderRecord>();
        rec->col = col;
        rec->object = &c.gameObject();
        rec->serial = s.nextSerial++;
        rec->cell = std::make_shared<ColliderRecord*>(rec.get());
        rec->neighbours.reserve(kNeighbourReserve);  // now, not in the step that first lists it
        col->link_.cell = rec->cell;
        s.colliders.push_back(std::move(rec));
        s.ReserveLists();
    } else if (auto* hinge = ComponentCast<HingeJoint2D>(&c)) {
        auto rec = std::make_unique<JointRecord>();
        rec->system = &s;
        rec->hinge = hinge;
        rec->object = &c.gameObject();
        rec->serial = s.nextSerial++;
        rec->cell = std::make_shared<JointRecord*>(rec.get());
        hinge->link_.cell = rec->cell;
        s.joints.push_back(std::move(rec));
    }
}

void PhysicsSystem::OnComponentRemoved(Component& c) {
    Impl& s = *impl_;
    if (auto* rb = ComponentCast<Rigidbody2D>(&c)) {
        BodyRecord* rec = rb->link_.get();
        if (!rec) return;
        s.DestroyBody(*rec);
        *rec->cell = nullptr;
        ++s.ownerEpoch;
    } else if (auto* col = ComponentCast<Collider2D>(&c)) {
        ColliderRecord* rec = col->link_.get();
        if (!rec) return;
        if (rec->ownsBody && rec->owner) {
            BodyRecord* own = rec->owner;
            s.DestroyBody(*own);  // takes the fixture
        } else {
            s.DestroyFixture(*rec);
        }
        s.ForgetManualPairs(rec);
        rec->owner = nullptr;
        rec->dead = true;
        s.anyDead = true;
        *rec->cell = nullptr;
    } else if (auto* hinge = ComponentCast<HingeJoint2D>(&c)) {
        JointRecord* rec = hinge->link_.get();
        if (!rec) return;
        s.DestroyJoint(*rec);
        rec->dead = true;
        s.anyDead = true;
        *rec->cell = nullptr;
    }
}

void PhysicsSystem::OnActiveChanged(GameObject& o, bool active) {
    // Hiding acts at once, so a hidden object neither collides nor is pressed even between the
    // steps of a frame; showing again is taken up by the sync before the next step or press.
    Impl& s = *impl_;
    ++s.activityEpoch;
    if (active || s.world.IsLocked()) return;
    for (auto& br : s.bodies)
        if (!br->dead && br->body && br->object == &o) s.ReconcileEnabled(*br);
    for (auto& cr : s.colliders)
        if (!cr->dead && cr->object == &o) s.DestroyFixture(*cr);
}

void PhysicsSystem::OnPhysicsPhase(Runtime& rt) {
    Impl& s = *impl_;
    const TimeState& ts = rt.time();
    const float dt = ts.fixedDeltaTime > 0.f ? ts.fixedDeltaTime : 1.f / 60.f;
    int steps = 0;
    if (ts.timeScale > 0.f && ts.deltaTime > 0.f) {
        s.accumulator += ts.deltaTime;
        const double whole = std::floor((s.accumulator + kStepSlack) / dt);
        steps = static_cast<int>(std::min<double>(whole, kMaxStepsPerFrame));
        if (whole > kMaxStepsPerFrame) s.accumulator -= (whole - kMaxStepsPerFrame) * dt;  // dropped
    }
    for (int k = 0; k < steps; ++k) {
        s.SyncStructure(steps - k);
        s.Step(dt);
        ++stepCount_;
        s.accumulator = std::max(0.0, s.accumulator - dt);
        s.AfterStep();
        s.ManualOverlaps();
        s.CollectEvents();
        s.Deliver();
    }
    s.UpdateDrawOffsets(static_cast<float>(std::clamp(s.accumulator / dt, 0.0, 1.0)));
}

void PhysicsSystem::OnEndOfFrame(Runtime&) {
    // A body moved by code after the physics phase is drawn where the code put it.
    for (auto& br : impl_->bodies)
        if (!br->dead && br->offsetSet && Impl::PoseChanged(*br, br->object->transform())) Impl::ClearDrawOffset(*br);
}

}  // namespace eng
