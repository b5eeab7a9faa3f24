// The overlap test of non-dynamic pairs. Box2D keeps no contacts between two bodies that are
// both static or kinematic, yet a code-moved obstacle with useFullKinematicContacts must report
// touching them. Each collider on an enabled non-dynamic body is listed with its neighbours (the
// other bodies' listed colliders whose margin boxes overlap its own); after a step every such
// body that moved tests its colliders against their neighbours, and the pairs found touching are
// reported as contacts.
#include "engine/physics/physics_internal.h"

namespace eng {

void PhysicsSystem::Impl::ForgetManualPairs(ColliderRecord* cr) {
    if (manualPairs.empty()) return;
    std::erase_if(manualPairs, [&](uint64_t key) {
        auto it = pairs.find(key);
        if (it == pairs.end()) return true;
        PairState& s = it->second;
        if (s.a != cr && s.b != cr) return false;
        Touch(key).manual = false;
        return true;
    });
}

void PhysicsSystem::Impl::ForgetManualPairsOfBody(BodyRecord& br) {
    if (!br.body || manualPairs.empty()) return;
    for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
        if (ColliderRecord* cr = RecordOf(f)) ForgetManualPairs(cr);
    for (ColliderRecord* cr : br.outside) ForgetManualPairs(cr);
}

bool PhysicsSystem::Impl::WantListed(const ColliderRecord& cr) {
    return cr.fixture && cr.owner && cr.owner->enabled && cr.owner->type != Rigidbody2D::BodyType::Dynamic;
}

// Only a pair with a side that wants full kinematic contacts can report, so only such pairs are
// neighbours: a collider of an ordinary kinematic or static body looks among the full ones
// alone (a drifting segment's parts leave their boxes often, and there are few full ones).
void PhysicsSystem::Impl::List(ColliderRecord& cr) {
    cr.listedFull = FullKinematic(*cr.owner);
    FindNeighbours(cr, BoxGrowth(*cr.owner));
    listed.push_back(&cr);
    if (cr.listedFull) listedFull.push_back(&cr);
    cr.listed = true;
}

// How much wider than the margin a box made now must be to hold its collider wherever its
// body may go before the body's boxes are made again (BodyRecord::boxesFresh): as far as the
// body is from where they were made. Boxes made at another angle are over.
float PhysicsSystem::Impl::BoxGrowth(BodyRecord& br) {
    if (!br.boxesFresh || !br.body) return 0.f;
    if (br.body->GetAngle() != br.boxesAngle) {
        br.boxesFresh = false;
        return 0.f;
    }
    const b2Vec2 p = br.body->GetPosition();
    return std::max(std::fabs(p.x - br.boxesAt.x), std::fabs(p.y - br.boxesAt.y));
}

// A box around the collider where it is now (kNeighbourMargin and `grow` wider), and the listed
// colliders whose boxes meet it.
void PhysicsSystem::Impl::FindNeighbours(ColliderRecord& cr, float grow) {
    b2AABB box = AabbOf(cr);
    const b2Vec2 margin(kNeighbourMargin + grow, kNeighbourMargin + grow);
    box.lowerBound -= margin;
    box.upperBound += margin;
    cr.box = box;
    for (ColliderRecord* other : cr.listedFull ? listed : listedFull)
        if (other->owner != cr.owner && b2TestOverlap(box, other->box)) {
            cr.neighbours.push_back(other);
            other->neighbours.push_back(&cr);
        }
}

// A listed collider's box made again where it is (it stays in the lists).
void PhysicsSystem::Impl::Rebox(ColliderRecord& cr, float grow) {
    for (ColliderRecord* other : cr.neighbours) std::erase(other->neighbours, &cr);
    cr.neighbours.clear();
    FindNeighbours(cr, grow);
}

void PhysicsSystem::Impl::Unlist(ColliderRecord& cr) {
    for (ColliderRecord* other : cr.neighbours) std::erase(other->neighbours, &cr);
    cr.neighbours.clear();
    std::erase(listed, &cr);
    if (cr.listedFull) std::erase(listedFull, &cr);
    cr.listedFull = false;
    cr.listed = false;
}

void PhysicsSystem::Impl::RelistOfBody(BodyRecord& br) {
    if (!br.body) return;
    br.boxesFresh = false;  // its boxes were kept one by one while it wanted full contacts
    for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
        if (ColliderRecord* cr = RecordOf(f); cr && cr->listed) {
            Unlist(*cr);
            List(*cr);
        }
    for (ColliderRecord* cr : br.outside)
        if (cr->listed) {
            Unlist(*cr);
            List(*cr);
        }
}

void PhysicsSystem::Impl::UpdateListed(ColliderRecord& cr) {
    const bool want = WantListed(cr);
    if (want == cr.listed) return;
    if (want)
        List(cr);
    else
        Unlist(cr);
}

void PhysicsSystem::Impl::UpdateListedOfBody(BodyRecord& br) {
    if (!br.body) return;
    for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
        if (ColliderRecord* cr = RecordOf(f)) UpdateListed(*cr);
    // Listing never adds to or takes from the list walked.
    for (ColliderRecord* cr : br.outside) UpdateListed(*cr);
}

// The first contact point of two overlapping fixtures that Box2D keeps no contact for.
Vec2 PhysicsSystem::Impl::ManualPoint(const b2Fixture* fa, const b2Fixture* fb) {
    const b2Shape* sa = fa->GetShape();
    const b2Shape* sb = fb->GetShape();
    const b2Transform& xa = fa->GetBody()->GetTransform();
    const b2Transform& xb = fb->GetBody()->GetTransform();
    b2Manifold m;
    m.pointCount = 0;
    b2WorldManifold wm;
    const bool ca = sa->GetType() == b2Shape::e_circle, cb = sb->GetType() == b2Shape::e_circle;
    if (ca && cb) {
        b2CollideCircles(&m, static_cast<const b2CircleShape*>(sa), xa, static_cast<const b2CircleShape*>(sb), xb);
        if (m.pointCount > 0) wm.Initialize(&m, xa, sa->m_radius, xb, sb->m_radius);
    } else if (!ca && !cb) {
        b2CollidePolygons(&m, static_cast<const b2PolygonShape*>(sa), xa, static_cast<const b2PolygonShape*>(sb), xb);
        if (m.pointCount > 0) wm.Initialize(&m, xa, sa->m_radius, xb, sb->m_radius);
    } else if (!ca) {
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sa), xa,
                                  static_cast<const b2CircleShape*>(sb), xb);
        if (m.pointCount > 0) wm.Initialize(&m, xa, sa->m_radius, xb, sb->m_radius);
    } else {
        b2CollidePolygonAndCircle(&m, static_cast<const b2PolygonShape*>(sb), xb,
                                  static_cast<const b2CircleShape*>(sa), xa);
        if (m.pointCount > 0) wm.Initialize(&m, xb, sb->m_radius, xa, sa->m_radius);
    }
    if (m.pointCount > 0) return {wm.points[0].x, wm.points[0].y};
    return AabbMeet(fa, fb);
}

