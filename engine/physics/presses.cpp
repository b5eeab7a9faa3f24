// Presses and the point queries: a primary press is turned into a world point and reaches the
// one collider drawn in front there; OverlapPoint lists every collider under a point.
#include "engine/physics/physics_internal.h"

#include <climits>

#include "engine/input/input.h"

namespace eng {

namespace {

// The highest drawing order of the active, enabled drawers on `o`; false when it draws nothing.
bool HighestDrawOrder(const GameObject& o, int& order) {
    bool found = false;
    for (const auto& c : o.components()) {
        int k = 0;
        if (!c || !c->isActiveAndEnabled() || !c->DrawOrder(k)) continue;
        order = found ? std::max(order, k) : k;
        found = true;
    }
    return found;
}

// Where a collider is drawn, compared front first: nearer the camera (lower z), then a higher
// drawing order, then created later.
struct Rank {
    float z = 0.f;
    int64_t order = 0;  // below every int when the collider draws nothing
    uint32_t serial = 0;
    bool InFrontOf(const Rank& o) const {
        if (z != o.z) return z < o.z;
        if (order != o.order) return order > o.order;
        return serial > o.serial;
    }
};

Rank RankOf(const ColliderRecord& cr) {
    Rank r;
    r.z = cr.object->transform().position().z;
    r.serial = cr.serial;
    int order = 0;
    if (HighestDrawOrder(*cr.object, order) ||
        (cr.owner->rb && cr.owner->object != cr.object && HighestDrawOrder(*cr.owner->object, order)))
        r.order = order;
    else
        r.order = static_cast<int64_t>(INT_MIN) - 1;
    return r;
}

// Calls `f` for every live collider under `p`, in creation order, against the poses the code has
// set this frame (even when no step has run since, as in a paused game).
template <class F>
void ForEachColliderAt(PhysicsSystem::Impl& s, Vec2 p, F&& f) {
    s.SyncStructure(0);
    const b2Vec2 point(p.x, p.y);
    // The colliders of one body (a segment's parts) share its pose: worked out once a query.
    const BodyRecord* posed = nullptr;
    b2Transform xf;
    for (auto& rec : s.colliders) {
        ColliderRecord& cr = *rec;
        if (cr.dead || !cr.fixture || !cr.owner->enabled || !s.ObjectActive(cr)) continue;
        if (cr.owner != posed) {
            posed = cr.owner;
            const Pose pose = WorldPose(posed->object->transform());
            xf.Set({pose.position.x, pose.position.y}, pose.degrees * kDegToRad);
        }
        if (cr.fixture->GetShape()->TestPoint(xf, point)) f(cr);
    }
}

}  // namespace

void PhysicsSystem::OnPressPhase(Runtime& rt) {
    const InputSystem* input = rt.GetSubsystem<InputSystem>();
    if (!input || !input->GetButtonDown(PointerButton::Primary) || input->primaryPressClaimed() ||
        input->gameInputBlocked() || !screenToWorld_)
        return;
    const std::optional<Vec2> world = screenToWorld_(input->primaryDownPosition());
    if (!world) return;
    Collider2D* hit = ColliderAtPoint(*world);
    if (const ColliderRecord* cr = hit ? hit->link_.get() : nullptr)
        Impl::ForEachReceiver(*cr, [](Component& c) { c.OnMouseDown(); });
}

std::vector<GameObject*> PhysicsSystem::OverlapPoint(Vec2 p) {
    std::vector<GameObject*> hits;
    if (impl_->world.IsLocked()) return hits;
    auto add = [&](GameObject* o) {
        if (std::find(hits.begin(), hits.end(), o) == hits.end()) hits.push_back(o);
    };
    ForEachColliderAt(*impl_, p, [&](ColliderRecord& cr) {
        add(cr.object);
        if (cr.owner->rb) add(cr.owner->object);
    });
    return hits;
}

Collider2D* PhysicsSystem::ColliderAtPoint(Vec2 p) {
    if (impl_->world.IsLocked()) return nullptr;
    ColliderRecord* front = nullptr;
    Rank frontRank;
    ForEachColliderAt(*impl_, p, [&](ColliderRecord& cr) {
        const Rank r = RankOf(cr);
        if (front && !r.InFrontOf(frontRank)) return;
        front = &cr;
        frontRank = r;
    });
    return front ? front->col : nullptr;
}

}  // namespace eng
