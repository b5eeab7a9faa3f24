// The frame loop's boundaries that game rules rely on, the object model and routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"

namespace {

using eng::Component;
using eng::GameObject;
using eng::Ref;
using eng::Runtime;

std::vector<std::string> g_events;

// Records its lifecycle calls into g_events as "name:Call".
class Probe : public eng::ComponentOf<Probe> {
public:
    static constexpr std::string_view kTypeName = "Probe";
    std::string label = "probe";
    Ref<GameObject> target;  // some reference, for the clone tests
    void Awake() override { g_events.push_back(label + ":Awake"); }
    void Start() override { g_events.push_back(label + ":Start"); }
    void Update() override { g_events.push_back(label + ":Update"); }
    void OnDestroy() override { g_events.push_back(label + ":OnDestroy"); }
    void OnMouseDown() override { g_events.push_back(label + ":Press"); }
    void OnTriggerEnter2D(GameObject&) override { g_events.push_back(label + ":Trigger"); }
    void OnApplicationQuit() override { g_events.push_back(label + ":Quit"); }
};

// Stands in for the physics layer: delivers a trigger in the physics phase and a press in the
// press phase, to every Probe.
class FakePhysics : public eng::Subsystem {
public:
    void OnPhysicsPhase(Runtime& rt) override {
        rt.ForEachObject([&](GameObject& o) {
            if (auto* p = o.GetComponent<Probe>()) p->OnTriggerEnter2D(o);
        });
    }
    void OnPressPhase(Runtime& rt) override {
        rt.ForEachObject([&](GameObject& o) {
            if (auto* p = o.GetComponent<Probe>()) p->OnMouseDown();
        });
    }
};

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        eng::Log::SetEcho(false);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.Frame(1.0 / 60.0);
    }
    Probe& MakeProbe(const std::string& label, GameObject* parent = nullptr) {
        GameObject& o = rt.CreateObject(label, parent);
        Probe& p = o.AddComponent<Probe>();
        p.label = label;
        return p;
    }
    Runtime rt;
};

TEST_F(RuntimeTest, ContactsComeBeforePressesBeforeUpdatesBeforeRoutines) {
    FakePhysics physics;
    rt.AddSubsystem(&physics);
    Probe& p = MakeProbe("a");
    p.gameObject().StartRoutine([]() -> eng::Routine {
        for (;;) {
            co_await eng::NextFrame();
            g_events.push_back("a:Routine");
        }
    }());
    g_events.clear();
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a:Start", "a:Trigger", "a:Press", "a:Update", "a:Routine"}));
    rt.RemoveSubsystem(&physics);
}


struct Spawner : eng::ComponentOf<Spawner> {
    static constexpr std::string_view kTypeName = "Spawner";
    Ref<GameObject> prefab;
    bool done = false;
    void Update() override {
        g_events.push_back("spawner:Update");
        if (done) return;
        done = true;
        GameObject& c = runtime().Clone(*prefab, {1, 2, 0}, 0);
        g_events.push_back("cloned " + c.name);
    }
};

TEST_F(RuntimeTest, UpdatesRunInCreationOrderAndACloneStartsNextFrame) {
    MakeProbe("first");
    GameObject& tmpl = rt.CreateTemplate("Hook");
    tmpl.AddComponent<Probe>().label = "clone";
    auto& spawner = rt.CreateObject("spawner").AddComponent<Spawner>();
    spawner.prefab = &tmpl;
    MakeProbe("last");
    g_events.clear();
    Step();
    // The clone awakes inside the call, but neither starts nor updates in the frame that made it.
    EXPECT_EQ(g_events, (std::vector<std::string>{"first:Start", "last:Start", "first:Update", "spawner:Update",
                                                  "clone:Awake", "cloned Hook(Clone)", "last:Update"}));
    g_events.clear();
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"clone:Start", "first:Update", "spawner:Update", "last:Update",
                                                  "clone:Update"}));
    // A template never takes part in the frame itself.
    EXPECT_EQ(rt.CountComponents<Probe>(), 3);
}


