// The inside of the physics layer, shared by its files and included by nothing outside
// engine/physics/: the constants and small geometry helpers, the records that stand behind the
// components, and PhysicsSystem::Impl, the Box2D world with its bookkeeping.
//
// How the layer works: every physics component has a record here (BodyRecord, ColliderRecord,
// JointRecord) that owns its Box2D object. Components and transforms change without telling
// anyone, so before each step (and each press) SyncStructure compares every record with its
// component and transform and applies what changed: bodies made, re-typed, enabled or disabled;
// moves by code (kinematic bodies driven by velocity, others placed); fixtures rebuilt when their
// shape differs; masses; joints. After the step: write-back, the overlap test of non-dynamic
// pairs, and the begin events of PairState, sorted by collider creation order, delivered.
//
// Impl's members live in the file of their job:
//   physics.cpp            PhysicsSystem itself: registration of components, hiding, the frame's
//                          steps and the sync before each of them (SyncStructure)
//   bodies.cpp             bodies: creation, type and fields, moves by code, showing and hiding,
//                          mass, the write-back after a step, interpolated drawing
//   colliders.cpp          colliders: the body each belongs to, its shape, its fixture
//   joints.cpp             hinge joints: the anchor, making and updating the Box2D joint
//   contacts.cpp           Box2D's contact callbacks, the touching state of pairs, the begin events
//                          and their delivery
//   kinematic_overlap.cpp  the overlap test of pairs of non-dynamic bodies, which Box2D skips
//   presses.cpp            presses on colliders and the point query
//   components.cpp         the components' own methods (velocities, forces, reaction, Inspect)
#pragma once

#include <box2d/box2d.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#if __has_include(<memory_resource>)
#include <memory_resource>
#define HOOKRUN_PAIR_POOL 1
#endif
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics.h"

