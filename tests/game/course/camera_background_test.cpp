// The damped follow, the camera's follow and real-time shake, the background's drift cycle and
// the background choice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/store.h"
#include "game/course/background.h"
#include "game/course/background_manager.h"
#include "game/course/damped_follow.h"
#include "game/course/main_camera.h"
#include "game/flow/game_manager.h"

namespace game {
namespace {

using eng::Vec3;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kDt = 1.f / 60.f;

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TEST(DampedFollow, NeverPassesTheDestination) {
    struct Case {
        const char* name;
        Vec3 from, to, velocity;
        float smoothTime, dt;
    };
    const Case cases[] = {
        {"from rest", {0, 0, 0}, {10, -5, 2}, {0, 0, 0}, 0.15f, kDt},
        {"rushing toward it", {0, 0, 0}, {1, 0, 0}, {500, 0, 0}, 0.15f, kDt},
        {"long frame", {0, 0, 0}, {3, 4, 0}, {0, 0, 0}, 0.15f, 2.f},
        {"tiny smooth time", {-2, 7, 1}, {5, 5, 5}, {0, 0, 0}, 0.f, kDt},
        {"moving away", {0, 0, 0}, {1, 1, 0}, {-30, -30, 0}, 0.5f, kDt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vec3 at = c.from, v = c.velocity;
        for (int i = 0; i < 600; ++i) {
            const Vec3 before = at;
            at = DampedFollow(at, c.to, v, c.smoothTime, c.dt);
            // The destination is never passed: the step ends on this side of it or on it.
            ASSERT_LE(Dot(c.to - before, at - c.to), 0.f) << "step " << i;
        }
        EXPECT_LT((at - c.to).Length(), 1e-3f);
    }

    // A step that would pass lands exactly on the destination with zero velocity.
    Vec3 v{500, 0, 0};
    EXPECT_EQ(DampedFollow({0, 0, 0}, {1, 0, 0}, v, 0.15f, kDt), (Vec3{1, 0, 0}));
    EXPECT_EQ(v, (Vec3{}));
}

TEST(DampedFollow, ZeroSmoothTimeActsAsATenThousandthOfASecond) {
    for (float smoothTime : {0.f, -1.f}) {
        Vec3 v0{}, v1{};
        const Vec3 a = DampedFollow({0, 0, 0}, {4, -3, 1}, v0, smoothTime, kDt);
        const Vec3 b = DampedFollow({0, 0, 0}, {4, -3, 1}, v1, 0.0001f, kDt);
        EXPECT_EQ(a, b);
        EXPECT_EQ(v0, v1);
        EXPECT_LT((a - Vec3{4, -3, 1}).Length(), 1e-3f);  // practically there in one frame
    }
}

TEST(DampedFollow, APausedFrameChangesNothing) {
    Vec3 v{3, -2, 1};
    const Vec3 from{0.1f, 1e7f, -3.3f};
    EXPECT_EQ(DampedFollow(from, {1e8f, 0, 0}, v, 0.15f, 0.f), from);
    EXPECT_EQ(v, (Vec3{3, -2, 1}));
}

class CameraScene : public ::testing::Test {
protected:
    CameraScene() {
        eng::Log::SetEcho(false);
        rt.SetStore(&store);
        eng::GameObject& o = rt.CreateObject("Main Camera");
        o.tag = "MainCamera";
        o.transform().SetPosition({0, 0, -10});
        o.AddComponent<eng::Camera>().SetScreenSizeForTests(720, 1280);
        cam = &o.AddComponent<MainCamera>();
        targetObj = &rt.CreateObject("Player");
        targetObj->transform().SetPosition({0, 0, 0});
        cam->target = *targetObj;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.Frame(kFrame);
    }
    Vec3 CameraAt() const { return cam->transform().position(); }

    eng::Store store;
    eng::Runtime rt;
    MainCamera* cam = nullptr;
    eng::GameObject* targetObj = nullptr;
};

TEST_F(CameraScene, CentresTheTargetAndKeepsItsOwnDepth) {
    EXPECT_EQ(MainCamera::Instance, cam);
    EXPECT_NE(cam->camera.get(), nullptr);
    targetObj->transform().SetPosition({6, -2, 3});
    Frames(1);
    const Vec3 first = CameraAt();
    EXPECT_GT(first.x, 0.f);
    EXPECT_LT(first.x, 6.f);  // lags behind
    Frames(300);
    EXPECT_NEAR(CameraAt().x, 6.f, 1e-3f);
    EXPECT_NEAR(CameraAt().y, -2.f, 1e-3f);
    EXPECT_EQ(CameraAt().z, -10.f);

    cam->dampTime = 0.f;
    targetObj->transform().SetPosition({-4, 9, 0});
    Frames(1);
    EXPECT_NEAR(CameraAt().x, -4.f, 1e-3f);
    EXPECT_NEAR(CameraAt().y, 9.f, 1e-3f);

    rt.Destroy(*targetObj);
    Frames(2);
    EXPECT_NEAR(CameraAt().x, -4.f, 1e-3f);  // no target: no follow, no fault
}

TEST_F(CameraScene, ShakeRunsInRealTimeWhilePausedAndTheFollowStops) {
    Frames(1);
    rt.SetTimeScale(0.f);
    targetObj->transform().SetPosition({5, 5, 0});
    const Vec3 held = CameraAt();
    cam->gameObject().StartRoutine(cam->ShakeInSeconds(1.f));
    EXPECT_TRUE(cam->isShakeEffect);

    std::vector<float> xs;
    for (int f = 0; f < 59; ++f) {
        Frames(1);
        ASSERT_TRUE(cam->isShakeEffect) << "ended early, frame " << f + 1;
        const Vec3 at = CameraAt();
        EXPECT_LE(std::abs(at.x - held.x), 0.5f);
        EXPECT_LE(std::abs(at.y - held.y), 0.5f);
        EXPECT_EQ(at.z, held.z);
        EXPECT_EQ(cam->beforePositionShakeEffect, held);
        xs.push_back(at.x);
    }
    EXPECT_NE(xs.front(), xs.back());  // it jitters every frame, not once
    Frames(2);
    EXPECT_FALSE(cam->isShakeEffect);  // one second of real time, though game time stood still

    // Back to holding: the camera stays where the last jitter left it while paused.
    const Vec3 after = CameraAt();
    Frames(3);
    EXPECT_EQ(CameraAt(), after);
    EXPECT_EQ(cam->beforePositionShakeEffect, after);
}

TEST_F(CameraScene, ShakeOfNoTimeNeverShakes) {
    cam->gameObject().StartRoutine(cam->ShakeInSeconds(0.f));
    EXPECT_FALSE(cam->isShakeEffect);
    cam->gameObject().StartRoutine(cam->ShakeInSeconds(-2.f));
    EXPECT_FALSE(cam->isShakeEffect);
}

TEST(BackgroundDrift, RightTwoSecondsLeftFourRightTwoThenAStillFrame) {
    eng::Runtime rt;
    eng::GameObject& o = rt.CreateObject("Background");
    auto& bg = o.AddComponent<Background>();
    // 1/64 s frames: one follow step each, and exact in binary, so the cycle's bounds (2, 6, 8)
    // are hit exactly.
    constexpr double kExact = 1.0 / 64.0;
    const float step = static_cast<float>(kExact) * Background::kDriftSpeed;
    std::vector<float> expected;
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int i = 0; i < 127; ++i) expected.push_back(step);   // time up to 127/64
        for (int i = 0; i < 256; ++i) expected.push_back(-step);  // time 2 .. 6 - 1/64
        for (int i = 0; i < 128; ++i) expected.push_back(step);   // time 6 .. 8 - 1/64
        expected.push_back(0.f);                                  // time 8: back to 0, no drift
    }
    for (size_t f = 0; f < expected.size(); ++f) {
        const float before = o.transform().position().x;
        rt.Frame(kExact);
        ASSERT_NEAR(o.transform().position().x - before, expected[f], 1e-4f) << "frame " << f + 1;
    }
    EXPECT_EQ(bg.time, 0.f);

