// The game controller of a playable scene: the status machine of menu, tutorial and run, every
// panel the other components switch, the parameters of the current run, and the menu handlers.
//
// One controller per scene; a scene load makes a new one with fresh fields. Other components reach
// it through Instance from their per-frame steps and handlers (it is set in Awake, so it is valid
// from the first frame on, but not inside another component's Awake).
#pragma once

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/ui/graphics.h"
#include "game/tuning.h"

namespace game {

class GameManager : public eng::ComponentOf<GameManager> {
public:
    static constexpr std::string_view kTypeName = "GameManager";

    enum class StatusGame : int {
        BeforeStart = 0,  // first frame of a scene that hangs the player on an opening rope
        Start = 1,        // the main menu (or the first frame of the tutorial scene)
        Tutorial = 2,
        InGame = 3,       // a run, also while its result panel is shown
    };
    enum class StatusTutorial : int { Step1 = 0, Step2 = 1, Step3 = 2 };

    // The controller of the loaded scene; null between scenes.
    static inline GameManager* Instance = nullptr;

    // --- fields, in declaration order (the dump lists them in this order) ----------------------
    StatusGame statusGame = StatusGame::Start;
    eng::Ref<eng::GameObject> deathObject1;  // lethal objects: hidden in the menu, shown in a run
    eng::Ref<eng::GameObject> deathObject2;
    eng::Ref<eng::GameObject> particle;      // local y 0 in the menu, kParticleRunY in a run
    eng::Ref<eng::GameObject> canvasPlayer;  // child 1 / child 2: distance record text;
                                             // child 2 / child 2: diamond record text
    eng::Ref<eng::GameObject> canvasMainMenu;
    eng::Ref<eng::GameObject> canvasGamePlay;
    eng::Ref<eng::GameObject> canvasSelectionMode;
    eng::Ref<eng::GameObject> canvasLevelMode;
    eng::Ref<eng::GameObject> canvasResult;
    eng::Ref<eng::GameObject> canvasShop;
    eng::Ref<eng::GameObject> canvasPauseHome;
    eng::Ref<eng::GameObject> canvasPauseGameplay;
    eng::Ref<eng::GameObject> resultLelvel;  // spelt so on purpose: scripts and saved dumps use the name
    eng::Ref<eng::GameObject> resultEndless;
    eng::Ref<eng::GameObject> resultContinues;
    eng::Ref<eng::Text> typeTitleText;
    eng::Ref<eng::Text> mainTitleText;
    eng::Ref<eng::Text> textDistance;
    eng::Ref<eng::Text> textDiamonds;
    eng::Ref<eng::Text> textTotalDiamonds;
    eng::Ref<eng::Text> textTotalDiamondsMainMenu;
    eng::Ref<eng::Text> textNameLevel;
    eng::Ref<eng::Text> textBestDistance;
    eng::Ref<eng::Text> textBestDiamonds;
    eng::Ref<eng::GameObject> listStarInGameplay;  // three star images of the in-run panel
    eng::Ref<eng::GameObject> continueGO;          // child 0 carries the continue button
    eng::Ref<eng::GameObject> nextLevelGO;
    eng::Ref<eng::GameObject> listButton;          // the level buttons of one page, 9 expected
    eng::Sprite normalStar;                        // an earned star
    // emtpyStar is spelt so on purpose: scripts and saved dumps use the name.
    eng::Sprite emtpyStar;                         // a star not earned
    eng::Ref<eng::GameObject> background;          // its local scale follows the transitions
    eng::Ref<eng::GameObject> tradeDiamond;        // child 1 is the text of the amount
    std::vector<std::string> listColor;            // RRGGBB codes; Awake appends eight
    bool isMainMenu = true;                        // taps ignored while true
    int countPage = 1;                             // level-select page shown, from 1
    float speedGame = 0.f;                         // hazard speed, world units per second
    float distanceGame = 0.f;                      // course length in metres of player distance
    int targetDiamondsInLevel = 0;                 // diamonds for three stars
    eng::Vec3 beforeScaleBackground{};             // background scale at a transition's start
    eng::Vec3 afterScaleBackground{};              // and at its end (kept by the background)
    bool isTutorial = false;
    bool onceTimeStep1 = true;  // the advance to Step2 has not happened yet
    bool onceTimeStep2 = true;  // the advance to Step3 has not happened yet
    eng::Ref<eng::Text> tutorialText1;
    eng::Ref<eng::Text> tutorialText2;
    eng::Ref<eng::GameObject> canvasFinishTutorial;
    StatusTutorial statusTutorial = StatusTutorial::Step1;
    eng::Ref<eng::GameObject> pauseRunGO;  // child 0 is ButtonPauseRun; shown while a run is going

