// Colliders: the body each one belongs to (the nearest Rigidbody2D up its hierarchy, else a
// static body of its own), its shape in that body's frame, and its Box2D fixture, rebuilt only
// when the shape differs.
#include "engine/physics/physics_internal.h"

namespace eng {

void PhysicsSystem::Impl::DestroyFixture(ColliderRecord& cr) {
    if (!cr.fixture) return;
    ForgetManualPairs(&cr);
    if (cr.listed) Unlist(cr);
    if (!outsideTouches.empty()) EndOutsideTouches(&cr);
    if (cr.outside) {
        cr.owner->outside.Remove(&cr);
        --outsideCount;
        cr.outside = false;
    }
    cr.fixture->GetBody()->DestroyFixture(cr.fixture);
    cr.fixture = nullptr;
    cr.owner->massDirty = true;
    massPending = true;
}

BodyRecord* PhysicsSystem::Impl::OwnBody(ColliderRecord& cr) {
    auto rec = std::make_unique<BodyRecord>();
    rec->soleCollider = &cr;
    rec->object = cr.object;
    rec->serial = cr.serial;
    BodyRecord* p = rec.get();
    bodies.push_back(std::move(rec));
    EnsureBody(*p);
    return p;
}

void PhysicsSystem::Impl::ResolveOwner(ColliderRecord& cr) {
    cr.ownerDirty = false;
    Rigidbody2D* rb = cr.object->GetComponentInParent<Rigidbody2D>();
    BodyRecord* target = rb ? rb->link_.get() : nullptr;
    if (target) {
        if (cr.owner == target) return;
        if (cr.ownsBody) {
            DestroyBody(*cr.owner);  // also takes the fixture
        } else {
            DestroyFixture(cr);
        }
        cr.owner = target;
        cr.ownsBody = false;
        EnsureBody(*target);
    } else if (!cr.ownsBody) {
        DestroyFixture(cr);
        cr.owner = OwnBody(cr);
        cr.ownsBody = true;
    }
}

void PhysicsSystem::Impl::KeepChain(ColliderRecord& cr) {
    size_t n = 0;
    for (const GameObject* g = cr.object; g; g = g->transform().parent()) {
        if (n == kChainKept) {
            cr.chainLength = 0;  // never the same: looked at again
            return;
        }
        cr.chain[n++] = g->id();
    }
    cr.chainLength = static_cast<uint8_t>(n);
}

ShapeKey PhysicsSystem::Impl::ComputeShape(const ColliderRecord& cr, const BodyRecord& owner) const {
    const Collider2D& c = *cr.col;
    // Collider-local units to the body's frame (which has no scale).
    Affine m;
    if (cr.object == owner.object) {
        const Vec2 s = cr.object->transform().lossyScale();
        m.a = s.x;
        m.d = s.y;
    } else {
        for (const GameObject* g = cr.object; g && g != owner.object; g = g->transform().parent())
            m = Mul(LocalOf(g->transform()), m);
        const Vec2 s = owner.object->transform().lossyScale();
        Affine scale;
        scale.a = s.x;
        scale.d = s.y;
        m = Mul(scale, m);
    }
    ShapeKey k;
    Vec2 centre = m.Point(c.offset);
    if (!Finite(centre)) {
        ReportNotFinite(*cr.object, "a collider offset or scale");
        centre = {};
    }
    k.cx = centre.x;
    k.cy = centre.y;
    k.trigger = c.isTrigger;
    const Vec2 ux = m.Dir({1.f, 0.f}), uy = m.Dir({0.f, 1.f});
    if (c.kind_ == Collider2D::Kind::Circle) {
        const auto& circle = static_cast<const CircleCollider2D&>(c);
        k.circle = true;
        k.radius = AtLeastMin(std::fabs(circle.radius) * std::max(ux.Length(), uy.Length()));
    } else {
        const auto& box = static_cast<const BoxCollider2D&>(c);
        k.hx = AtLeastMin(0.5f * std::fabs(box.size.x) * ux.Length());
        k.hy = AtLeastMin(0.5f * std::fabs(box.size.y) * uy.Length());
        k.angle = (ux.y == 0.f && ux.x >= 0.f) ? 0.f : std::atan2(ux.y, ux.x);
        if (!std::isfinite(k.angle)) k.angle = 0.f;
    }
    return k;
}

void PhysicsSystem::Impl::BuildFixture(ColliderRecord& cr, const ShapeKey& k) {
    DestroyFixture(cr);
    BodyRecord& owner = *cr.owner;
    b2PolygonShape poly;
    b2CircleShape circle;
    b2FixtureDef fd;
    if (k.circle) {
        circle.m_p.Set(k.cx, k.cy);
        circle.m_radius = k.radius;
        fd.shape = &circle;
    } else {
        poly.SetAsBox(k.hx, k.hy, {k.cx, k.cy}, k.angle);
        fd.shape = &poly;
    }
    fd.density = 0.f;  // the body's mass is set as a whole (ApplyMass)
    fd.isSensor = k.trigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(&cr);
    // A trigger on a kinematic body, or one reshaped on a static body (a rope's tap box follows
    // its rope at every step), meets only dynamic bodies, which are few: the layer tests those
    // pairs itself, and the fixture stays off its body. A still static body's fixtures cost the
    // broad-phase nothing: they stay in it.
    cr.outside = k.trigger && (owner.type == Rigidbody2D::BodyType::Kinematic ||
                               (owner.type == Rigidbody2D::BodyType::Static && cr.restless));
    if (cr.outside) {
        if (!shelf) {
            b2BodyDef bd;
            bd.enabled = false;
            shelf = world.CreateBody(&bd);
        }
        cr.fixture = shelf->CreateFixture(&fd);
        MeasureHull(cr);
        owner.outside.Add(&cr);
        ++outsideCount;
    } else {
        cr.fixture = owner.body->CreateFixture(&fd);
    }
    cr.shape = k;
    owner.massDirty = true;
    massPending = true;
    UpdateListed(cr);
    if (owner.type != Rigidbody2D::BodyType::Dynamic && owner.enabled) {
        MarkMoved(owner);
        WakeOverlapping(owner);
    }
}

void PhysicsSystem::Impl::SyncCollider(ColliderRecord& cr) {
    const Collider2D& c = *cr.col;
    const Transform& t = cr.object->transform();
    // On its body's own enabled object, what the body pass just read holds for it too.
    const bool bodyRead = cr.owner && cr.owner->object == cr.object && cr.owner->seenSync == syncNo;
    const uint64_t v = bodyRead ? cr.owner->seen : t.version();
    const bool versionChanged = v != cr.version;
    cr.version = v;
    // The owner is looked for again when bodies came or went, or when some object changed its
    // parent; a move changes neither.
    const uint64_t hierarchy = Transform::hierarchyVersion();
    if (cr.ownerDirty || !SameChain(cr, hierarchy)) {
        cr.hierarchy = hierarchy;
        KeepChain(cr);
        ResolveOwner(cr);
    }
    BodyRecord* owner = cr.owner;
    if (!owner || !owner->body || !c.enabled() || !(bodyRead || cr.object->activeInHierarchy())) {
        DestroyFixture(cr);
        return;
    }
    bool fieldsChanged = !SameBits(c.offset, cr.offset) || c.isTrigger != cr.trigger;
    if (c.kind_ == Collider2D::Kind::Circle) {
        const float r = static_cast<const CircleCollider2D&>(c).radius;
        fieldsChanged = fieldsChanged || !SameBits(r, cr.radius);
        cr.radius = r;
    } else {
        const Vec2 size = static_cast<const BoxCollider2D&>(c).size;
        fieldsChanged = fieldsChanged || !SameBits(size, cr.size);
        cr.size = size;
    }
    cr.offset = c.offset;
    cr.trigger = c.isTrigger;
    // On its body's own object the shape depends on the object's scale alone; below it, on the
    // local poses between the collider and the body's object and on that object's scale (a move
    // of the body, or of anything above it, changes neither).
    if (cr.fixture && !fieldsChanged) {
        if (!versionChanged) return;
        if (owner->object == cr.object) {
            const Vec2 lossy = t.lossyScale();
            if (SameBits(lossy, cr.lossy)) return;
            cr.lossy = lossy;
        } else {
            const uint64_t chain = ChainVersion(cr, *owner);
            const Vec2 lossy = owner->object->transform().lossyScale();
            if (chain == cr.chainVersion && SameBits(lossy, cr.lossy)) return;
            cr.chainVersion = chain;
            cr.lossy = lossy;
        }
    } else if (owner->object == cr.object) {
        cr.lossy = t.lossyScale();
    } else {
        cr.chainVersion = ChainVersion(cr, *owner);
        cr.lossy = owner->object->transform().lossyScale();
    }
    const ShapeKey k = ComputeShape(cr, *owner);
    if (!cr.fixture) {
        BuildFixture(cr, k);
    } else if (!(k == cr.shape)) {
        // A trigger reshaped on a static body is made again out of the broad-phase (once).
        const bool leaves = k.trigger && !cr.outside && owner->type == Rigidbody2D::BodyType::Static;
        cr.restless = cr.restless || leaves;
        // Not on a dynamic body: SetTransform would recompute its centre of mass from its pose.
        if (!leaves && k.circle == cr.shape.circle && k.trigger == cr.shape.trigger &&
            owner->type != Rigidbody2D::BodyType::Dynamic)
            Reshape(cr, k);
        else
            BuildFixture(cr, k);
    }
}

void PhysicsSystem::Impl::Reshape(ColliderRecord& cr, const ShapeKey& k) {
    // The fixture keeps its proxy and contacts (a rope's box follows its rope every step): the
    // shape is set in place and the body's boxes in the broad-phase are brought up to date. A
    // non-dynamic body has no mass to set again.
    BodyRecord& owner = *cr.owner;
    b2Shape* shape = cr.fixture->GetShape();
    if (k.circle) {
        auto* circle = static_cast<b2CircleShape*>(shape);
        circle->m_p.Set(k.cx, k.cy);
        circle->m_radius = k.radius;
    } else {
        static_cast<b2PolygonShape*>(shape)->SetAsBox(k.hx, k.hy, {k.cx, k.cy}, k.angle);
    }
    cr.shape = k;
    if (cr.outside) {
        MeasureHull(cr);
        owner.outside.measured = false;
    }
    if (!cr.outside) owner.body->SetTransform(owner.body->GetPosition(), owner.body->GetAngle());
    if (cr.listed) Rebox(cr, BoxGrowth(owner));  // its box held the old shape
    if (owner.enabled) {
        MarkMoved(owner);
        WakeOverlapping(owner);
    }
}

}  // namespace eng