namespace eng {

// The layer's own helpers, read unqualified in its files (see the using-directive below).
namespace physics_internal {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.f;
inline constexpr float kRadToDeg = 180.f / kPi;
// Box2D needs shapes with an area: half extents and radii below this are raised to it (units).
inline constexpr float kMinExtent = b2_linearSlop;
// A kinematic body moved by code travels by velocity unless the move needs more than this per
// step (units, radians); Box2D itself caps a step's travel at b2_maxTranslation (2 units).
inline constexpr float kMaxDriveStep = 1.5f;
inline constexpr float kMaxDriveTurn = 0.25f * kPi;
// The inertia of a body without colliders is that of a disc of this radius (units).
inline constexpr float kBareBodyRadius = 0.25f;
// Frame times summed in floating point may fall a hair short of a whole step (seconds).
inline constexpr double kStepSlack = 1e-7;
// Margin of the boxes that keep each non-dynamic collider's neighbours (units): a collider that
// stays within its box needs no new search for neighbours.
inline constexpr float kNeighbourMargin = 0.5f;
// How far a body may go from where its colliders' boxes were made before they are made again
// (units): the margin less room for rounding in the boxes' sums at large coordinates.
inline constexpr float kBoxesReach = kNeighbourMargin - 0.01f;
// Neighbours a collider has room for from its start (a course segment's parts see fewer).
inline constexpr size_t kNeighbourReserve = 32;
inline constexpr size_t kChainKept = 8;  // objects of a collider's chain kept (ColliderRecord::chain)

// To (-pi, pi]. Called for every move by code: no library call for the usual magnitudes.
inline float WrapPi(float radians) {
    if (radians >= -kPi && radians <= kPi) return radians;
    const float turns = radians * (0.5f / kPi);
    if (!(std::fabs(turns) < 1e6f)) return std::remainder(radians, 2.f * kPi);
    const float whole = static_cast<float>(static_cast<int32_t>(turns + (turns >= 0.f ? 0.5f : -0.5f)));
    return radians - whole * (2.f * kPi);
}

inline float NormalizeDegrees(float d) {
    if (d >= 0.f && d < 360.f) return d;
    float r = std::fmod(d, 360.f);
    if (r < 0.f) r += 360.f;
    return r;
}

inline b2BodyType ToB2(Rigidbody2D::BodyType t) {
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

// Boxes that may hold touching shapes: b2TestOverlap counts shapes a hair apart (within GJK's
// tolerance) as touching, so boxes are compared with a margin above that.
inline bool BoxesMeet(const b2AABB& a, const b2AABB& b) {
    constexpr float kPad = 1e-3f;
    return a.lowerBound.x <= b.upperBound.x + kPad && b.lowerBound.x <= a.upperBound.x + kPad &&
           a.lowerBound.y <= b.upperBound.y + kPad && b.lowerBound.y <= a.upperBound.y + kPad;
}

// Box2D's overlap test of two shapes (b2TestOverlap: a distance by GJK), with a shortcut for a
// pair that overlaps deeply, as a block passing through a post does for many steps: when the
// centre of either shape lies inside the other, they share that point and the test's answer is
// yes. Shapes are circles and polygons.
inline b2Vec2 CentreOf(const b2Shape* s) {
    return s->GetType() == b2Shape::e_circle ? static_cast<const b2CircleShape*>(s)->m_p
                                             : static_cast<const b2PolygonShape*>(s)->m_centroid;
}
inline bool ShapesOverlap(const b2Shape* a, const b2Transform& xa, const b2Shape* b, const b2Transform& xb) {
    if (b->TestPoint(xb, b2Mul(xa, CentreOf(a))) || a->TestPoint(xa, b2Mul(xb, CentreOf(b)))) return true;
    return b2TestOverlap(a, 0, b, 0, xa, xb);
}

// The same bits: a field or scale looked at again is unchanged (a value that is not a number
// stays unchanged too, where == would call it changed at every step).
inline bool SameBits(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}
inline bool SameBits(Vec2 a, Vec2 b) {
    uint64_t x, y;
    static_assert(sizeof(Vec2) == sizeof x);
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Half extents and radii: at least kMinExtent, and a size that is not a number becomes that too.
inline float AtLeastMin(float v) { return v > kMinExtent && std::isfinite(v) ? v : kMinExtent; }

inline Affine Mul(const Affine& p, const Affine& l) {
    Affine m;
    m.a = p.a * l.a + p.c * l.b;
    m.b = p.b * l.a + p.d * l.b;
    m.c = p.a * l.c + p.c * l.d;
    m.d = p.b * l.c + p.d * l.d;
    m.tx = p.a * l.tx + p.c * l.ty + p.tx;
    m.ty = p.b * l.tx + p.d * l.ty + p.ty;
    return m;
}

inline Affine LocalOf(const Transform& t) {
    const float r = t.localRotation() * kDegToRad;
    const float cs = std::cos(r), sn = std::sin(r);
    const Vec3 s = t.localScale();
    const Vec3 p = t.localPosition();
    return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, p.x, p.y};
}

inline Vec2 InverseApply(const Transform::Matrix& m, Vec2 world) {
    const float det = m.a * m.d - m.b * m.c;
    if (det == 0.f) return {0.f, 0.f};
    const float x = world.x - m.tx, y = world.y - m.ty;
    return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

struct Pose {
    Vec2 position;
    float degrees = 0.f;  // world rotation, [0, 360)
};

inline bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool Finite(const Pose& p) { return Finite(p.position) && std::isfinite(p.degrees); }

// A pose or value that is not a number would corrupt Box2D's tree: it is refused and said once.
inline void ReportNotFinite(const GameObject& o, std::string_view what) {
    Log::DiagnosticOnce("physics.nan." + o.path(),
                        "physics: " + o.path() + " was given " + std::string(what) + " that is not a number; ignored");
}

inline Pose WorldPose(const Transform& t) {
    if (!t.parent()) {
        const Vec3 p = t.localPosition();
        return {{p.x, p.y}, NormalizeDegrees(t.localRotation())};
    }
    const Vec3 p = t.position();
    return {{p.x, p.y}, t.rotation()};
}

inline void DeliverTo(GameObject& receiver, const std::function<void(Component&)>& call) {
    if (!receiver.activeInHierarchy()) return;
    // Handlers may add components: index, and re-read the size.
    for (size_t i = 0; i < receiver.components().size(); ++i) {
        Component* c = receiver.components()[i].get();
        if (c && c->isActiveAndEnabled()) call(*c);
    }
}

}  // namespace physics_internal

using namespace physics_internal;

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

struct ColliderRecord;

// A body's outside triggers (ColliderRecord::outside), linked through the records themselves in
// the order they came: a trigger made in a frame without other news allocates nothing.
struct OutsideList {
    ColliderRecord* head = nullptr;
    struct Iterator {
        ColliderRecord* at;
        ColliderRecord* operator*() const { return at; }
        Iterator& operator++();
        bool operator!=(const Iterator& o) const { return at != o.at; }
    };
    Iterator begin() const { return {head}; }
    Iterator end() const { return {nullptr}; }
    void Add(ColliderRecord* cr);
    void Remove(const ColliderRecord* cr);
    // A circle around all their hulls (body frame), measured again after a change.
    bool measured = false;
    b2Vec2 centre{0, 0};
    float reach = 0.f;
    void Measure();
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
    Vec2 lossy{};           // its object's lossy scale as read by the sync numbered lossySync
    uint64_t lossySync = 0;
    int driveSteps = 0;  // kinematic move by code still under way, in steps
    bool moved = false;  // a non-dynamic body that moved or changed shape in this step

    // Its listed colliders' neighbour boxes, made at once at this pose (boxesFresh), or later
    // as much wider as the body then was from it (BoxGrowth): while the body keeps its angle and
    // stays within the margin of this pose, every collider's box still holds its collider, and
    // the overlap test looks only at colliders with neighbours.
    bool boxesFresh = false;
    b2Vec2 boxesAt{0, 0};
    float boxesAngle = 0.f;

    // Interpolation between the last two steps (body origin and angle, radians).
    bool interpolate = false;
    b2Vec2 prevPos{0, 0}, currPos{0, 0};
    float prevAngle = 0.f, currAngle = 0.f;
    bool offsetSet = false;

    OutsideList outside;  // its triggers kept out of the broad-phase
};

struct ColliderRecord {
    std::shared_ptr<ColliderRecord*> cell;  // shared with the collider's link
    Collider2D* col = nullptr;
    GameObject* object = nullptr;
    uint32_t serial = 0;
    bool dead = false;
    BodyRecord* owner = nullptr;
    bool ownsBody = false;  // owner is its own static body
    // Set when its owner may have changed: a body came on its object or above it, or its owner
    // went (DestroyBody).
    bool ownerDirty = true;
    b2Fixture* fixture = nullptr;
    // A trigger on a kinematic body, or reshaped on a static one: its fixture hangs on Impl::shelf, a disabled body, so Box2D
    // neither moves it through the broad-phase with its body nor makes contacts for it; the
    // layer tests it against the dynamic bodies itself (TouchOutsideTriggers), as Box2D would.
    bool outside = false;
    bool restless = false;  // reshaped on a static body
    ColliderRecord* nextOutside = nullptr;  // in its body's OutsideList
    // A circle around the shape (body frame): an outside trigger's box is the square around it.
    b2Vec2 hullCentre{0, 0};
    float hullReach = 0.f;
    ShapeKey shape;
    uint64_t version = 0;
    uint64_t hierarchy = 0;  // Transform::hierarchyVersion() when the owner was last looked for
    // Field values and scale last looked at: the object's own lossy scale on its body's object,
    // else the body object's, with ChainVersion of the objects in between.
    Vec2 size{}, offset{};
    float radius = 0.f;
    bool trigger = false;
    Vec2 lossy{};
    uint64_t chainVersion = 0;
    bool objectActive = false;  // its object's activeInHierarchy as of activityEpoch below
    uint64_t activityEpoch = 0;
    // On a non-dynamic body: its box (its AABB when listed, grown by kNeighbourMargin) and the
    // non-dynamic colliders of other bodies whose boxes overlap it, where either side wants full
    // kinematic contacts.
    bool listed = false;
    bool listedFull = false;  // listed while its body wanted full kinematic contacts
    b2AABB box{};
    std::vector<ColliderRecord*> neighbours;
    // The objects from its own up to the root when the owner was last looked for (none kept
    // when the chain is longer): a change of parent elsewhere leaves its owner as it was.
    // Last: the sync's checks read the fields above.
    std::array<ObjectId, kChainKept> chain{};
    uint8_t chainLength = 0;
};

inline OutsideList::Iterator& OutsideList::Iterator::operator++() {
    at = at->nextOutside;
    return *this;
}

inline void OutsideList::Add(ColliderRecord* cr) {
    measured = false;
    cr->nextOutside = nullptr;
    ColliderRecord** end = &head;
    while (*end) end = &(*end)->nextOutside;
    *end = cr;
}

inline void OutsideList::Remove(const ColliderRecord* cr) {
    measured = false;
    for (ColliderRecord** p = &head; *p; p = &(*p)->nextOutside)
        if (*p == cr) {
            *p = cr->nextOutside;
            return;
        }
}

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

class PhysicsSystem::Impl : public b2ContactListener {
public:
    explicit Impl(Vec2 g) : world(b2Vec2(g.x, g.y)) { world.SetContactListener(this); }

    b2World world;
    std::vector<std::unique_ptr<BodyRecord>> bodies;  // registration order
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    std::vector<std::unique_ptr<JointRecord>> joints;
    bool anyDead = false;
    uint32_t nextSerial = 1;
    uint64_t ownerEpoch = 1;  // bumped when a Rigidbody2D comes or goes: joints look for theirs again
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
    // Pairs come and go as contacts begin and end: their nodes return to a pool and are taken
    // again from it, so a step allocates only while the number of pairs grows.
#ifdef HOOKRUN_PAIR_POOL
    std::pmr::unsynchronized_pool_resource pairPool;
    std::pmr::unordered_map<uint64_t, PairState> pairs{&pairPool};
#else
    // A standard library without memory resources (the web build's libc++ 13): a pair's node is
    // allocated when its contact begins, never in a frame where nothing touches anew.
    std::unordered_map<uint64_t, PairState> pairs;
#endif
    std::vector<uint64_t> dirtyPairs;
    std::vector<uint64_t> manualPairs;
    uint64_t manualStamp = 0;
    std::vector<ColliderRecord*> listed;  // colliders on enabled non-dynamic bodies
    std::vector<ColliderRecord*> listedFull;  // those of them on bodies with full kinematic contacts
    std::vector<BodyRecord*> movers;      // the bodies with `moved` set
    // The outside triggers (ColliderRecord::outside), the disabled body their fixtures
    // hang on, and the pairs of them with colliders of dynamic bodies that touch.
    b2Body* shelf = nullptr;
    size_t outsideCount = 0;
    struct OutsideTouch {
        ColliderRecord* trigger;
        ColliderRecord* other;
        bool seen;
    };
    std::vector<OutsideTouch> outsideTouches;
    struct DynamicFixture {
        b2Fixture* fixture;
        ColliderRecord* record;
        bool awake;
    };
    std::vector<DynamicFixture> dynamicFixtures;  // TouchOutsideTriggers' list, kept for its capacity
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
    std::vector<Event> delivering;  // Deliver's list; kept for its capacity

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

    // --- physics.cpp: the sync before each step and each press ----------------------------
    void Compact();
    // Grows the step's lists as records come (in the frame that adds a component), so that a
    // step allocates nothing for them.
    void ReserveLists();
    void SyncStructure(int remaining);
    void Step(float dt) {
        stepDt = dt;
        TouchOutsideTriggers();
        world.Step(dt, kVelocityIterations, kPositionIterations);
    }

    // --- bodies.cpp -----------------------------------------------------------------------
    void MarkMoved(BodyRecord& br) {
        if (br.moved) return;
        br.moved = true;
        movers.push_back(&br);
    }
    bool ObjectActive(ColliderRecord& cr) const {
        if (cr.activityEpoch != activityEpoch) {
            cr.activityEpoch = activityEpoch;
            cr.objectActive = cr.object->activeInHierarchy();
        }
        return cr.objectActive;
    }
    bool WantEnabled(BodyRecord& br) const {
        if (br.activityEpoch != activityEpoch) {
            br.activityEpoch = activityEpoch;
            br.objectActive = br.object->activeInHierarchy();
        }
        if (!br.objectActive) return false;
        return br.rb || br.soleCollider->col->enabled();
    }
    static bool ParamsChanged(const BodyRecord& br) {
        const Rigidbody2D& rb = *br.rb;
        return rb.bodyType != br.type || rb.gravityScale != br.gravityScale || rb.linearDamping != br.linearDamping ||
               rb.angularDamping != br.angularDamping || rb.bullet != br.bullet ||
               rb.fixedRotation != br.fixedRotation || rb.mass != br.mass ||
               rb.useFullKinematicContacts != br.fullKinematic;
    }
    static void ClearDrawOffset(BodyRecord& br);
    void DestroyBody(BodyRecord& br);
    void RememberPose(BodyRecord& br, const Transform& t);
    static bool PoseChanged(const BodyRecord& br, const Transform& t);
    bool MovedByCode(BodyRecord& br, const Transform& t, uint64_t v, Pose& now);
    void ResetInterpolation(BodyRecord& br);
    void RestoreUserVelocity(BodyRecord& br);
    void EnsureBody(BodyRecord& br);
    void ApplyParams(BodyRecord& br);
    void Teleport(BodyRecord& br, Pose p);
    void ReconcileEnabled(BodyRecord& br);
    void WakeOverlapping(BodyRecord& br);
    void ApplyMass(BodyRecord& br);
    void SyncPose(BodyRecord& br, int remaining);
    void AfterStep();
    void UpdateDrawOffsets(float alpha);

    // --- colliders.cpp --------------------------------------------------------------------
    static bool FieldsUnchanged(const ColliderRecord& cr) {
        const Collider2D& c = *cr.col;
        if (!SameBits(c.offset, cr.offset) || c.isTrigger != cr.trigger) return false;
        if (c.kind_ == Collider2D::Kind::Circle) return SameBits(static_cast<const CircleCollider2D&>(c).radius, cr.radius);
        return SameBits(static_cast<const BoxCollider2D&>(c).size, cr.size);
    }
    // True when no object changed its parent since the owner was looked for, or none on the
    // collider's own chain (then taken as looked at now).
    static bool SameChain(ColliderRecord& cr, uint64_t hierarchy) {
        if (cr.hierarchy == hierarchy) return true;
        size_t n = 0;
        for (const GameObject* g = cr.object; g; g = g->transform().parent(), ++n)
            if (n >= cr.chainLength || cr.chain[n] != g->id()) return false;
        if (n != cr.chainLength) return false;
        cr.hierarchy = hierarchy;
        return true;
    }
    static void KeepChain(ColliderRecord& cr);
    // The body object's lossy scale, read once a sync for all its colliders.
    Vec2 BodyLossy(BodyRecord& br) const {
        if (br.lossySync != syncNo) {
            br.lossySync = syncNo;
            br.lossy = br.object->transform().lossyScale();
        }
        return br.lossy;
    }
    void DestroyFixture(ColliderRecord& cr);
    BodyRecord* OwnBody(ColliderRecord& cr);
    void ResolveOwner(ColliderRecord& cr);
    // The latest local change of the objects from the collider's up to (not with) its body's.
    static uint64_t ChainVersion(const ColliderRecord& cr, const BodyRecord& owner) {
        uint64_t v = 0;
        for (const GameObject* g = cr.object; g && g != owner.object; g = g->transform().parent())
            v = std::max(v, g->transform().localVersion());
        return v;
    }
    ShapeKey ComputeShape(const ColliderRecord& cr, const BodyRecord& owner) const;
    void BuildFixture(ColliderRecord& cr, const ShapeKey& k);
    void Reshape(ColliderRecord& cr, const ShapeKey& k);  // same kind and trigger flag
    void SyncCollider(ColliderRecord& cr);

    // --- joints.cpp -----------------------------------------------------------------------
    void DestroyJoint(JointRecord& jr);
    void DestroyJointsOf(const BodyRecord& br);
    static void CaptureAnchor(HingeJoint2D& h, const Transform& own, const Transform& connected);
    void SyncJoint(JointRecord& jr);

    // --- contacts.cpp: Box2D callbacks (record only, never change the world), events ------
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void BeganTouching(ColliderRecord* ra, ColliderRecord* rb, bool trigger, b2Contact* contact);
    void StoppedTouching(ColliderRecord* ra, ColliderRecord* rb);
    // Before each step, where Box2D updates its sensor contacts: the outside triggers against the
    // fixtures of dynamic bodies, with Box2D's rules (a joint without collideConnected between
    // the bodies, the fixtures' filters, a pair of sleeping or static bodies keeps its state).
    void TouchOutsideTriggers();
    void EndOutsideTouches(const ColliderRecord* cr);
    // The collider's box in the world: the broad-phase's for a fixture in it, else the square
    // around its hull circle at its body's pose (larger than the shape's own box, never smaller).
    static b2AABB AabbOf(const ColliderRecord& cr) {
        if (!cr.outside) return cr.fixture->GetAABB(0);
        const b2Vec2 c = b2Mul(cr.owner->body->GetTransform(), cr.hullCentre);
        const float r = cr.hullReach;
        b2AABB box;
        box.lowerBound.Set(c.x - r, c.y - r);
        box.upperBound.Set(c.x + r, c.y + r);
        return box;
    }
    // The shape's own box at its body's pose (an outside trigger's is computed when asked).
    static b2AABB ShapeAabbOf(const ColliderRecord& cr) {
        if (!cr.outside) return cr.fixture->GetAABB(0);
        b2AABB box;
        cr.fixture->GetShape()->ComputeAABB(&box, cr.owner->body->GetTransform(), 0);
        return box;
    }
    static void MeasureHull(ColliderRecord& cr);
    static Vec2 AabbMeet(const b2Fixture* fa, const b2Fixture* fb);
    static Vec2 ContactPoint(b2Contact* contact);
    void CollectEvents();
    static GameObject& MainObject(const ColliderRecord& cr);
    static void ForEachReceiver(const ColliderRecord& cr, const std::function<void(Component&)>& call);
    void Deliver();

    // --- kinematic_overlap.cpp ------------------------------------------------------------
    void ForgetManualPairs(ColliderRecord* cr);
    void ForgetManualPairsOfBody(BodyRecord& br);
    static bool WantListed(const ColliderRecord& cr);
    void List(ColliderRecord& cr);
    void Unlist(ColliderRecord& cr);
    static float BoxGrowth(BodyRecord& br);
    void FindNeighbours(ColliderRecord& cr, float grow);
    void Rebox(ColliderRecord& cr, float grow);
    void TestNeighbours(ColliderRecord& cr, const b2AABB& aabb, const b2Transform& xf);
    void UpdateListed(ColliderRecord& cr);
    void UpdateListedOfBody(BodyRecord& br);
    void RelistOfBody(BodyRecord& br);  // after its wish for full kinematic contacts changed
    static bool FullKinematic(const BodyRecord& br);
    void ManualOverlaps();
    void FoundManual(b2Fixture* fa, b2Fixture* fb);
    static Vec2 ManualPoint(const b2Fixture* fa, const b2Fixture* fb);
};

}  // namespace eng
