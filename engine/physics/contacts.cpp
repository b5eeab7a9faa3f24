// Contacts: Box2D's callbacks record which pairs of colliders began and stopped touching during
// a step (they never change the world); after the step the pairs that began are turned into
// begin events, sorted by collider creation order, and delivered to both sides.
#include "engine/physics/physics_internal.h"

namespace eng {

void PhysicsSystem::Impl::BeginContact(b2Contact* contact) {
    ColliderRecord* ra = RecordOf(contact->GetFixtureA());
    ColliderRecord* rb = RecordOf(contact->GetFixtureB());
    if (!ra || !rb) return;
    PairState& s = Touch(Key(ra, rb));
    ++s.box2dTouching;
    if (s.begun) return;
    s.begun = true;
    s.a = ra->serial < rb->serial ? ra : rb;
    s.b = ra->serial < rb->serial ? rb : ra;
    s.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    s.point = s.trigger ? Vec2{} : ContactPoint(contact);
}

void PhysicsSystem::Impl::EndContact(b2Contact* contact) {
    ColliderRecord* ra = RecordOf(contact->GetFixtureA());
    ColliderRecord* rb = RecordOf(contact->GetFixtureB());
    if (!ra || !rb) return;
    auto it = pairs.find(Key(ra, rb));
    if (it == pairs.end()) return;
    PairState& s = Touch(it->first);
    if (s.box2dTouching > 0) --s.box2dTouching;
}

Vec2 PhysicsSystem::Impl::AabbMeet(const b2Fixture* fa, const b2Fixture* fb) {
    const b2AABB& a = fa->GetAABB(0);
    const b2AABB& b = fb->GetAABB(0);
    const float x0 = std::max(a.lowerBound.x, b.lowerBound.x), x1 = std::min(a.upperBound.x, b.upperBound.x);
    const float y0 = std::max(a.lowerBound.y, b.lowerBound.y), y1 = std::min(a.upperBound.y, b.upperBound.y);
    return {0.5f * (x0 + x1), 0.5f * (y0 + y1)};
}

Vec2 PhysicsSystem::Impl::ContactPoint(b2Contact* contact) {
    if (contact->GetManifold()->pointCount > 0) {
        b2WorldManifold wm;
        contact->GetWorldManifold(&wm);
        return {wm.points[0].x, wm.points[0].y};
    }
    return AabbMeet(contact->GetFixtureA(), contact->GetFixtureB());
}

void PhysicsSystem::Impl::CollectEvents() {
    events.clear();
    for (uint64_t key : dirtyPairs) {
        auto it = pairs.find(key);
        if (it == pairs.end()) continue;
        PairState& s = it->second;
        s.dirty = false;
        const bool now = s.box2dTouching > 0 || s.manual;
        if (s.begun && !s.touchingAtStepEnd) events.push_back({key, s.a, s.b, s.point, s.trigger});
        s.begun = false;
        s.touchingAtStepEnd = now;
        if (!now) pairs.erase(it);
    }
    dirtyPairs.clear();
    std::sort(events.begin(), events.end(), [](const Event& x, const Event& y) { return x.key < y.key; });
}

// The object an event names as "other": the collider's body object, else its own.
GameObject& PhysicsSystem::Impl::MainObject(const ColliderRecord& cr) {
    return cr.owner && cr.owner->rb ? *cr.owner->object : *cr.object;
}

void PhysicsSystem::Impl::ForEachReceiver(const ColliderRecord& cr, const std::function<void(Component&)>& call) {
    DeliverTo(*cr.object, call);
    if (cr.owner && cr.owner->rb && cr.owner->object != cr.object) DeliverTo(*cr.owner->object, call);
}

void PhysicsSystem::Impl::Deliver() {
    // The list moves out while handlers run (they may touch the world); its buffer comes back.
    std::vector<Event> list = std::move(delivering);
    list.clear();
    list.swap(events);
    for (const Event& e : list) {
        const ColliderRecord* sides[2][2] = {{e.a, e.b}, {e.b, e.a}};
        for (const auto& side : sides) {
            GameObject& other = MainObject(*side[1]);
            if (e.trigger) {
                ForEachReceiver(*side[0], [&](Component& c) { c.OnTriggerEnter2D(other); });
            } else {
                const Collision2D collision{Ref<GameObject>(&other), e.point};
                ForEachReceiver(*side[0], [&](Component& c) { c.OnCollisionEnter2D(collision); });
            }
        }
    }
    delivering = std::move(list);
}

}  // namespace eng