// A sweep looks for the dying in the update lists from the oldest of them on: whatever mix of
// old and new objects goes (a clone's parts among them), every survivor still updates, once, in
// creation order, and none that went does.
TEST_F(RuntimeTest, ASweepOfOldAndNewObjectsLeavesTheRestUpdatingInCreationOrder) {
    GameObject& tmpl = rt.CreateTemplate("T");
    tmpl.AddComponent<Probe>().label = "t";
    std::vector<GameObject*> objects;
    for (const char* label : {"a", "b", "c", "d"}) objects.push_back(&MakeProbe(label).gameObject());
    GameObject& clone = rt.Clone(tmpl, {}, 0.f);
    MakeProbe("e");
    Step();
    rt.Destroy(*objects[1]);  // b, between old survivors
    rt.Destroy(clone);        // the clone, made after d
    Step();                   // both go at this frame's end
    rt.Destroy(*objects[3]);  // d, alone: nothing older is looked at
    Step();
    g_events.clear();
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a:Update", "c:Update", "e:Update"}));
}

struct Killer : eng::ComponentOf<Killer> {
    static constexpr std::string_view kTypeName = "Killer";
    Ref<GameObject> victim;
    bool sawAliveAfterDestroy = false;
    void Update() override {
        if (!victim) return;
        runtime().Destroy(*victim);
        sawAliveAfterDestroy = static_cast<bool>(victim);  // still there until the sweep
    }
};

TEST_F(RuntimeTest, DestroyTakesEffectAtTheEndOfTheFrameChildrenIncluded) {
    Probe& parent = MakeProbe("parent");
    Probe& child = MakeProbe("child", &parent.gameObject());
    Ref<GameObject> parentRef = &parent.gameObject();
    Ref<Probe> childRef = &child;
    auto& killer = rt.CreateObject("killer").AddComponent<Killer>();
    killer.victim = parentRef;
    Step();
    EXPECT_TRUE(killer.sawAliveAfterDestroy);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(rt.CountComponents<Probe>(), 0);
    // The slot is reused by a new object, and old references still read as null.
    MakeProbe("newcomer");
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
}

TEST_F(RuntimeTest, DelayedDestroyCountsGameTime) {
    GameObject& o = rt.CreateObject("coin");
    Ref<GameObject> ref = &o;
    rt.Destroy(o, 1.5);
    Step(89);
    EXPECT_TRUE(ref);
    rt.SetTimeScale(0.f);
    Step(200);  // a paused game keeps it
    EXPECT_TRUE(ref);
    rt.SetTimeScale(1.f);
    Step(1);
    EXPECT_FALSE(ref) << "1.5 s of game time at 60 fps is 90 frames";
}


struct Chaos : eng::ComponentOf<Chaos> {
    static constexpr std::string_view kTypeName = "Chaos";
    void Update() override {
        // Destroy itself and every other object, and create new ones, mid-loop.
        std::vector<GameObject*> all;
        runtime().ForEachObject([&](GameObject& o) { all.push_back(&o); });
        for (GameObject* o : all) runtime().Destroy(*o);
        runtime().CreateObject("fresh").AddComponent<Probe>().label = "fresh";
    }
    void OnDestroy() override { runtime().CreateObject("fromOnDestroy"); }
};

TEST_F(RuntimeTest, DestroyingAndCreatingInsideHandlersIsSafe) {
    for (int i = 0; i < 5; ++i) rt.CreateObject("c").AddComponent<Chaos>();
    MakeProbe("bystander");
    Step();
    // The bystander still updated in the frame (destruction is at its end); its OnDestroy ran.
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "bystander:Update"), g_events.end());
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "bystander:OnDestroy"), g_events.end());
    EXPECT_NE(rt.Find("fromOnDestroy"), nullptr);
    EXPECT_EQ(rt.CountComponents<Chaos>(), 0);
}

