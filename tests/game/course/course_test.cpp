// The course generator's placement, draws, end object and clean-up schedule (on a bare segment
// template, so positions are exact), and the hazards and pickups on small physical fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/store.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/course/dynamic_map.h"
#include "game/course/hazards.h"
#include "game/course/main_camera.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"
#include "game/scenes/scenes.h"

namespace game {
namespace {

using eng::Vec3;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kDt = 1.f / 60.f;

// A controller whose fields the tests set (its own step is off), the camera with its shake, and
// a player body tagged "Player" whose thrower is off after start-up, so the tests set its
// position, distance and death flag. Built as a scene, as the game builds its scenes.
class Course : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        rt.SetStore(&store);
        rt.AddSubsystem(&physics);
        rt.RegisterScene("Course", 1, [this](eng::Runtime& r) { Build(r); });
        rt.RegisterScene(kTutorialSceneName, 2, [](eng::Runtime& r) { r.CreateObject("FreshTutorial"); });
        Reload();
    }
    void TearDown() override {
        ThrowHook::Instance = nullptr;
        DynamicMap::Instance = nullptr;
    }
    void Reload() {
        ASSERT_TRUE(rt.LoadSceneNow("Course"));
        Frames(1);
        player->SetEnabled(false);
    }
    virtual void Build(eng::Runtime& r) {
        eng::GameObject& camObj = r.CreateObject("Main Camera");
        camObj.tag = "MainCamera";
        camObj.AddComponent<eng::Camera>().SetScreenSizeForTests(720, 1280);
        camera = &camObj.AddComponent<MainCamera>();

        gm = &r.CreateObject("GameManager").AddComponent<GameManager>();
        gm->SetEnabled(false);
        gm->isMainMenu = false;
        gm->canvasResult = r.CreateObject("canvasResult");
        gm->canvasResult->SetActive(false);
        gm->canvasFinishTutorial = r.CreateObject("canvasFinishTutorial");
        gm->canvasFinishTutorial->SetActive(false);
        gm->tradeDiamond = r.CreateObject("tradeDiamond");

        playerObj = &r.CreateObject("Player");
        playerObj->tag = "Player";
        playerObj->AddComponent<eng::Rigidbody2D>().gravityScale = 0.f;
        playerObj->AddComponent<eng::CircleCollider2D>().radius = 0.24f;
        player = &playerObj->AddComponent<ThrowHook>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kFrame);
    }
    void PlayerAt(float x, float y = 0.f) { playerObj->transform().SetPosition({x, y, 0.f}); }

    // A body that is not the player, floating at `at`.
    void Rock(Vec3 at) {
        eng::GameObject& rock = rt.CreateObject("rock");
        rock.transform().SetPosition(at);
        rock.AddComponent<eng::Rigidbody2D>().gravityScale = 0.f;
        rock.AddComponent<eng::CircleCollider2D>().radius = 0.3f;
    }
    // A lethal part (static, a circle) named `name` under `parent`.
    eng::GameObject& Lethal(const char* name, Vec3 at, eng::GameObject* parent = nullptr) {
        eng::GameObject& o = rt.CreateObject(name, parent);
        o.transform().SetPosition(at);
        o.AddComponent<eng::CircleCollider2D>().radius = 0.4f;
        o.AddComponent<DeathObject>();
        return o;
    }

    eng::Store store;
    eng::Runtime rt;
    eng::PhysicsSystem physics;  // after the runtime, so it goes first
    MainCamera* camera = nullptr;
    GameManager* gm = nullptr;
    eng::GameObject* playerObj = nullptr;
    ThrowHook* player = nullptr;
};

// --- the generator ------------------------------------------------------------------------------

