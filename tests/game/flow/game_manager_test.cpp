// The controller's status machine: speed ramp, back key, transitions, resume requests, the
// diamond-change panel, reloads and quit.
#include <algorithm>
#include <string>
#include <vector>

#include "flow_world.h"
#include "game/player/rope_script.h"

namespace flowtest {
namespace {

namespace keys = game::keys;
namespace prefs = game::prefs;

class GameManagerTest : public FlowWorld {};

TEST_F(GameManagerTest, SetUpWritesLevel1TheColoursAndTheRecordTexts) {
    prefs::SetInt(keys::TotalDiamonds, 250);
    prefs::SetInt(keys::BestDistance, 42);
    prefs::SetInt(keys::BestDiamonds, 7);
    Load();

    EXPECT_EQ(prefs::GetInt(keys::Level(1)), 1);
    EXPECT_EQ(gm().listColor, (std::vector<std::string>{"FFFFFF", "3BFFED", "41FF3B", "FFFB3B", "FFA23B", "FF3B3F",
                                                        "FF3BEF", "3B62FF"}));
    EXPECT_EQ(gm().textTotalDiamonds->text, "250");
    EXPECT_EQ(gm().textTotalDiamondsMainMenu->text, "250");
    EXPECT_EQ(gm().textBestDistance->text, "42m");
    EXPECT_EQ(gm().textBestDiamonds->text, "7");
    eng::GameObject& records = *gm().canvasPlayer;
    EXPECT_EQ(Child(Child(records, 1), 2).GetComponent<eng::Text>()->text, "Best 42m");
    EXPECT_EQ(Child(Child(records, 2), 2).GetComponent<eng::Text>()->text, "Best 7");

    // The purse follows the store every frame.
    prefs::SetInt(keys::TotalDiamonds, 300);
    Step();
    EXPECT_EQ(gm().textTotalDiamonds->text, "300");
    EXPECT_EQ(gm().textTotalDiamondsMainMenu->text, "300");
}

TEST_F(GameManagerTest, EndlessSpeedRampHasInclusiveBoundsAndStopsForDeathAndTutorial) {
    struct Case {
        int distance;
        bool dead;
        bool tutorial;
        int endless;  // stored mode: 0 endless, 1 levels
        float expected;
    };
    const Case cases[] = {
        {0, false, false, 0, 0.5f},    {30, false, false, 0, 0.5f},  {31, false, false, 0, 0.6f},
        {150, false, false, 0, 0.9f},  {151, false, false, 0, 1.0f}, {240, false, false, 0, 1.2f},
        {241, false, false, 0, 1.3f},  {5000, false, false, 0, 1.3f}, {241, true, false, 0, 0.f},
        {241, false, true, 0, 0.f},
        // Level mode leaves the scene's speed alone until a level is chosen.
        {241, false, false, 1, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance) + (c.dead ? " dead" : "") +
                     (c.tutorial ? " tutorial" : "") + " endless=" + std::to_string(c.endless));
        prefs::SetInt(keys::Endless, c.endless);
        Load(c.tutorial ? game::kTutorialSceneName : game::kGameSceneName);
        gm().speedGame = 0.25f;
        hook().distance = c.distance;
        hook().isDeath = c.dead;
        Step();
        EXPECT_EQ(gm().speedGame, c.expected);
    }
}

TEST_F(GameManagerTest, OpeningRopeIsThrownAboveAndAheadInTheFirstFrame) {
    SceneTest::Load(game::kGameSceneName);  // before the opening frame
    eng::Camera::main()->orthographicSize = 5.f;
    eng::GameObject& prefab = rt.CreateTemplate("hook");
    prefab.AddComponent<game::RopeScript>().SetEnabled(false);
    hook().hook = &prefab;
    hook().gameObject().transform().SetPosition({1.f, -2.f, 0.f});

    Step();
    EXPECT_EQ(gm().statusGame, Status::Start);
    EXPECT_EQ(cameraSize(), 3.f);
    ASSERT_EQ(hook().count, 1);
    // From where the frame's physics step left the falling player.
    const eng::Vec3 from = hook().transform().position();
    EXPECT_NEAR(from.y, -2.f, 0.01f);
    const eng::Vec2 aim = hook().curHook->GetComponent<game::RopeScript>()->destiny;
    EXPECT_NEAR(aim.x, from.x + 0.75f, 1e-5f);
    EXPECT_NEAR(aim.y, from.y + 2.15f, 1e-5f);
    Step();
    EXPECT_EQ(hook().count, 1);  // once
}

// Panels shown together (a script can open them so): one press closes each shown once, and the
// panel one returns to stays for that press.
TEST_F(GameManagerTest, BackKeyClosesEveryShownMenuPanelOnceKeepingWhatOneReturnsTo) {
    struct Case {
        bool level, selection, shop;
        bool levelAfter, selectionAfter, shopAfter;
    };
    const Case cases[] = {
        {true, true, false, false, true, false},
        {false, true, true, false, false, false},
        {true, true, true, false, true, false},
    };
    prefs::SetString(keys::Tutorial, keys::kDone);
    Load();
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.level << c.selection << c.shop);
        gm().canvasLevelMode->SetActive(c.level);
        gm().canvasSelectionMode->SetActive(c.selection);
        gm().canvasShop->SetActive(c.shop);
        Back();
        EXPECT_EQ(Shown(gm().canvasLevelMode), c.levelAfter);
        EXPECT_EQ(Shown(gm().canvasSelectionMode), c.selectionAfter);
        EXPECT_EQ(Shown(gm().canvasShop), c.shopAfter);
        EXPECT_FALSE(Shown(gm().canvasPauseHome));
    }
}

