// The physics layer against what the game relies on: hinge physics (period, reaction force,
// reconnection), once-only contacts and triggers, presses on rotated and child colliders and on
// the one drawn in front, the frame order, hidden objects, code-moved obstacles against static
// and kinematic bodies, fixed steps and interpolation, determinism.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

namespace {

using eng::BoxCollider2D;
using eng::CircleCollider2D;
using eng::Collision2D;
using eng::GameObject;
using eng::HingeJoint2D;
using eng::Rigidbody2D;
using eng::Vec2;
using BodyType = eng::Rigidbody2D::BodyType;

constexpr float kPi = 3.14159265358979323846f;
constexpr double kFrame = 1.0 / 60.0;

// Counts the events its object receives and notes them, in order, in a shared journal.
struct Recorder : eng::ComponentOf<Recorder> {
    static constexpr std::string_view kTypeName = "Recorder";
    std::vector<std::string>* journal = nullptr;
    int collisions = 0, triggers = 0, presses = 0;
    GameObject* lastOther = nullptr;
    Vec2 lastPoint{};

    void Note(const std::string& what) {
        if (journal) journal->push_back(gameObject().name + ":" + what);
    }
    void OnCollisionEnter2D(const Collision2D& c) override {
        ++collisions;
        lastOther = c.other.get();
        lastPoint = c.point;
        Note("contact");
    }
    void OnTriggerEnter2D(GameObject& other) override {
        ++triggers;
        lastOther = &other;
        Note("trigger");
    }
    void OnMouseDown() override {
        ++presses;
        Note("press");
    }
    void Update() override { Note("update"); }
};

class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        eng::Log::SetEcho(false);
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&physics);
        physics.SetScreenToWorld([](Vec2 s) { return std::optional<Vec2>(s); });  // screen = world
    }

    void Frames(int n, double seconds = kFrame) {
        for (int i = 0; i < n; ++i) rt.Frame(seconds);
    }

    GameObject& Make(const std::string& name, Vec2 at, float degrees = 0.f, GameObject* parent = nullptr) {
        GameObject& o = rt.CreateObject(name, parent);
        o.transform().SetPosition({at.x, at.y, 0.f});
        o.transform().SetRotation(degrees);
        return o;
    }
    Rigidbody2D& Body(GameObject& o, BodyType type, float mass = 1.f) {
        auto& rb = o.AddComponent<Rigidbody2D>();
        rb.bodyType = type;
        rb.mass = mass;
        return rb;
    }
    BoxCollider2D& Box(GameObject& o, Vec2 size, bool trigger = false) {
        auto& b = o.AddComponent<BoxCollider2D>();
        b.size = size;
        b.isTrigger = trigger;
        return b;
    }
    Recorder& Record(GameObject& o) {
        auto& r = o.AddComponent<Recorder>();
        r.journal = &journal;
        return r;
    }
    // A press that goes down in the next frame and up in the one after.
    void Press(Vec2 world) {
        input.QueueButton(eng::PointerButton::Primary, true, world);
        Frames(1);
        input.QueueButton(eng::PointerButton::Primary, false, world);
        Frames(1);
    }
    static Vec2 Pos(const GameObject& o) {
        const eng::Vec3 p = o.transform().position();
        return {p.x, p.y};
    }

    eng::Runtime rt;
    eng::InputSystem input;
    eng::PhysicsSystem physics;
    std::vector<std::string> journal;
};

// ---------------------------------------------------------------------------------------------
// Hinges

struct Pendulum {
    GameObject* pivot;
    GameObject* bob;
    Rigidbody2D* bobBody;
    HingeJoint2D* hinge;
};

// A static pivot at (0, 5) holding a small disc `length` away at `degrees` from the vertical.
Pendulum MakePendulum(eng::Runtime& rt, float length, float degrees, float mass = 1.f) {
    Pendulum p;
    p.pivot = &rt.CreateObject("pivot");
    p.pivot->transform().SetPosition({0.f, 5.f, 0.f});
    p.pivot->AddComponent<Rigidbody2D>().bodyType = BodyType::Static;
    p.hinge = &p.pivot->AddComponent<HingeJoint2D>();
    const float a = degrees * kPi / 180.f;
    p.bob = &rt.CreateObject("bob");
    p.bob->transform().SetPosition({length * std::sin(a), 5.f - length * std::cos(a), 0.f});
    p.bobBody = &p.bob->AddComponent<Rigidbody2D>();
    p.bobBody->mass = mass;
    p.bob->AddComponent<CircleCollider2D>().radius = 0.1f;
    p.hinge->SetConnectedBody(p.bobBody);
    return p;
}

using HingeTest = PhysicsTest;

float Distance(const GameObject& a, const GameObject& b) {
    const eng::Vec3 d = a.transform().position() - b.transform().position();
    return std::sqrt(d.x * d.x + d.y * d.y);
}

