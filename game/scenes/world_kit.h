// Small builders for the scenes' world objects: sprites, colliders, particle effects.
// Positions and sizes are world units (200 px of art per unit, docs/art.md); y grows upward.
#pragma once

#include <string>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace game::world {

// Draw order of the world, lowest first. The rope and the hook (player_templates.h) draw at 5
// and 6, between the course and the player.
namespace layer {
inline constexpr int kBackground = -100;
inline constexpr int kAmbient = -50;     // the camera's dust and motes
inline constexpr int kCoursePost = 1;    // posts and frames
inline constexpr int kHazard = 2;        // saws, spikes, lasers
inline constexpr int kPickup = 3;        // diamonds, the finish line
inline constexpr int kPlayer = 10;       // body 10, rim 11, underglow 12, eyes 13, face 14
inline constexpr int kSparks = 20;       // the colour sparks, over everything
}  // namespace layer

// An object with no components, at a local position.
eng::GameObject& MakeObject(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec3 at = {});

// An object drawing `asset` at `size` world units (at scale 1), centred on it.
eng::SpriteRenderer& MakeSprite(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec2 at,
                                std::string asset, eng::Vec2 size, int sortingOrder,
                                eng::Color tint = eng::Color::White());
eng::SpriteRenderer& AddSprite(eng::GameObject& o, std::string asset, eng::Vec2 size, int sortingOrder,
                               eng::Color tint = eng::Color::White());

eng::BoxCollider2D& AddBox(eng::GameObject& o, eng::Vec2 size, eng::Vec2 offset = {}, bool trigger = false);
eng::CircleCollider2D& AddCircle(eng::GameObject& o, float radius, eng::Vec2 offset = {}, bool trigger = false);

// How a particle effect looks; the fields mean what eng::ParticleSystem's do.
struct ParticleLook {
    float emissionRate = 10.f;  // particles per second
    float lifetime = 2.f;       // seconds
    float speed = 1.f;          // world units per second
    float size = 0.1f;          // world units
    eng::Color color = eng::Color::White();
    float gravity = 0.f;
    float spreadDegrees = 30.f;
    float shapeRadius = 0.f;
    int maxParticles = 100;
    bool worldSpace = false;
};
eng::ParticleSystem& MakeParticles(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec2 at,
                                   const ParticleLook& look, int sortingOrder);

}  // namespace game::world
