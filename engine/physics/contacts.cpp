// Contacts: Box2D's callbacks record which pairs of colliders began and stopped touching during
// a step (they never change the world); after the step the pairs that began are turned into
// begin events, sorted by collider creation order, and delivered to both sides.
#include "engine/physics/physics_internal.h"

namespace eng {

void PhysicsSystem::Impl::BeginContact(b2Contact* contact) {
    ColliderRecord* ra = RecordOf(contact->GetFixtureA());
    ColliderRecord* rb = RecordOf(contact->GetFixtureB());
    if (!ra || !rb) return;
    BeganTouching(ra, rb, contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor(), contact);
}

void PhysicsSystem::Impl::EndContact(b2Contact* contact) {
    ColliderRecord* ra = RecordOf(contact->GetFixtureA());
    ColliderRecord* rb = RecordOf(contact->GetFixtureB());
    if (!ra || !rb) return;
    StoppedTouching(ra, rb);
}

// contact: the Box2D contact, for the point of a solid pair (null for a trigger).
void PhysicsSystem::Impl::BeganTouching(ColliderRecord* ra, ColliderRecord* rb, bool trigger, b2Contact* contact) {
    PairState& s = Touch(Key(ra, rb));
    ++s.box2dTouching;
    if (s.begun) return;
    s.begun = true;
    s.a = ra->serial < rb->serial ? ra : rb;
    s.b = ra->serial < rb->serial ? rb : ra;
    s.trigger = trigger;
    s.point = trigger ? Vec2{} : ContactPoint(contact);
}

void PhysicsSystem::Impl::StoppedTouching(ColliderRecord* ra, ColliderRecord* rb) {
    auto it = pairs.find(Key(ra, rb));
    if (it == pairs.end()) return;
    PairState& s = Touch(it->first);
    if (s.box2dTouching > 0) --s.box2dTouching;
}

void PhysicsSystem::Impl::MeasureHull(ColliderRecord& cr) {
    const b2Shape* shape = cr.fixture->GetShape();
    if (shape->GetType() == b2Shape::e_circle) {
        cr.hullCentre = static_cast<const b2CircleShape*>(shape)->m_p;
        cr.hullReach = shape->m_radius;
        return;
    }
    const auto* poly = static_cast<const b2PolygonShape*>(shape);
    float reach = 0.f;
    for (int32 i = 0; i < poly->m_count; ++i) reach = std::max(reach, b2Distance(poly->m_vertices[i], poly->m_centroid));
    cr.hullCentre = poly->m_centroid;
    cr.hullReach = reach + poly->m_radius + b2_linearSlop;  // the slop covers rounding in the sums above
}

namespace {
// Box2D's own rules for a pair of fixtures of two bodies (b2Body::ShouldCollide, the default
// b2ContactFilter); the bodies are given, as an outside trigger's fixture hangs on the shelf.
bool WouldCollide(const b2Fixture* fa, const b2Body* ba, const b2Fixture* fb, const b2Body* other) {
    const b2Filter& a = fa->GetFilterData();
    const b2Filter& b = fb->GetFilterData();
    if (a.groupIndex == b.groupIndex && a.groupIndex != 0) return a.groupIndex > 0;
    if ((a.maskBits & b.categoryBits) == 0 || (a.categoryBits & b.maskBits) == 0) return false;
    for (const b2JointEdge* j = ba->GetJointList(); j; j = j->next)
        if (j->other == other && !j->joint->GetCollideConnected()) return false;
    return true;
}
}  // namespace

void detail::OutsideList::Measure() {
    measured = true;
    b2AABB box;
    box.lowerBound.Set(0.f, 0.f);
    box.upperBound.Set(0.f, 0.f);
    bool first = true;
    for (const ColliderRecord* cr : *this) {
        const b2Vec2 r(cr->hullReach, cr->hullReach);
        b2AABB hull;
        hull.lowerBound = cr->hullCentre - r;
        hull.upperBound = cr->hullCentre + r;
        if (first)
            box = hull;
        else
            box.Combine(hull);
        first = false;
    }
    centre = box.GetCenter();
    reach = box.GetExtents().Length() + b2_linearSlop;  // the slop covers rounding
}

void PhysicsSystem::Impl::TouchOutsideTriggers() {
    if (outsideCount == 0 && outsideTouches.empty()) return;
    // The dynamic fixtures, a box around them all and one around the awake ones (a static
    // body's triggers meet only those).
    dynamicFixtures.clear();
    b2AABB all, awakeAll;
    all.lowerBound.SetZero();
    all.upperBound.SetZero();
    awakeAll = all;
    bool anyAwake = false;
    for (auto& rec : bodies) {
        const BodyRecord& br = *rec;
        if (br.dead || !br.body || !br.enabled || br.type != Rigidbody2D::BodyType::Dynamic) continue;
        const bool awake = br.body->IsAwake();
        for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
            if (ColliderRecord* cr = RecordOf(f)) {
                const b2AABB& box = f->GetAABB(0);
                if (dynamicFixtures.empty())
                    all = box;
                else
                    all.Combine(box);
                if (awake) {
                    if (!anyAwake)
                        awakeAll = box;
                    else
                        awakeAll.Combine(box);
                    anyAwake = true;
                }
                dynamicFixtures.push_back({f, cr, awake});
            }
    }
    for (OutsideTouch& t : outsideTouches) t.seen = false;
    auto find = [this](const ColliderRecord* trigger, const ColliderRecord* other) -> OutsideTouch* {
        for (OutsideTouch& t : outsideTouches)
            if (t.trigger == trigger && t.other == other) return &t;
        return nullptr;
    };
    for (auto& rec : bodies) {
        BodyRecord& owner = *rec;
        if (!owner.outside.head || owner.dead || !owner.enabled || !owner.body || dynamicFixtures.empty()) continue;
        const b2Transform& xt = owner.body->GetTransform();
        // A body whose triggers are all far from every dynamic fixture they may meet (a static
        // or sleeping one meets only awake ones) and that touch nothing now has nothing to test.
        if (!owner.outside.measured) owner.outside.Measure();
        const b2Vec2 c = b2Mul(xt, owner.outside.centre);
        const b2Vec2 r(owner.outside.reach, owner.outside.reach);
        b2AABB reach;
        reach.lowerBound = c - r;
        reach.upperBound = c + r;
        const bool ownerActive = owner.type != Rigidbody2D::BodyType::Static && owner.body->IsAwake();
        const bool inReach = ownerActive ? BoxesMeet(reach, all) : anyAwake && BoxesMeet(reach, awakeAll);
        if (!inReach &&
            std::none_of(outsideTouches.begin(), outsideTouches.end(),
                         [&](const OutsideTouch& t) { return t.trigger->owner == &owner; }))
            continue;
        for (ColliderRecord* tr : owner.outside) {
            const b2Shape* st = tr->fixture->GetShape();
            const b2AABB box = AabbOf(*tr);
            for (const DynamicFixture& d : dynamicFixtures) {
                OutsideTouch* known = outsideTouches.empty() ? nullptr : find(tr, d.record);
                // Box2D updates no contact between a sleeping body and a sleeping or static one.
                if (!ownerActive && !d.awake) {
                    if (known) known->seen = true;
                    continue;
                }
                const b2Fixture* f = d.fixture;
                if (!BoxesMeet(box, f->GetAABB(0))) continue;
                if (!WouldCollide(f, f->GetBody(), tr->fixture, owner.body)) continue;
                // In the order Box2D's contact would hold the shapes: a polygon before a circle.
                const b2Shape* sf = f->GetShape();
                const bool triggerFirst = st->GetType() >= sf->GetType();
                const bool touching =
                    triggerFirst ? ShapesOverlap(st, xt, sf, f->GetBody()->GetTransform())
                                 : ShapesOverlap(sf, f->GetBody()->GetTransform(), st, xt);
                if (!touching) continue;
                if (known) {
                    known->seen = true;
                } else {
                    outsideTouches.push_back({tr, d.record, true});
                    BeganTouching(tr, d.record, true, nullptr);
                }
            }
        }
    }
    std::erase_if(outsideTouches, [this](const OutsideTouch& t) {
        if (t.seen) return false;
        StoppedTouching(t.trigger, t.other);
        return true;
    });
}

// The pairs of a collider whose fixture goes end at once, as Box2D ends a fixture's contacts.
void PhysicsSystem::Impl::EndOutsideTouches(const ColliderRecord* cr) {
    std::erase_if(outsideTouches, [this, cr](const OutsideTouch& t) {
        if (t.trigger != cr && t.other != cr) return false;
        StoppedTouching(t.trigger, t.other);
        return true;
    });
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
