// Whole runs in the built game scene, through its buttons: from the menu to a death or a level
// win, the continue, and the ways out (replay, next level, home). A death is made as a lethal
// contact makes it: isDeath and gameObjectDeath set, the result canvas shown.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/services/rewarded_video.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "game/course/background_manager.h"
#include "game/course/dynamic_map.h"
#include "game/core/keys.h"
#include "game/flow/game_manager.h"
#include "game/player/autoplayer.h"
#include "game/player/throw_hook.h"
#include "scene_fixture.h"

namespace {

using game::GameManager;
using Status = GameManager::StatusGame;

class RunEndScene : public scenetest::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        store.SetString(game::keys::Tutorial, "OK");
        store.SetInt(game::keys::TotalDiamonds, 640);
    }

    // A tap on the world, away from every button.
    void TapWorld() {
        input.QueueButton(eng::PointerButton::Primary, true, {360.f, 300.f});
        Step();
        input.QueueButton(eng::PointerButton::Primary, false, {360.f, 300.f});
        Step();
    }
    void OpenGameScene() {
        Load(game::kGameSceneName);
        Step(2);
    }
    // Past the 2 s transition, with the run under way.
    void Run() { Step(125); }
    // The death frame, then the result panel's entrance (under a second), as the player waits.
    void Die() {
        hook().isDeath = true;
        hook().gameObjectDeath = gm().deathObject1;
        gm().canvasResult->SetActive(true);
        Step();
        AwaitPanel();
    }
    void AwaitPanel() { Step(kEntranceFrames); }
    static constexpr int kEntranceFrames = 60;
    // The reload happens at the end of the click's frame; the new scene starts its run at once.
    void AfterReload() { Step(2); }

    game::ThrowHook& hook() { return *game::ThrowHook::Instance; }
    static bool Shown(const eng::Ref<eng::GameObject>& o) { return o && o->activeInHierarchy(); }
    bool ContinueUsable() {
        return gm().continueGO->transform().GetChild(0)->GetComponent<eng::Button>()->interactable;
    }
    int Purse() const { return store.GetInt(game::keys::TotalDiamonds); }
};

TEST_F(RunEndScene, EndlessDeathContinueDeathThenReplayStartsANewEndlessRun) {
    OpenGameScene();
    Click("ButtonClickPlay");
    Click("ButtonClickEndlessMode");
    Run();
    hook().diamonds = 3;
    Die();
    EXPECT_TRUE(Shown(gm().resultEndless));
    EXPECT_FALSE(Shown(gm().resultLelvel));
    EXPECT_TRUE(Shown(gm().continueGO));
    EXPECT_FALSE(Shown(gm().nextLevelGO));
    EXPECT_EQ(gm().mainTitleText->text, "Finish!");
    EXPECT_EQ(Purse(), 643);

    Click("ButtonClickContinue");
    EXPECT_TRUE(Shown(gm().resultContinues));
    EXPECT_FALSE(Shown(gm().resultEndless));
    Click("ButtonClickContinueDiamonds");
    EXPECT_EQ(Purse(), 443);
    EXPECT_FALSE(Shown(gm().canvasResult));
    EXPECT_TRUE(hook().isContinue);
    // Back on the course between the bounds, which are both still there.
    const eng::Vec3 at = hook().transform().position();
    EXPECT_GT(at.y, -3.f);
    EXPECT_LT(at.y, 3.f);
    EXPECT_TRUE(gm().deathObject1);
    EXPECT_TRUE(gm().deathObject2);
    EXPECT_EQ(hook().count, 1);
    Step(30);
    EXPECT_TRUE(hook().isDeath);
    EXPECT_TRUE(Shown(hook().resumeHint));

    TapWorld();
    EXPECT_FALSE(hook().isDeath);
    EXPECT_FALSE(Shown(hook().resumeHint));
    EXPECT_EQ(hook().count, 2);  // the resume tap threw too

    hook().diamonds = 5;
    Die();
    EXPECT_TRUE(Shown(gm().canvasResult));
    EXPECT_TRUE(Shown(gm().resultEndless));
    EXPECT_FALSE(ContinueUsable());
    EXPECT_EQ(Purse(), 445);
    Click("ButtonClickContinue");  // spent: the press does nothing
    EXPECT_FALSE(Shown(gm().resultContinues));

    Click("ButtonClickReplay");
    AfterReload();
    EXPECT_EQ(gm().statusGame, Status::InGame);
    EXPECT_EQ(gm().textNameLevel->text, "Endless");
    EXPECT_FALSE(hook().isDeath);
    EXPECT_EQ(hook().countDeath, 0);
    EXPECT_FALSE(Shown(gm().canvasResult));
}