TEST_F(RuntimeTest, CloneRemapsReferencesInsideTheTemplateOnly) {
    GameObject& outside = rt.CreateObject("outside");
    GameObject& tmpl = rt.CreateTemplate("Trap");
    GameObject& tmplChild = rt.CreateObject("Blade", &tmpl);
    tmplChild.transform().SetLocalPosition({0, 2, 0});
    Probe& inner = tmpl.AddComponent<Probe>();
    inner.target = &tmplChild;
    Probe& outer = tmplChild.AddComponent<Probe>();
    outer.target = &outside;

    GameObject& clone = rt.Clone(tmpl, {10, 0, 0}, 90);
    GameObject* cloneChild = clone.transform().GetChild(0);
    ASSERT_NE(cloneChild, nullptr);
    EXPECT_EQ(clone.GetComponent<Probe>()->target.get(), cloneChild);
    EXPECT_EQ(cloneChild->GetComponent<Probe>()->target.get(), &outside);
    EXPECT_EQ(cloneChild->path(), "Trap(Clone)/Blade");
    // The child keeps its local offset, rotated with the clone: (0, 2) turned 90° is (-2, 0).
    EXPECT_NEAR(cloneChild->transform().position().x, 8.f, 1e-5f);
    EXPECT_NEAR(cloneChild->transform().position().y, 0.f, 1e-5f);
}


struct Loader : eng::ComponentOf<Loader> {
    static constexpr std::string_view kTypeName = "Loader";
    static inline bool oldSceneSeenAfterLoadCall = false;  // the loader itself is gone by the check
    void Update() override {
        runtime().LoadScene("B");
        oldSceneSeenAfterLoadCall = runtime().Find("inA") != nullptr;  // the old scene is still there
    }
};

TEST_F(RuntimeTest, SceneLoadHappensAtTheEndOfTheFrameAndKeepsKeptObjects) {
    int builtA = 0, builtB = 0;
    rt.RegisterScene("A", 0, [&](Runtime& r) {
        ++builtA;
        r.CreateObject("inA");
    });
    rt.RegisterScene("B", 1, [&](Runtime& r) {
        ++builtB;
        r.CreateObject("inB").AddComponent<Probe>().label = "b";
    });
    ASSERT_TRUE(rt.LoadSceneNow("A"));
    GameObject& keeper = rt.CreateObject("keeper");
    rt.KeepAcrossLoads(keeper);

    auto& loader = rt.CreateObject("loader").AddComponent<Loader>();
    Ref<Loader> loaderRef = &loader;
    g_events.clear();
    Step();
    EXPECT_TRUE(Loader::oldSceneSeenAfterLoadCall);
    EXPECT_FALSE(loaderRef);
    EXPECT_EQ(rt.activeSceneName(), "B");
    EXPECT_EQ(builtB, 1);
    EXPECT_EQ(rt.Find("inA"), nullptr);
    EXPECT_NE(rt.Find("keeper"), nullptr);
    // The new scene awoke at the load; it starts and updates from the next frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"b:Awake"}));
    Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"b:Awake", "b:Start", "b:Update"}));
    (void)builtA;
}

// Counts the frames drawn.
class Drawer : public eng::Subsystem {
public:
    void OnDraw(Runtime&) override { ++draws; }
    int draws = 0;
};

struct Holder : eng::ComponentOf<Holder> {
    static constexpr std::string_view kTypeName = "Holder";
    int holdFor = 0;  // frames
    void Update() override {
        if (holdFor > 0 && holdFor--) runtime().HoldPicture();
    }
};