// The generator on a bare segment (two empty children, nothing that moves): positions are exact.
class Generator : public Course {
protected:
    void Build(eng::Runtime& r) override {
        Course::Build(r);
        first = &Segment(r.CreateObject("firstMainTrap"));
        eng::GameObject& prefab = Segment(r.CreateTemplate("mainTrap1"));
        map = &r.CreateObject("DynamicMap").AddComponent<DynamicMap>();
        map->firstMainTrap = *first;
        map->mainTrap1 = prefab;
        map->endGameObject = r.CreateTemplate("endGameObject");
    }
    static eng::GameObject& Segment(eng::GameObject& s) {
        eng::Runtime& r = s.runtime();
        r.CreateObject("upper", &s);
        r.CreateObject("lower", &s);
        return s;
    }
    eng::GameObject* Newest() const { return map->listMainTrap.front().get(); }
    // One frame with the player just inside the look-ahead of the newest segment (or of where it
    // stood); returns the newest segment after it.
    eng::GameObject* Advance() {
        if (const eng::GameObject* n = Newest()) lastX = n->transform().position().x;
        PlayerAt(lastX - 2.9f);
        Frames(1);
        if (const eng::GameObject* n = Newest()) lastX = n->transform().position().x;
        return Newest();
    }
    static int TypeOf(float scale) {
        for (int t = 0; t < DynamicMap::kScaleTypes; ++t)
            if (DynamicMap::kScale[static_cast<size_t>(t)] == scale) return t;
        return -1;
    }
    int FinishLines() const {
        int k = 0;
        rt.ForEachObject([&](const eng::GameObject& o) { k += o.name.find("endGameObject") == 0; });
        return k;
    }
    eng::GameObject* first = nullptr;
    DynamicMap* map = nullptr;
    float lastX = 0.f;
};

TEST_F(Generator, SetUpListsTheFirstSegment) {
    ASSERT_EQ(DynamicMap::Instance, map);
    ASSERT_EQ(map->listMainTrap.size(), 1u);
    EXPECT_EQ(map->listMainTrap[0].get(), first);
    ASSERT_EQ(map->listDestroy.size(), 1u);
    EXPECT_EQ(map->listDestroy[0].get(), first);
}

TEST_F(Generator, TwoHundredSegmentsStandEndToEndWithNoTypeTwiceInARow) {
    gm->distanceGame = GameManager::kEndlessDistance;
    eng::Random::Seed(7);
    float beforeScale = 1.f;
    int beforeType = 2;  // the hand-placed segment counts as type 2
    Vec3 before = first->transform().position();
    for (int i = 1; i <= 200; ++i) {
        eng::GameObject* s = Advance();
        ASSERT_NE(s, nullptr);
        const float c = s->transform().localScale().x;
        const int type = TypeOf(c);
        ASSERT_GE(type, 0) << "segment " << i << " has scale " << c;
        ASSERT_NE(type, beforeType) << "segment " << i;
        EXPECT_EQ(s->transform().localScale(), (Vec3{c, c, 0.f}));
        // Half-lengths of 1.33 × scale end to end, all at the first segment's height.
        // (to float rounding of positions several hundred units out)
        EXPECT_NEAR(s->transform().position().x - before.x, (c + beforeScale) * 1.33f, 2e-3f) << "segment " << i;
        EXPECT_EQ(s->transform().position().y, before.y);
        // The parts at ±g, g one of the type's four offsets.
        const float g = s->transform().GetChild(0)->transform().localPosition().y;
        const auto& row = DynamicMap::kOffsets[static_cast<size_t>(type)];
        EXPECT_NE(std::find(row.begin(), row.end(), g), row.end()) << "segment " << i;
        EXPECT_EQ(s->transform().GetChild(1)->transform().localPosition().y, -g);
        // In the world the parts stand c × g from the centre (1.5 × g for a type four).
        EXPECT_NEAR(s->transform().GetChild(0)->transform().position().y - before.y, c * g, 1e-4f) << "segment " << i;
        EXPECT_NEAR(s->transform().GetChild(1)->transform().position().y - before.y, -c * g, 1e-4f) << "segment " << i;
        EXPECT_LE(map->listDestroy.size(), 8u);
        beforeScale = c;
        beforeType = type;
        before = s->transform().position();
    }
}

// A second template comes in as one entry: new segments clone either, each placed and spread
// as any segment is.
TEST_F(Generator, EachNewSegmentClonesOneOfItsTemplates) {
    map->moreTraps.emplace_back(Segment(rt.CreateTemplate("mainTrap2")));
    gm->distanceGame = GameManager::kEndlessDistance;
    eng::Random::Seed(5);
    std::map<std::string, int> clones;
    for (int i = 1; i <= 40; ++i) {
        eng::GameObject* s = Advance();
        ASSERT_NE(s, nullptr);
        ++clones[s->name];
        const float g = s->transform().GetChild(0)->transform().localPosition().y;
        EXPECT_GT(g, 0.f) << s->name;
        EXPECT_EQ(s->transform().GetChild(1)->transform().localPosition().y, -g) << s->name;
    }
    EXPECT_EQ(clones.size(), 2u);
    EXPECT_GT(clones["mainTrap1(Clone)"], 5);
    EXPECT_GT(clones["mainTrap2(Clone)"], 5);
}

