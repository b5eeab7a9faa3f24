// The handlers of the menu, pause and result buttons.
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "game/core/keys.h"
#include "game/core/object_util.h"
#include "game/core/prefs.h"
#include "game/core/scene_names.h"
#include "game/effects/impact.h"
#include "game/flow/game_manager.h"
#include "game/flow/throw_hook_link.h"
#include "game/services/ad_manager.h"
#include "game/services/google_play_service.h"

namespace game {
namespace {

// The section of the result panel that shows the stored mode's result.
const eng::Ref<eng::GameObject>& SectionOfMode(const GameManager& gm) {
    return prefs::GetInt(keys::Endless) != 0 ? gm.resultLelvel : gm.resultEndless;
}

}  // namespace

void GameManager::ButtonClickPlay() {
    ClickRight();
    if (prefs::GetString(keys::Tutorial).empty()) {
        runtime().LoadScene(kTutorialSceneName);
        return;
    }
    SetActive(canvasSelectionMode, true);
}

void GameManager::ButtonClickLevelMode() {
    ClickRight();
    prefs::SetInt(keys::Endless, 1);
    SetActive(canvasSelectionMode, false);
    SetActive(canvasLevelMode, true);
}

void GameManager::ButtonClickEndlessMode() {
    ClickRight();
    prefs::SetInt(keys::Endless, 0);
    SetText(textNameLevel, "Endless");
    gameObject().StartRoutine(TranstationInGameplay(kTransitionSeconds));
    distanceGame = kEndlessDistance;
}

// The scene loads at the end of the frame, so the writes below reach the new scene. The run's
// pause panel froze the game (time scale 0): the new run starts unfrozen.
void GameManager::ButtonClickReplay() {
    ClickRight();
    eng::Time::SetTimeScale(1.f);
    runtime().LoadScene(kGameSceneName);
    prefs::SetString(keys::Replay, keys::kReplayRequest);
    prefs::SetString(keys::NextGame, "");
}

void GameManager::ButtonClickHome() {
    ClickRight();
    eng::Time::SetTimeScale(1.f);
    runtime().LoadScene(kGameSceneName);
    prefs::SetString(keys::Replay, "");
    prefs::SetString(keys::NextGame, "");
}

void GameManager::ButtonClickContinue() {
    ClickRight();
    // A run is continued at most once: the control stays unusable until the scene reloads.
    if (eng::Button* b = ComponentOn<eng::Button>(ChildOf(continueGO.get(), 0))) b->interactable = false;
    SetActive(resultEndless, false);
    SetActive(resultLelvel, false);
    SetActive(resultContinues, true);
    prefs::SetString(keys::NextGame, "");
}

void GameManager::ButtonClickNextLevel() {
    ClickRight();
    eng::Time::SetTimeScale(1.f);
    prefs::SetString(keys::NextGame, keys::kNextGameRequest);
    prefs::SetString(keys::Replay, "");
    runtime().LoadScene(kGameSceneName);
}

void GameManager::ButtonClickContinueDiamonds() {
    const int purse = prefs::GetInt(keys::TotalDiamonds);
    if (purse < kContinuePrice) {
        ClickWrong();
        // The run's purse (over the result panel) shakes red: it holds too little.
        if (eng::Text* t = textTotalDiamonds.get()) effects::Refused(t->transform().parent());
        return;
    }
    ClickRight();
    // Without a dead player to bring back the diamonds would buy nothing: keep them.
    if (!CanRespawnHook()) return;
    prefs::SetInt(keys::TotalDiamonds, purse - kContinuePrice);
    gameObject().StartRoutine(ShowTradeDiamonds(-kContinuePrice));
    ContinueFromResult();
}

void GameManager::ContinueFromResult() {
    if (!CanRespawnHook()) return;  // a reward late for its death, or a second one
    SetActive(SectionOfMode(*this), true);
    SetActive(resultContinues, false);
    SetActive(canvasResult, false);
    RespawnHook();
}

void GameManager::ButtonClickDeclineContinue() {
    ClickRight();
    SetActive(resultContinues, false);
    SetActive(SectionOfMode(*this), true);
}

void GameManager::ButtonClickContinueWacthAds() {
    ClickRight();
    prefs::SetInt(keys::VideoAdRewarded, 0);
    if (AdManager* ads = AdManager::Instance) ads->ShowRewardAd1();
}

void GameManager::ButtonClickGet100Coins() {
    ClickRight();
    prefs::SetInt(keys::VideoAdRewarded, 1);
    if (AdManager* ads = AdManager::Instance) ads->ShowRewardAd2();
}

void GameManager::ButtonClickShowRankingUI() {
    ClickRight();
    if (GooglePlayService* services = GooglePlayService::Instance) services->ShowLeaderboardsUI();
}

void GameManager::ButtonClickShowAchievementUI() {
    ClickRight();
    if (GooglePlayService* services = GooglePlayService::Instance) services->ShowAchievementsUI();
}

void GameManager::ButtonClickShowShop() {
    ClickRight();
    SetActive(canvasShop, true);
}

void GameManager::ButtonClickHideShop() {
    ClickRight();
    SetActive(canvasShop, false);
}

void GameManager::ButtonClickReturn() {
    ClickRight();
    eng::Time::SetTimeScale(1.f);
    SetActive(canvasPauseHome, false);
    SetActive(canvasPauseGameplay, false);
    if (statusGame == StatusGame::InGame) SetHookClick(true);
}

// The app-quit handlers (OnApplicationQuit) clear the reload requests as the app shuts down.
void GameManager::ButtonClickQuit() {
    ClickRight();
    runtime().RequestQuit();
}

}  // namespace game