TEST_F(RuntimeTest, TheLoadFrameAndFramesAComponentHoldsBackAreNotDrawn) {
    Drawer drawer;
    rt.AddSubsystem(&drawer);
    rt.RegisterScene("A", 0, [](Runtime& r) { r.CreateObject("holder").AddComponent<Holder>().holdFor = 2; });
    auto frame = [&] {
        rt.Frame(1.0 / 60.0, true);
        return !rt.pictureHeld();
    };
    EXPECT_TRUE(frame());
    rt.LoadScene("A");
    EXPECT_FALSE(frame()) << "the load frame shows a scene that has not started";
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
    EXPECT_TRUE(frame());
    EXPECT_EQ(drawer.draws, 2);
    rt.RemoveSubsystem(&drawer);
}


struct Configured : eng::ComponentOf<Configured> {
    static constexpr std::string_view kTypeName = "Configured";
    int value = 0;
    int seenInAwake = -1;
    void Awake() override { seenInAwake = value; }
};

TEST_F(RuntimeTest, SceneBuildAwakesAfterTheBuilderSetFieldsAndInactiveObjectsWait) {
    Configured* active = nullptr;
    Configured* hidden = nullptr;
    rt.RegisterScene("S", 0, [&](Runtime& r) {
        active = &r.CreateObject("active").AddComponent<Configured>();
        active->value = 7;  // set after AddComponent, as a scene builder does
        GameObject& panel = r.CreateObject("panel");
        hidden = &panel.AddComponent<Configured>();
        hidden->value = 3;
        panel.SetActive(false);
    });
    rt.LoadSceneNow("S");
    EXPECT_EQ(active->seenInAwake, 7);
    EXPECT_EQ(hidden->seenInAwake, -1);  // an inactive object awakes when first shown
    rt.Find("active");
    hidden->gameObject().SetActive(true);
    EXPECT_EQ(hidden->seenInAwake, 3);
}


struct Waiter : eng::ComponentOf<Waiter> {
    static constexpr std::string_view kTypeName = "Waiter";
    std::vector<uint64_t> marks;
    eng::Routine Run() {
        marks.push_back(eng::Time::frameCount());  // the first step runs inside the start call
        co_await eng::NextFrame();
        marks.push_back(eng::Time::frameCount());
        co_await eng::WaitForSeconds(1.0);
        marks.push_back(eng::Time::frameCount());
        co_await eng::WaitForSecondsRealtime(0.5);
        marks.push_back(eng::Time::frameCount());
    }
};

TEST_F(RuntimeTest, RoutinesWaitInGameTimeRealTimeAndFrames) {
    auto& w = rt.CreateObject("w").AddComponent<Waiter>();
    Step(1);  // frame 1
    w.StartRoutine(w.Run());
    EXPECT_EQ(w.marks, (std::vector<uint64_t>{1}));
    Step(1);  // frame 2
    EXPECT_EQ(w.marks, (std::vector<uint64_t>{1, 2}));
    rt.SetTimeScale(0.5f);  // 1 s of game time now takes 120 frames
    Step(119);
    EXPECT_EQ(w.marks.size(), 2u);
    Step(1);
    EXPECT_EQ(w.marks.back(), 122u);
    rt.SetTimeScale(0.f);  // real-time waits ignore the pause: 30 frames
    Step(30);
    EXPECT_EQ(w.marks, (std::vector<uint64_t>{1, 2, 122, 152}));
    EXPECT_EQ(rt.routineCount(), 0u);
}

TEST_F(RuntimeTest, GameTimeWaitNeverEndsWhilePaused) {
    GameObject& o = rt.CreateObject("o");
    bool done = false;
    o.StartRoutine([](bool& flag) -> eng::Routine {
        co_await eng::WaitForSeconds(0.1);
        flag = true;
    }(done));
    rt.SetTimeScale(0.f);
    Step(1000);
    EXPECT_FALSE(done);
    rt.SetTimeScale(1.f);
    Step(6);
    EXPECT_TRUE(done);
}


