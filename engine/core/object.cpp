/*
 * Implements the transform hierarchy, component enabling and the attaching of components to
 * objects. A local pose change takes a new stamp from one shared clock; World() compares the
 * largest stamp between an object and its root with the one its cached matrix was built at, and
 * calls Recompose() only when they differ. World-space setters convert into the parent's frame and
 * finish in the local setters. Activation, attachment, destruction and routines are passed on to
 * the Runtime.
 */
#include "engine/core/object.h"

#include <cassert>
#include <cmath>
#include <cstring>

#include "engine/core/runtime.h"

namespace eng {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.f;
// Starts level with a new Transform's version_ of 1, so the first change takes 2 and outranks
// untouched transforms; a worldVersion_ of 0 matches no stamp.
uint64_t g_transformClock = 1;  // single-threaded: the frame loop is the only writer
uint64_t g_hierarchyClock = 1;  // likewise

// 725 gives 5; -90 leaves fmod as -90 and becomes 270.
float NormalizeDegrees(float d) {
    if (d >= 0.f && d < 360.f) return d;  // what fmod would return, bit for bit (-0 included)
    float r = std::fmod(d, 360.f);
    if (r < 0.f) r += 360.f;
    return r;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// detail: resolution behind Ref<T>

namespace detail {
// Read by Ref's copy constructors, which remap ids while it is set; Ref's copy assignment does not
// look at it.
thread_local bool g_cloning = false;

ObjectId IdOf(const GameObject& o) { return o.id_; }
const ObjectTable* TableOf(const GameObject& o) { return o.runtime_; }
const GameObject& OwnerOf(const Component& c) { return *c.owner_; }
uint32_t SlotOf(const Component& c) { return c.slot_; }
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Transform

void Transform::Touched() { version_ = ++g_transformClock; }

uint64_t Transform::hierarchyVersion() { return g_hierarchyClock; }

void Transform::SetLocalPosition(Vec3 p) {
    localPosition_ = p;
    Touched();
}
void Transform::SetLocalRotation(float degrees) {
    localRotation_ = degrees;
    Touched();
}
void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    Touched();
}

namespace {
// The pairs (la, lb) and (lc, ld) are the local x and y axes in the parent's frame: at 90 degrees
// with scale (2, 3) they are (0, 2) and (-3, 0).
Transform::Matrix Compose(const Transform::Matrix& parentM, Vec3 localPosition_, float cs, float sn,
                          Vec3 localScale_) {
    // local = T * R * S
    const float la = cs * localScale_.x, lb = sn * localScale_.x;
    const float lc = -sn * localScale_.y, ld = cs * localScale_.y;
    Transform::Matrix m;
    m.a = parentM.a * la + parentM.c * lb;
    m.b = parentM.b * la + parentM.d * lb;
    m.c = parentM.a * lc + parentM.c * ld;
    m.d = parentM.b * lc + parentM.d * ld;
    const Vec2 t = parentM.Apply({localPosition_.x, localPosition_.y});
    m.tx = t.x;
    m.ty = t.y;
    // Depth stays out of the rotation: parent z 10 and zScale 2 with local z 3 give 16.
    m.z = parentM.z + parentM.zScale * localPosition_.z;
    m.zScale = parentM.zScale * localScale_.z;
    return m;
}

Transform::Matrix Compose(const Transform::Matrix& parentM, Vec3 localPosition_, float rotationDeg, Vec3 localScale_) {
    const float r = rotationDeg * kDegToRad;
    return Compose(parentM, localPosition_, std::cos(r), std::sin(r), localScale_);
}

Vec2 InverseApply(const Transform::Matrix& m, Vec2 world) {
    const float det = m.a * m.d - m.b * m.c;
    if (det == 0.f) return {0.f, 0.f};  // a zero scale collapses the frame: every point maps to the origin
    const float x = world.x - m.tx, y = world.y - m.ty;
    return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det};
}

// Comparing bits lets a NaN match itself, where == would miss the cache each time, and tells -0
// from 0.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
}  // namespace

// The parent's World() refreshes itself first, so the recursion stops at the first ancestor whose
// stamp still holds. The result refers to the cache, which a later recompose overwrites: copy it
// to keep an old pose. Const queries write these fields, so even pose reads belong on one thread.
const Transform::Matrix& Transform::Recompose(uint64_t v) const {
    static const Matrix kIdentity;
    const Matrix& parentM = parentObject_ ? parentObject_->transform_.World() : kIdentity;
    // A drifting object keeps its rotation: its cosine and sine are kept for the same bits.
    if (Bits(localRotation_) != Bits(trigRotation_)) {
        // The initial cache (0 degrees, cosine 1, sine 0) is already valid, so an object left at
        // rotation 0 skips this.
        trigRotation_ = localRotation_;
        const float r = localRotation_ * kDegToRad;
        trigCos_ = std::cos(r);
        trigSin_ = std::sin(r);
    }
    world_ = Compose(parentM, localPosition_, trigCos_, trigSin_, localScale_);
    worldVersion_ = v;
    return world_;
}

// Composed from the root down on each call and never cached: SetDrawOffset() takes no stamp, so a
// cached matrix could not tell that an offset changed, and version() does not report drawing
// offsets as movement.
Transform::Matrix Transform::drawMatrix() const {
    Matrix parentM;
    if (GameObject* p = parent()) parentM = p->transform().drawMatrix();
    const Vec3 pos{localPosition_.x + drawDelta_.x, localPosition_.y + drawDelta_.y, localPosition_.z};
    // Most objects are drawn unturned from their pose: the world matrix's cosine and sine serve.
    const float rotation = localRotation_ + drawDeltaRotation_;
    // Tested against trigRotation_, not localRotation_: the cached pair may predate the latest
    // rotation if World() has not run since.
    if (Bits(rotation) == Bits(trigRotation_)) return Compose(parentM, pos, trigCos_, trigSin_, localScale_);
    return Compose(parentM, pos, rotation, localScale_);
}

Vec3 Transform::position() const {
    const Matrix& m = World();
    return {m.tx, m.ty, m.z};
}

void Transform::SetPosition(Vec3 world) {
    GameObject* p = parent();
    if (!p) {
        SetLocalPosition(world);
        return;
    }
    const Matrix& pm = p->transform().World();
    const Vec2 local = InverseApply(pm, {world.x, world.y});
    // Undoes Compose's depth: world z 16 under parent z 10 and zScale 2 gives 3. A zScale of 0
    // cannot be undone, so the local z is kept.
    const float z = pm.zScale != 0.f ? (world.z - pm.z) / pm.zScale : localPosition_.z;
    SetLocalPosition({local.x, local.y, z});
}

// Adds the angles up the chain instead of reading them from the matrix, so scale, mirrored or
// zero, has no effect on the result.
float Transform::rotation() const {
    float r = localRotation_;
    for (GameObject* p = parent(); p; p = p->transform().parent()) r += p->transform().localRotation_;
    return NormalizeDegrees(r);
}

// The stored angle is not normalized: world 10 under a parent at 350 stores -340, which rotation()
// reads back as 10.
void Transform::SetRotation(float worldDegrees) {
    float parentRot = 0.f;
    for (GameObject* p = parent(); p; p = p->transform().parent()) parentRot += p->transform().localRotation_;
    SetLocalRotation(worldDegrees - parentRot);
}

void Transform::Rotate(float degrees) {
    // Both sums in the order rotation() and SetRotation() add them: the same bits as the pair.
    float world = localRotation_, parents = 0.f;
    for (GameObject* p = parent(); p; p = p->transform().parent()) {
        world += p->transform().localRotation_;
        parents += p->transform().localRotation_;
    }
    SetLocalRotation(NormalizeDegrees(world) + degrees - parents);
}

Vec2 Transform::lossyScale() const {
    Vec2 s{localScale_.x, localScale_.y};
    for (GameObject* p = parent(); p; p = p->transform().parent()) {
        s.x *= p->transform().localScale_.x;
        s.y *= p->transform().localScale_.y;
    }
    return s;
}

Vec2 Transform::TransformPoint(Vec2 local) const { return World().Apply(local); }

Vec2 Transform::InverseTransformPoint(Vec2 world) const { return InverseApply(World(), world); }

// An index in range still gives null if the child's id no longer resolves, so loops must test each
// result.
GameObject* Transform::GetChild(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return owner_->runtime().Resolve(children_[static_cast<size_t>(index)]);
}

GameObject* Transform::Find(std::string_view childName) const {
    for (ObjectId id : children_)
        if (GameObject* c = owner_->runtime().Resolve(id); c && c->name == childName) return c;
    return nullptr;
}

// A root also reports 0, so 0 alone does not mean first child.
int Transform::siblingIndex() const {
    GameObject* p = parent();
    if (!p) return 0;
    const auto& siblings = p->transform().children_;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == owner_->id()) return static_cast<int>(i);
    return 0;
}