TEST_F(HingeTest, PendulumSwingsWithThePeriodOfItsLengthAtAnyFrameRate) {
    const float expected = 2.f * kPi * std::sqrt(2.f / 9.81f);
    Vec2 after900Steps[2];
    const double frameTimes[2] = {1.0 / 60.0, 1.0 / 144.0};
    for (int run = 0; run < 2; ++run) {
        eng::Runtime local;
        eng::PhysicsSystem sys;
        local.AddSubsystem(&sys);
        const Pendulum p = MakePendulum(local, 2.f, 5.f);
        // Upward crossings of the vertical, interpolated within the step.
        std::vector<double> crossings;
        float lastX = Pos(*p.bob).x;
        while (sys.stepCount() < 900) {
            const uint64_t before = sys.stepCount();
            local.Frame(frameTimes[run]);
            if (sys.stepCount() == before) continue;
            const float x = Pos(*p.bob).x;
            if (lastX < 0.f && x >= 0.f)
                crossings.push_back((static_cast<double>(sys.stepCount()) - x / (x - lastX)) / 60.0);
            lastX = x;
            EXPECT_NEAR(Distance(*p.bob, *p.pivot), 2.f, 0.01f) << "the hinge is a rigid link";
        }
        after900Steps[run] = Pos(*p.bob);
        ASSERT_GE(crossings.size(), 4u);
        const double period = (crossings[3] - crossings[0]) / 3.0;
        EXPECT_NEAR(period, expected, 0.02 * expected);
    }
    // The same steps whatever the refresh rate: bit-identical positions.
    EXPECT_EQ(after900Steps[0].x, after900Steps[1].x);
    EXPECT_EQ(after900Steps[0].y, after900Steps[1].y);
}

TEST_F(HingeTest, ReactionForceOfARestingBodyIsItsWeight) {
    struct Case {
        float mass, gravityScale;
    };
    for (const Case c : {Case{1.f, 1.f}, Case{3.f, 2.f}}) {
        Pendulum p = MakePendulum(rt, 2.f, 0.f, c.mass);
        p.bobBody->gravityScale = c.gravityScale;
        Frames(60);
        const Vec2 f = p.hinge->reactionForce();
        const float weight = c.mass * c.gravityScale * 9.81f;
        EXPECT_NEAR(f.x, 0.f, 1e-3f * weight) << "mass " << c.mass;
        EXPECT_NEAR(f.y, weight, 5e-3f * weight) << "mass " << c.mass << ": the joint holds the body up";
        rt.Destroy(*p.pivot);
        rt.Destroy(*p.bob);
        Frames(1);
    }
}

TEST_F(HingeTest, ReconnectingHoldsTheNewBodyAndFreesTheOldOne) {
    Pendulum p = MakePendulum(rt, 1.f, 0.f);
    GameObject& other = Make("other", {3.f, 3.f});
    auto& otherBody = Body(other, BodyType::Dynamic);
    other.AddComponent<CircleCollider2D>().radius = 0.1f;
    Frames(30);
    EXPECT_NEAR(Distance(*p.bob, *p.pivot), 1.f, 0.01f);
    EXPECT_LT(Pos(other).y, 2.f) << "not connected yet: it falls";

    p.hinge->SetConnectedBody(&otherBody);
    const float held = Distance(other, *p.pivot);
    const float bobY = Pos(*p.bob).y;
    Frames(60);
    EXPECT_NEAR(Distance(other, *p.pivot), held, 0.02f) << "held at the distance of the moment of connection";
    EXPECT_LT(Pos(*p.bob).y, bobY - 3.f) << "the old body falls free";

    p.hinge->SetConnectedBody(nullptr);
    const float otherY = Pos(other).y;
    Frames(90);
    EXPECT_LT(Pos(other).y, otherY - 3.f) << "let go";
    EXPECT_EQ(p.hinge->reactionForce(), (Vec2{0.f, 0.f}));
}

// ---------------------------------------------------------------------------------------------
// Contacts, triggers, presses

TEST_F(PhysicsTest, ContactThenPressThenUpdateInOneFrame) {
    GameObject& ground = Make("ground", {0.f, 0.f});
    Box(ground, {10.f, 1.f});
    Record(ground);
    GameObject& crate = Make("crate", {0.f, 0.9f});  // sinks 0.4 into the ground
    Body(crate, BodyType::Dynamic);
    Box(crate, {1.f, 1.f});
    Recorder& crateRec = Record(crate);
    input.QueueButton(eng::PointerButton::Primary, true, {0.f, 1.2f});
    Frames(1);
    // Both sides of the contact (the older collider's object first), the press, then the updates.
    EXPECT_EQ(journal, (std::vector<std::string>{"ground:contact", "crate:contact", "crate:press", "ground:update",
                                                 "crate:update"}));
    EXPECT_EQ(crateRec.lastOther, &ground);
    EXPECT_NEAR(crateRec.lastPoint.y, 0.45f, 0.1f) << "a point where the boxes meet";
    Frames(30);
    EXPECT_EQ(crateRec.collisions, 1) << "resting contact does not begin again";
}

// The rope's set-up: a kinematic hook whose child box is a trigger moved and resized every frame.
struct RopeBox : eng::ComponentOf<RopeBox> {
    static constexpr std::string_view kTypeName = "RopeBox";
    GameObject* box = nullptr;
    int frame = 0;
    void Update() override {
        ++frame;
        const float x = box->transform().position().x;
        box->transform().SetPosition({x, 0.1f * static_cast<float>(frame % 2), 0.f});
        box->transform().SetRotation(static_cast<float>(frame % 3));
        box->GetComponent<BoxCollider2D>()->SetSize({0.7f, 3.f + 0.1f * static_cast<float>(frame % 2)});
    }
};