bool PhysicsSystem::Impl::FullKinematic(const BodyRecord& br) {
    return br.fullKinematic && br.type == Rigidbody2D::BodyType::Kinematic;
}

// The pairs of a listed collider (its AABB given) with its neighbours that touch now.
void PhysicsSystem::Impl::TestNeighbours(ColliderRecord& cr, const b2AABB& aabb, const b2Transform& xf) {
    const b2Shape* shape = cr.fixture->GetShape();
    bool exact = !cr.outside;  // aabb is the shape's own box
    b2AABB shapeBox = aabb;
    for (ColliderRecord* other : cr.neighbours) {
        // An ordinary collider's neighbours all want full contacts: one whose body moved in this
        // step tests the pair itself, in its own turn.
        if (!cr.listedFull && other->owner->moved) continue;
        if (!b2TestOverlap(aabb, AabbOf(*other))) continue;
        // An outside trigger's box around its hull is wide: its shape's own box and the
        // other's are compared before the shapes.
        if (!exact) {
            shapeBox = ShapeAabbOf(cr);
            exact = true;
        }
        if ((cr.outside || other->outside) && !BoxesMeet(shapeBox, ShapeAabbOf(*other))) continue;
        // Both bodies moved: a pair the other side found touching in this step is found
        // already (a second FoundManual changes nothing), so its shapes are not tested again.
        if (other->owner->moved) {
            const auto it = pairs.find(Key(&cr, other));
            if (it != pairs.end() && it->second.manual && it->second.manualStamp == manualStamp) continue;
        }
        if (!ShapesOverlap(shape, xf, other->fixture->GetShape(), other->owner->body->GetTransform())) continue;
        FoundManual(cr.fixture, other->fixture);
    }
}

