// The rewarded-video front: the freeze while a video is fetched, the two rewards, and every way
// a video can end without one.
#include <ostream>
#include <string>

#include "game/effects/impact.h"
#include "services_world.h"

namespace servicestest {
namespace {

using game::keys::TotalDiamonds;
using game::prefs::GetInt;
using game::prefs::SetInt;
using Lines = std::vector<std::string>;

constexpr int kFetchFrames = 30;      // 0.5 s at 60 frames a second
constexpr int kCountdownFrames = 300;  // 5 s

// Start comes before every helper here: it loads the scene that the plate, the trap and the open
// offer are added to.
class AdManagerTest : public ServicesWorld {
protected:
    // The game scene's message plate (the hand-built world here has none): a Toast and its text.
    void AddMessagePlate() {
        eng::GameObject& plate = rt.CreateObject("Toast");
        eng::Text& text = rt.CreateObject("Text", &plate).AddComponent<eng::Text>();
        // The text starts hidden, so finding it active later means a message was shown, and
        // finding it inactive means none was or that it has gone again.
        text.gameObject().SetActive(false);
        plate.AddComponent<game::Toast>().text = text;
    }
    // The state a processed death leaves, with the continue offer open (ButtonClickContinue).
    void DieAndOpenTheOffer() {
        trap = &rt.CreateObject("trap");
        // A continue reward needs isDeath set and isFinish and isContinue still false;
        // NoDeathWaitingTest upsets one of these at a time.
        hook().isDeath = true;
        hook().onceTime = false;
        hook().gameObjectDeath = &rt.CreateObject("saw", trap);
        gm().canvasResult->SetActive(true);
        gm().ButtonClickContinue();
    }
    // The panels a reward may switch, and whether the player was brought back.
    std::string Panels() {
        // The words come in a fixed order: both panels open and no respawn gives "result offer
        // dead". The word "dead" only means that isContinue is false, so a scene in which nobody
        // has died reads "dead" too.
        return std::string(Shown(gm().canvasResult) ? "result " : "") + (Shown(gm().resultContinues) ? "offer " : "") +
               (Shown(gm().resultEndless) ? "endless " : "") + (Shown(gm().resultLelvel) ? "level " : "") +
               (hook().isContinue ? "respawned" : "dead");
    }
    // 30 + 300 + 2 = 332 frames when called right after a request. The reward falls on frame 330,
    // so two frames are to spare.
    void WatchToTheEnd() { Step(kFetchFrames + kCountdownFrames + 2); }
    eng::GameObject* trap = nullptr;
};

TEST_F(AdManagerTest, TheFetchFreezesTheGameAndTheFrameThatAnswersItUnfreezesIt) {
    Start();
    gm().ButtonClickGet100Coins();
    EXPECT_EQ(GetInt(game::keys::VideoAdRewarded), 1);
    EXPECT_EQ(timeScale(), 0.f) << "frozen from the request on";
    EXPECT_EQ(log(), Lines{"Inside PauseGame()"});
    // After 29 frames the answer is still due; the Step below is the 30th. timeScale is 0 all this
    // while, so the wait has to count unscaled time or it would never end.
    Step(kFetchFrames - 1);
    EXPECT_EQ(timeScale(), 0.f);
    EXPECT_FALSE(ads().showing());
    Step();
    EXPECT_TRUE(ads().showing());
    EXPECT_EQ(timeScale(), 1.f) << "the video is on: the next frame runs at full speed";
    EXPECT_EQ(log(), (Lines{"Inside PauseGame()", "Done with my pause"}));
}

struct ContinueCase {
    const char* what;
    // Stored under keys::Endless before the death: 0 brings back the endless panel, while 1 and 7
    // both bring back the level panel.
    int endless;
    // What Panels() must return after the reward. It names neither "result" nor "offer", so both
    // of those must have closed.
    const char* after;
};
void PrintTo(const ContinueCase& c, std::ostream* os) { *os << c.what; }  // ctest lists the case by name
class ContinueVideoTest : public AdManagerTest, public ::testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinueVideoTest, WatchedToTheEndItRestoresTheModesPanelAndRespawns) {
    Start();
    SetInt(game::keys::Endless, GetParam().endless);
    DieAndOpenTheOffer();
    ASSERT_EQ(Panels(), "result offer dead");
    gm().ButtonClickContinueWacthAds();
    // The button stores which reward the video is for: 0 for a continue, 1 for the diamonds.
    EXPECT_EQ(GetInt(game::keys::VideoAdRewarded), 0);
    // Frame 329, one short of the reward; the Step(2) below ends on frame 331, one past it.
    Step(kFetchFrames + kCountdownFrames - 1);
    EXPECT_EQ(Panels(), "result offer dead") << "nothing before the end of the countdown";
    Step(2);
    EXPECT_EQ(Panels(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Modes, ContinueVideoTest,
                         ::testing::Values(ContinueCase{"Endless", 0, "endless respawned"},
                                           ContinueCase{"Level", 1, "level respawned"},
                                           ContinueCase{"LevelForAnyOtherValue", 7, "level respawned"}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(AdManagerTest, AHundredDiamondVideoAddsExactlyAHundredAndShowsItForThreeSeconds) {
    Start();
    // Needed by the last check of this test, which reads the text through Toast::Instance.
    AddMessagePlate();
    SetInt(TotalDiamonds, 40);
    gm().ButtonClickGet100Coins();
    Step(kFetchFrames + kCountdownFrames);  // the reward's frame
    EXPECT_EQ(GetInt(TotalDiamonds), 140);
    ASSERT_TRUE(Shown(gm().tradeDiamond));
    EXPECT_EQ(Child(*gm().tradeDiamond, 1).GetComponent<eng::Text>()->text, "+100");
    EXPECT_EQ(Panels(), "dead") << "the game scene is untouched";
    // The notice came up on the reward's frame, so 179 more frames keep it and the 180th, at 180 /
    // 60 = 3 s, takes it away.
    Step(179);
    EXPECT_TRUE(Shown(gm().tradeDiamond));
    Step();
    EXPECT_FALSE(Shown(gm().tradeDiamond)) << "3 s of game time after the reward";
    // Ten more seconds, long enough to catch a second credit: 40 + 100 must stay 140.
    Step(600);
    EXPECT_EQ(GetInt(TotalDiamonds), 140);
    EXPECT_FALSE(game::Toast::Instance->text->gameObject().activeInHierarchy()) << "a watched video needs no message";
}

struct NoRewardCase {
    const char* what;
    eng::LocalRewardedVideo::Mode mode;
    // Set only together with Watch, where the video would otherwise run on to its reward, so the
    // click is what cuts it short.
    bool closeByHand;
};
void PrintTo(const NoRewardCase& c, std::ostream* os) { *os << c.what; }  // ctest lists the case by name
class NoRewardTest : public AdManagerTest, public ::testing::WithParamInterface<NoRewardCase> {};

TEST_P(NoRewardTest, AVideoThatFailsToLoadOrClosesEarlyGivesNothingAndSaysWhy) {
    const NoRewardCase& c = GetParam();
    Start(c.mode);
    AddMessagePlate();
    SetInt(TotalDiamonds, 250);
    DieAndOpenTheOffer();
    gm().ButtonClickContinueWacthAds();
    Step(kFetchFrames);
    EXPECT_EQ(timeScale(), 1.f) << "unfrozen by the frame that answered";
    EXPECT_EQ(log(), (Lines{"Inside PauseGame()", "Done with my pause"}));
    // Fail never puts a video up. Close does, and the video then ends by itself before the
    // countdown is over.
    EXPECT_EQ(ads().showing(), c.mode != Ads::Fail);
    if (c.closeByHand) Click("ButtonCloseVideo");
    // The player is told why nothing came, once the video has gone or never came.
    for (int f = 0; f < kCountdownFrames && ads().showing(); ++f) Step();
    // One frame past the end of the video for the message to appear. With Fail the loop makes no
    // step, so this is frame 31 after the request.
    Step();
    // An ASSERT, because the lines below dereference Instance.
    ASSERT_NE(game::Toast::Instance, nullptr);
    EXPECT_TRUE(game::Toast::Instance->text->gameObject().activeInHierarchy());
    EXPECT_EQ(game::Toast::Instance->text->text, c.mode == Ads::Fail ? game::AdManager::kNoVideoText
                                                                      : game::AdManager::kClosedEarlyText);
    // 360 frames outlast a whole countdown, so a reward still pending after an early close would
    // show in the panels or the balance below.
    Step(kCountdownFrames + 60);
    EXPECT_FALSE(game::Toast::Instance->text->gameObject().activeInHierarchy()) << "and then it goes";
    EXPECT_FALSE(ads().showing());
    EXPECT_EQ(Panels(), "result offer dead") << "the offer stays open, to be used again";
    EXPECT_EQ(GetInt(TotalDiamonds), 250);
}

INSTANTIATE_TEST_SUITE_P(Ends, NoRewardTest,
                         ::testing::Values(NoRewardCase{"LoadFails", eng::LocalRewardedVideo::Mode::Fail, false},
                                           NoRewardCase{"ClosesItself", eng::LocalRewardedVideo::Mode::Close, false},
                                           NoRewardCase{"ClosedByThePlayer", eng::LocalRewardedVideo::Mode::Watch, true}),
                         [](const auto& info) { return std::string(info.param.what); });

struct NoDeathCase {
    const char* what;
    // Changes one field of the waiting death. A plain function pointer is enough because the
    // lambdas in the list capture nothing.
    void (*arrange)(game::ThrowHook&);
};
void PrintTo(const NoDeathCase& c, std::ostream* os) { *os << c.what; }  // ctest lists the case by name
class NoDeathWaitingTest : public AdManagerTest, public ::testing::WithParamInterface<NoDeathCase> {};

TEST_P(NoDeathWaitingTest, AContinueRewardWithNoDeathWaitingDoesNothing) {
    Start();
    DieAndOpenTheOffer();
    gm().ButtonClickContinueWacthAds();
    // Runs between the request and the reward: the death is still waiting when the video is asked
    // for and no longer when it ends.
    GetParam().arrange(hook());
    // Read after arrange, since AlreadyRespawned sets isContinue itself. The flag must stay as it
    // was found, which is not the same as staying false.
    const bool wasRespawned = hook().isContinue;
    WatchToTheEnd();
    // A continue that went through would have closed both panels, as ContinueVideoTest shows, so
    // finding them open means the reward was dropped whole.
    EXPECT_TRUE(Shown(gm().resultContinues));
    EXPECT_TRUE(Shown(gm().canvasResult));
    EXPECT_EQ(hook().isContinue, wasRespawned);
}

INSTANTIATE_TEST_SUITE_P(
    States, NoDeathWaitingTest,
    ::testing::Values(NoDeathCase{"PlayerAlive", [](game::ThrowHook& h) { h.isDeath = false; }},
                      NoDeathCase{"LevelFinished", [](game::ThrowHook& h) { h.isFinish = true; }},
                      NoDeathCase{"AlreadyRespawned", [](game::ThrowHook& h) { h.isContinue = true; }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(AdManagerTest, AContinueRewardAfterTheSceneReloadedTouchesNothingOfTheNewScene) {
    Start();
    DieAndOpenTheOffer();
    gm().ButtonClickContinueWacthAds();
    Step(kFetchFrames + 10);  // the card is up
    Load();                   // as a load requested before the video would
    Step();
    // Taken after the reload and one frame of the new scene. The video was 40 frames into its 330,
    // so the 332 frames below run past the moment its reward would fall due.
    const std::string before = Panels();
    WatchToTheEnd();
    EXPECT_EQ(Panels(), before);
    EXPECT_FALSE(hook().isContinue);
}

TEST_F(AdManagerTest, ARewardWithVideoAdRewardedMissingCountsAsAContinue) {
    Start();
    DieAndOpenTheOffer();
    game::AdManager::Instance->ShowRewardAd1();  // not through the button: the key stays unset
    WatchToTheEnd();
    // Two missing keys meet here: VideoAdRewarded counts as 0, a continue, and Endless, which this
    // test never sets, counts as 0 as well and picks the endless panel.
    EXPECT_EQ(Panels(), "endless respawned");
}

TEST_F(AdManagerTest, TwoQuickRequestsRunTwoPausesThatBothEndWithTheFirstAnswer) {
    Start();
    SetInt(TotalDiamonds, 0);
    gm().ButtonClickGet100Coins();
    Step(5);
    gm().ButtonClickGet100Coins();
    // 25 more frames make 30 since the first request but only 25 since the second. On its own the
    // second pause would last until frame 35, yet it ends here with the first.
    Step(kFetchFrames - 5);
    EXPECT_EQ(timeScale(), 1.f);
    EXPECT_EQ(log(), (Lines{"Inside PauseGame()", "Inside PauseGame()", "Done with my pause", "Done with my pause"}));
    WatchToTheEnd();
    EXPECT_EQ(timeScale(), 1.f);
    EXPECT_EQ(GetInt(TotalDiamonds), 100) << "one video, one reward";
}

TEST_F(AdManagerTest, ComingBackFromTheBackgroundEndsTheWait) {
    Start(Ads::Fail);
    gm().ButtonClickGet100Coins();
    // Focus changes are queued and take effect in the next Step.
    input.QueueFocus(false);
    Step();
    EXPECT_TRUE(adManager().isPaused);
    EXPECT_EQ(timeScale(), 0.f);
    input.QueueFocus(true);
    Step();
    EXPECT_FALSE(adManager().isPaused);
    // Only two of the 30 fetch frames have passed, so it is the returning focus that lifted the
    // freeze and not the answer to the request.
    EXPECT_EQ(timeScale(), 1.f);
}

}  // namespace
}  // namespace servicestest