TEST_F(PhysicsTest, TriggerEnteredOnceReportsOnceThoughRebuiltEveryFrame) {
    GameObject& hook = Make("hook", {0.f, 0.f});
    Body(hook, BodyType::Kinematic);
    Recorder& hookRec = Record(hook);
    GameObject& box = Make("box", {0.f, 0.f}, 0.f, &hook);
    Box(box, {0.7f, 3.f}, true);
    Recorder& boxRec = Record(box);
    hook.AddComponent<RopeBox>().box = &box;
    GameObject& ball = Make("ball", {0.f, 4.f});
    Body(ball, BodyType::Dynamic);
    ball.AddComponent<CircleCollider2D>().radius = 0.2f;
    Recorder& ballRec = Record(ball);

    Frames(90);  // falls through the box and far below it
    ASSERT_LT(Pos(ball).y, -5.f);
    EXPECT_EQ(ballRec.triggers, 1);
    EXPECT_EQ(ballRec.lastOther, &hook) << "the other object is the box's body object";
    EXPECT_EQ(boxRec.triggers, 1);
    EXPECT_EQ(hookRec.triggers, 1) << "the body's object hears of its child's trigger";
    EXPECT_EQ(ballRec.collisions + boxRec.collisions, 0);

    // A press on the child's box reaches the box and its body's object, once each.
    Press({0.f, -1.2f});
    EXPECT_EQ(boxRec.presses, 1);
    EXPECT_EQ(hookRec.presses, 1);
    EXPECT_EQ(physics.OverlapPoint({0.f, 0.f}), (std::vector<GameObject*>{&box, &hook}));
}

// A trigger on a kinematic body (or reshaped on a static one) stays out of Box2D's broad-phase and
// is tested against the dynamic bodies by the layer: it must keep Box2D's rules for sensors.
TEST_F(PhysicsTest, TriggerOnANonDynamicBodyMeetsDynamicBodiesByBox2DsRules) {
    GameObject& floor = Make("floor", {0.f, -0.5f});
    Box(floor, {20.f, 1.f});
    GameObject& resting = Make("resting", {0.f, 0.25f});
    Body(resting, BodyType::Dynamic);
    Box(resting, {0.5f, 0.5f});
    Recorder& restingRec = Record(resting);

    // A kinematic carrier drifts a child trigger over a body asleep on the floor, away and back.
    GameObject& carrier = Make("carrier", {-4.f, 0.f});
    Body(carrier, BodyType::Kinematic);
    GameObject& gem = rt.CreateObject("gem", &carrier);
    gem.transform().SetLocalPosition({0.f, 0.5f, 0.f});
    Box(gem, {0.6f, 0.6f}, true);
    Recorder& gemRec = Record(gem);
    Frames(120);
    ASSERT_EQ(restingRec.triggers, 0);
    const int landed = restingRec.collisions;  // on the floor
    auto drift = [&](float to, int frames) {
        const float from = Pos(carrier).x;
        for (int i = 1; i <= frames; ++i) {
            carrier.transform().SetPosition({from + (to - from) * static_cast<float>(i) / frames, 0.f, 0.f});
            Frames(1);
        }
    };
    drift(4.f, 60);
    EXPECT_EQ(restingRec.triggers, 1) << "a sleeping body meets a moving trigger";
    EXPECT_EQ(gemRec.triggers, 1);
    EXPECT_EQ(restingRec.lastOther, &carrier);
    drift(0.f, 30);
    EXPECT_EQ(restingRec.triggers, 2);
    EXPECT_EQ(restingRec.collisions, landed) << "a trigger pushes nothing";

    // Its collider goes while the body is inside, and another comes in its place: a new pair.
    gem.DestroyComponent(*gem.GetComponent<BoxCollider2D>());
    Frames(2);
    Box(gem, {0.6f, 0.6f}, true);
    Frames(2);
    EXPECT_EQ(restingRec.triggers, 3);

    // Made dynamic, the carrier's trigger is in the broad-phase; kinematic again, out of it. The
    // body inside all along begins no new touch.
    Rigidbody2D& carried = *carrier.GetComponent<Rigidbody2D>();
    carried.gravityScale = 0.f;
    carried.bodyType = BodyType::Dynamic;
    Frames(2);
    carried.bodyType = BodyType::Kinematic;
    carried.SetVelocity({0.f, 0.f});
    Frames(2);
    EXPECT_EQ(restingRec.triggers, 3);
    drift(4.f, 30);
    drift(0.f, 30);
    EXPECT_EQ(restingRec.triggers, 4);

    // A body hinged to a static trigger's body is no pair (the joint does not collide its
    // bodies); a free one falling through is; one that goes while inside ends its pair.
    GameObject& pivot = Make("pivot", {10.f, 3.f});
    Body(pivot, BodyType::Static);
    Box(pivot, {3.f, 3.f}, true);
    Recorder& pivotRec = Record(pivot);
    GameObject& bob = Make("bob", {10.5f, 3.f});
    Body(bob, BodyType::Dynamic);
    bob.AddComponent<CircleCollider2D>().radius = 0.2f;
    Recorder& bobRec = Record(bob);
    pivot.AddComponent<HingeJoint2D>().SetConnectedBody(bob.GetComponent<Rigidbody2D>());
    GameObject& ball = Make("ball", {9.5f, 6.f});
    Body(ball, BodyType::Dynamic);
    ball.AddComponent<CircleCollider2D>().radius = 0.2f;
    Recorder& ballRec = Record(ball);
    Frames(40);
    EXPECT_EQ(bobRec.triggers, 0);
    EXPECT_EQ(ballRec.triggers, 1);
    EXPECT_EQ(pivotRec.triggers, 1);
    rt.Destroy(bob);
    Frames(2);
    EXPECT_EQ(pivotRec.triggers, 1);

    // A static body's trigger reshaped at every frame (a rope's tap box) leaves the broad-phase
    // and still reports a body falling through it once.
    GameObject& hook = Make("hook", {20.f, 0.f});
    Body(hook, BodyType::Static);
    GameObject& tapBox = Make("tapBox", {20.f, 0.f}, 0.f, &hook);
    Box(tapBox, {0.7f, 3.f}, true);
    hook.AddComponent<RopeBox>().box = &tapBox;
    GameObject& drop = Make("drop", {20.f, 4.f});
    Body(drop, BodyType::Dynamic);
    drop.AddComponent<CircleCollider2D>().radius = 0.2f;
    Recorder& dropRec = Record(drop);
    Frames(90);
    EXPECT_LT(Pos(drop).y, -5.f);
    EXPECT_EQ(dropRec.triggers, 1);
}

