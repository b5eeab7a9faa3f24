// How the layer works: every physics component has a record here (BodyRecord, ColliderRecord,
// JointRecord) that owns its Box2D object. Components and transforms change without telling
// anyone, so before each step (and each press) SyncStructure compares every record with its
// component and transform and applies what changed: bodies made, re-typed, enabled or disabled;
// moves by code (kinematic bodies driven by velocity, others placed); fixtures rebuilt when their
// shape differs; masses; joints. After the step: write-back, the overlap test of non-dynamic
// pairs, and the begin events of PairState, sorted by collider creation order, delivered.
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDegToRad = kPi / 180.f;
constexpr float kRadToDeg = 180.f / kPi;
// Box2D needs shapes with an area: half extents and radii below this are raised to it (units).
constexpr float kMinExtent = b2_linearSlop;
// A kinematic body moved by code travels by velocity unless the move needs more than this per
// step (units, radians); Box2D itself caps a step's travel at b2_maxTranslation (2 units).
constexpr float kMaxDriveStep = 1.5f;
constexpr float kMaxDriveTurn = 0.25f * kPi;
// The inertia of a body without colliders is that of a disc of this radius (units).
constexpr float kBareBodyRadius = 0.25f;
// Frame times summed in floating point may fall a hair short of a whole step (seconds).
constexpr double kStepSlack = 1e-7;
// Margin of the boxes that keep each non-dynamic collider's neighbours (units): a collider that
// stays within its box needs no new search for neighbours.
constexpr float kNeighbourMargin = 0.5f;

// To (-pi, pi]. Called for every move by code: no library call for the usual magnitudes.
float WrapPi(float radians) {
    if (radians >= -kPi && radians <= kPi) return radians;
    const float turns = radians * (0.5f / kPi);
    if (!(std::fabs(turns) < 1e6f)) return std::remainder(radians, 2.f * kPi);
    const float whole = static_cast<float>(static_cast<int32_t>(turns + (turns >= 0.f ? 0.5f : -0.5f)));
    return radians - whole * (2.f * kPi);
}

float NormalizeDegrees(float d) {
    if (d >= 0.f && d < 360.f) return d;
    float r = std::fmod(d, 360.f);
    if (r < 0.f) r += 360.f;
    return r;
}

b2BodyType ToB2(Rigidbody2D::BodyType t) {
    switch (t) {
        case Rigidbody2D::BodyType::Dynamic: return b2_dynamicBody;
        case Rigidbody2D::BodyType::Kinematic: return b2_kinematicBody;
        case Rigidbody2D::BodyType::Static: return b2_staticBody;
    }
    return b2_staticBody;
}

// A 2D affine map [a c tx; b d ty], as Transform::Matrix without depth.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Point(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 Dir(Vec2 p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
};

// Half extents and radii: at least kMinExtent, and a size that is not a number becomes that too.
float AtLeastMin(float v) { return v > kMinExtent && std::isfinite(v) ? v : kMinExtent; }

Affine Mul(const Affine& p, const Affine& l) {
    Affine m;
    m.a = p.a * l.a + p.c * l.b;
    m.b = p.b * l.a + p.d * l.b;
    m.c = p.a * l.c + p.c * l.d;
    m.d = p.b * l.c + p.d * l.d;
    m.tx = p.a * l.tx + p.c * l.ty + p.tx;
    m.ty = p.b * l.tx + p.d * l.ty + p.ty;
    return m;
}

Affine LocalOf(const Transform& t) {
    const float r = t.localRotation() * kDegToRad;
    const float cs = std::cos(r), sn = std::sin(r);
    const Vec3 s = t.localScale();
    const Vec3 p = t.localPosition();
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, p.x, p.y};
}

