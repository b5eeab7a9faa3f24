/*
 * Requests a rewarded video, freezes game time while isPaused holds, and hands out the reward.
 * Both Show methods go through Request, which loads the ad and starts the pause routine; the
 * service's events then change isPaused, show the loaded video and track whether a reward is still
 * due. Diamonds are granted inside the reward event, while a continue is left for Update. Only the
 * instance that holds the claim subscribes, and it unsubscribes when destroyed.
 */
#include "game/services/ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/services/controller_link.h"
#include "game/services/notice_link.h"
#include "game/services/single_instance.h"

namespace game {

namespace {

// The handle taken at set-up while the app still has it (a service taken out of the running app
// is not called again).
eng::RewardedVideoAd* LiveHandle() {
    eng::RewardedVideoAd* ad = AdManager::m_RewardBasedVideoAd;
    // The stored pointer is compared with the current service before anyone uses it, so a handle
    // to a service that has gone or been replaced comes back as null.
    return ad && ad == eng::RewardedVideoAd::Shared() ? ad : nullptr;
}

}  // namespace

void AdManager::Awake() { ClaimSingleInstance(*this, Instance); }

void AdManager::Start() {
    // A copy that lost the claim must not subscribe, or one video would be rewarded twice.
    if (Instance != this) return;
    m_RewardBasedVideoAd = eng::RewardedVideoAd::Shared();
    eng::RewardedVideoAd* ad = m_RewardBasedVideoAd;
    if (!ad) return;
    // The handlers capture this, so each token is kept for Unsubscribe to remove them before the
    // manager dies.
    tokens_.loaded = ad->OnAdLoaded.Subscribe(
        [this](eng::RewardedVideoAd& s, const eng::AdEventArgs& a) { OnRewardBasedVideoAdLoaded(s, a); });
    tokens_.opening = ad->OnAdOpening.Subscribe(
        [this](eng::RewardedVideoAd& s, const eng::AdEventArgs& a) { OnRewardBasedVideoAdOpening(s, a); });
    tokens_.rewarded = ad->OnAdRewarded.Subscribe(
        [this](eng::RewardedVideoAd& s, const eng::AdRewardArgs& a) { OnRewardBasedVideoAdRewarded(s, a); });
    // The notice relies on the reward event coming before the close: the reward handler clears
    // awaitingReward_, so a video watched to its end closes silently.
    tokens_.closed = ad->OnAdClosed.Subscribe([this](eng::RewardedVideoAd&, const eng::AdEventArgs&) {
        // Gone without its reward: closed before its end.
        if (awaitingReward_) ShowNotice(kClosedEarlyText);
        awaitingReward_ = false;
    });
    tokens_.failed = ad->OnAdFailedToLoad.Subscribe(
        [this](eng::RewardedVideoAd& s, const eng::AdFailedArgs& a) { OnRewardBasedVideoAdFailedToLoad(s, a); });
}

void AdManager::OnDestroy() {
    // A copy going away must leave the live manager's subscriptions and Instance alone.
    if (Instance != this) return;
    Unsubscribe();
    Instance = nullptr;
}

void AdManager::Unsubscribe() {
    if (eng::RewardedVideoAd* ad = LiveHandle()) {
        ad->OnAdLoaded.Unsubscribe(tokens_.loaded);
        ad->OnAdOpening.Unsubscribe(tokens_.opening);
        ad->OnAdRewarded.Unsubscribe(tokens_.rewarded);
        ad->OnAdFailedToLoad.Unsubscribe(tokens_.failed);
        ad->OnAdClosed.Unsubscribe(tokens_.closed);
    }
    m_RewardBasedVideoAd = nullptr;
    tokens_ = {};
}

// Setting the flag freezes nothing by itself; only the pause routine changes the time scale.
void AdManager::OnApplicationPause(bool paused) { isPaused = paused; }

void AdManager::Inspect(eng::Fields& f) const {
    f("m_RewardAdId1", std::string(m_RewardAdId1))("m_RewardAdId2", std::string(m_RewardAdId2))(
        "m_RewardBasedVideoAd", m_RewardBasedVideoAd != nullptr)("isPaused", isPaused);
}

void AdManager::ShowRewardAd1() { Request(m_RewardAdId1); }
void AdManager::ShowRewardAd2() { Request(m_RewardAdId2); }

void AdManager::Request(std::string_view adUnitId) {
    // Set before LoadAd, because an event raised during that call may clear it; setting it
    // afterwards would overwrite the answer and keep the routine waiting.
    isPaused = true;
    if (eng::RewardedVideoAd* ad = LiveHandle()) ad->LoadAd(eng::AdRequest{}, adUnitId);
    StartPause();
}

void AdManager::StartPause() { gameObject().StartRoutine(PauseGameForRewarded()); }

eng::Routine AdManager::PauseGameForRewarded() {
    eng::Log::Debug("Inside PauseGame()");
    // The wait below counts frames, not game time, which stands still at scale 0.
    eng::Time::SetTimeScale(0.f);
    while (isPaused) co_await eng::NextFrame{};
    eng::Time::SetTimeScale(1.f);
    eng::Log::Debug("Done with my pause");
}

void AdManager::OnRewardBasedVideoAdLoaded(eng::RewardedVideoAd& sender, const eng::AdEventArgs&) {
    // Must come before Show, since the opening event sets the flag again.
    isPaused = false;
    sender.Show();
}

void AdManager::OnRewardBasedVideoAdOpening(eng::RewardedVideoAd&, const eng::AdEventArgs&) {
    isPaused = true;
    awaitingReward_ = true;
}

void AdManager::OnRewardBasedVideoAdFailedToLoad(eng::RewardedVideoAd&, const eng::AdFailedArgs&) {
    isPaused = false;
    ShowNotice(kNoVideoText);
}

void AdManager::OnRewardBasedVideoAdRewarded(eng::RewardedVideoAd&, const eng::AdRewardArgs&) {
    isPaused = false;
    awaitingReward_ = false;
    // Read when the reward arrives, not when the video was requested, so the stored choice has to
    // stay unchanged until then.
    if (prefs::GetInt(keys::VideoAdRewarded) == 1) {
        prefs::AddInt(keys::TotalDiamonds, kRewardDiamonds);
        ShowDiamondsGained(gameObject(), kRewardDiamonds);
        return;
    }
    continuePending_ = true;
}

void AdManager::Update() {
    if (!continuePending_) return;
    // Cleared before the call, so one reward makes one attempt to continue.
    continuePending_ = false;
    // The continue brings the player back only when a death is waiting for it; a reward that
    // arrives later (the run resumed, the scene reloaded) does nothing.
    ContinueRunAfterReward();
}

}  // namespace game
