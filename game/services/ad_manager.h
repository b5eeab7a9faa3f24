// The game's front to the rewarded-video service: the continue video after a death and the
// 100-diamond video of the menu. While a video is being fetched the game is frozen (time scale
// 0); what a finished video grants is decided by the stored "VideoAdRewarded" (1 = +100
// diamonds, anything else = continue the run).
//
// The first manager created lives for the rest of the app; a copy that comes with a reloaded
// scene removes itself and subscribes to nothing.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/services/rewarded_video.h"
#include "game/tuning.h"

namespace game {

class AdManager : public eng::ComponentOf<AdManager> {
public:
    static constexpr std::string_view kTypeName = "AdManager";

    // The live manager; the menu handlers go through it.
    static inline AdManager* Instance = nullptr;

    // Ad units of the advertising account: the continue video and the 100-diamond video.
    static constexpr std::string_view m_RewardAdId1 = "hookrun-rewarded-continue";
    static constexpr std::string_view m_RewardAdId2 = "hookrun-rewarded-diamonds";
    static constexpr int kRewardDiamonds = tuning::kRewardDiamonds;
    // What the player is told when a video brings nothing.
    static constexpr std::string_view kNoVideoText = "No video right now";
    static constexpr std::string_view kClosedEarlyText = "Closed early: no reward";

    // The service's one handle, taken before the manager's first frame; null without a service.
    static inline eng::RewardedVideoAd* m_RewardBasedVideoAd = nullptr;

    bool isPaused = false;  // the game waits for a video; the pause routine runs while it is true

    void Awake() override;
    void Start() override;
    // Brings the player back for a continue reward that came in this frame's input phase.
    void Update() override;
    void OnDestroy() override;
    // Sent to the background or brought back: a wait for a video ends when the app comes back.
    void OnApplicationPause(bool paused) override;
    void Inspect(eng::Fields& f) const override;

    void ShowRewardAd1();  // the continue video
    void ShowRewardAd2();  // the 100-diamond video
    void StartPause();
    // Freezes the game (time scale 0) until isPaused clears, tested once per frame.
    eng::Routine PauseGameForRewarded();

private:
    void Request(std::string_view adUnitId);
    void OnRewardBasedVideoAdLoaded(eng::RewardedVideoAd& sender, const eng::AdEventArgs& args);
    void OnRewardBasedVideoAdOpening(eng::RewardedVideoAd& sender, const eng::AdEventArgs& args);
    void OnRewardBasedVideoAdRewarded(eng::RewardedVideoAd& sender, const eng::AdRewardArgs& args);
    void OnRewardBasedVideoAdFailedToLoad(eng::RewardedVideoAd& sender, const eng::AdFailedArgs& args);
    void Unsubscribe();

    // Subscriptions to m_RewardBasedVideoAd, dropped when the manager goes.
    struct Tokens {
        uint64_t loaded = 0, opening = 0, rewarded = 0, failed = 0, closed = 0;
    } tokens_;
    // A continue reward waits for this frame's Update: the service answers in the input phase,
    // before the physics step, and a respawn then would let the old ropes, which go only at the
    // end of the frame, pull the body off the trap's place for one step. From Update on it lands
    // as the diamond continue (a button, pressed after the step) does.
    bool continuePending_ = false;
    bool awaitingReward_ = false;  // a video opened and has not rewarded yet
};

}  // namespace game
