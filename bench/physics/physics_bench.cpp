// One fixed step of a game-sized world: 46 bodies (a player hanging from 2 hinges on kinematic
// hooks, 10 crates at rest, 20 obstacles moved by code every step — oscillating, orbiting,
// spinning —, 10 diamond triggers, ground and walls tagged "Object"), through the engine layer and
// on raw Box2D driven the same way.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHOOKRUN_BUILD_BENCH=ON
//   build-bench/bench/physics/physics_bench
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"

namespace {

using eng::GameObject;
using eng::Rigidbody2D;
using eng::Vec2;
using BodyType = eng::Rigidbody2D::BodyType;

constexpr float kDt = 1.f / 60.f;
constexpr int kObstacles = 20;
constexpr int kCrates = 10;
constexpr int kCoins = 10;

// Where obstacle i is at time t (seconds): 8 oscillate along x, 6 orbit a point, 6 spin in place.
struct ObstaclePose {
    Vec2 position;
    float degrees;
};
ObstaclePose ObstacleAt(int i, float t) {
    const float x0 = -18.f + 1.9f * static_cast<float>(i);
    const float y0 = 3.f + static_cast<float>(i % 3);
    if (i < 8) return {{x0 + 0.6f * std::sin(2.f * t + static_cast<float>(i)), y0}, 0.f};
    if (i < 14) {
        const float a = 0.9f * t + static_cast<float>(i);
        return {{x0 + 0.7f * std::cos(a), y0 + 0.7f * std::sin(a)}, std::fmod(a * 57.29578f, 360.f)};
    }
    return {{x0, y0}, std::fmod(100.f * t + 10.f * static_cast<float>(i), 360.f)};
}

// --- through the engine ----------------------------------------------------------------------

// The physics phase of a frame that lasted exactly one fixed step.
void OneStepPhase(eng::Runtime& rt, eng::PhysicsSystem& physics) {
    rt.time().deltaTime = kDt;
    rt.time().timeScale = 1.f;
    physics.OnPhysicsPhase(rt);
}

struct Mover : eng::ComponentOf<Mover> {
    static constexpr std::string_view kTypeName = "Mover";
    int index = 0;
    float t = 0.f;
    void Move(float dt) {
        t += dt;
        const ObstaclePose p = ObstacleAt(index, t);
        transform().SetPosition({p.position.x, p.position.y, 0.f});
        transform().SetRotation(p.degrees);
    }
    void Update() override { Move(kDt); }
};

struct Game {
    eng::PhysicsSystem physics;
    eng::Runtime rt;
    std::vector<Mover*> movers;

    Game() {
        eng::Log::SetEcho(false);
        rt.AddSubsystem(&physics);
        auto make = [&](const char* name, Vec2 at) -> GameObject& {
            GameObject& o = rt.CreateObject(name);
            o.transform().SetPosition({at.x, at.y, 0.f});
            return o;
        };
        GameObject& ground = make("ground", {0.f, -6.f});
        ground.tag = "Object";
        ground.AddComponent<eng::BoxCollider2D>().size = {60.f, 1.f};
        for (float x : {-25.f, 25.f}) {
            GameObject& wall = make("wall", {x, 0.f});
            wall.tag = "Object";
            wall.AddComponent<eng::BoxCollider2D>().size = {1.f, 12.f};
        }
        GameObject& player = make("player", {0.f, 6.f});
        player.tag = "Player";
        auto& playerBody = player.AddComponent<Rigidbody2D>();
        player.AddComponent<eng::CircleCollider2D>().radius = 0.4f;
        for (float x : {-3.f, 2.f}) {
            GameObject& hook = make("hook", {x, 9.f});
            hook.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
            hook.AddComponent<eng::CircleCollider2D>().radius = 0.2f;
            hook.AddComponent<eng::HingeJoint2D>().SetConnectedBody(&playerBody);
        }
        player.transform().SetPosition({0.5f, 6.f, 0.f});  // off centre: it keeps swinging
        for (int i = 0; i < kCrates; ++i) {
            GameObject& crate = make("crate", {-10.f + 2.f * static_cast<float>(i), -5.1f});
            crate.AddComponent<Rigidbody2D>();
            crate.AddComponent<eng::BoxCollider2D>().size = {0.8f, 0.8f};
        }
        for (int i = 0; i < kObstacles; ++i) {
            const ObstaclePose p = ObstacleAt(i, 0.f);
            GameObject& o = make("obstacle", p.position);
            auto& body = o.AddComponent<Rigidbody2D>();
            body.bodyType = BodyType::Kinematic;
            body.useFullKinematicContacts = true;  // they turn back on touching walls
            o.AddComponent<eng::BoxCollider2D>().size = {1.2f, 0.3f};
            auto& m = o.AddComponent<Mover>();
            m.index = i;
            movers.push_back(&m);
        }
        for (int i = 0; i < kCoins; ++i) {
            GameObject& coin = make("coin", {-9.f + 2.f * static_cast<float>(i), -1.f});
            auto& c = coin.AddComponent<eng::CircleCollider2D>();
            c.radius = 0.3f;
            c.isTrigger = true;
        }
        for (int i = 0; i < 120; ++i) rt.Frame(kDt);  // settle: crates at rest, player swinging
    }