// The death is processed in its frame (purse, panel objects), but the panel shows only after a
// beat in which the end of the run plays; until it is in, a tap changes nothing, on the panel or
// on the world.
TEST_F(RunEndScene, TheResultPanelComesInAfterTheDeathHasPlayedAndOnlyThenTakesPresses) {
    OpenGameScene();
    Click("ButtonClickPlay");
    Click("ButtonClickEndlessMode");
    Run();
    ASSERT_EQ(hook().count, 1);
    hook().diamonds = 2;
    hook().isDeath = true;
    hook().gameObjectDeath = gm().deathObject1;
    gm().canvasResult->SetActive(true);
    Step();
    EXPECT_TRUE(Shown(gm().canvasResult));
    EXPECT_TRUE(Shown(gm().resultEndless));
    EXPECT_EQ(Purse(), 642);
    const auto* group = gm().canvasResult->GetComponent<eng::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->alpha, 0.f);

    // A tap on the rope, and on where REPLAY will be.
    const eng::GameObject& rope = *hook().listCircle[0].get();
    const eng::Vec3 mid = (rope.transform().position() + hook().transform().position()) * 0.5f;
    const eng::Vec3 onRope = eng::Camera::main()->WorldToScreenPoint(mid);
    input.QueueButton(eng::PointerButton::Primary, true, {onRope.x, onRope.y});
    Step();
    input.QueueButton(eng::PointerButton::Primary, false, {onRope.x, onRope.y});
    Step();
    EXPECT_EQ(hook().count, 1) << "the rope was cut during the beat";
    Click("ButtonClickReplay");
    EXPECT_EQ(hook().countDeath, 1) << "REPLAY took a press before it showed";
    EXPECT_EQ(group->alpha, 0.f) << "still the beat at " << rt.time().frameCount;

    // 0.7 s after the death it fades and grows in over a quarter of a second.
    Step(40);
    EXPECT_GT(group->alpha, 0.f);
    EXPECT_LT(group->alpha, 1.f);
    EXPECT_LT(gm().canvasResult->transform().GetChild(2)->transform().localScale().x, 1.f);
    EXPECT_FALSE(group->blocksRaycasts);
    Step(20);
    EXPECT_EQ(group->alpha, 1.f);
    EXPECT_TRUE(group->blocksRaycasts);
    EXPECT_EQ(gm().canvasResult->transform().GetChild(2)->transform().localScale().x, 1.f);
    Click("ButtonClickReplay");
    AfterReload();
    EXPECT_EQ(hook().countDeath, 0) << "a new run";
}

TEST_F(RunEndScene, LevelWinNextLevelThenALossReplayAndHome) {
    store.SetInt(game::keys::Level(2), 1);
    OpenGameScene();
    Click("ButtonClickPlay");
    Click("ButtonClickLevelMode");
    Click("LevelButton2");
    Run();
    hook().diamonds = gm().targetDiamondsInLevel;
    gm().canvasResult->SetActive(true);  // the finish line: the purse, the panel, then the win
    hook().ShowFinshGameCanvas(true);
    Step();
    AwaitPanel();
    EXPECT_EQ(gm().mainTitleText->text, "win");
    EXPECT_TRUE(Shown(gm().nextLevelGO));
    EXPECT_FALSE(Shown(gm().continueGO));
    EXPECT_EQ(store.GetInt(game::keys::Star(2)), 3);
    EXPECT_EQ(store.GetInt(game::keys::Level(3)), 1);

    Click("ButtonClickNextLevel");
    AfterReload();
    EXPECT_EQ(gm().statusGame, Status::InGame);
    EXPECT_EQ(gm().textNameLevel->text, "Level 3");
    EXPECT_EQ(store.GetInt(game::keys::LevelReplay), 3);

    Run();
    Die();
    EXPECT_EQ(gm().mainTitleText->text, "lose");
    EXPECT_TRUE(Shown(gm().resultLelvel));
    EXPECT_FALSE(store.GetInt(game::keys::Star(3)));
    Click("ButtonClickContinue");
    Click("ButtonClickDeclineContinue");
    EXPECT_TRUE(Shown(gm().resultLelvel));
    EXPECT_FALSE(Shown(gm().resultContinues));

    Click("ButtonClickReplay");
    AfterReload();
    EXPECT_EQ(gm().textNameLevel->text, "Level 3");
    EXPECT_EQ(gm().statusGame, Status::InGame);

    Run();
    Die();
    Click("ButtonClickHomeResult");
    AfterReload();
    EXPECT_EQ(gm().statusGame, Status::Start);
    EXPECT_TRUE(Shown(gm().canvasMainMenu));
    EXPECT_EQ(store.GetString(game::keys::Replay), "");
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
}