Vec2 InverseApply(const Transform::Matrix& m, Vec2 world) {
    const float det = m.a * m.d - m.b * m.c;
    if (det == 0.f) return {0.f, 0.f};
    const float x = world.x - m.tx, y = world.y - m.ty;
    return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

struct Pose {
    Vec2 position;
    float degrees = 0.f;  // world rotation, [0, 360)
};

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool Finite(const Pose& p) { return Finite(p.position) && std::isfinite(p.degrees); }

// A pose or value that is not a number would corrupt Box2D's tree: it is refused and said once.
void ReportNotFinite(const GameObject& o, std::string_view what) {
    Log::DiagnosticOnce("physics.nan." + o.path(),
                        "physics: " + o.path() + " was given " + std::string(what) + " that is not a number; ignored");
}

Pose WorldPose(const Transform& t) {
    if (!t.parent()) {
        const Vec3 p = t.localPosition();
        return {{p.x, p.y}, NormalizeDegrees(t.localRotation())};
    }
    const Vec3 p = t.position();
    return {{p.x, p.y}, t.rotation()};
}

void DeliverTo(GameObject& receiver, const std::function<void(Component&)>& call) {
    if (!receiver.activeInHierarchy()) return;
    // Handlers may add components: index, and re-read the size.
    for (size_t i = 0; i < receiver.components().size(); ++i) {
        Component* c = receiver.components()[i].get();
        if (c && c->isActiveAndEnabled()) call(*c);
    }
}

}  // namespace

namespace detail {

struct ShapeKey {
    bool circle = false;
    float hx = 0, hy = 0;  // box half extents, body units
    float cx = 0, cy = 0;  // centre in the body's frame
    float angle = 0;       // box angle in the body's frame, radians
    float radius = 0;
    bool trigger = false;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

struct BodyRecord {
    std::shared_ptr<BodyRecord*> cell;        // shared with the Rigidbody2D's link
    Rigidbody2D* rb = nullptr;                // null: the own static body of soleCollider
    ColliderRecord* soleCollider = nullptr;
    GameObject* object = nullptr;
    b2Body* body = nullptr;
    uint32_t serial = 0;
    bool dead = false;
    bool enabled = false;  // as applied to the b2Body
    bool objectActive = false;  // its object's activeInHierarchy as of activityEpoch below
    uint64_t activityEpoch = 0;

    // The Rigidbody2D's fields as applied, to notice direct writes.
    Rigidbody2D::BodyType type = Rigidbody2D::BodyType::Static;
    float gravityScale = 1.f, linearDamping = 0.f, angularDamping = 0.f, mass = 1.f;
    bool fixedRotation = false, bullet = false, fullKinematic = false;
    bool massDirty = true;

    // The transform as last seen: a different version with a different pose is a move by code.
    uint64_t version = 0;
    bool hadParent = false;
    Vec2 localPos{};  // root objects: local xy and rotation
    float localRot = 0.f;
    Vec2 worldPos{};  // child objects: world xy and rotation
    float worldRot = 0.f;

    uint64_t seen = 0;      // the transform's version as read by the sync numbered seenSync
    uint64_t seenSync = 0;
    int driveSteps = 0;  // kinematic move by code still under way, in steps
    bool moved = false;  // a non-dynamic body that moved or changed shape in this step