    // --- tuning (units and reasons in game/tuning.h) ----------------------------------------------
    static constexpr float kMenuCameraSize = tuning::kMenuCameraSize;
    static constexpr float kRunCameraSize = tuning::kRunCameraSize;
    static constexpr float kTutorialCameraSize = tuning::kTutorialCameraSize;
    static constexpr float kBackgroundZ = tuning::kBackgroundZ;
    static constexpr float kParticleRunY = tuning::kParticleRunY;
    static constexpr float kTransitionSeconds = tuning::kTransitionSeconds;
    static constexpr double kTradeDiamondsSeconds = tuning::kTradeDiamondsSeconds;
    static constexpr int kContinuePrice = tuning::kContinuePrice;
    static constexpr float kEndlessDistance = tuning::kEndlessDistance;
    static constexpr int kButtonsPerPage = 9;  // level buttons on a page of the level select

    // --- lifecycle ------------------------------------------------------------------------------
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationQuit() override;
    // Losing focus during a run pauses it as the back key would.
    void OnApplicationPause(bool paused) override;
    void Inspect(eng::Fields& f) const override;

    // --- routines (start them with gameObject().StartRoutine(...)) ------------------------------
    // Panels to the run, status InGame, then the camera zooms out over `time` seconds of real time.
    // Both Transtation… names are spelt so on purpose: scripts and saved dumps use them.
    eng::Routine TranstationInGameplay(float time);
    // Only the zoom, toward the tutorial's camera size.
    eng::Routine TranstationInTutorial(float time);
    // Shows the purse change `diamonds` on tradeDiamond for 3 seconds of game time.
    eng::Routine ShowTradeDiamonds(int diamonds);

    // Endless hazard speed for a distance in whole metres (steps of 30 m, inclusive upper bounds).
    static float EndlessSpeed(int distance);

    // --- level mode ------------------------------------------------------------------------------
    // Levels run from 1 to kLastLevel, the last whose diamond target (computed through
    // 100 × n + 100) fits in an int. A number outside (a hand-edited save) plays the nearest
    // level, which is also what is stored and shown.
    static constexpr int kLastLevel = (INT_MAX - 100) / 100;
    static int NearestLevel(long long number);
    void ButtonClickChooseLevel(int number);
    static float ReturnSpeedLevel(int number);
    static int ReturnDistanceLevel(int number);
    static int ReturnTargetDiamondsLevel(int number);
    void ButtonClickNextPage();
    void ButtonClickPreviousPage();
    // Numbers, locks, stars and clicks of the level buttons for countPage, from the store as it is now.
    void LayOutLevelPage();

    // --- menu actions ----------------------------------------------------------------------------
    void ButtonClickPlay();
    void ButtonClickLevelMode();
    void ButtonClickEndlessMode();
    void ButtonClickReplay();
    void ButtonClickHome();
    void ButtonClickContinue();
    void ButtonClickNextLevel();
    void ButtonClickContinueDiamonds();
    // Declines the continue offer: back to the result section of the mode (its continue control
    // stays unusable).
    void ButtonClickDeclineContinue();
    void ButtonClickContinueWacthAds();  // spelt so on purpose: scripts and saved dumps use the name
    void ButtonClickGet100Coins();
    void ButtonClickShowRankingUI();
    void ButtonClickShowAchievementUI();
    void ButtonClickShowShop();
    // The shop's BACK: hides the shop, as the back key does; the menu stays as it was.
    void ButtonClickHideShop();
    void ButtonClickReturn();
    void ButtonClickQuit();
    // The run's on-screen pause: what the back key does in a run.
    void ButtonPauseRun();
    // Turns the sound setting over (every toggle of every panel calls this).
    void ButtonSound();

    // The paid continue's last steps, shared by the diamond and the video continue: the result
    // section of the mode shown again and the offer and the result panel hidden (ready for the
    // run's next end), then the player brought back, frozen until the resume tap.
    void ContinueFromResult();

private:
    static void ClickRight();
    static void ClickWrong();
    void UpdateMainMenu();
    void UpdateInGame();
    void PauseRun();  // the back key during a run
    void CloseMenuModals();  // the back key in the menu
    void ShowTutorialTexts();
    void SetPurseTexts();
    eng::Routine Transition(float time, float toSize, bool enterRun);

    bool startSettled_ = false;  // the status has held for one update since the scene began
};

}  // namespace game
