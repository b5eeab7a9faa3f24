// A game-like world for drawing benchmarks: one full-view background, 300 sprites of the game's
// art (a tenth of them spinning saws), one textured rope and 200 live particles, seen by a camera
// at the game's play zoom. The UI layer's benchmark builds this same world and adds its texts.
#pragma once

#include <vector>

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace bench {

struct RenderBenchWorld {
    std::vector<eng::GameObject*> spinning;  // turn these a little each frame
    eng::ParticleSystem* particles = nullptr;
};

inline RenderBenchWorld BuildRenderBenchWorld(eng::Runtime& rt, int sprites = 300, bool background = true) {
    RenderBenchWorld w;
    eng::Random::Seed(1234);
    eng::GameObject& cam = rt.CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().SetPosition({0.f, 0.f, -10.f});
    cam.AddComponent<eng::Camera>().orthographicSize = 5.6f;  // the play zoom: 11.2 units tall

    if (background) {
        eng::SpriteRenderer& bg = rt.CreateObject("background").AddComponent<eng::SpriteRenderer>();
        bg.sprite = {"panel", {7.f, 11.6f}};  // a little larger than the 6.3 x 11.2 view
        bg.sortingOrder = -100;
    }

    struct Art {
        const char* asset;
        eng::Vec2 size;
    };
    const Art art[] = {{"diamond", {0.45f, 0.45f}}, {"block", {1.2f, 0.6f}},   {"spike_ball", {0.8f, 0.8f}},
                       {"node", {0.25f, 0.25f}},    {"hook", {0.35f, 0.35f}}, {"spike_bar", {2.f, 0.35f}},
                       {"laser_bar", {2.f, 0.3f}},  {"trap_frame", {0.3f, 1.8f}}, {"player_body", {0.9f, 0.9f}}};
    const int artCount = static_cast<int>(sizeof art / sizeof art[0]);
    for (int i = 0; i < sprites; ++i) {
        eng::GameObject& o = rt.CreateObject("sprite");
        o.transform().SetPosition({eng::Random::Range(-3.f, 3.f), eng::Random::Range(-5.4f, 5.4f), 0.f});
        eng::SpriteRenderer& s = o.AddComponent<eng::SpriteRenderer>();
        if (i % 10 == 0) {
            s.sprite = {"saw", {1.f, 1.f}};
            o.transform().SetRotation(eng::Random::Range(0.f, 360.f));
            w.spinning.push_back(&o);
        } else {
            const Art& a = art[i % artCount];
            s.sprite = {a.asset, a.size};
        }
        s.sortingOrder = i % 3;
    }

    eng::LineRenderer& rope = rt.CreateObject("rope").AddComponent<eng::LineRenderer>();
    rope.SetPositionCount(3);
    rope.SetPosition(0, {1.5f, 4.5f, 0.f});
    rope.SetPosition(1, {-0.5f, -1.f, 0.f});
    rope.SetPosition(2, {-0.5f, -1.f, 0.f});
    rope.startWidth = rope.endWidth = 0.08f;
    rope.texture = {"rope", {0.08f, 0.64f}};
    rope.sortingOrder = 5;

    eng::GameObject& fx = rt.CreateObject("particles");
    fx.transform().SetPosition({0.f, -2.f, 0.f});
    eng::ParticleSystem& ps = fx.AddComponent<eng::ParticleSystem>();
    ps.maxParticles = 200;
    ps.emissionRate = 400.f;
    ps.startLifetime = 3.f;
    ps.startSpeed = 2.5f;
    ps.spreadDegrees = 120.f;
    ps.startSize = 0.15f;
    ps.shapeRadius = 1.f;
    ps.gravityModifier = 0.1f;
    ps.startColor = {0.25f, 1.f, 0.93f, 0.8f};
    ps.sortingOrder = 10;
    w.particles = &ps;
    // Fill the cap before measuring.
    for (int f = 0; f < 60 && ps.particleCount() < ps.maxParticles; ++f) rt.Frame(1.0 / 60.0);
    return w;
}

}  // namespace bench
