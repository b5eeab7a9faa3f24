// The rewarded-video advertising service, as the game sees it: one shared handle for the whole
// app, through which videos are loaded and shown, and which raises four events.
//
//   eng::RewardedVideoAd* ad = eng::RewardedVideoAd::Shared();
//   ad->OnAdLoaded.Subscribe([&](eng::RewardedVideoAd& sender, const eng::AdEventArgs&) { sender.Show(); });
//   ad->LoadAd(eng::AdRequest{}, "unit-id");
//
// Contract every implementation keeps (a phone SDK behind it, or the desktop stand-in):
// - every LoadAd is answered by exactly one loaded or failed-to-load event;
// - Show plays the loaded video full screen: the opening event follows, then the rewarded event
//   when the player watched long enough (at most once per shown video); Show without a loaded
//   video, or while one plays, does nothing;
// - events are raised on the game loop's thread, in the input phase of a frame (see
//   service_events.h), never inside LoadAd or Show.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/services/service_events.h"

namespace eng {

// Options of a request. The game sends the default request: no targeting, no extras.
struct AdRequest {};

struct AdEventArgs {};
struct AdRewardArgs {
    std::string type;     // the reward the ad network names ("coins", ...)
    double amount = 0.0;  // in the network's units; games usually grant their own amount
};
struct AdFailedArgs {
    std::string message;  // why no video comes, for diagnostics
};

class RewardedVideoAd : public Subsystem {
public:
    // The handle of the running app (the current runtime's), or null when the app has no
    // rewarded-video service.
    static RewardedVideoAd* Shared();

    virtual void LoadAd(const AdRequest& request, std::string_view adUnitId) = 0;
    virtual void Show() = 0;
    virtual bool IsLoaded() const = 0;

    ServiceEvent<RewardedVideoAd&, const AdEventArgs&> OnAdLoaded;
    ServiceEvent<RewardedVideoAd&, const AdEventArgs&> OnAdOpening;
    ServiceEvent<RewardedVideoAd&, const AdRewardArgs&> OnAdRewarded;
    ServiceEvent<RewardedVideoAd&, const AdFailedArgs&> OnAdFailedToLoad;
    // The shown video went away, watched to its end (after OnAdRewarded) or closed before it.
    ServiceEvent<RewardedVideoAd&, const AdEventArgs&> OnAdClosed;

    // Drains the answers: implementations that override this call it.
    void OnInputPhase(Runtime&) override { answers_.Drain(); }

protected:
    // Raise an event at the next drain (safe from any thread).
    void PostLoaded();
    void PostOpening();
    void PostRewarded(AdRewardArgs reward);
    void PostFailedToLoad(AdFailedArgs why);
    void PostClosed();

private:
    ServiceQueue answers_;
};

}  // namespace eng