void Transform::SetParent(GameObject* newParent, bool worldPositionStays) {
    GameObject* old = parent();
    if (old == newParent) return;
    // A cycle would make every walk to the root, version() included, run forever. The check is an
    // assert, so with NDEBUG the caller must keep this rule.
    for (GameObject* p = newParent; p; p = p->transform().parent())
        assert(p != owner_ && "an object cannot become its own descendant");
    // Read before the links change; afterwards these would be measured under the new parent.
    const Vec3 worldPos = position();
    const float worldRot = rotation();
    const Vec2 worldScale = lossyScale();
    if (old) std::erase(old->transform().children_, owner_->id());
    ++g_hierarchyClock;
    // The id and the pointer must change together, since walks up the hierarchy use only the
    // pointer.
    parent_ = newParent ? newParent->id() : ObjectId{};
    parentObject_ = newParent;
    if (newParent) newParent->transform().children_.push_back(owner_->id());
    // Runs after relinking because both setters convert through the current parent.
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        if (newParent) {
            const Vec2 ps = newParent->transform().lossyScale();
            // World scale 6 under a parent scale of 2 becomes local 3; a zero parent scale leaves
            // the local value alone. The z scale is not converted.
            localScale_.x = ps.x != 0.f ? worldScale.x / ps.x : localScale_.x;
            localScale_.y = ps.y != 0.f ? worldScale.y / ps.y : localScale_.y;
        } else {
            localScale_.x = worldScale.x;
            localScale_.y = worldScale.y;
        }
    }
    // The scale was written directly, and without worldPositionStays nothing has taken a stamp
    // yet; the cached matrix could otherwise pass as current under the new parent.
    Touched();
    owner_->runtime().ActiveChanged(*owner_);
}