// An app sent to the background can be killed there, and one closed mid-run ends there: the
// diamonds picked up so far reach the purse, each once; the records wait for the run's end.
TEST_F(RunEndScene, DiamondsOfARunAreBankedInTheBackgroundAndAtQuitEachOnce) {
    OpenGameScene();
    Click("ButtonClickPlay");
    Click("ButtonClickEndlessMode");
    Run();
    hook().diamonds = 5;
    input.QueueFocus(false);
    Step();
    EXPECT_EQ(Purse(), 645);
    EXPECT_EQ(store.GetInt(game::keys::BestDiamonds), 0);
    input.QueueFocus(true);
    Step();
    Click("ButtonClickReturn");
    hook().diamonds = 7;
    Die();
    EXPECT_EQ(Purse(), 647);
    EXPECT_EQ(store.GetInt(game::keys::BestDiamonds), 7);
    rt.NotifyQuit();
    EXPECT_EQ(Purse(), 647);

    Click("ButtonClickReplay");
    AfterReload();
    Run();
    hook().diamonds = 4;
    rt.NotifyQuit();
    EXPECT_EQ(Purse(), 651);
    EXPECT_EQ(store.GetInt(game::keys::BestDiamonds), 7);
}

// What a picture of the scene shows, in the large: the shown canvases, the status, whether the
// course shows, and the background picture.
std::string Look(eng::Runtime& rt) {
    std::string look;
    rt.ForEachObject([&](const eng::GameObject& o) {
        if (o.GetComponent<eng::Canvas>() && o.activeInHierarchy()) look += o.name + " ";
    });
    const GameManager* gm = GameManager::Instance;
    look += "status " + std::to_string(gm ? static_cast<int>(gm->statusGame) : -1);
    if (const auto* map = rt.FindComponent<game::DynamicMap>()) look += map->gameObject().activeSelf() ? " course" : "";
    if (const auto* bg = rt.FindComponent<game::BackgroundManager>())
        if (const eng::SpriteRenderer* main = bg->backgroundMain.get()) look += " " + main->sprite.asset;
    return look;
}

// After every hop between scenes the first picture drawn shows the new scene as it stays: frames
// whose picture would show a half-set scene (its builder's defaults, the menu before a requested
// run, the menu's title over a run) are held back.
TEST_F(RunEndScene, TheFirstPictureAfterEveryHopShowsTheSceneAsItStays) {
    auto firstPicture = [&](const char* hop) {
        SCOPED_TRACE(hop);
        int held = 0;
        for (; rt.pictureHeld() && held < 10; ++held) Step();
        EXPECT_GE(held, 1) << "the load frame itself is held back";
        const std::string first = Look(rt);
        Step();
        EXPECT_EQ(first, Look(rt));
        return first;
    };
    store.SetString(game::keys::Tutorial, "");
    OpenGameScene();
    Click("ButtonClickPlay");  // the first play goes to the tutorial
    EXPECT_NE(firstPicture("menu to tutorial").find("canvasTutorial"), std::string::npos);
    store.SetString(game::keys::Tutorial, "OK");  // as the tutorial's finish line does
    gm().canvasFinishTutorial->SetActive(true);
    Click("ButtonClickHome");
    EXPECT_NE(firstPicture("tutorial to menu").find("canvasMainMenu"), std::string::npos);

    store.SetInt(game::keys::Level(2), 1);
    Click("ButtonClickPlay");
    Click("ButtonClickLevelMode");
    Click("LevelButton1");
    Run();
    gm().canvasResult->SetActive(true);
    hook().ShowFinshGameCanvas(true);
    Step();
    AwaitPanel();
    Click("ButtonClickNextLevel");
    const std::string next = firstPicture("next level");
    EXPECT_EQ(next.find("canvasPlayer"), std::string::npos) << next;
    EXPECT_EQ(gm().textNameLevel->text, "Level 2");
    Run();
    Die();
    Click("ButtonClickReplay");
    const std::string replay = firstPicture("replay");
    EXPECT_EQ(replay.find("canvasMainMenu"), std::string::npos) << replay;
    EXPECT_NE(replay.find("course"), std::string::npos) << replay;
}

// The run's pause froze the game; a replay from its panel starts a run that moves.
TEST_F(RunEndScene, ReplayFromThePausePanelStartsARunAtTimeScaleOne) {
    OpenGameScene();
    Click("ButtonClickPlay");
    Click("ButtonClickEndlessMode");
    Run();
    input.QueueBack();
    Step();
    ASSERT_EQ(eng::Time::timeScale(), 0.f);
    Click("ButtonClickReplayPause");
    AfterReload();
    EXPECT_EQ(gm().statusGame, Status::InGame);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    const float y = hook().transform().position().y;
    Step(30);
    EXPECT_NE(hook().transform().position().y, y) << "the body swings";
}