TEST_F(Generator, AddsOnlyWhenThePlayerIsStrictlyWithinReachAndShortOfTheTarget) {
    struct Case {
        const char* name;
        float playerX;
        int distance;
        float target;
        bool adds;
    };
    const Case cases[] = {
        {"exactly 3 short", -3.f, 0, 100.f, false},
        {"just inside", -2.99f, 0, 100.f, true},
        {"distance at the target", 0.f, 20, 20.f, false},
        {"distance past the target", 0.f, 21, 20.f, false},
        {"distance short of it", 0.f, 19, 20.f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = map->listDestroy.size();
        gm->distanceGame = c.target;
        player->distance = c.distance;
        PlayerAt(Newest()->transform().position().x + c.playerX);
        map->endGameObject = eng::Ref<eng::GameObject>();  // this table is about segments only
        Frames(1);
        EXPECT_EQ(map->listDestroy.size(), before + (c.adds ? 1u : 0u));
    }
}

TEST_F(Generator, TheFinishLineComesOncePastTheTargetAfterTheNewestSegment) {
    gm->distanceGame = 20.f;
    player->distance = 5;
    for (int i = 0; i < 3; ++i) Advance();
    const float c = Newest()->transform().localScale().x;
    const Vec3 n = Newest()->transform().position();

    player->distance = 20;  // at the target: nothing yet
    PlayerAt(n.x);
    Frames(1);
    EXPECT_EQ(FinishLines(), 0);

    player->distance = 21;
    PlayerAt(n.x - 2.99f);
    Frames(1);
    ASSERT_EQ(FinishLines(), 1);
    eng::GameObject* gate = nullptr;
    rt.ForEachObject([&](eng::GameObject& o) {
        if (o.name.find("endGameObject") == 0) gate = &o;
    });
    EXPECT_FLOAT_EQ(gate->transform().position().x, n.x + (c + 2.5f) * 1.33f);
    EXPECT_EQ(gate->transform().position().y, n.y);
    EXPECT_EQ(Newest()->transform().position(), n);  // no segment past the target
    Frames(5);
    EXPECT_EQ(FinishLines(), 1);
    // Never listed for the clean-up.
    for (const auto& s : map->listDestroy) EXPECT_NE(s.get(), gate);
}

TEST_F(Generator, CleansUpTheFourOldestAtTheSeventhCloneThenEveryFourth) {
    gm->distanceGame = GameManager::kEndlessDistance;
    std::vector<eng::Ref<eng::GameObject>> clones;
    for (int i = 1; i <= 11; ++i) {
        clones.emplace_back(*Advance());  // destroyed at the end of the frame of a clean-up
        if (i == 6) {
            EXPECT_EQ(map->listDestroy.size(), 7u);
        }
        if (i == 7) {
            EXPECT_FALSE(map->firstMainTrap) << "the first segment goes in the first clean-up";
            ASSERT_EQ(map->listDestroy.size(), 4u);
            for (int k = 0; k < 4; ++k) EXPECT_EQ(map->listDestroy[static_cast<size_t>(k)], clones[3 + k]);
            for (int k = 0; k < 3; ++k) EXPECT_FALSE(clones[static_cast<size_t>(k)]) << "clone " << k + 1;
        }
    }
    ASSERT_EQ(map->listDestroy.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(map->listDestroy[static_cast<size_t>(k)], clones[7 + k]);
}

// A continue removes the trap that killed the player, which may be the newest segment: the
// course goes on from where it stood, on the same schedule, with the same draws.
TEST_F(Generator, ARemovedNewestSegmentLeavesTheCourseAndItsScheduleAsTheyWere) {
    struct Step {
        Vec3 at;
        size_t listed;
        bool operator==(const Step&) const = default;
    };
    auto run = [&](int removeAfter, std::vector<Step>& steps) {
        Reload();
        gm->distanceGame = GameManager::kEndlessDistance;
        eng::Random::Seed(11);
        for (int i = 1; i <= 12; ++i) {
            eng::GameObject* s = Advance();
            ASSERT_NE(s, nullptr) << "segment " << i;
            steps.push_back({s->transform().position(), map->listDestroy.size()});
            if (i == removeAfter) {
                rt.Destroy(*s);
                Frames(1);  // gone; the player has not moved, so nothing is added
                EXPECT_FALSE(map->listMainTrap.front());
                EXPECT_EQ(map->listDestroy.size(), steps.back().listed);
            }
        }
    };
    std::vector<Step> plain;
    run(0, plain);
    for (int removeAfter : {3, 7}) {
        SCOPED_TRACE(removeAfter);
        std::vector<Step> mended;
        run(removeAfter, mended);
        EXPECT_EQ(mended, plain);
    }
}

// --- hazards and pickups ----------------------------------------------------------------------

TEST_F(Course, OnlyADeathObjectByNameRidesUnderThePlayerAndSinks) {
    gm->speedGame = 0.9f;
    PlayerAt(5.f);
    eng::GameObject& follower = Lethal("FloorDeathObject2", {0.f, -4.f, 0.f});
    eng::GameObject& lowercase = Lethal("deathObject", {1.f, -4.f, 0.f});
    Frames(10);
    EXPECT_FLOAT_EQ(follower.transform().position().x, 5.f);
    EXPECT_NEAR(follower.transform().position().y, -4.f - 0.9f * 10 * kDt, 1e-4f);
    EXPECT_EQ(lowercase.transform().position(), (Vec3{1.f, -4.f, 0.f}));
    EXPECT_FLOAT_EQ(follower.GetComponent<DeathObject>()->speed, 0.9f);

    player->isDeath = true;  // a stopped run stops the sinking
    const float y = follower.transform().position().y;
    Frames(5);
    EXPECT_EQ(follower.transform().position().y, y);
    EXPECT_EQ(follower.GetComponent<DeathObject>()->speed, 0.f);
}

TEST_F(Course, TheCourseDriftsDownAndLeftAtTheGameSpeed) {
    gm->speedGame = 1.2f;
    eng::GameObject& seg = rt.CreateObject("segment");
    auto& drift = seg.AddComponent<ObjectMovement2>();
    Frames(30);
    EXPECT_NEAR(seg.transform().position().x, -1.2f * 30 * kDt, 1e-4f);
    EXPECT_NEAR(seg.transform().position().y, -1.2f * 30 * kDt, 1e-4f);
    EXPECT_FLOAT_EQ(drift.speed, 1.2f);
    player->isDeath = true;
    const Vec3 at = seg.transform().position();
    Frames(3);
    EXPECT_EQ(seg.transform().position(), at);
}

TEST_F(Course, AHorizontalOscillationTurnsAtItsBoundsFrameByFrame) {
    eng::GameObject& o = rt.CreateObject("saw");
    o.transform().SetPosition({10.f, 0.f, 0.f});
    auto& m = o.AddComponent<ObjectMovement>();
    m.typeMovementMain = ObjectMovement::TypeMovementMain::Type2;
    m.action = ObjectMovement::Action::Action1;
    m.distance = 2.f;
    Frames(1);  // start-up: the centre, and a speed drawn over 1..5
    EXPECT_EQ(m.beforePosition, (Vec3{10.f, 0.f, 0.f}));
    EXPECT_GE(m.speed, 1.f);
    EXPECT_LE(m.speed, 5.f);
    EXPECT_EQ(m.speed, std::floor(m.speed));
    m.speed = 4.f;
    o.transform().SetPosition({10.f, 0.f, 0.f});

    // Right by 4/60 a frame while x < 12; the frame that finds x >= 12 only turns.
    float x = 10.f;
    int frames = 0;
    while (x < 12.f) {
        Frames(1);
        x += 4.f * kDt;
        ASSERT_NEAR(o.transform().position().x, x, 1e-4f) << "frame " << ++frames;
    }
    EXPECT_LT(x, 12.f + 4.f * kDt);  // a step may carry it past the bound by up to one step
    Frames(1);
    EXPECT_NEAR(o.transform().position().x, x, 1e-4f);
    EXPECT_EQ(m.action, ObjectMovement::Action::Action2);
    while (x > 8.f) {
        Frames(1);
        x -= 4.f * kDt;
        ASSERT_NEAR(o.transform().position().x, x, 1e-4f);
    }
    Frames(1);
    EXPECT_EQ(m.action, ObjectMovement::Action::Action1);
    EXPECT_EQ(o.transform().position().y, 0.f);
}

TEST_F(Course, AnOrbitCirclesTheParentAndASpinAddsToTheTurn) {
    eng::GameObject& hub = rt.CreateObject("hub");
    hub.transform().SetPosition({2.f, 1.f, 0.f});
    eng::GameObject& moon = rt.CreateObject("moon", &hub);
    moon.transform().SetLocalPosition({1.f, 0.f, 0.f});
    auto& m = moon.AddComponent<ObjectMovement>();
    m.typeMovementMain = ObjectMovement::TypeMovementMain::RotationAtPoint;
    m.movementObject = ObjectMovement::TypeMovementObject::Rotation;
    Frames(60);  // one second: 50 degrees of orbit, 150 of turn
    const Vec3 at = moon.transform().position();
    EXPECT_NEAR(at.x, 2.f + std::cos(50.f * 0.0174533f), 1e-3f);
    EXPECT_NEAR(at.y, 1.f + std::sin(50.f * 0.0174533f), 1e-3f);
    EXPECT_NEAR(moon.transform().rotation(), 150.f, 1e-2f);
}

// An obstacle moved by code meets a wall tagged "Object" and turns back at once.
TEST_F(Course, AContactWithAnObjectTurnsAnOscillationBack) {
    eng::GameObject& wall = rt.CreateObject("wall");
    wall.tag = "Object";
    wall.transform().SetPosition({0.f, 1.f, 0.f});
    wall.AddComponent<eng::BoxCollider2D>().size = {2.f, 0.2f};
    eng::GameObject& o = rt.CreateObject("block");
    o.transform().SetPosition({0.f, -3.f, 0.f});
    auto& body = o.AddComponent<eng::Rigidbody2D>();
    body.bodyType = eng::Rigidbody2D::BodyType::Kinematic;
    body.useFullKinematicContacts = true;
    o.AddComponent<eng::BoxCollider2D>().size = {0.5f, 0.5f};
    auto& m = o.AddComponent<ObjectMovement>();
    m.typeMovementMain = ObjectMovement::TypeMovementMain::Type1;
    m.distance = 10.f;  // the bound itself lies far past the wall
    Frames(1);
    m.speed = 5.f;
    for (int i = 0; i < 120 && m.action == ObjectMovement::Action::Action1; ++i) Frames(1);
    EXPECT_EQ(m.action, ObjectMovement::Action::Action2);
    EXPECT_LT(o.transform().position().y, 1.f);  // turned at the wall, mid-range
}

TEST_F(Course, ALethalTouchStopsTheRunOnceShakesAndShowsTheResult) {
    // Two lethal parts touched in the same step: one death, one shake, the first recorded.
    eng::GameObject& a = Lethal("a", {0.5f, 0.f, 0.f});
    eng::GameObject& b = Lethal("b", {-0.5f, 0.f, 0.f});
    const size_t routines = rt.routineCount();
    Frames(1);
    EXPECT_TRUE(player->isDeath);
    EXPECT_TRUE(gm->canvasResult->activeSelf());
    EXPECT_TRUE(camera->isShakeEffect);
    EXPECT_EQ(rt.routineCount(), routines + 1);
    const eng::GameObject* killer = player->gameObjectDeath.get();
    EXPECT_TRUE(killer == &a || killer == &b);

    // Later touches of a dead player change nothing.
    eng::GameObject& c = Lethal("c", {0.f, 0.5f, 0.f});
    Frames(2);
    EXPECT_EQ(player->gameObjectDeath.get(), killer);
    EXPECT_NE(player->gameObjectDeath.get(), &c);
}

TEST_F(Course, AnythingButThePlayerIsIgnoredByALethalPart) {
    Rock({5.f, 0.f, 0.f});
    Lethal("part", {5.3f, 0.f, 0.f});
    Frames(2);
    EXPECT_FALSE(player->isDeath);
}

TEST_F(Course, InTheTutorialAnyLethalTouchRestartsIt) {
    gm->isTutorial = true;
    Rock({5.f, 0.f, 0.f});
    Lethal("part", {5.3f, 0.f, 0.f});
    Frames(1);
    EXPECT_EQ(rt.activeSceneName(), kTutorialSceneName);
    EXPECT_NE(rt.Find("FreshTutorial"), nullptr);
}

TEST_F(Course, ADiamondCountsOnceEvenAfterDeath) {
    player->isDeath = true;
    eng::GameObject& gem = rt.CreateObject("Diamond");
    gem.AddComponent<eng::BoxCollider2D>().isTrigger = true;
    gem.AddComponent<Coin>();
    const eng::Ref<eng::GameObject> ref(gem);
    Frames(2);
    EXPECT_EQ(player->diamonds, 1);
    EXPECT_FALSE(ref);
}

class Finish : public Course {
protected:
    eng::GameObject& Gate(Vec3 at) {
        eng::GameObject& gate = rt.CreateObject("FinishLine");
        gate.transform().SetPosition(at);
        auto& box = gate.AddComponent<eng::BoxCollider2D>();
        box.size = {0.4f, 8.f};
        box.isTrigger = true;
        gate.AddComponent<FinishGame>();
        return gate;
    }
};

TEST_F(Finish, AliveThePlayerWinsTheLevelAndBanksTheDiamonds) {
    prefs::SetInt(keys::TotalDiamonds, 100);
    player->diamonds = 7;
    Gate({0.f, 0.f, 0.f});
    Frames(1);
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 107);
    EXPECT_TRUE(gm->canvasResult->activeSelf());
    EXPECT_TRUE(gm->tradeDiamond->activeSelf());
    EXPECT_TRUE(player->isFinish);
    EXPECT_TRUE(player->isDeath);
    Frames(3);  // still in the gate: nothing more
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 107);
}