struct Ticker : eng::ComponentOf<Ticker> {
    static constexpr std::string_view kTypeName = "Ticker";
    int* ticks = nullptr;
    eng::Routine Tick() {
        for (;;) {
            co_await eng::NextFrame();
            ++*ticks;
        }
    }
};

TEST_F(RuntimeTest, RoutinesEndWithTheirObjectOrComponent) {
    int a = 0, b = 0, c = 0;
    auto& ta = rt.CreateObject("a").AddComponent<Ticker>();
    ta.ticks = &a;
    ta.StartRoutine(ta.Tick());
    auto& tb = rt.CreateObject("b").AddComponent<Ticker>();
    tb.ticks = &b;
    tb.StartRoutine(tb.Tick());
    // c's routine runs on another object (as a manager runs a routine of the controller's).
    GameObject& host = rt.CreateObject("host");
    auto& tc = rt.CreateObject("c").AddComponent<Ticker>();
    tc.ticks = &c;
    host.StartRoutine(tc.Tick());
    Step(2);
    EXPECT_EQ(a + b + c, 6);
    ta.gameObject().SetActive(false);  // deactivation ends it for good
    rt.Destroy(tb.gameObject());
    rt.Destroy(tc.gameObject());  // its component goes: the routine on `host` must end too
    Step(3);
    ta.gameObject().SetActive(true);
    Step(3);
    EXPECT_EQ(a, 2);
    // Destruction is at the end of the frame: the routines still resume once in that frame.
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 3);
    EXPECT_EQ(rt.routineCount(), 0u);
}

TEST_F(RuntimeTest, QuitReachesActiveComponents) {
    MakeProbe("on");
    Probe& off = MakeProbe("off");
    off.gameObject().SetActive(false);
    g_events.clear();
    rt.NotifyQuit();
    EXPECT_EQ(g_events, (std::vector<std::string>{"on:Quit"}));
}

TEST(Transform, ParentRotationAndScaleCompose) {
    Runtime rt;
    GameObject& parent = rt.CreateObject("p");
    parent.transform().SetLocalPosition({1, 1, 0});
    parent.transform().SetLocalRotation(90);
    parent.transform().SetLocalScale({2, 2, 1});
    GameObject& child = rt.CreateObject("c", &parent);
    child.transform().SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(child.transform().position().x, 1.f, 1e-5f);
    EXPECT_NEAR(child.transform().position().y, 3.f, 1e-5f);
    EXPECT_NEAR(child.transform().rotation(), 90.f, 1e-4f);
    child.transform().SetPosition({5, 5, 0});
    EXPECT_NEAR(child.transform().position().x, 5.f, 1e-5f);
    EXPECT_NEAR(child.transform().position().y, 5.f, 1e-5f);
    // Re-parenting keeps the world pose.
    child.transform().SetParent(nullptr);
    EXPECT_NEAR(child.transform().position().x, 5.f, 1e-5f);
    EXPECT_NEAR(child.transform().rotation(), 90.f, 1e-4f);
    EXPECT_NEAR(child.transform().localScale().x, 2.f, 1e-5f);
    // An ancestor's change moves the child's version, so physics sees it.
    GameObject& g = rt.CreateObject("g", &parent);
    const uint64_t before = g.transform().version();
    parent.transform().SetLocalPosition({0, 0, 0});
    EXPECT_GT(g.transform().version(), before);
}