    void PhysicsPhase() {
        for (Mover* m : movers) m->Move(kDt);
        OneStepPhase(rt, physics);
    }
};

// The physics phase alone: obstacles moved by code, then exactly one fixed step with its sync,
// write-back, contact delivery and interpolation.
void BM_EnginePhysicsPhase(benchmark::State& state) {
    Game g;
    for (auto _ : state) g.PhysicsPhase();
    state.counters["bodies"] = 46;
}
BENCHMARK(BM_EnginePhysicsPhase);

// A whole frame of the runtime (updates of 20 movers, routines, sweep) around that step.
void BM_EngineFrame(benchmark::State& state) {
    Game g;
    for (auto _ : state) g.rt.Frame(kDt);
}
BENCHMARK(BM_EngineFrame);

// --- shaped like the course ------------------------------------------------------------------

// Segments as the course has them: a kinematic body drifting every step and carrying its parts
// on child objects (lethal boxes, posts, a spinning satellite, coin triggers), 12 colliders
// each, some children two levels down. A collider on a child of a moving body needs neither a
// new owner nor a new shape when only the body moved.
struct Course {
    static constexpr int kSegments = 4;
    static constexpr int kPartsPerSegment = 12;
    eng::PhysicsSystem physics;
    eng::Runtime rt;
    std::vector<GameObject*> segments;
    std::vector<GameObject*> spinners;
    float t = 0.f;

    Course() {
        eng::Log::SetEcho(false);
        rt.AddSubsystem(&physics);
        GameObject& player = rt.CreateObject("player");
        player.transform().SetPosition({0.f, 0.f, 0.f});
        player.AddComponent<Rigidbody2D>();
        player.AddComponent<eng::CircleCollider2D>().radius = 0.35f;
        GameObject& hook = rt.CreateObject("hook");
        hook.transform().SetPosition({0.75f, 2.15f, 0.f});
        hook.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
        hook.AddComponent<eng::HingeJoint2D>().SetConnectedBody(player.GetComponent<Rigidbody2D>());
        for (int k = 0; k < kSegments; ++k) {
            GameObject& seg = rt.CreateObject("segment");
            seg.transform().SetPosition({4.f * static_cast<float>(k), 0.f, 0.f});
            seg.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
            segments.push_back(&seg);
            for (const float y : {6.f, -6.f}) {
                GameObject& trap = rt.CreateObject("trap", &seg);
                trap.transform().SetLocalPosition({0.f, y, 0.f});
                trap.AddComponent<eng::BoxCollider2D>().size = {1.2f, 3.f};
                GameObject& post = rt.CreateObject("post", &trap);
                post.transform().SetLocalPosition({0.f, y > 0.f ? -1.8f : 1.8f, 0.f});
                post.AddComponent<eng::BoxCollider2D>().size = {0.2f, 0.6f};
                GameObject& satellite = rt.CreateObject("satellite", &trap);
                satellite.transform().SetLocalPosition({0.9f, 0.f, 0.f});
                satellite.AddComponent<eng::CircleCollider2D>().radius = 0.3f;
                GameObject& spinner = rt.CreateObject("spinner", &trap);
                spinner.AddComponent<eng::BoxCollider2D>().size = {0.8f, 0.1f};
                spinners.push_back(&spinner);
            }
            for (int c = 0; c < kPartsPerSegment - 8; ++c) {
                GameObject& coin = rt.CreateObject("coin", &seg);
                coin.transform().SetLocalPosition({0.f, -1.5f + static_cast<float>(c), 0.f});
                auto& col = coin.AddComponent<eng::CircleCollider2D>();
                col.radius = 0.25f;
                col.isTrigger = true;
            }
        }
        for (int i = 0; i < 60; ++i) Step();
    }