// A level won after a death and a continue: the death banked the diamonds of before, the win
// banks only those picked up since.
TEST_F(Finish, AWinAfterAContinueBanksOnlyTheNewDiamonds) {
    prefs::SetInt(keys::TotalDiamonds, 100);
    player->diamonds = 4;
    EXPECT_EQ(player->BankDiamonds(), 4);  // what the death processing did
    player->diamonds = 7;
    Gate({0.f, 0.f, 0.f});
    Frames(1);
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 107);
    EXPECT_TRUE(player->isFinish);
}

TEST_F(Finish, ADeadPlayerGetsNothing) {
    prefs::SetInt(keys::TotalDiamonds, 100);
    player->diamonds = 7;
    player->isDeath = true;
    Gate({0.f, 0.f, 0.f});
    Frames(2);
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 100);
    EXPECT_FALSE(gm->canvasResult->activeSelf());
    EXPECT_FALSE(player->isFinish);
}

TEST_F(Finish, InTheTutorialAnythingThatEntersCompletesIt) {
    gm->isTutorial = true;
    Rock({5.f, 0.f, 0.f});
    Gate({5.f, 0.f, 0.f});
    Frames(1);
    EXPECT_EQ(prefs::GetString(keys::Tutorial), "OK");
    EXPECT_TRUE(gm->canvasFinishTutorial->activeSelf());
    EXPECT_FALSE(gm->canvasResult->activeSelf());
}

TEST_F(Course, AnOutlineShowsTheMainPictureFrameByFrame) {
    auto& main = rt.CreateObject("gem").AddComponent<eng::SpriteRenderer>();
    main.sprite = {"diamond", {0.4f, 0.4f}};
    eng::GameObject& halo = rt.CreateObject("halo");
    auto& mine = halo.AddComponent<eng::SpriteRenderer>();
    auto& outline = halo.AddComponent<OutlineAnimation>();
    outline.mainSR = main;
    EXPECT_EQ(outline.mySR.get(), &mine);
    Frames(2);
    EXPECT_EQ(mine.sprite.asset, "diamond");
    main.sprite = {"saw", {1.f, 1.f}};
    Frames(1);
    EXPECT_EQ(mine.sprite.asset, "saw");
}

}  // namespace
}  // namespace game