// RESUME sits on the body's row, over the opening rope: its press is the button's alone.
TEST_F(RunEndScene, APressOnAPanelButtonNeverCutsTheRopeUnderIt) {
    OpenGameScene();
    Click("ButtonClickPlay");
    Click("ButtonClickEndlessMode");
    Step(160 - 46);
    ASSERT_EQ(hook().count, 1);
    input.QueueBack();
    Step();
    ASSERT_TRUE(Shown(gm().canvasPauseGameplay));
    Step(8);
    std::string error;
    const auto at = ui.ButtonCentre(rt, "ButtonClickReturn", error);
    ASSERT_TRUE(at) << error;
    ASSERT_FALSE(physics.OverlapPoint(eng::Camera::main()->ScreenToWorldPoint({at->x, at->y, 0.f}).xy()).empty())
        << "the set-up must put a rope under the button";
    Click("ButtonClickReturn");
    EXPECT_FALSE(Shown(gm().canvasPauseGameplay));
    EXPECT_EQ(hook().count, 1);
    EXPECT_EQ(hook().listCircle.size(), 1u);
}

// A rewarded-video service whose continue reward the test sends, answered in the input phase as
// every service answers.
class RewardOnCue : public eng::RewardedVideoAd {
public:
    void LoadAd(const eng::AdRequest&, std::string_view) override {}
    void Show() override {}
    bool IsLoaded() const override { return false; }
    void Reward() { PostRewarded({"reward", 1.0}); }
};

// The two continues bring the body back at the same place with the same velocity: paid, or
// rewarded by a video whose answer comes before the frame's physics step.
TEST(Continues, TheVideoContinueLandsExactlyAsTheDiamondContinue) {
    struct Landing {
        eng::Vec3 at;
        eng::Vec2 velocity;
    };
    auto land = [](bool byVideo) {
        eng::Store store;
        store.SetString(game::keys::Tutorial, "OK");
        store.SetInt(game::keys::TotalDiamonds, 640);
        eng::Random::Seed(5);
        scenetest::HeadlessGame app(store);
        RewardOnCue video;
        app.rt.AddSubsystem(&video);
        EXPECT_TRUE(app.rt.LoadSceneNow(game::kGameSceneName));
        app.Step(2);
        app.Click("ButtonClickPlay");
        app.Click("ButtonClickEndlessMode");
        app.Step(125);
        game::ThrowHook& hook = *game::ThrowHook::Instance;
        hook.isDeath = true;
        hook.gameObjectDeath = app.gm().deathObject1;
        app.gm().canvasResult->SetActive(true);
        app.Step(60);
        app.Click("ButtonClickContinue");
        if (byVideo) {
            store.SetInt(game::keys::VideoAdRewarded, 0);
            app.Step();  // where the paid continue presses its button
            video.Reward();
            app.Step();
        } else {
            app.Click("ButtonClickContinueDiamonds");
        }
        EXPECT_TRUE(hook.isContinue);
        app.Step(10);
        const auto* body = hook.gameObject().GetComponent<eng::Rigidbody2D>();
        return Landing{hook.transform().position(), body->velocity()};
    };
    const Landing paid = land(false);
    const Landing video = land(true);
    EXPECT_EQ(video.at, paid.at);
    EXPECT_EQ(video.velocity, paid.velocity);
}

// The demo player goes on by itself after a result: the same mode after a death, the next
// level after a win, and it taps a respawned run back to life.
TEST_F(RunEndScene, AutoplayGoesOnAfterEveryResult) {
    game::Autoplayer bot;  // after the input system here: its taps count one frame later
    rt.AddSubsystem(&bot);
    store.SetInt(game::keys::Endless, 1);
    store.SetInt(game::keys::LevelReplay, 4);
    store.SetString(game::keys::Replay, game::keys::kReplayRequest);
    OpenGameScene();
    ASSERT_EQ(gm().textNameLevel->text, "Level 4");
    Run();
    gm().canvasResult->SetActive(true);
    hook().ShowFinshGameCanvas(true);
    Step(140);
    EXPECT_EQ(gm().textNameLevel->text, "Level 5");

    Run();
    Die();
    Click("ButtonClickContinue");
    Click("ButtonClickContinueDiamonds");
    Step(20);
    EXPECT_FALSE(hook().isDeath);

    Die();
    Step(140);
    EXPECT_EQ(gm().textNameLevel->text, "Level 5");
    EXPECT_EQ(hook().countDeath, 0);  // a new scene
    EXPECT_EQ(gm().statusGame, Status::InGame);
}

}  // namespace
