// Presses and the point query: a primary press is turned into a world point and delivered to
// the colliders under it.
#include "engine/physics/physics_internal.h"

#include "engine/input/input.h"

namespace eng {

void PhysicsSystem::OnPressPhase(Runtime& rt) {
    const InputSystem* input = rt.GetSubsystem<InputSystem>();
    if (!input || !input->GetButtonDown(PointerButton::Primary) || !screenToWorld_) return;
    const std::optional<Vec2> world = screenToWorld_(input->primaryDownPosition());
    if (!world) return;
    for (GameObject* o : OverlapPoint(*world)) DeliverTo(*o, [](Component& c) { c.OnMouseDown(); });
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

}  // namespace eng