TEST_F(GameManagerTest, BackKeyUnwindsThePanelsThenPausesMenuAndRun) {
    prefs::SetString(keys::Tutorial, keys::kDone);
    Load();
    Step();
    gm().ButtonClickShowShop();
    gm().ButtonClickPlay();
    gm().ButtonClickLevelMode();
    ASSERT_TRUE(Shown(gm().canvasLevelMode));
    ASSERT_FALSE(Shown(gm().canvasSelectionMode));

    Back();  // level select -> mode selection, and the shop closes too
    EXPECT_FALSE(Shown(gm().canvasLevelMode));
    EXPECT_TRUE(Shown(gm().canvasSelectionMode));
    EXPECT_FALSE(Shown(gm().canvasShop));
    Back();  // mode selection -> main menu
    EXPECT_FALSE(Shown(gm().canvasSelectionMode));
    EXPECT_FALSE(Shown(gm().canvasPauseHome));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    Back();  // bare main menu -> its pause panel, frozen
    EXPECT_TRUE(Shown(gm().canvasPauseHome));
    EXPECT_EQ(eng::Time::timeScale(), 0.f);

    // Return from the menu's pause leaves the hook's taps as they were.
    hook().isClick = false;
    gm().ButtonClickReturn();
    EXPECT_FALSE(Shown(gm().canvasPauseHome));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_FALSE(hook().isClick);

    hook().isClick = true;
    gm().ButtonClickEndlessMode();
    Step();
    Back();
    EXPECT_TRUE(Shown(gm().canvasPauseGameplay));
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    EXPECT_FALSE(hook().isClick);
    gm().ButtonClickReturn();
    EXPECT_FALSE(Shown(gm().canvasPauseGameplay));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_TRUE(hook().isClick);
}

TEST_F(GameManagerTest, LosingFocusPausesOnlyARunningUnpausedRun) {
    Load();
    Step();
    input.QueueFocus(false);  // in the menu: nothing to pause
    Step();
    EXPECT_FALSE(Shown(gm().canvasPauseHome));
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    input.QueueFocus(true);
    Step();

    gm().ButtonClickEndlessMode();
    Step();
    input.QueueFocus(false);
    Step();
    EXPECT_TRUE(Shown(gm().canvasPauseGameplay));
    EXPECT_EQ(eng::Time::timeScale(), 0.f);
    EXPECT_FALSE(hook().isClick);

    // Frozen without the pause panel is the rewarded-video wait: no pause panel over it.
    gm().ButtonClickReturn();
    input.QueueFocus(true);
    Step();
    eng::Time::SetTimeScale(0.f);
    input.QueueFocus(false);
    Step();
    EXPECT_FALSE(Shown(gm().canvasPauseGameplay));
    EXPECT_TRUE(hook().isClick);
}