TEST_F(PhysicsTest, PressOnARotatedBoxHitsInsideAndMissesOutside) {
    const Vec2 centre{3.f, 1.f};
    GameObject& plank = Make("plank", centre, 30.f);
    Box(plank, {2.f, 1.f}, /*trigger=*/true);  // triggers are pressed too
    Recorder& rec = Record(plank);
    struct Case {
        Vec2 local;  // in the plank's frame: half extents 1 × 0.5
        bool hit;
    };
    const Case cases[] = {
        {{0.f, 0.f}, true},      {{0.95f, 0.45f}, true},  {{-0.95f, -0.45f}, true}, {{0.95f, -0.45f}, true},
        {{1.05f, 0.f}, false},   {{0.f, 0.55f}, false},   {{-1.05f, 0.3f}, false},
        {{0.9f, -0.7f}, false},  // inside the unrotated box's reach, outside the rotated one
    };
    const float c = std::cos(30.f * kPi / 180.f), s = std::sin(30.f * kPi / 180.f);
    for (const Case& k : cases) {
        const Vec2 world{centre.x + c * k.local.x - s * k.local.y, centre.y + s * k.local.x + c * k.local.y};
        const int before = rec.presses;
        Press(world);
        EXPECT_EQ(rec.presses - before, k.hit ? 1 : 0) << "local (" << k.local.x << ", " << k.local.y << ")";
    }
}

// Stands in for a renderer: draws nothing, reports its drawing order.
struct Drawer : eng::ComponentOf<Drawer> {
    static constexpr std::string_view kTypeName = "Drawer";
    int order = 0;
    bool DrawOrder(int& o) const override {
        o = order;
        return true;
    }
};

TEST_F(PhysicsTest, PressReachesTheOneColliderDrawnInFront) {
    // Two unit boxes over the pressed point, made in this order; nullopt: draws nothing.
    struct Side {
        float z = 0.f;
        std::optional<int> order;
        bool drawerEnabled = true;
    };
    struct Case {
        const char* what;
        Side first, second;
        bool secondWins;
    };
    const Case cases[] = {
        {"neither draws: the one made last", {}, {}, true},
        {"the same order: the one made last", {0.f, 4}, {0.f, 4}, true},
        {"one that draws is in front of one that does not", {0.f, -50}, {}, false},
        {"a higher drawing order", {0.f, 3}, {0.f, 1}, false},
        {"nearer the camera, whatever the order", {0.f, 9}, {-1.f, 0}, true},
        {"a disabled renderer draws nothing", {0.f, 1}, {0.f, 5, false}, false},
    };
    float x = 0.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        x += 10.f;  // each case in a place of its own
        GameObject* made[2] = {};
        Recorder* recs[2] = {};
        const Side* sides[2] = {&c.first, &c.second};
        for (int i = 0; i < 2; ++i) {
            made[i] = &Make(i == 0 ? "first" : "second", {x, 0.f});
            made[i]->transform().SetPosition({x, 0.f, sides[i]->z});
            Box(*made[i], {1.f, 1.f}, /*trigger=*/true);
            recs[i] = &Record(*made[i]);
            if (sides[i]->order) {
                auto& d = made[i]->AddComponent<Drawer>();
                d.order = *sides[i]->order;
                d.SetEnabled(sides[i]->drawerEnabled);
            }
        }
        const int winner = c.secondWins ? 1 : 0;
        EXPECT_EQ(physics.ColliderAtPoint({x + 0.2f, 0.1f}), made[winner]->GetComponent<BoxCollider2D>());
        Press({x + 0.2f, 0.1f});
        EXPECT_EQ(recs[winner]->presses, 1);
        EXPECT_EQ(recs[1 - winner]->presses, 0);
    }
    EXPECT_EQ(physics.ColliderAtPoint({-5.f, 0.f}), nullptr);
}

TEST_F(PhysicsTest, ABodysChildBoxIsDrawnAsItsBodyAndPressesReachBoth) {
    // The rope's shape: a body that draws, its child box that does not, over a box drawn a
    // little lower that was made later.
    GameObject& hook = Make("hook", {0.f, 0.f});
    Body(hook, BodyType::Static);
    hook.AddComponent<Drawer>().order = 5;
    Recorder& hookRec = Record(hook);
    GameObject& box = Make("box", {0.f, 0.f}, 0.f, &hook);
    Box(box, {0.7f, 3.f}, true);
    Recorder& boxRec = Record(box);
    GameObject& post = Make("post", {0.f, 0.5f});
    Box(post, {0.3f, 3.f});
    post.AddComponent<Drawer>().order = 4;
    Recorder& postRec = Record(post);

    Press({0.f, 0.5f});
    EXPECT_EQ(boxRec.presses, 1);
    EXPECT_EQ(hookRec.presses, 1);
    EXPECT_EQ(postRec.presses, 0);
}

