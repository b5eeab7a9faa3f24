/*
 * Each Post method queues a closure that raises its event when OnInputPhase drains the queue; the
 * bare this stays valid because the queue is a member.
 */
#include "engine/services/rewarded_video.h"

namespace eng {

RewardedVideoAd* RewardedVideoAd::Shared() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->GetSubsystem<RewardedVideoAd>() : nullptr;
}

void RewardedVideoAd::PostLoaded() {
    answers_.Post([this] { OnAdLoaded.Raise(*this, AdEventArgs{}); });
}
void RewardedVideoAd::PostOpening() {
    answers_.Post([this] { OnAdOpening.Raise(*this, AdEventArgs{}); });
}
void RewardedVideoAd::PostRewarded(AdRewardArgs reward) {
    // The payload moves into the closure, since the parameter is gone before the drain.
    answers_.Post([this, r = std::move(reward)] { OnAdRewarded.Raise(*this, r); });
}
void RewardedVideoAd::PostFailedToLoad(AdFailedArgs why) {
    answers_.Post([this, w = std::move(why)] { OnAdFailedToLoad.Raise(*this, w); });
}
void RewardedVideoAd::PostClosed() {
    answers_.Post([this] { OnAdClosed.Raise(*this, AdEventArgs{}); });
}

}  // namespace eng
