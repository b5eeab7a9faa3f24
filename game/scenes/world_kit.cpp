/*
 * Creates world objects and attaches sprites, colliders and particle systems to them. The Make
 * functions go through MakeObject for parent and position, while the Add functions work on an
 * object the caller already has, so one object can carry several parts. Each returns a reference
 * to what it made or added, for further adjustment.
 */
#include "game/scenes/world_kit.h"

#include <utility>

namespace game::world {

eng::GameObject& MakeObject(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec3 at) {
    eng::GameObject& o = rt.CreateObject(std::move(name), parent);
    // Local to the parent: at (1, 0) under an unrotated, unscaled root at (4, 0) the object stands
    // at x = 5.
    o.transform().SetLocalPosition(at);
    return o;
}

eng::SpriteRenderer& AddSprite(eng::GameObject& o, std::string asset, eng::Vec2 size, int sortingOrder,
                               eng::Color tint) {
    auto& sr = o.AddComponent<eng::SpriteRenderer>();
    sr.sprite = {std::move(asset), size};
    sr.sortingOrder = sortingOrder;
    sr.color = tint;
    return sr;
}

eng::SpriteRenderer& MakeSprite(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec2 at,
                                std::string asset, eng::Vec2 size, int sortingOrder, eng::Color tint) {
    // The 2D position always gets z 0; what draws in front is left to sortingOrder.
    eng::GameObject& o = MakeObject(rt, parent, std::move(name), {at.x, at.y, 0.f});
    return AddSprite(o, std::move(asset), size, sortingOrder, tint);
}

eng::BoxCollider2D& AddBox(eng::GameObject& o, eng::Vec2 size, eng::Vec2 offset, bool trigger) {
    auto& c = o.AddComponent<eng::BoxCollider2D>();
    c.size = size;
    c.offset = offset;
    c.isTrigger = trigger;
    return c;
}

eng::CircleCollider2D& AddCircle(eng::GameObject& o, float radius, eng::Vec2 offset, bool trigger) {
    auto& c = o.AddComponent<eng::CircleCollider2D>();
    c.radius = radius;
    c.offset = offset;
    c.isTrigger = trigger;
    return c;
}

eng::ParticleSystem& MakeParticles(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec2 at,
                                   const ParticleLook& look, int sortingOrder) {
    eng::GameObject& o = MakeObject(rt, parent, std::move(name), {at.x, at.y, 0.f});
    auto& ps = o.AddComponent<eng::ParticleSystem>();
    // The look is copied field by field, so a field added to ParticleLook has no effect until it
    // is assigned here. Later changes to the look do not reach systems already made.
    ps.emissionRate = look.emissionRate;
    ps.startLifetime = look.lifetime;
    ps.startSpeed = look.speed;
    ps.startSize = look.size;
    ps.startColor = look.color;
    ps.gravityModifier = look.gravity;
    ps.spreadDegrees = look.spreadDegrees;
    ps.shapeRadius = look.shapeRadius;
    ps.maxParticles = look.maxParticles;
    ps.simulateInWorldSpace = look.worldSpace;
    ps.sortingOrder = sortingOrder;
    return ps;
}

}  // namespace game::world