TEST_F(PhysicsTest, HiddenObjectNeitherCollidesNorIsPressedAndLosesItsJoint) {
    GameObject& ground = Make("ground", {0.f, 0.f});
    Box(ground, {10.f, 1.f});
    Recorder& groundRec = Record(ground);
    GameObject& ball = Make("ball", {0.f, 2.f});
    Body(ball, BodyType::Dynamic);
    ball.AddComponent<CircleCollider2D>().radius = 0.25f;
    Recorder& ballRec = Record(ball);
    ground.SetActive(false);
    Press({0.f, 0.f});
    Frames(70);
    EXPECT_LT(Pos(ball).y, -3.f) << "fell through the hidden ground";
    EXPECT_EQ(groundRec.presses, 0);
    EXPECT_EQ(ballRec.collisions, 0);

    // Shown again it collides and is pressed.
    ball.transform().SetPosition({0.f, 2.f, 0.f});
    ground.SetActive(true);
    Frames(60);
    EXPECT_NEAR(Pos(ball).y, 0.75f, 0.05f) << "rests on the ground";
    EXPECT_EQ(ballRec.collisions, 1);
    Press({2.f, 0.f});
    EXPECT_EQ(groundRec.presses, 1);

    // A hidden dynamic body stays put and lets go of its joint; shown, it hangs again.
    GameObject& pivot = Make("pivot", {5.f, 5.f});
    Body(pivot, BodyType::Static);
    auto& hinge = pivot.AddComponent<HingeJoint2D>();
    GameObject& bob = Make("bob", {5.f, 4.f});
    hinge.SetConnectedBody(&Body(bob, BodyType::Dynamic));
    Frames(10);
    EXPECT_GT(hinge.reactionForce().y, 9.f);
    bob.SetActive(false);
    Frames(30);
    EXPECT_EQ(hinge.reactionForce(), (Vec2{0.f, 0.f}));
    EXPECT_EQ(Pos(bob).y, 4.f);
    bob.SetActive(true);
    Frames(30);
    EXPECT_NEAR(Pos(bob).y, 4.f, 0.01f);
    EXPECT_GT(hinge.reactionForce().y, 9.f);
}

// Oscillates along x between -1 and 1.5 at 3 units/s, and turns back on touching an "Object".
struct Shuttle : eng::ComponentOf<Shuttle> {
    static constexpr std::string_view kTypeName = "Shuttle";
    float direction = 1.f;
    int contacts = 0;
    void Update() override {
        eng::Vec3 p = transform().position();
        if ((direction > 0.f && p.x >= 1.5f) || (direction < 0.f && p.x <= -1.f)) {
            direction = -direction;
            return;
        }
        p.x += direction * 3.f * eng::Time::deltaTime();
        transform().SetPosition(p);
    }
    void OnCollisionEnter2D(const Collision2D& c) override {
        if (c.other && c.other->tag == "Object") {
            ++contacts;
            direction = -direction;
        }
    }
};

TEST_F(PhysicsTest, ObstacleMovedByCodeReportsTouchingAStaticOrKinematicObject) {
    enum class Kind { StaticCollider, Kinematic, FullKinematic };
    struct Case {
        Kind obstacle, wall;
        int touches;  // in 120 frames
    };
    const Case cases[] = {
        {Kind::FullKinematic, Kind::StaticCollider, 2},
        {Kind::FullKinematic, Kind::Kinematic, 2},
        {Kind::StaticCollider, Kind::FullKinematic, 2},  // either side may ask for it
        {Kind::Kinematic, Kind::StaticCollider, 0},      // as Box2D: kinematic bodies touch dynamic ones only
    };
    auto setUp = [&](GameObject& o, Kind k) {
        if (k == Kind::StaticCollider) return;
        auto& body = Body(o, BodyType::Kinematic);
        body.useFullKinematicContacts = k == Kind::FullKinematic;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "obstacle " << static_cast<int>(k.obstacle) << ", wall "
                                        << static_cast<int>(k.wall));
        GameObject& wall = Make("wall", {1.8f, 0.f});
        wall.tag = "Object";
        setUp(wall, k.wall);
        Box(wall, {0.5f, 2.f});
        Recorder& wallRec = Record(wall);
        GameObject& obstacle = Make("obstacle", {0.f, 0.f});
        setUp(obstacle, k.obstacle);
        Box(obstacle, {1.f, 1.f});
        auto& shuttle = obstacle.AddComponent<Shuttle>();

        // Touches at x = 1.05 (frame 21), turns back to -1, touches again near frame 104.
        Frames(40);
        EXPECT_EQ(shuttle.contacts, k.touches ? 1 : 0);
        if (k.touches) {
            EXPECT_LT(obstacle.transform().position().x, 1.f) << "turned back at the touch";
            EXPECT_EQ(wallRec.lastOther, &obstacle);
            EXPECT_NEAR(wallRec.lastPoint.x, 1.55f, 0.1f);
        }
        Frames(80);
        EXPECT_EQ(shuttle.contacts, k.touches) << "once per touch";
        EXPECT_EQ(wallRec.collisions, k.touches);
        rt.Destroy(wall);
        rt.Destroy(obstacle);
        Frames(1);
    }
}

// Moves its object by a fixed step a frame, as a drifting course moves its segments.
struct Drifter : eng::ComponentOf<Drifter> {
    static constexpr std::string_view kTypeName = "Drifter";
    Vec2 step{};
    void Update() override {
        const eng::Vec3 p = transform().position();
        transform().SetPosition({p.x + step.x, p.y + step.y, p.z});
    }
};

