#include "game/flow/game_manager.h"

#include <algorithm>
#include <string>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/core/int_text.h"
#include "game/core/keys.h"
#include "game/core/object_util.h"
#include "game/core/prefs.h"
#include "game/flow/course_link.h"
#include "game/flow/throw_hook_link.h"
#include "game/services/sound_manager.h"

namespace game {
namespace {
// Stored values read every frame (kept until the store is written).
prefs::KeptInt g_totalDiamonds{keys::TotalDiamonds};
prefs::KeptInt g_endless{keys::Endless};

// The Text of child `first`, then of its child `second` (children counted from 0).
eng::Text* TextAt(const eng::Ref<eng::GameObject>& root, int first, int second) {
    return ComponentOn<eng::Text>(ChildOf(ChildOf(root.get(), first), second));
}

// The main menu's modal panels, as the back key closes them: a press closes every one that is
// shown, each showing the panel it returns to (if any), which then stays for this press. With none
// shown the back key pauses the menu. A new modal panel of the menu is one entry here.
struct MenuModal {
    eng::Ref<eng::GameObject> GameManager::*panel;
    eng::Ref<eng::GameObject> GameManager::*returnTo;  // null: back to the bare menu
};
constexpr MenuModal kMenuModals[] = {
    {&GameManager::canvasLevelMode, &GameManager::canvasSelectionMode},
    {&GameManager::canvasSelectionMode, nullptr},
    {&GameManager::canvasShop, nullptr},
};

void SetParticleY(const eng::Ref<eng::GameObject>& particle, float y) {
    eng::GameObject* p = particle.get();
    if (!p) return;
    eng::Vec3 at = p->transform().localPosition();
    p->transform().SetLocalPosition({at.x, y, at.z});
}

}  // namespace

void GameManager::ClickRight() {
    if (SoundManager* s = SoundManager::Instance) s->PlayClickRight();
}

void GameManager::ClickWrong() {
    if (SoundManager* s = SoundManager::Instance) s->PlayClickWrong();
}

void GameManager::Awake() {
    prefs::SetInt(keys::Level(1), 1);
    Instance = this;
    for (std::string_view code : tuning::kSparkColours) listColor.emplace_back(code);
    SetPurseTexts();

    const std::string bestDistance = std::to_string(prefs::GetInt(keys::BestDistance));
    const std::string bestDiamonds = std::to_string(prefs::GetInt(keys::BestDiamonds));
    SetText(textBestDistance, bestDistance + "m");
    SetText(textBestDiamonds, bestDiamonds);
    if (eng::Text* t = TextAt(canvasPlayer, 1, 2)) t->SetText("Best " + bestDistance + "m");
    if (eng::Text* t = TextAt(canvasPlayer, 2, 2)) t->SetText("Best " + bestDiamonds);

    LayOutLevelPage();
}

void GameManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void GameManager::OnApplicationQuit() {
    prefs::SetString(keys::Replay, "");
    prefs::SetString(keys::NextGame, "");
}

void GameManager::OnApplicationPause(bool paused) {
    // Time scale 0 without the pause panel is the rewarded-video wait, which takes the focus
    // itself and brings the game back on its own.
    if (!paused || statusGame != StatusGame::InGame) return;
    if (IsActive(canvasPauseGameplay) || eng::Time::timeScale() == 0.f) return;
    PauseRun();
}

void GameManager::SetPurseTexts() {
    const IntText purse(g_totalDiamonds.Get());
    SetText(textTotalDiamonds, purse.view());
    SetText(textTotalDiamondsMainMenu, purse.view());
}

float GameManager::EndlessSpeed(int distance) {
    for (const tuning::SpeedStep& step : tuning::kEndlessSpeeds)
        if (distance <= step.upToMetres) return step.speed;
    return tuning::kEndlessTopSpeed;
}

void GameManager::Update() {
    const StatusGame before = statusGame;
    SetPurseTexts();

    if (g_endless.Get() == 0) {
        if (const HookState hook = ReadHook(); hook.present)
            speedGame = hook.isDeath ? 0.f : EndlessSpeed(hook.distance);
    }
    if (isTutorial) speedGame = 0.f;

    switch (statusGame) {
        case StatusGame::BeforeStart:
            if (eng::Camera* cam = eng::Camera::main()) cam->orthographicSize = kMenuCameraSize;
            ThrowOpeningHook();
            statusGame = StatusGame::Start;
            break;
        case StatusGame::Start:
            if (isTutorial) {
                gameObject().StartRoutine(TranstationInTutorial(kTransitionSeconds));
                statusGame = StatusGame::Tutorial;
            } else {
                UpdateMainMenu();
            }
            break;
        case StatusGame::Tutorial:
            isMainMenu = false;
            ShowTutorialTexts();
            break;
        case StatusGame::InGame:
            UpdateInGame();
            break;
    }

    // A scene settles into its start over a few updates (BeforeStart hangs the player, a replay
    // or next-level request then starts its run, whose own update hides the menu's objects): until
    // the status holds for one update, a picture would show a state the player is not meant to see.
    if (!startSettled_) {
        if (statusGame != before)
            runtime().HoldPicture();
        else
            startSettled_ = true;
    }
}

void GameManager::UpdateMainMenu() {
    if (eng::Input::GetBackKeyDown()) {
        ClickRight();
        CloseMenuModals();
    }

    SetParticleY(particle, 0.f);
    SetActive(pauseRunGO, false);
    ShowCourse(false);
    SetActive(deathObject1, false);
    SetActive(deathObject2, false);

    // A request is not cleared here: the run it starts leaves Start, so it acts once per load.
    if (prefs::GetString(keys::Replay) == keys::kReplayRequest) {
        if (prefs::GetInt(keys::Endless) != 0)
            ButtonClickChooseLevel(prefs::GetInt(keys::LevelReplay));
        else
            ButtonClickEndlessMode();
    }
    if (prefs::GetString(keys::NextGame) == keys::kNextGameRequest)
        // + 1 where it cannot overflow; a number past the levels is refused there, with a message.
        ButtonClickChooseLevel(static_cast<int>(
            std::min<long long>(static_cast<long long>(prefs::GetInt(keys::LevelReplay)) + 1, INT_MAX)));
}

void GameManager::CloseMenuModals() {
    bool anyShown = false;
    for (const MenuModal& m : kMenuModals) anyShown = anyShown || IsActive(this->*m.panel);
    if (!anyShown) {
        eng::Time::SetTimeScale(0.f);
        SetActive(canvasPauseHome, true);
        return;
    }
    std::vector<const eng::Ref<eng::GameObject>*> returnedTo;
    for (const MenuModal& m : kMenuModals) {
        const eng::Ref<eng::GameObject>& panel = this->*m.panel;
        if (!IsActive(panel) || std::find(returnedTo.begin(), returnedTo.end(), &panel) != returnedTo.end()) continue;
        SetActive(panel, false);
        if (m.returnTo) {
            SetActive(this->*m.returnTo, true);
            returnedTo.push_back(&(this->*m.returnTo));
        }
    }
}

void GameManager::PauseRun() {
    ClickRight();
    SetHookClick(false);
    eng::Time::SetTimeScale(0.f);
    SetActive(canvasPauseGameplay, true);
}

void GameManager::UpdateInGame() {
    if (eng::Input::GetBackKeyDown()) PauseRun();

    SetParticleY(particle, kParticleRunY);
    // The pause button only while there is a run to pause: not under the result panel.
    SetActive(pauseRunGO, !ReadHook().isDeath && !IsActive(canvasResult));
    ShowCourse(true);
    SetActive(deathObject1, true);
    SetActive(deathObject2, true);
    SetActive(canvasPlayer, false);
    isMainMenu = false;
}

void GameManager::ShowTutorialTexts() {
    switch (statusTutorial) {
        case StatusTutorial::Step1:
            SetText(tutorialText1, "step 1");
            SetText(tutorialText2, "Tap anywhere");
            break;
        case StatusTutorial::Step2:
            SetText(tutorialText1, "step 2");
            SetText(tutorialText2, "Tap rope to destroy it");
            break;
        case StatusTutorial::Step3:
            SetText(tutorialText1, "step 3");
            SetText(tutorialText2, "Move forward");
            break;
    }
}

eng::Routine GameManager::TranstationInGameplay(float time) { return Transition(time, kRunCameraSize, true); }

eng::Routine GameManager::TranstationInTutorial(float time) { return Transition(time, kTutorialCameraSize, false); }

eng::Routine GameManager::Transition(float time, float toSize, bool enterRun) {
    if (enterRun) {
        SetActive(canvasMainMenu, false);
        SetActive(canvasGamePlay, true);
        SetActive(canvasSelectionMode, false);
        statusGame = StatusGame::InGame;
    }
    // Real time, so the zoom keeps its pace while the game is paused. The last values stay as
    // they are (not snapped to the end), a frame's worth short of toSize.
    // kClockSlack: a clock summed from frame times falls short by rounding (120 x 1/60 < 2).
    constexpr double kClockSlack = 1e-9;  // seconds
    const double start = eng::Time::realtimeSinceStartup();
    const double end = start + time;
    for (double now = start; now + kClockSlack < end; now = eng::Time::realtimeSinceStartup()) {
        const float t = std::clamp(static_cast<float>((now - start) / time), 0.f, 1.f);
        if (eng::Camera* cam = eng::Camera::main())
            cam->orthographicSize = kMenuCameraSize + (toSize - kMenuCameraSize) * t;
        if (eng::GameObject* bg = background.get()) {
            const eng::Vec3 a = beforeScaleBackground;
            const eng::Vec3 b = afterScaleBackground;
            bg->transform().SetLocalScale({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, kBackgroundZ});
        }
        co_await eng::NextFrame{};
    }
    co_await eng::NextFrame{};
}

eng::Routine GameManager::ShowTradeDiamonds(int diamonds) {
    SetActive(tradeDiamond, true);
    // Signed: a gain reads "+100", a price "-200". (Built with += : "+" + string trips a false
    // -Wrestrict in GCC 12.)
    std::string amount = diamonds > 0 ? "+" : "";
    amount += std::to_string(diamonds);
    if (eng::Text* t = ComponentOn<eng::Text>(ChildOf(tradeDiamond.get(), 1))) t->SetText(amount);
    co_await eng::WaitForSeconds(kTradeDiamondsSeconds);
    SetActive(tradeDiamond, false);
}

void GameManager::Inspect(eng::Fields& f) const {
    f("statusGame", statusGame)("deathObject1", deathObject1)("deathObject2", deathObject2)("particle", particle)(
        "canvasPlayer", canvasPlayer)("canvasMainMenu", canvasMainMenu)("canvasGamePlay", canvasGamePlay)(
        "canvasSelectionMode", canvasSelectionMode)("canvasLevelMode", canvasLevelMode)("canvasResult", canvasResult)(
        "canvasShop", canvasShop)("canvasPauseHome", canvasPauseHome)("canvasPauseGameplay", canvasPauseGameplay)(
        "resultLelvel", resultLelvel)("resultEndless", resultEndless)("resultContinues", resultContinues)(
        "typeTitleText", typeTitleText)("mainTitleText", mainTitleText)("textDistance", textDistance)(
        "textDiamonds", textDiamonds)("textTotalDiamonds", textTotalDiamonds)(
        "textTotalDiamondsMainMenu", textTotalDiamondsMainMenu)("textNameLevel", textNameLevel)(
        "textBestDistance", textBestDistance)("textBestDiamonds", textBestDiamonds)(
        "listStarInGameplay", listStarInGameplay)("continueGO", continueGO)("nextLevelGO", nextLevelGO)(
        "listButton", listButton)("normalStar", normalStar)("emtpyStar", emtpyStar)("background", background)(
        "tradeDiamond", tradeDiamond)("listColor", listColor)("isMainMenu", isMainMenu)("countPage", countPage)(
        "speedGame", speedGame)("distanceGame", distanceGame)("targetDiamondsInLevel", targetDiamondsInLevel)(
        "beforeScaleBackground", beforeScaleBackground)("afterScaleBackground", afterScaleBackground)(
        "isTutorial", isTutorial)("onceTimeStep1", onceTimeStep1)("onceTimeStep2", onceTimeStep2)(
        "tutorialText1", tutorialText1)("tutorialText2", tutorialText2)(
        "canvasFinishTutorial", canvasFinishTutorial)("statusTutorial", statusTutorial)("pauseRunGO", pauseRunGO);
}

}  // namespace game