    // Interpolation between the last two steps (body origin and angle, radians).
    bool interpolate = false;
    b2Vec2 prevPos{0, 0}, currPos{0, 0};
    float prevAngle = 0.f, currAngle = 0.f;
    bool offsetSet = false;
};

struct ColliderRecord {
    std::shared_ptr<ColliderRecord*> cell;  // shared with the collider's link
    Collider2D* col = nullptr;
    GameObject* object = nullptr;
    uint32_t serial = 0;
    bool dead = false;
    BodyRecord* owner = nullptr;
    bool ownsBody = false;  // owner is its own static body
    bool ownerDirty = true;
    uint64_t ownerEpoch = 0;
    b2Fixture* fixture = nullptr;
    ShapeKey shape;
    uint64_t version = 0;
    bool wasRoot = false;  // its object had no parent when the owner was last looked for
    // Field values and scale last looked at.
    Vec2 size{}, offset{};
    float radius = 0.f;
    bool trigger = false;
    Vec2 lossy{};
    // On a non-dynamic body: its box (its AABB when listed, grown by kNeighbourMargin) and the
    // non-dynamic colliders of other bodies whose boxes overlap it.
    bool listed = false;
    b2AABB box{};
    std::vector<ColliderRecord*> neighbours;
};

struct JointRecord {
    std::shared_ptr<JointRecord*> cell;  // shared with the hinge's link
    PhysicsSystem::Impl* system = nullptr;
    HingeJoint2D* hinge = nullptr;
    GameObject* object = nullptr;
    uint32_t serial = 0;
    bool dead = false;
    b2RevoluteJoint* joint = nullptr;
    BodyRecord* a = nullptr;
    BodyRecord* b = nullptr;
    Rigidbody2D* own = nullptr;  // the Rigidbody2D on its object, as of ownEpoch
    uint64_t ownEpoch = 0;
    // The connection as last applied.
    Rigidbody2D* connected = nullptr;
    ObjectId connectedId{};
    uint64_t request = 0;
    bool useLimits = false, useMotor = false;
    float lower = 0.f, upper = 0.f, speed = 0.f, torque = 0.f;
};

}  // namespace detail

using detail::BodyRecord;
using detail::ColliderRecord;
using detail::JointRecord;
using detail::ShapeKey;

// ---------------------------------------------------------------------------------------------

class PhysicsSystem::Impl : public b2ContactListener {
public:
    explicit Impl(Vec2 g) : world(b2Vec2(g.x, g.y)) { world.SetContactListener(this); }

    b2World world;
    std::vector<std::unique_ptr<BodyRecord>> bodies;  // registration order
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    std::vector<std::unique_ptr<JointRecord>> joints;
    bool anyDead = false;
    uint32_t nextSerial = 1;
    uint64_t ownerEpoch = 1;  // bumped when a Rigidbody2D comes or goes: colliders look again
    double accumulator = 0.0;  // seconds of game time not yet stepped
    float stepDt = 1.f / 60.f;

    // Touching state of a pair of colliders, keyed by their serials (lower first). A begin event
    // is due when the pair began touching during a step and was not touching at the end of the
    // step before: a fixture rebuilt between steps (its Box2D contact ends and begins again) or
    // a contact that begins and ends inside one step is reported once.
    struct PairState {
        ColliderRecord* a = nullptr;
        ColliderRecord* b = nullptr;
        int box2dTouching = 0;  // Box2D contacts touching
        bool manual = false;    // found by the non-dynamic overlap test
        uint64_t manualStamp = 0;
        bool touchingAtStepEnd = false;
        bool begun = false;
        bool trigger = false;
        bool dirty = false;
        Vec2 point{};
    };
    std::unordered_map<uint64_t, PairState> pairs;
    std::vector<uint64_t> dirtyPairs;
    std::vector<uint64_t> manualPairs;
    uint64_t manualStamp = 0;
    std::vector<ColliderRecord*> listed;  // colliders on enabled non-dynamic bodies
    std::vector<BodyRecord*> movers;      // the bodies with `moved` set
    bool anySleeping = true;  // a dynamic body was asleep after the last step
    bool massPending = true;  // some body has massDirty set
    uint64_t syncNo = 0;      // SyncStructure calls so far
    uint64_t activityEpoch = 1;  // bumped by every change of an object's activeInHierarchy

    struct Event {
        uint64_t key;
        ColliderRecord* a;
        ColliderRecord* b;
        Vec2 point;
        bool trigger;
    };
    std::vector<Event> events;

    static uint64_t Key(const ColliderRecord* x, const ColliderRecord* y) {
        const uint32_t lo = std::min(x->serial, y->serial), hi = std::max(x->serial, y->serial);
        return (static_cast<uint64_t>(lo) << 32) | hi;
    }
    static ColliderRecord* RecordOf(b2Fixture* f) {
        return reinterpret_cast<ColliderRecord*>(f->GetUserData().pointer);
    }

    PairState& Touch(uint64_t key) {
        PairState& s = pairs[key];
        if (!s.dirty) {
            s.dirty = true;
            dirtyPairs.push_back(key);
        }
        return s;
    }