// Box2D keeps no contacts between two non-dynamic bodies. Code-moved obstacles must still
// report touching static and kinematic bodies, so every non-dynamic body that moved in this
// step tests its colliders against their non-dynamic neighbours, for the pairs where one
// side wants full kinematic contacts; a pair touches until a test of a moved member finds it
// apart.
void PhysicsSystem::Impl::ManualOverlaps() {
    ++manualStamp;
    bool anyMoved = false;
    for (BodyRecord* rec : movers) {
        BodyRecord& br = *rec;
        if (br.dead || !br.body || !br.enabled || br.type == Rigidbody2D::BodyType::Dynamic) continue;
        anyMoved = true;
        const b2Transform& xf = br.body->GetTransform();
        const b2Vec2 at = xf.p;
        const float angle = br.body->GetAngle();
        // An ordinary body (a drifting segment) that only slid a little since its boxes were
        // made: they hold, and only its colliders with neighbours have pairs to test. (The box
        // of a collider of a body that turned, or of a full one, is checked one by one.)
        const bool full = FullKinematic(br);
        if (!full && br.boxesFresh && angle == br.boxesAngle && std::fabs(at.x - br.boxesAt.x) <= kBoxesReach &&
            std::fabs(at.y - br.boxesAt.y) <= kBoxesReach) {
            for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
                if (ColliderRecord* cr = RecordOf(f); cr && cr->listed && !cr->neighbours.empty())
                    TestNeighbours(*cr, AabbOf(*cr), xf);
            for (ColliderRecord* cr : br.outside)
                if (cr->listed && !cr->neighbours.empty()) TestNeighbours(*cr, AabbOf(*cr), xf);
            continue;
        }
        // Otherwise each collider that left its box looks for neighbours anew; an ordinary
        // body's colliders all do, so that their boxes are made at one pose.
        auto test = [&](ColliderRecord* cr) {
            if (!cr || !cr->listed) return;
            const b2AABB aabb = AabbOf(*cr);
            if (!full || !cr->box.Contains(aabb)) Rebox(*cr, 0.f);
            TestNeighbours(*cr, aabb, xf);
        };
        for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext()) test(RecordOf(f));
        for (ColliderRecord* cr : br.outside) test(cr);
        if (!full) {
            br.boxesFresh = true;
            br.boxesAt = at;
            br.boxesAngle = angle;
        }
    }
    if (anyMoved && !manualPairs.empty())
        std::erase_if(manualPairs, [&](uint64_t key) {
            auto it = pairs.find(key);
            if (it == pairs.end()) return true;
            PairState& s = it->second;
            if (s.manualStamp == manualStamp) return false;
            if (!s.a->owner->moved && !s.b->owner->moved) return false;
            Touch(key).manual = false;
            return true;
        });
    for (BodyRecord* rec : movers) rec->moved = false;
    movers.clear();
}

void PhysicsSystem::Impl::FoundManual(b2Fixture* fa, b2Fixture* fb) {
    ColliderRecord* ra = RecordOf(fa);
    ColliderRecord* rb = RecordOf(fb);
    if (!ra || !rb) return;
    const uint64_t key = Key(ra, rb);
    PairState& s = Touch(key);
    s.manualStamp = manualStamp;
    if (s.manual) return;
    s.manual = true;
    manualPairs.push_back(key);
    if (s.begun) return;
    s.begun = true;
    s.a = ra->serial < rb->serial ? ra : rb;
    s.b = ra->serial < rb->serial ? rb : ra;
    s.trigger = fa->IsSensor() || fb->IsSensor();
    s.point = s.trigger ? Vec2{} : ManualPoint(fa, fb);
}

}  // namespace eng