// A segment (an ordinary kinematic body whose parts are child colliders) meets a resting block
// that wants full contacts: after drifting many box margins, after a part grows in place, after a
// jump, and after a part is moved under another body.
TEST_F(PhysicsTest, DriftingSegmentsPartsMeetAFullContactBlockWhereverTheyAre) {
    enum class Change { Drift, Grow, Jump, Reparent };
    struct Case {
        Change change;
        const char* what;
    };
    const Case cases[] = {
        {Change::Drift, "drifts 6 units into it"},
        {Change::Grow, "a resting part grows into it"},
        {Change::Jump, "the segment jumps beside it"},
        {Change::Reparent, "a part moves under a body beside it"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GameObject& block = Make("block", {6.f, 0.f});
        block.tag = "Object";
        Body(block, BodyType::Kinematic).useFullKinematicContacts = true;
        Box(block, {0.4f, 0.4f});
        Recorder& blockRec = Record(block);

        GameObject& segment = Make("segment", {0.f, 0.f});
        Body(segment, BodyType::Kinematic);
        GameObject& post = Make("post", {0.f, 1.5f}, 0.f, &segment);
        Box(post, {0.2f, 1.f});
        GameObject& part = Make("part", {0.f, 0.f}, 0.f, &segment);
        BoxCollider2D& partBox = Box(part, {0.4f, 0.4f});
        GameObject& other = Make("other", {5.f, 0.f});
        Body(other, BodyType::Kinematic);
        Frames(2);

        int frames = 2;
        switch (k.change) {
            case Change::Drift:  // 0.02 a frame: its boxes are made again every 25 frames or so
                segment.AddComponent<Drifter>().step = {0.02f, 0.f};
                frames = 300;
                break;
            case Change::Grow:  // from beyond the neighbour boxes' margins
                segment.transform().SetPosition({4.f, 0.f, 0.f});
                Frames(3);
                partBox.size = {4.f, 0.4f};  // reaches x = 6 - 0.2
                break;
            case Change::Jump:
                segment.transform().SetPosition({5.7f, 0.f, 0.f});
                break;
            case Change::Reparent:
                part.transform().SetParent(&other, false);  // at (5, 0) now
                partBox.size = {2.f, 0.4f};  // reaches x = 6
                break;
        }
        Frames(frames);
        EXPECT_EQ(blockRec.collisions, 1);
        EXPECT_EQ(blockRec.lastOther, k.change == Change::Reparent ? &other : &segment);
        for (GameObject* o : {&block, &segment, &other}) rt.Destroy(*o);
        Frames(1);
    }
}

// A body given later to an object takes the colliders already below it, which until then had
// static bodies of their own: the crate lands on the floor on its child's box.
TEST_F(PhysicsTest, ABodyAddedAboveExistingCollidersTakesThem) {
    GameObject& floor = Make("floor", {0.f, -1.f});
    Box(floor, {10.f, 1.f});
    GameObject& crate = Make("crate", {0.f, 2.f});
    GameObject& side = Make("side", {0.f, 2.f}, 0.f, &crate);
    Box(side, {1.f, 1.f});
    Frames(3);
    Body(crate, BodyType::Dynamic);
    Frames(120);
    EXPECT_NEAR(Pos(crate).y, 0.f, 0.05f) << "resting on the floor (top at -0.5) on its box";
}

// Tears the world apart from inside a contact handler: destroys and moves the other object,
// hides itself, re-joints, queries the world and loads the scene again.
struct Wrecker : eng::ComponentOf<Wrecker> {
    static constexpr std::string_view kTypeName = "Wrecker";
    int* hits = nullptr;
    HingeJoint2D* hinge = nullptr;
    Rigidbody2D* spare = nullptr;
    void OnCollisionEnter2D(const Collision2D& c) override {
        ++*hits;
        if (GameObject* o = c.other.get()) {
            runtime().Destroy(*o);
            o->transform().SetPosition({0.f, -50.f, 0.f});
        }
        gameObject().SetActive(false);
        hinge->SetConnectedBody(spare);
        runtime().GetSubsystem<eng::PhysicsSystem>()->OverlapPoint({0.f, 0.f});
        runtime().LoadScene("arena");
    }
};

TEST_F(PhysicsTest, HandlersMayDestroyMoveHideRejointAndLoadAScene) {
    int hits = 0;
    rt.RegisterScene("arena", 1, [&](eng::Runtime& r) {
        GameObject& ground = r.CreateObject("ground");
        ground.AddComponent<BoxCollider2D>().size = {10.f, 1.f};
        GameObject& pivot = r.CreateObject("pivot");
        pivot.transform().SetPosition({3.f, 3.f, 0.f});
        pivot.AddComponent<Rigidbody2D>().bodyType = BodyType::Static;
        auto& hinge = pivot.AddComponent<HingeJoint2D>();
        GameObject& ball = r.CreateObject("ball");
        ball.transform().SetPosition({0.f, 1.2f, 0.f});
        auto& ballBody = ball.AddComponent<Rigidbody2D>();
        ball.AddComponent<CircleCollider2D>().radius = 0.3f;
        hinge.SetConnectedBody(&ballBody);
        GameObject& spare = r.CreateObject("spare");
        spare.transform().SetPosition({3.f, 2.f, 0.f});
        auto& w = ball.AddComponent<Wrecker>();
        w.hits = &hits;
        w.hinge = &hinge;
        w.spare = &spare.AddComponent<Rigidbody2D>();
    });
    ASSERT_TRUE(rt.LoadSceneNow("arena"));
    Frames(200);
    EXPECT_GE(hits, 5) << "every reload falls and lands again";
}

// ---------------------------------------------------------------------------------------------
// Moves by code, fixed steps, interpolation

struct Pusher : eng::ComponentOf<Pusher> {
    static constexpr std::string_view kTypeName = "Pusher";
    void Update() override {
        eng::Vec3 p = transform().position();
        p.x += 3.f * eng::Time::deltaTime();
        transform().SetPosition(p);
    }
};

TEST_F(PhysicsTest, KinematicBodyMovedByCodePushesAtItsOwnSpeed) {
    physics.SetGravity({0.f, 0.f});
    GameObject& paddle = Make("paddle", {0.f, 0.f});
    Body(paddle, BodyType::Kinematic);
    Box(paddle, {0.5f, 2.f});
    paddle.AddComponent<Pusher>();
    GameObject& crate = Make("crate", {1.f, 0.f});
    auto& crateBody = Body(crate, BodyType::Dynamic);
    Box(crate, {0.5f, 0.5f});
    auto& paddleBody = *paddle.GetComponent<Rigidbody2D>();
    // 30 fps: two steps per frame, the move is spread over both.
    for (int i = 0; i < 30; ++i) {
        Frames(1, 1.0 / 30.0);
        EXPECT_GT(Pos(crate).x - paddleBody.position().x, 0.5f - 0.01f) << "never driven into the paddle";
    }
    EXPECT_NEAR(crateBody.velocity().x, 3.f, 0.01f) << "carried along, not flung";
    // The move made in a frame's update is travelled in the next frame's steps.
    paddle.GetComponent<Pusher>()->SetEnabled(false);
    Frames(1, 1.0 / 30.0);
    EXPECT_NEAR(paddleBody.position().x, 3.f, 1e-4f) << "the body went where the code put it";
}

TEST_F(PhysicsTest, DynamicBodyPlacedByCodeKeepsItsVelocity) {
    physics.SetGravity({0.f, 0.f});
    GameObject& ball = Make("ball", {0.f, 0.f});
    auto& body = Body(ball, BodyType::Dynamic);
    ball.AddComponent<CircleCollider2D>();
    body.SetVelocity({2.f, 0.f});
    Frames(10);
    ball.transform().SetPosition({-5.f, 1.f, 0.f});
    Frames(1);
    EXPECT_NEAR(body.velocity().x, 2.f, 1e-5f);
    EXPECT_NEAR(Pos(ball).x, -5.f + 2.f / 60.f, 1e-4f);
    EXPECT_NEAR(Pos(ball).y, 1.f, 1e-5f);
}

// Sets its object's position every frame to where it already is, as a pinned hook does.
struct Pin : eng::ComponentOf<Pin> {
    static constexpr std::string_view kTypeName = "Pin";
    void Update() override { transform().SetPosition(transform().position()); }
};

TEST_F(PhysicsTest, FixedStepsAreCappedStopWhenPausedAndAreDrawnInterpolated) {
    GameObject& ball = Make("ball", {0.f, 10.f});
    Body(ball, BodyType::Dynamic);
    ball.AddComponent<CircleCollider2D>();
    struct Case {
        double frameSeconds;
        float timeScale;
        uint64_t steps;
    };
    for (const Case c : {Case{0.2, 1.f, 4u}, Case{1.0 / 60.0, 0.f, 0u}, Case{1.0 / 30.0, 1.f, 2u},
                         Case{1.0 / 120.0, 1.f, 0u}, Case{1.0 / 120.0, 1.f, 1u}, Case{1.0 / 60.0, 0.5f, 0u},
                         Case{1.0 / 60.0, 0.5f, 1u}}) {
        rt.SetTimeScale(c.timeScale);
        const uint64_t before = physics.stepCount();
        rt.Frame(c.frameSeconds);
        EXPECT_EQ(physics.stepCount() - before, c.steps) << c.frameSeconds << " s at scale " << c.timeScale;
    }
    rt.SetTimeScale(1.f);

    // Half a step into the next one, a body is drawn halfway between its last two poses: on its
    // own, and under a parent that code touches every frame without moving it.
    GameObject& pin = Make("pin", {2.f, 3.f}, 90.f);
    pin.AddComponent<Pin>();
    GameObject& hung = Make("hung", {2.f, 10.f}, 0.f, &pin);
    Body(hung, BodyType::Dynamic);
    hung.AddComponent<CircleCollider2D>();
    for (GameObject* o : {&ball, &hung}) {
        Frames(1);
        const float y1 = Pos(*o).y;
        Frames(1);
        const float y2 = Pos(*o).y;
        rt.Frame(1.0 / 120.0);
        ASSERT_EQ(Pos(*o).y, y2) << "no step in half a step's time";
        EXPECT_NEAR(o->transform().drawMatrix().ty, 0.5f * (y1 + y2), 1e-4f) << o->name;
        EXPECT_NEAR(o->transform().drawMatrix().tx, 2.f * (o == &hung), 1e-4f) << o->name;
        rt.Frame(1.0 / 120.0);  // back on the step grid
    }
}

TEST_F(PhysicsTest, NotANumberIsRefusedAndTheWorldGoesOn) {
    const float nan = std::nanf("");
    GameObject& ball = Make("ball", {0.f, 5.f});
    auto& body = Body(ball, BodyType::Dynamic);
    ball.AddComponent<CircleCollider2D>().radius = 0.2f;
    GameObject& odd = Make("odd", {3.f, 0.f});
    Box(odd, {nan, 1.f});
    Frames(5);
    ball.transform().SetPosition({nan, 1.f, 0.f});  // a direction of zero length, normalised
    body.SetVelocity({nan, 0.f});
    Frames(5);
    EXPECT_TRUE(std::isfinite(body.position().x) && std::isfinite(body.position().y)) << "kept its last pose";
    ball.transform().SetPosition({0.f, 5.f, 0.f});
    Frames(30);
    EXPECT_NEAR(body.position().x, 0.f, 1e-5f);
    EXPECT_LT(body.position().y, 4.f) << "simulated again";
}

// ---------------------------------------------------------------------------------------------
// Determinism

// Eats coins, pushes things about on presses.
struct Kicker : eng::ComponentOf<Kicker> {
    static constexpr std::string_view kTypeName = "Kicker";
    void OnMouseDown() override { gameObject().GetComponent<Rigidbody2D>()->SetVelocity({4.f, 6.f}); }
    void OnTriggerEnter2D(GameObject& other) override {
        if (other.tag == "Coin") runtime().Destroy(other);
    }
};

struct Orbiter : eng::ComponentOf<Orbiter> {
    static constexpr std::string_view kTypeName = "Orbiter";
    void Update() override {
        const float a = static_cast<float>(eng::Time::time()) * 1.3f;
        transform().SetPosition({4.f + 2.f * std::cos(a), 1.f + 2.f * std::sin(a), 0.f});
        transform().SetRotation(transform().rotation() + 100.f * eng::Time::deltaTime());
    }
};

uint64_t RunScripted() {
    eng::Runtime rt;
    eng::InputSystem input;
    eng::PhysicsSystem physics;
    rt.AddSubsystem(&input);
    rt.AddSubsystem(&physics);
    physics.SetScreenToWorld([](Vec2 s) { return std::optional<Vec2>(s); });
    std::vector<GameObject*> watched;
    auto make = [&](const char* name, Vec2 at) -> GameObject& {
        GameObject& o = rt.CreateObject(name);
        o.transform().SetPosition({at.x, at.y, 0.f});
        watched.push_back(&o);
        return o;
    };
    GameObject& ground = make("ground", {0.f, -2.f});
    ground.AddComponent<BoxCollider2D>().size = {30.f, 1.f};
    ground.tag = "Object";
    for (int i = 0; i < 6; ++i) {
        GameObject& crate = make("crate", {-4.f + 1.1f * static_cast<float>(i), 1.f + 0.3f * static_cast<float>(i)});
        crate.AddComponent<Rigidbody2D>().mass = 0.5f + 0.25f * static_cast<float>(i);
        crate.AddComponent<BoxCollider2D>().size = {0.8f, 0.8f};
        crate.AddComponent<Kicker>();
    }
    GameObject& pivot = make("pivot", {-6.f, 4.f});
    pivot.AddComponent<Rigidbody2D>().bodyType = BodyType::Kinematic;
    GameObject& bob = make("bob", {-4.5f, 3.f});
    auto& bobBody = bob.AddComponent<Rigidbody2D>();
    bob.AddComponent<CircleCollider2D>().radius = 0.3f;
    bob.AddComponent<Kicker>();
    pivot.AddComponent<HingeJoint2D>().SetConnectedBody(&bobBody);
    for (int i = 0; i < 3; ++i) {
        GameObject& spinner = make("spinner", {4.f, 1.f});
        auto& spinnerBody = spinner.AddComponent<Rigidbody2D>();
        spinnerBody.bodyType = BodyType::Kinematic;
        spinnerBody.useFullKinematicContacts = true;
        spinner.AddComponent<BoxCollider2D>().size = {1.5f, 0.3f};
        spinner.AddComponent<Orbiter>();
    }
    for (int i = 0; i < 4; ++i) {
        GameObject& coin = rt.CreateObject("coin");
        coin.tag = "Coin";
        coin.transform().SetPosition({-3.f + 1.5f * static_cast<float>(i), -1.f, 0.f});
        coin.AddComponent<CircleCollider2D>().isTrigger = true;
    }

    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the bits of every pose
    auto mix = [&](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xffu)) * 1099511628211ull;
    };
    for (int frame = 1; frame <= 600; ++frame) {
        if (frame % 50 == 10)
            input.QueueButton(eng::PointerButton::Primary, true, {-4.f + 1.1f * static_cast<float>(frame / 50 % 6), -1.1f});
        if (frame % 50 == 11) input.QueueButton(eng::PointerButton::Primary, false, {0.f, 0.f});
        rt.Frame(frame % 3 == 0 ? 1.0 / 144.0 : 1.0 / 50.0);
        for (GameObject* o : watched) {
            mix(o->transform().position().x);
            mix(o->transform().position().y);
            mix(o->transform().rotation());
        }
    }
    return hash;
}

// The hash is pinned, not only compared between two runs: a change that moves any pose by one
// bit (an order of bodies, a step, an interpolation) shows here, as it would in every dump.
TEST(PhysicsDeterminism, SameScriptGivesTheSameHash) {
    eng::Log::SetEcho(false);
    constexpr uint64_t kExpected = 2797648195098322150ull;  // the same in the release and sanitizer builds
    const uint64_t first = RunScripted();
    EXPECT_EQ(RunScripted(), first);
    EXPECT_EQ(first, kExpected);
}

}  // namespace