// World and drawn matrices are kept between reads (and a rotation's cosine and sine with them):
// after any change in the chain they must equal those of a chain built fresh with the new pose.
TEST(Transform, KeptMatricesFollowEveryChangeInTheChain) {
    Runtime rt;
    auto chain = [&](eng::Vec3 rootAt, float middleTurn, float leafTurn) {
        GameObject& root = rt.CreateObject("root");
        root.transform().SetLocalPosition(rootAt);
        GameObject& middle = rt.CreateObject("middle", &root);
        middle.transform().SetLocalPosition({1, 0, 0});
        middle.transform().SetLocalRotation(middleTurn);
        GameObject& leaf = rt.CreateObject("leaf", &middle);
        leaf.transform().SetLocalPosition({0, 2, 0});
        leaf.transform().SetLocalRotation(leafTurn);
        return &leaf;
    };
    auto same = [](const eng::Transform::Matrix& a, const eng::Transform::Matrix& b) {
        return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty && a.z == b.z;
    };
    GameObject* leaf = chain({0, 0, 0}, 30.f, 10.f);
    eng::Transform& middle = leaf->transform().parent()->transform();
    eng::Transform& root = middle.parent()->transform();
    (void)leaf->transform().worldMatrix();  // everything kept from here on

    middle.SetLocalRotation(45.f);  // the leaf's drawn matrix first: its parent's kept turn is stale
    root.SetLocalPosition({3, -1, 0});
    const GameObject* fresh = chain({3, -1, 0}, 45.f, 10.f);
    EXPECT_TRUE(same(leaf->transform().drawMatrix(), fresh->transform().worldMatrix()));
    EXPECT_TRUE(same(leaf->transform().worldMatrix(), fresh->transform().worldMatrix()));
    EXPECT_EQ(leaf->transform().position(), fresh->transform().position());

    // A draw offset turning the leaf draws it as the turned pose would be.
    leaf->transform().SetDrawOffset({0, 0}, -10.f);
    EXPECT_TRUE(same(leaf->transform().drawMatrix(), chain({3, -1, 0}, 45.f, 0.f)->transform().worldMatrix()));
    leaf->transform().SetDrawOffset({0, 0}, 5.f);
    EXPECT_TRUE(same(leaf->transform().drawMatrix(), chain({3, -1, 0}, 45.f, 15.f)->transform().worldMatrix()));

    // World rotations come out in [0, 360).
    const struct { float local, world; } turns[] = {{0.f, 45.f}, {314.5f, 359.5f}, {315.f, 0.f}, {370.f, 55.f}, {-100.f, 305.f}};
    for (const auto& t : turns) {
        leaf->transform().SetLocalRotation(t.local);
        EXPECT_EQ(leaf->transform().rotation(), t.world) << t.local;
    }
    // Rotate is SetRotation(rotation() + degrees), to the bit.
    GameObject* twin = chain({3, -1, 0}, 45.f, leaf->transform().localRotation());
    for (float d : {0.5f, -720.25f, 359.75f, 1e-3f}) {
        leaf->transform().Rotate(d);
        twin->transform().SetRotation(twin->transform().rotation() + d);
        EXPECT_EQ(leaf->transform().localRotation(), twin->transform().localRotation()) << d;
    }
}

TEST(Random, RangesAndDeterminism) {
    eng::Random::Seed(42);
    std::vector<int> first;
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = eng::Random::Range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);  // b is excluded
        sawLow |= v == 0;
        sawHigh |= v == 4;
        if (i < 8) first.push_back(v);
        const float f = eng::Random::Range(-1.f, 1.f);
        ASSERT_GE(f, -1.f);
        ASSERT_LE(f, 1.f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(eng::Random::Range(3, 3), 3);
    EXPECT_EQ(eng::Random::Range(3, 1), 3);
    eng::Random::Seed(42);
    std::vector<int> again;
    for (int i = 0; i < 8; ++i) {
        again.push_back(eng::Random::Range(0, 5));
        eng::Random::Range(-1.f, 1.f);
    }
    EXPECT_EQ(first, again);
    // Our own mapping: these values hold on every standard library.
    eng::Random::Seed(1);
    std::vector<int> golden;
    for (int i = 0; i < 6; ++i) golden.push_back(eng::Random::Range(0, 1000));
    EXPECT_EQ(golden, (std::vector<int>{394, 331, 147, 248, 166, 974}));
}

}  // namespace