TEST_F(GameManagerTest, GameplayTransitionSwitchesPanelsAtOnceAndZoomsOverTwoRealSeconds) {
    Load();
    Step();
    const eng::Vec3 particleAt = gm().particle->transform().localPosition();
    gm().ButtonClickEndlessMode();
    EXPECT_EQ(gm().statusGame, Status::InGame);
    EXPECT_FALSE(Shown(gm().canvasMainMenu));
    EXPECT_TRUE(Shown(gm().canvasGamePlay));
    EXPECT_FALSE(Shown(gm().canvasSelectionMode));
    EXPECT_EQ(gm().textNameLevel->text, "Endless");
    EXPECT_EQ(gm().distanceGame, 1e14f);
    EXPECT_EQ(prefs::GetInt(keys::Endless), 0);
    EXPECT_EQ(cameraSize(), 3.f);
    EXPECT_FALSE(Shown(gm().deathObject1));  // the run's objects appear from the next frame
    EXPECT_TRUE(Shown(gm().canvasPlayer));

    // Real time: the zoom goes on while the game is frozen.
    eng::Time::SetTimeScale(0.f);
    std::vector<float> sizes{cameraSize()};
    for (int frame = 0; frame < 150; ++frame) {
        Step();
        if (cameraSize() != sizes.back()) sizes.push_back(cameraSize());
    }
    EXPECT_EQ(sizes.size(), 120u);  // t = 0, 1/120, ..., 119/120
    EXPECT_TRUE(std::is_sorted(sizes.begin(), sizes.end()));
    EXPECT_LT(sizes.back(), 5.6f);  // not snapped to the end
    EXPECT_GT(sizes.back(), 5.57f);
    EXPECT_EQ(rt.routineCount(), 0u);
    // The background grows from its scale for the menu to the one for the run (0.57 to 1.00 for
    // most pictures), a frame short of the end.
    const eng::Vec3 scale = gm().background->transform().localScale();
    const eng::Vec3 from = gm().beforeScaleBackground, to = gm().afterScaleBackground;
    ASSERT_GT(to.x - from.x, 0.3f);
    EXPECT_NEAR(scale.x, to.x, 0.01f);
    EXPECT_NEAR(scale.y, to.y, 0.01f);
    EXPECT_LT(scale.x, to.x);
    EXPECT_EQ(scale.z, GameManager::kBackgroundZ);

    EXPECT_TRUE(Shown(gm().deathObject1));
    EXPECT_TRUE(Shown(gm().deathObject2));
    EXPECT_FALSE(Shown(gm().canvasPlayer));
    EXPECT_FALSE(gm().isMainMenu);
    EXPECT_EQ(gm().particle->transform().localPosition(),
              (eng::Vec3{particleAt.x, GameManager::kParticleRunY, particleAt.z}));
}

TEST_F(GameManagerTest, TutorialOpensWithItsZoomAndShowsTheTextsOfItsStep) {
    Load(game::kTutorialSceneName);
    eng::Time::SetTimeScale(0.f);
    Step();
    EXPECT_EQ(gm().statusGame, Status::Tutorial);
    Step();
    EXPECT_EQ(gm().tutorialText1->text, "step 1");
    EXPECT_EQ(gm().tutorialText2->text, "Tap anywhere");
    EXPECT_FALSE(gm().isMainMenu);

    Step(130);
    EXPECT_LT(cameraSize(), 4.6f);
    EXPECT_GT(cameraSize(), 4.57f);
    EXPECT_EQ(gm().statusGame, Status::Tutorial);  // the tutorial's zoom starts no run

    gm().statusTutorial = GameManager::StatusTutorial::Step2;
    Step();
    EXPECT_EQ(gm().tutorialText1->text, "step 2");
    EXPECT_EQ(gm().tutorialText2->text, "Tap rope to destroy it");

    gm().statusTutorial = GameManager::StatusTutorial::Step3;
    Back();  // no pause in the tutorial
    EXPECT_EQ(gm().tutorialText1->text, "step 3");
    EXPECT_EQ(gm().tutorialText2->text, "Move forward");
    EXPECT_FALSE(Shown(gm().canvasPauseHome));
}