    // --- Box2D callbacks: record only, never change the world ------------------------------

    void BeginContact(b2Contact* contact) override {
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

    void EndContact(b2Contact* contact) override {
        ColliderRecord* ra = RecordOf(contact->GetFixtureA());
        ColliderRecord* rb = RecordOf(contact->GetFixtureB());
        if (!ra || !rb) return;
        auto it = pairs.find(Key(ra, rb));
        if (it == pairs.end()) return;
        PairState& s = Touch(it->first);
        if (s.box2dTouching > 0) --s.box2dTouching;
    }

    static Vec2 AabbMeet(const b2Fixture* fa, const b2Fixture* fb) {
        const b2AABB& a = fa->GetAABB(0);
        const b2AABB& b = fb->GetAABB(0);
        const float x0 = std::max(a.lowerBound.x, b.lowerBound.x), x1 = std::min(a.upperBound.x, b.upperBound.x);
        const float y0 = std::max(a.lowerBound.y, b.lowerBound.y), y1 = std::min(a.upperBound.y, b.upperBound.y);
        return {0.5f * (x0 + x1), 0.5f * (y0 + y1)};
    }

    static Vec2 ContactPoint(b2Contact* contact) {
        if (contact->GetManifold()->pointCount > 0) {
            b2WorldManifold wm;
            contact->GetWorldManifold(&wm);
            return {wm.points[0].x, wm.points[0].y};
        }
        return AabbMeet(contact->GetFixtureA(), contact->GetFixtureB());
    }

    // The first contact point of two overlapping fixtures that Box2D keeps no contact for.
    static Vec2 ManualPoint(const b2Fixture* fa, const b2Fixture* fb) {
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

    // --- records ------------------------------------------------------------------------------

    void Compact() {
        if (!anyDead) return;
        anyDead = false;
        std::erase_if(movers, [](const BodyRecord* r) { return r->dead; });
        std::erase_if(bodies, [](const auto& r) { return r->dead; });
        std::erase_if(colliders, [](const auto& r) { return r->dead; });
        std::erase_if(joints, [](const auto& r) { return r->dead; });
    }

    void MarkMoved(BodyRecord& br) {
        if (br.moved) return;
        br.moved = true;
        movers.push_back(&br);
    }

    void ForgetManualPairs(ColliderRecord* cr) {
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

    void ForgetManualPairsOfBody(BodyRecord& br) {
        if (!br.body || manualPairs.empty()) return;
        for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
            if (ColliderRecord* cr = RecordOf(f)) ForgetManualPairs(cr);
    }

    // --- the non-dynamic colliders and their neighbours ---------------------------------------

    static bool WantListed(const ColliderRecord& cr) {
        return cr.fixture && cr.owner && cr.owner->enabled && cr.owner->type != Rigidbody2D::BodyType::Dynamic;
    }

    void List(ColliderRecord& cr) {
        b2AABB box = cr.fixture->GetAABB(0);
        box.lowerBound -= b2Vec2(kNeighbourMargin, kNeighbourMargin);
        box.upperBound += b2Vec2(kNeighbourMargin, kNeighbourMargin);
        cr.box = box;
        for (ColliderRecord* other : listed)
            if (other->owner != cr.owner && b2TestOverlap(box, other->box)) {
                cr.neighbours.push_back(other);
                other->neighbours.push_back(&cr);
            }
        listed.push_back(&cr);
        cr.listed = true;
    }

    void Unlist(ColliderRecord& cr) {
        for (ColliderRecord* other : cr.neighbours) std::erase(other->neighbours, &cr);
        cr.neighbours.clear();
        std::erase(listed, &cr);
        cr.listed = false;
    }

    void UpdateListed(ColliderRecord& cr) {
        const bool want = WantListed(cr);
        if (want == cr.listed) return;
        if (want)
            List(cr);
        else
            Unlist(cr);
    }

    void UpdateListedOfBody(BodyRecord& br) {
        if (!br.body) return;
        for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext())
            if (ColliderRecord* cr = RecordOf(f)) UpdateListed(*cr);
    }

    void DestroyJoint(JointRecord& jr) {
        if (jr.joint) world.DestroyJoint(jr.joint);
        jr.joint = nullptr;
        jr.a = jr.b = nullptr;
    }

    void DestroyJointsOf(const BodyRecord& br) {
        for (auto& jr : joints)
            if (jr->joint && (jr->a == &br || jr->b == &br)) DestroyJoint(*jr);
    }

    void DestroyFixture(ColliderRecord& cr) {
        if (!cr.fixture) return;
        ForgetManualPairs(&cr);
        if (cr.listed) Unlist(cr);
        cr.owner->body->DestroyFixture(cr.fixture);
        cr.fixture = nullptr;
        cr.owner->massDirty = true;
        massPending = true;
    }

    static void ClearDrawOffset(BodyRecord& br) {
        if (!br.offsetSet) return;
        br.object->transform().SetDrawOffset({0.f, 0.f}, 0.f);
        br.offsetSet = false;
    }

    // Takes the body and everything on it out of the world; the record stays until compaction.
    void DestroyBody(BodyRecord& br) {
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

    // --- bodies -------------------------------------------------------------------------------

    bool WantEnabled(BodyRecord& br) const {
        if (br.activityEpoch != activityEpoch) {
            br.activityEpoch = activityEpoch;
            br.objectActive = br.object->activeInHierarchy();
        }
        if (!br.objectActive) return false;
        return br.rb || br.soleCollider->col->enabled();
    }

    void RememberPose(BodyRecord& br, const Transform& t) {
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
    static bool PoseChanged(const BodyRecord& br, const Transform& t) {
        if (t.version() == br.version) return false;
        if (!t.parent()) {
            const Vec3 p = t.localPosition();
            return br.hadParent || p.x != br.localPos.x || p.y != br.localPos.y || t.localRotation() != br.localRot;
        }
        const Vec3 p = t.position();
        return !br.hadParent || p.x != br.worldPos.x || p.y != br.worldPos.y || t.rotation() != br.worldRot;
    }

    // True when the transform shows another pose than the one last synced (and remembers it).
    bool MovedByCode(BodyRecord& br, const Transform& t, uint64_t v, Pose& now) {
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

    void ResetInterpolation(BodyRecord& br) {
        br.prevPos = br.currPos = br.body->GetPosition();
        br.prevAngle = br.currAngle = br.body->GetAngle();
    }

    void RestoreUserVelocity(BodyRecord& br) {
        if (!br.rb) return;
        const Vec2 v = br.rb->velocity_;
        br.body->SetLinearVelocity({v.x, v.y});
        br.body->SetAngularVelocity(br.rb->angularVelocity_ * kDegToRad);
    }

    void EnsureBody(BodyRecord& br) {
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

    static bool ParamsChanged(const BodyRecord& br) {
        const Rigidbody2D& rb = *br.rb;
        return rb.bodyType != br.type || rb.gravityScale != br.gravityScale || rb.linearDamping != br.linearDamping ||
               rb.angularDamping != br.angularDamping || rb.bullet != br.bullet ||
               rb.fixedRotation != br.fixedRotation || rb.mass != br.mass ||
               rb.useFullKinematicContacts != br.fullKinematic;
    }

    void ApplyParams(BodyRecord& br) {
        const Rigidbody2D& rb = *br.rb;
        b2Body* b = br.body;
        if (rb.bodyType != br.type) {
            ForgetManualPairsOfBody(br);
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
    }

    // Places the body where its object is, as a jump (creation, showing again, big moves).
    void Teleport(BodyRecord& br, Pose p) {
        b2Body* b = br.body;
        const float angle = b->GetAngle() + WrapPi(p.degrees * kDegToRad - b->GetAngle());
        b->SetTransform({p.position.x, p.position.y}, angle);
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

    void ReconcileEnabled(BodyRecord& br) {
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
    void WakeOverlapping(BodyRecord& br) {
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
    }

    void ApplyMass(BodyRecord& br) {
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

    // --- colliders ----------------------------------------------------------------------------

    BodyRecord* OwnBody(ColliderRecord& cr) {
        auto rec = std::make_unique<BodyRecord>();
        rec->soleCollider = &cr;
        rec->object = cr.object;
        rec->serial = cr.serial;
        BodyRecord* p = rec.get();
        bodies.push_back(std::move(rec));
        EnsureBody(*p);
        return p;
    }

    void ResolveOwner(ColliderRecord& cr) {
        cr.ownerDirty = false;
        cr.ownerEpoch = ownerEpoch;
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

    ShapeKey ComputeShape(const ColliderRecord& cr, const BodyRecord& owner) const {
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

    void BuildFixture(ColliderRecord& cr, const ShapeKey& k) {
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
        cr.fixture = owner.body->CreateFixture(&fd);
        cr.shape = k;
        owner.massDirty = true;
        massPending = true;
        UpdateListed(cr);
        if (owner.type != Rigidbody2D::BodyType::Dynamic && owner.enabled) {
            MarkMoved(owner);
            WakeOverlapping(owner);
        }
    }

    static bool FieldsUnchanged(const ColliderRecord& cr) {
        const Collider2D& c = *cr.col;
        if (!(c.offset == cr.offset) || c.isTrigger != cr.trigger) return false;
        if (c.kind_ == Collider2D::Kind::Circle) return static_cast<const CircleCollider2D&>(c).radius == cr.radius;
        return static_cast<const BoxCollider2D&>(c).size == cr.size;
    }

    void SyncCollider(ColliderRecord& cr) {
        const Collider2D& c = *cr.col;
        const Transform& t = cr.object->transform();
        // On its body's own enabled object, what the body pass just read holds for it too.
        const bool bodyRead = cr.owner && cr.owner->object == cr.object && cr.owner->seenSync == syncNo;
        const uint64_t v = bodyRead ? cr.owner->seen : t.version();
        const bool versionChanged = v != cr.version;
        cr.version = v;
        // The owner is looked for again when bodies came or went, or when the hierarchy may have
        // changed: not for a collider whose body is on its own object, nor for one on a root
        // object with a static body of its own.
        const bool onOwnObject = cr.owner && cr.owner->object == cr.object;
        bool lookAgain = cr.ownerDirty || cr.ownerEpoch != ownerEpoch;
        if (!lookAgain && versionChanged)
            lookAgain = !(onOwnObject && (cr.owner->rb || (cr.wasRoot && !t.parent())));
        if (lookAgain) {
            cr.wasRoot = !t.parent();
            ResolveOwner(cr);
        }
        BodyRecord* owner = cr.owner;
        if (!owner || !owner->body || !c.enabled() || !(bodyRead || cr.object->activeInHierarchy())) {
            DestroyFixture(cr);
            return;
        }
        bool fieldsChanged = !(c.offset == cr.offset) || c.isTrigger != cr.trigger;
        if (c.kind_ == Collider2D::Kind::Circle) {
            const float r = static_cast<const CircleCollider2D&>(c).radius;
            fieldsChanged = fieldsChanged || r != cr.radius;
            cr.radius = r;
        } else {
            const Vec2 size = static_cast<const BoxCollider2D&>(c).size;
            fieldsChanged = fieldsChanged || !(size == cr.size);
            cr.size = size;
        }
        cr.offset = c.offset;
        cr.trigger = c.isTrigger;
        if (cr.fixture && !fieldsChanged) {
            if (!versionChanged) return;
            // On its body's own object the shape depends on the object's scale alone.
            if (owner->object == cr.object) {
                const Vec2 lossy = t.lossyScale();
                if (lossy == cr.lossy) return;
                cr.lossy = lossy;
            }
        } else if (owner->object == cr.object) {
            cr.lossy = t.lossyScale();
        }
        const ShapeKey k = ComputeShape(cr, *owner);
        if (!cr.fixture || !(k == cr.shape)) BuildFixture(cr, k);
    }

    // --- joints -------------------------------------------------------------------------------

    static void CaptureAnchor(HingeJoint2D& h, const Transform& own, const Transform& connected) {
        const Pose a = WorldPose(own), b = WorldPose(connected);
        const float rb = b.degrees * kDegToRad;
        const Vec2 d = a.position - b.position;
        const float cs = std::cos(rb), sn = std::sin(rb);
        h.connection_.anchor = {cs * d.x + sn * d.y, -sn * d.x + cs * d.y};
        h.connection_.referenceAngle = WrapPi(rb - a.degrees * kDegToRad);
        if (!Finite(h.connection_.anchor) || !std::isfinite(h.connection_.referenceAngle)) {
            ReportNotFinite(h.gameObject(), "a hinge between poses");
            h.connection_.anchor = {};
            h.connection_.referenceAngle = 0.f;
        }
        h.connection_.anchorKnown = true;
    }

    void SyncJoint(JointRecord& jr) {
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
            jr.lower = h.lowerAngle;
            jr.upper = h.upperAngle;
            jr.speed = h.motorSpeed;
            jr.torque = h.maxMotorTorque;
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

    // --- the sync before each step and each press -------------------------------------------

    // Before each step (remaining = the frame's steps still to run, this one included) and each
    // press (remaining = 0: no moves by code are taken up, they wait for the steps).
    void SyncStructure(int remaining) {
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
        // Own static bodies may be added while looping: index.
        for (size_t i = 0; i < colliders.size(); ++i) {
            ColliderRecord& cr = *colliders[i];
            if (cr.dead) continue;
            const BodyRecord* o = cr.owner;
            // What SyncCollider would find, in short: nothing to do. A collider on its body's own
            // object that moved needs a look at the object's scale only.
            if (o && cr.fixture && o->object == cr.object && o->seenSync == syncNo && !cr.ownerDirty &&
                cr.ownerEpoch == ownerEpoch && cr.col->enabled() && FieldsUnchanged(cr)) {
                if (o->seen == cr.version) continue;
                if (o->rb && cr.object->transform().lossyScale() == cr.lossy) {
                    cr.version = o->seen;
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

    void SyncPose(BodyRecord& br, int remaining) {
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
    void AfterStep() {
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
        }
    }

    static bool FullKinematic(const BodyRecord& br) {
        return br.fullKinematic && br.type == Rigidbody2D::BodyType::Kinematic;
    }

    // Box2D keeps no contacts between two non-dynamic bodies. Code-moved obstacles must still
    // report touching static and kinematic bodies, so every non-dynamic body that moved in this
    // step tests its colliders against their non-dynamic neighbours, for the pairs where one
    // side wants full kinematic contacts; a pair touches until a test of a moved member finds it
    // apart.
    void ManualOverlaps() {
        ++manualStamp;
        bool anyMoved = false;
        for (BodyRecord* rec : movers) {
            BodyRecord& br = *rec;
            if (br.dead || !br.body || !br.enabled || br.type == Rigidbody2D::BodyType::Dynamic) continue;
            anyMoved = true;
            for (b2Fixture* f = br.body->GetFixtureList(); f; f = f->GetNext()) {
                ColliderRecord* cr = RecordOf(f);
                if (!cr || !cr->listed) continue;
                const b2AABB& aabb = f->GetAABB(0);
                if (!cr->box.Contains(aabb)) {  // left its box: look for neighbours anew
                    Unlist(*cr);
                    List(*cr);
                }
                const b2Transform& xf = br.body->GetTransform();
                const bool full = FullKinematic(br);
                for (ColliderRecord* other : cr->neighbours) {
                    if (!full && !FullKinematic(*other->owner)) continue;
                    b2Fixture* g = other->fixture;
                    if (!b2TestOverlap(aabb, g->GetAABB(0))) continue;
                    if (!b2TestOverlap(f->GetShape(), 0, g->GetShape(), 0, xf, g->GetBody()->GetTransform())) continue;
                    FoundManual(f, g);
                }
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

    void FoundManual(b2Fixture* fa, b2Fixture* fb) {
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

    void CollectEvents() {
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
    static GameObject& MainObject(const ColliderRecord& cr) {
        return cr.owner && cr.owner->rb ? *cr.owner->object : *cr.object;
    }

    static void ForEachReceiver(const ColliderRecord& cr, const std::function<void(Component&)>& call) {
        DeliverTo(*cr.object, call);
        if (cr.owner && cr.owner->rb && cr.owner->object != cr.object) DeliverTo(*cr.owner->object, call);
    }

    void Deliver() {
        std::vector<Event> list;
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
    }

    void UpdateDrawOffsets(float alpha) {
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

    void Step(float dt) {
        stepDt = dt;
        world.Step(dt, kVelocityIterations, kPositionIterations);
    }
};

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
    if (auto* rb = dynamic_cast<Rigidbody2D*>(&c)) {
        auto rec = std::make_unique<BodyRecord>();
        rec->rb = rb;
        rec->object = &c.gameObject();
        rec->serial = s.nextSerial++;
        rec->cell = std::make_shared<BodyRecord*>(rec.get());
        rb->link_.cell = rec->cell;
        s.bodies.push_back(std::move(rec));
        ++s.ownerEpoch;
    } else if (auto* col = dynamic_cast<Collider2D*>(&c)) {
        auto rec = std::make_unique<ColliderRecord>();
        rec->col = col;
        rec->object = &c.gameObject();
        rec->serial = s.nextSerial++;
        rec->cell = std::make_shared<ColliderRecord*>(rec.get());
        col->link_.cell = rec->cell;
        s.colliders.push_back(std::move(rec));
    } else if (auto* hinge = dynamic_cast<HingeJoint2D*>(&c)) {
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
    if (auto* rb = dynamic_cast<Rigidbody2D*>(&c)) {
        BodyRecord* rec = rb->link_.get();
        if (!rec) return;
        s.DestroyBody(*rec);
        *rec->cell = nullptr;
        ++s.ownerEpoch;
    } else if (auto* col = dynamic_cast<Collider2D*>(&c)) {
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
    } else if (auto* hinge = dynamic_cast<HingeJoint2D*>(&c)) {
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

void PhysicsSystem::OnPressPhase(Runtime& rt) {
    const InputSystem* input = rt.GetSubsystem<InputSystem>();
    if (!input || !input->GetButtonDown(PointerButton::Primary) || input->gameInputBlocked() || !screenToWorld_)
        return;
    const std::optional<Vec2> world = screenToWorld_(input->primaryDownPosition());
    if (!world) return;
    for (GameObject* o : OverlapPoint(*world)) DeliverTo(*o, [](Component& c) { c.OnMouseDown(); });
}

void PhysicsSystem::OnEndOfFrame(Runtime&) {
    // A body moved by code after the physics phase is drawn where the code put it.
    for (auto& br : impl_->bodies)
        if (!br->dead && br->offsetSet && Impl::PoseChanged(*br, br->object->transform())) Impl::ClearDrawOffset(*br);
}

std::vector<GameObject*> PhysicsSystem::OverlapPoint(Vec2 p) {
    Impl& s = *impl_;
    std::vector<GameObject*> hits;
    if (s.world.IsLocked()) return hits;
    s.SyncStructure(0);
    const b2Vec2 point(p.x, p.y);
    auto add = [&](GameObject* o) {
        if (std::find(hits.begin(), hits.end(), o) == hits.end()) hits.push_back(o);
    };
    for (auto& rec : s.colliders) {
        ColliderRecord& cr = *rec;
        if (cr.dead || !cr.fixture || !cr.owner->enabled || !cr.object->activeInHierarchy()) continue;
        // The pose the code has set this frame, even when no step has run since (a paused game).
        const Pose pose = WorldPose(cr.owner->object->transform());
        const b2Transform xf({pose.position.x, pose.position.y}, b2Rot(pose.degrees * kDegToRad));
        if (!cr.fixture->GetShape()->TestPoint(xf, point)) continue;
        add(cr.object);
        if (cr.owner->rb) add(cr.owner->object);
    }
    return hits;
}

// ---------------------------------------------------------------------------------------------
// Components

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