// ---------------------------------------------------------------------------------------------
// Component

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

// Must run after a change to any of these inputs, as the frame loop relies on the stored flag.
void Component::RefreshUpdatable() {
    updatable_ = started_ && enabled_ && !dying_ && owner_ && owner_->hierarchyActive_ && !owner_->template_;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Refreshed before the handlers, so the flag already agrees with enabled_ while they run.
    RefreshUpdatable();
    // A component that is unattached, inactive or not yet awoken only records the switch; no
    // handler runs here.
    if (!owner_ || !owner_->activeInHierarchy() || !awoken_) return;
    if (on) {
        OnEnable();
        if (!started_) owner_->runtime().pendingStart_.push_back(this);
    } else {
        OnDisable();
    }
}

void Component::StartRoutine(Routine r) const { owner_->StartRoutine(std::move(r)); }

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::GameObject(Runtime& rt, ObjectId id, std::string objectName)
    : name(std::move(objectName)), runtime_(&rt), id_(id) {
    transform_.owner_ = this;
}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    runtime_->ActiveChanged(*this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    c->type_ = c->Type();
    // A class that derives from a concrete component without ComponentOf<itself> would be
    // cloned, named and found as its base.
    [[maybe_unused]] const Component& attached = *c;  // typeid of a plain reference: no call inside it
    assert((!c->type_ || *c->type_->info == typeid(attached)) && "a concrete component derives from ComponentOf<itself>");
    // The size before the push is the index the component is about to take; component Refs store
    // it to find the component again.
    c->slot_ = static_cast<uint32_t>(components_.size());
    // Taken before the move empties c; the component itself stays at the same address.
    Component& ref = *c;
    components_.push_back(std::move(c));
    runtime_->ComponentAttached(*this, ref);
}

// Only queues the component, which keeps its slot for now, so GetComponent() can still return it
// after this call.
void GameObject::DestroyComponent(Component& c) {
    assert(c.owner_ == this);
    runtime_->pendingComponentDestroy_.push_back(&c);
}

std::string GameObject::path() const {
    if (GameObject* p = transform_.parent()) return p->path() + "/" + name;
    return name;
}

void GameObject::StartRoutine(Routine r) { runtime_->StartRoutine(*this, std::move(r)); }
void GameObject::StopAllRoutines() { runtime_->StopRoutines(*this); }

}  // namespace eng