TEST_F(GameManagerTest, ResumeRequestsStartARunInTheFirstMenuFrame) {
    struct Case {
        const char* replay;
        const char* nextGame;
        int endless;
        int levelReplay;
        Status status;
        const char* name;  // shown name of the run, nullptr: no run, the name as the scene shows it
        float distance;
        int levelReplayAfter;
    };
    const Case cases[] = {
        {"Replay", "", 0, 0, Status::InGame, "Endless", 1e14f, 0},
        {"Replay", "", 1, 7, Status::InGame, "Level 7", 80.f, 7},
        {"", "NextGame", 1, 4, Status::InGame, "Level 5", 60.f, 5},
        {"replay", "NextGame ", 0, 4, Status::Start, nullptr, 0.f, 4},  // only the exact literal counts
        // A hand-edited level number plays the nearest level, without overflowing on the way.
        {"Replay", "", 1, INT_MAX, Status::InGame, "Level 21474835", 214748360.f, 21474835},
        {"", "NextGame", 1, INT_MAX, Status::InGame, "Level 21474835", 214748360.f, 21474835},
        {"", "NextGame", 1, INT_MIN, Status::InGame, "Level 1", 20.f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.replay) + "/" + c.nextGame);
        prefs::SetString(keys::Replay, c.replay);
        prefs::SetString(keys::NextGame, c.nextGame);
        prefs::SetInt(keys::Endless, c.endless);
        prefs::SetInt(keys::LevelReplay, c.levelReplay);
        Load();
        const std::string builtName = gm().textNameLevel->text;
        Step();
        EXPECT_EQ(gm().statusGame, c.status);
        EXPECT_EQ(gm().textNameLevel->text, c.name ? c.name : builtName);
        EXPECT_EQ(gm().distanceGame, c.distance);
        EXPECT_EQ(prefs::GetInt(keys::LevelReplay), c.levelReplayAfter);
        EXPECT_FALSE(Shown(gm().canvasSelectionMode));
        Step(3);
        EXPECT_EQ(rt.routineCount(), c.status == Status::InGame ? 1u : 0u);  // acted on once
        EXPECT_EQ(prefs::GetString(keys::Replay), c.replay);                 // and not cleared
    }
}

TEST_F(GameManagerTest, ReloadingHandlersCarryTheirRequestIntoTheNewScene) {
    prefs::SetString(keys::Tutorial, keys::kDone);
    Load();
    Step();
    gm().ButtonClickPlay();
    gm().ButtonClickLevelMode();
    gm().ButtonClickChooseLevel(4);
    Step();

    const eng::Ref<GameManager> before = &gm();
    gm().ButtonClickNextLevel();
    Step(3);  // loaded at the end of the first frame; the new scene opens, then starts the run
    ASSERT_FALSE(before);
    EXPECT_EQ(gm().textNameLevel->text, "Level 5");
    EXPECT_EQ(prefs::GetString(keys::NextGame), "NextGame");
    EXPECT_EQ(prefs::GetString(keys::Replay), "");

    gm().ButtonClickReplay();
    Step(3);
    EXPECT_EQ(gm().statusGame, Status::InGame);
    EXPECT_EQ(gm().textNameLevel->text, "Level 5");
    EXPECT_EQ(prefs::GetString(keys::NextGame), "");

    Back();
    ASSERT_EQ(eng::Time::timeScale(), 0.f);
    gm().ButtonClickHome();
    Step(3);
    EXPECT_EQ(gm().statusGame, Status::Start);
    EXPECT_EQ(eng::Time::timeScale(), 1.f);
    EXPECT_EQ(prefs::GetString(keys::Replay), "");

    // Quitting clears the requests, so the next launch opens on the menu.
    prefs::SetString(keys::Replay, keys::kReplayRequest);
    gm().ButtonClickQuit();
    EXPECT_TRUE(rt.quitRequested());
    rt.NotifyQuit();
    EXPECT_EQ(prefs::GetString(keys::Replay), "");
    EXPECT_EQ(prefs::GetString(keys::NextGame), "");
}