    rt.SetTimeScale(0.f);  // game time stops: so does the cycle
    rt.Frame(0.5);
    EXPECT_EQ(bg.time, 0.f);
}

TEST(BackgroundDrift, FollowPullsHardSoTheDriftIsOnlyASway) {
    eng::Runtime rt;
    eng::GameObject& target = rt.CreateObject("Player");
    eng::GameObject& o = rt.CreateObject("Background");
    auto& bg = o.AddComponent<Background>();
    bg.target = target;
    float farthest = 0.f;
    for (int f = 0; f < 8 * 60; ++f) {
        rt.Frame(kFrame);
        farthest = std::max(farthest, std::abs(o.transform().position().x));
    }
    EXPECT_GT(farthest, 0.f);
    EXPECT_LT(farthest, 1.f);  // the drift alone would carry it 30 units away
}

// A slow device must not let the background slide off the view: the follow pulls so hard that
// a single step of a long frame overshoots, and each swing is wider than the last.
TEST(BackgroundFollow, EveryFrameRateMovesItAsSixtyFramesASecondDo) {
    struct Path {
        const char* name;
        float speed;  // world units per second of the target along x
    };
    for (const Path path : {Path{"still target", 0.f}, Path{"running target", 5.f}}) {
        // Background x at every 0.1 s (a frame boundary at each rate below).
        auto follow = [&](int fps, std::vector<float>& samples) {
            eng::Runtime rt;
            eng::GameObject& target = rt.CreateObject("Player");
            eng::GameObject& o = rt.CreateObject("Background");
            o.AddComponent<Background>().target = target;
            float farthest = 0.f;
            const int perSample = fps / 10;
            for (int f = 1; f <= 16 * fps; ++f) {
                target.transform().SetPosition({path.speed * static_cast<float>(f) / static_cast<float>(fps), 0.f, 0.f});
                rt.Frame(1.0 / fps);
                const float x = o.transform().position().x;
                farthest = std::max(farthest, std::abs(x - target.transform().position().x));
                if (f % perSample == 0) samples.push_back(x);
            }
            return farthest;
        };
        std::vector<float> at60;
        const float sway60 = follow(60, at60);
        EXPECT_LT(sway60, 1.f) << path.name;
        for (const int fps : {20, 30, 40, 50}) {
            SCOPED_TRACE(std::string(path.name) + " at " + std::to_string(fps) + " fps");
            std::vector<float> samples;
            const float sway = follow(fps, samples);
            // No wider than at 60 fps, give or take the target's coarser path.
            EXPECT_LT(sway, sway60 + 0.25f);
            // Where 60 is a multiple of the rate each frame is whole 1/60 s steps: the same path.
            if (path.speed == 0.f && 60 % fps == 0) {
                ASSERT_EQ(samples.size(), at60.size());
                float apart = 0.f;
                for (size_t i = 0; i < samples.size(); ++i) apart = std::max(apart, std::abs(samples[i] - at60[i]));
                EXPECT_LT(apart, 0.01f) << "the same sway as at 60 fps";
            }
        }
    }
}

class BackgroundChoice : public ::testing::Test {
protected:
    BackgroundChoice() {
        eng::Log::SetEcho(false);
        rt.SetStore(&store);
        gm = &rt.CreateObject("GameManager").AddComponent<GameManager>();
        gm->SetEnabled(false);
        eng::GameObject& shown = rt.CreateObject("background");
        eng::GameObject& mgrObj = rt.CreateObject("BackgroundManager");
        mgr = &mgrObj.AddComponent<BackgroundManager>();
        mgr->backgroundMain = shown.AddComponent<eng::SpriteRenderer>();
        for (int i = 0; i < BackgroundManager::kBackgroundCount; ++i) {
            eng::GameObject& picture = rt.CreateObject("picture" + std::to_string(i), &mgrObj);
            auto& sr = picture.AddComponent<eng::SpriteRenderer>();
            sr.sprite = {"background_" + std::to_string(i)};
            mgr->listBackground.emplace_back(sr);
            mgr->beforeScaleList.push_back({1.f + i, 1.f, 1.f});
            mgr->afterScaleList.push_back({2.f + i, 2.f, 1.f});
        }
    }
    eng::Store store;
    eng::Runtime rt;
    GameManager* gm = nullptr;
    BackgroundManager* mgr = nullptr;
};

TEST_F(BackgroundChoice, TutorialAlwaysShowsTwelveAndTheGameDrawsAnyOfThirteen) {
    std::vector<bool> seen(13, false);
    for (uint64_t seed = 1; seed <= 80; ++seed) {
        for (bool tutorial : {false, true}) {
            eng::Random::Seed(seed);
            gm->isTutorial = tutorial;
            mgr->onceTime = true;
            mgr->backgroundMain->transform().SetLocalScale({1, 1, 1});
            rt.Frame(kFrame);
            const int id = mgr->id;
            ASSERT_GE(id, 0);
            ASSERT_LT(id, 13);
            if (tutorial) ASSERT_EQ(id, 12) << "seed " << seed;
            else seen[static_cast<size_t>(id)] = true;
            const float i = static_cast<float>(id);
            EXPECT_EQ(mgr->backgroundMain->sprite.asset, "background_" + std::to_string(id));
            EXPECT_EQ(mgr->backgroundMain->transform().localScale(), (Vec3{1.f + i, 1.f, 1.f}));
            EXPECT_EQ(gm->beforeScaleBackground, (Vec3{1.f + i, 1.f, 1.f}));
            EXPECT_EQ(gm->afterScaleBackground, (Vec3{2.f + i, 2.f, 1.f}));
        }
    }
    for (int i = 0; i < 13; ++i) EXPECT_TRUE(seen[static_cast<size_t>(i)]) << "never drew " << i;

    // Chosen once: later frames keep the number and leave the scale to the transitions.
    const int id = mgr->id;
    mgr->backgroundMain->transform().SetLocalScale({7, 7, 7});
    rt.Frame(kFrame);
    EXPECT_EQ(mgr->id, id);
    EXPECT_EQ(mgr->backgroundMain->transform().localScale(), (Vec3{7, 7, 7}));
}

TEST_F(BackgroundChoice, AShortListIsReportedAndNothingBreaks) {
    mgr->listBackground.resize(3);
    mgr->beforeScaleList.resize(3);
    mgr->afterScaleList.clear();
    gm->isTutorial = true;
    rt.Frame(kFrame);
    rt.Frame(kFrame);
    EXPECT_EQ(mgr->id, 12);
    EXPECT_TRUE(mgr->backgroundMain->sprite.empty());
}

}  // namespace
}  // namespace game
