// The course in the built scenes: what the generator and the continue rely on, and the autoplayer
// playing whole runs through them (a level won at its finish line, an endless run ended on a trap
// and replayed, the tutorial completed), as the demo and soak driver does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/course/dynamic_map.h"
#include "game/course/hazards.h"
#include "game/flow/game_manager.h"
#include "game/flow/keys.h"
#include "game/flow/prefs.h"
#include "game/player/autoplayer.h"
#include "game/player/throw_hook.h"
#include "game/scenes/scenes.h"

namespace {

using game::GameManager;

class CourseScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        eng::Log::SetEcho(false);
        std::string error;
        audio.Open(false, error);
        ui.SetPictureSize(720, 1280);
        rt.SetStore(&store);
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&physics);
        rt.AddSubsystem(&ui);
        rt.AddSubsystem(&audio);
        physics.SetScreenToWorld([](eng::Vec2 s) -> std::optional<eng::Vec2> {
            const eng::Camera* cam = eng::Camera::main();
            if (!cam) return std::nullopt;
            return cam->ScreenToWorldPoint({s.x, s.y, 0.f}).xy();
        });
        game::RegisterScenes(rt);
        eng::Random::Seed(3);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.Frame(kFrame);
    }
    // Frames until `done` holds, at most `limit`; whether it came.
    template <class F>
    bool StepUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    void Autoplay() {
        eng::GameObject& bot = rt.CreateObject("Autoplayer");
        bot.AddComponent<game::Autoplayer>();
        rt.KeepAcrossLoads(bot);
    }
    static game::ThrowHook* Player() { return game::ThrowHook::Instance; }

    eng::Store store;
    eng::InputSystem input;
    eng::PhysicsSystem physics;
    eng::UISystem ui;
    eng::AudioSystem audio;
    eng::Runtime rt;
};

TEST_F(CourseScene, EveryLethalObjectHangsFromASegmentOrFromNothing) {
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    const game::DynamicMap* map = game::DynamicMap::Instance;
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->mainTrap1.get(), nullptr);
    ASSERT_NE(map->endGameObject.get(), nullptr);
    ASSERT_EQ(map->listDestroy.size(), 1u);
    EXPECT_EQ(map->listDestroy[0].get(), map->firstMainTrap.get());

    // The segments (the first and the template) have lethal children 0 and 1; the bounds are
    // roots whose names make them ride with the player.
    for (const eng::GameObject* segment : {map->firstMainTrap.get(), map->mainTrap1.get()}) {
        SCOPED_TRACE(segment->name);
        for (int i : {0, 1}) EXPECT_NE(segment->transform().GetChild(i)->GetComponent<game::DeathObject>(), nullptr);
    }
    const GameManager& gm = *GameManager::Instance;
    for (const auto* bound : {&gm.deathObject1, &gm.deathObject2}) {
        ASSERT_NE(bound->get(), nullptr);
        EXPECT_EQ((*bound)->transform().parent(), nullptr);
        EXPECT_NE((*bound)->name.find(game::DeathObject::kFollowerName), std::string::npos);
        EXPECT_NE((*bound)->GetComponent<game::DeathObject>(), nullptr);
    }
    int lethal = 0;
    auto check = [&](const eng::GameObject& o) {
        if (!o.GetComponent<game::DeathObject>()) return;
        ++lethal;
        const eng::GameObject* parent = o.transform().parent();
        EXPECT_TRUE(!parent || parent == map->firstMainTrap.get() || parent == map->mainTrap1.get()) << o.path();
    };
    rt.ForEachObject(check);
    for (const eng::GameObject* root : {map->mainTrap1.get()})
        for (int i = 0; i < root->transform().childCount(); ++i) check(*root->transform().GetChild(i));
    EXPECT_EQ(lethal, 6);  // two bounds, two parts of the first segment, two of the template
}

TEST_F(CourseScene, TheCourseIsHiddenInTheMenuAndShownInARun) {
    game::prefs::SetString(game::keys::Tutorial, "OK");
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    Step(3);
    const game::DynamicMap* map = game::DynamicMap::Instance;
    EXPECT_FALSE(map->gameObject().activeSelf());
    EXPECT_FALSE(map->firstMainTrap->activeSelf());
    GameManager::Instance->ButtonClickEndlessMode();
    Step(2);
    EXPECT_TRUE(map->gameObject().activeSelf());
    EXPECT_TRUE(map->firstMainTrap->activeSelf());
}

TEST_F(CourseScene, AutoplayWinsLevelOneAtTheFinishLineThenGoesOn) {
    game::prefs::SetString(game::keys::Tutorial, "OK");
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    Autoplay();
    Step(3);
    GameManager::Instance->ButtonClickChooseLevel(1);
    ASSERT_TRUE(StepUntil([] { return Player() && (Player()->isFinish || Player()->isDeath); }, 3600));
    EXPECT_TRUE(Player()->isFinish) << "died at " << Player()->distance << " M";
    EXPECT_GT(Player()->distance, 20);
    EXPECT_TRUE(GameManager::Instance->canvasResult->activeSelf());
    // The autoplayer moves on to the next level after a look at the panel.
    ASSERT_TRUE(StepUntil([] { return GameManager::Instance && GameManager::Instance->textNameLevel &&
                                      GameManager::Instance->textNameLevel->text == "Level 2"; },
                          300));
}

TEST_F(CourseScene, AnEndlessRunEndsOnTheCourseAndAutoplayReplaysIt) {
    game::prefs::SetString(game::keys::Tutorial, "OK");
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    Autoplay();
    // Left in the menu, it starts an endless run; the course grows ahead and sinks.
    ASSERT_TRUE(StepUntil([] { return GameManager::Instance->statusGame == GameManager::StatusGame::InGame; }, 300));
    ASSERT_TRUE(StepUntil([] { return Player()->isDeath; }, 60 * 120));
    EXPECT_NE(Player()->gameObjectDeath.get(), nullptr);
    EXPECT_TRUE(GameManager::Instance->canvasResult->activeSelf());
    const int died = Player()->distance;
    EXPECT_GT(died, 10);
    EXPECT_GT(game::DynamicMap::Instance->listDestroy.size(), 1u);
    // Replayed: a fresh scene, a fresh run going.
    const eng::Ref<GameManager> before(GameManager::Instance);
    ASSERT_TRUE(StepUntil([&] { return !before; }, 300));
    ASSERT_TRUE(StepUntil([] { return Player() && !Player()->isDeath && Player()->distance > 3; }, 600));
}

TEST_F(CourseScene, AutoplayCompletesTheTutorialAndReturnsToTheMenu) {
    ASSERT_TRUE(rt.LoadSceneNow(game::kTutorialSceneName));
    Autoplay();
    ASSERT_TRUE(StepUntil([] { return game::prefs::GetString(game::keys::Tutorial) == "OK"; }, 60 * 30));
    EXPECT_TRUE(GameManager::Instance->canvasFinishTutorial->activeSelf());
    EXPECT_EQ(GameManager::Instance->statusTutorial, GameManager::StatusTutorial::Step3);
    ASSERT_TRUE(StepUntil([&] { return rt.activeSceneName() == game::kGameSceneName; }, 300));
}

}  // namespace