TEST_F(GameManagerTest, PlayLoadsTheTutorialUntilItIsDone) {
    Load();
    gm().ButtonClickPlay();
    EXPECT_FALSE(Shown(gm().canvasSelectionMode));
    Step();
    EXPECT_EQ(rt.activeSceneName(), game::kTutorialSceneName);
    EXPECT_TRUE(gm().isTutorial);
}

TEST_F(GameManagerTest, TradeDiamondsShowsTheAmountForThreeSecondsOfGameTime) {
    Load();
    Step();
    gm().canvasShop->SetActive(true);
    gm().canvasShop->StartRoutine(gm().ShowTradeDiamonds(-1000));
    ASSERT_TRUE(Shown(gm().tradeDiamond));
    EXPECT_EQ(Child(*gm().tradeDiamond, 1).GetComponent<eng::Text>()->text, "-1000");

    Step(90);  // 1.5 s
    eng::Time::SetTimeScale(0.f);
    Step(300);  // frozen: no game time passes
    eng::Time::SetTimeScale(1.f);
    Step(85);  // 2.92 s in all
    EXPECT_TRUE(Shown(gm().tradeDiamond));
    Step(10);
    EXPECT_FALSE(Shown(gm().tradeDiamond));
}

TEST_F(GameManagerTest, ContinueOffersOnceAndDiamondsAreChargedOnlyWhenTheRunCanResume) {
    Load();
    Step();
    gm().ButtonClickEndlessMode();
    Step();
    gm().canvasResult->SetActive(true);
    gm().resultEndless->SetActive(true);
    prefs::SetString(keys::NextGame, keys::kNextGameRequest);

    gm().ButtonClickContinue();
    EXPECT_FALSE(Child(*gm().continueGO, 0).GetComponent<eng::Button>()->interactable);
    EXPECT_FALSE(Shown(gm().resultEndless));
    EXPECT_FALSE(Shown(gm().resultLelvel));
    EXPECT_TRUE(Shown(gm().resultContinues));
    EXPECT_EQ(prefs::GetString(keys::NextGame), "");

    prefs::SetInt(keys::TotalDiamonds, 199);
    gm().ButtonClickContinueDiamonds();
    EXPECT_EQ(SoundManagerClip(), "click_wrong");
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 199);
    EXPECT_TRUE(Shown(gm().resultContinues));

    // With no death to continue from, nothing is sold and the offer stays open.
    prefs::SetInt(keys::TotalDiamonds, 200);
    gm().ButtonClickContinueDiamonds();
    EXPECT_EQ(SoundManagerClip(), "click_right");
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 200);
    EXPECT_TRUE(Shown(gm().resultContinues));

    hook().isDeath = true;  // a processed death
    hook().onceTime = false;
    gm().ButtonClickContinueDiamonds();
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 0);
    EXPECT_TRUE(Shown(gm().resultEndless));
    EXPECT_FALSE(Shown(gm().resultContinues));
    EXPECT_FALSE(Shown(gm().canvasResult));
    EXPECT_TRUE(hook().isContinue);

    // One continue per death: a second payment (or a late video reward) buys nothing.
    prefs::SetInt(keys::TotalDiamonds, 200);
    gm().ButtonClickContinueDiamonds();
    gm().ContinueFromResult();
    EXPECT_EQ(prefs::GetInt(keys::TotalDiamonds), 200);
}

}  // namespace
}  // namespace flowtest