    // One step: every segment drifts, one part in four spins on its own object.
    void Step() {
        t += kDt;
        for (size_t k = 0; k < segments.size(); ++k)
            segments[k]->transform().SetPosition(
                {4.f * static_cast<float>(k) - 0.5f * t, 0.5f * std::sin(t + static_cast<float>(k)), 0.f});
        for (GameObject* s : spinners) s->transform().SetLocalRotation(std::fmod(90.f * t, 360.f));
        OneStepPhase(rt, physics);
    }
};

void BM_EngineCourseStep(benchmark::State& state) {
    Course c;
    for (auto _ : state) c.Step();
    state.counters["colliders"] = 1 + Course::kSegments * Course::kPartsPerSegment;
}
BENCHMARK(BM_EngineCourseStep);

// --- raw Box2D -------------------------------------------------------------------------------

struct Counter : b2ContactListener {
    std::vector<std::pair<b2Fixture*, b2Fixture*>> begun;
    void BeginContact(b2Contact* c) override { begun.emplace_back(c->GetFixtureA(), c->GetFixtureB()); }
};

// The same world on Box2D alone, its kinematic obstacles driven by velocity as a game would.
struct RawGame {
    b2World world{b2Vec2(0.f, -9.81f)};
    Counter counter;
    b2Body* player = nullptr;
    std::vector<b2Body*> obstacles;
    float t = 0.f;

    b2Body* Add(b2BodyType type, Vec2 at, const b2Shape& shape, bool sensor = false) {
        b2BodyDef bd;
        bd.type = type;
        bd.position.Set(at.x, at.y);
        b2Body* b = world.CreateBody(&bd);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.f;
        fd.isSensor = sensor;
        b->CreateFixture(&fd);
        return b;
    }
    b2Body* Box(b2BodyType type, Vec2 at, Vec2 size) {
        b2PolygonShape s;
        s.SetAsBox(size.x / 2, size.y / 2);
        return Add(type, at, s);
    }
    b2Body* Circle(b2BodyType type, Vec2 at, float r, bool sensor = false) {
        b2CircleShape s;
        s.m_radius = r;
        return Add(type, at, s, sensor);
    }

    RawGame() {
        world.SetContactListener(&counter);
        Box(b2_staticBody, {0.f, -6.f}, {60.f, 1.f});
        Box(b2_staticBody, {-25.f, 0.f}, {1.f, 12.f});
        Box(b2_staticBody, {25.f, 0.f}, {1.f, 12.f});
        player = Circle(b2_dynamicBody, {0.5f, 6.f}, 0.4f);
        for (float x : {-3.f, 2.f}) {
            b2Body* hook = Circle(b2_kinematicBody, {x, 9.f}, 0.2f);
            b2RevoluteJointDef jd;
            jd.Initialize(hook, player, hook->GetPosition());
            world.CreateJoint(&jd);
        }
        for (int i = 0; i < kCrates; ++i) Box(b2_dynamicBody, {-10.f + 2.f * static_cast<float>(i), -5.1f}, {0.8f, 0.8f});
        for (int i = 0; i < kObstacles; ++i) {
            const ObstaclePose p = ObstacleAt(i, 0.f);
            b2Body* o = Box(b2_kinematicBody, p.position, {1.2f, 0.3f});
            o->SetTransform(o->GetPosition(), p.degrees / 57.29578f);
            obstacles.push_back(o);
        }
        for (int i = 0; i < kCoins; ++i) Circle(b2_staticBody, {-9.f + 2.f * static_cast<float>(i), -1.f}, 0.3f, true);
        for (int i = 0; i < 120; ++i) Step();
    }

    void Step() {
        t += kDt;
        for (int i = 0; i < kObstacles; ++i) {
            const ObstaclePose p = ObstacleAt(i, t);
            b2Body* o = obstacles[static_cast<size_t>(i)];
            const b2Vec2 d = b2Vec2(p.position.x, p.position.y) - o->GetPosition();
            o->SetLinearVelocity((1.f / kDt) * d);
            o->SetAngularVelocity(std::remainder(p.degrees / 57.29578f - o->GetAngle(), 6.2831853f) / kDt);
        }
        counter.begun.clear();
        world.Step(kDt, 8, 3);
    }
};

void BM_RawBox2DStep(benchmark::State& state) {
    RawGame g;
    for (auto _ : state) {
        g.Step();
        benchmark::DoNotOptimize(g.player->GetPosition());
    }
    state.counters["bodies"] = static_cast<double>(g.world.GetBodyCount());
}
BENCHMARK(BM_RawBox2DStep);

}  // namespace

BENCHMARK_MAIN();
