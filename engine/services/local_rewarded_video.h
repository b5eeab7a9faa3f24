// The desktop stand-in of the rewarded-video service. A load answers after a short fetch; a shown
// video is a full-screen card of the game's own art with a countdown and a close control.
// Watched to the end it raises the rewarded event and closes; closed early it gives nothing.
//
// All its timing is on the runtime's real-time clock (the headless runner advances it by
// 1/fps a frame), checked in its input phase, which is also where its events are raised: add it
// to the runtime after the InputSystem. The countdown stands still while the app is out of focus
// (in the background).
//
// Objects while a video shows: "RewardedVideoCard" (a canvas above the game), with "Backdrop",
// "Art", "Sponsor", "Logo", "Headline" (the advert it is given), "Countdown" and the close button "ButtonCloseVideo".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/overlay.h"
#include "engine/services/rewarded_video.h"

namespace eng {

class LocalRewardedVideo : public RewardedVideoAd {
public:
    enum class Mode {
        Watch,  // the card runs its countdown to the end unless the player closes it
        Close,  // the card closes itself before its end: no reward
        Fail,   // every load fails
    };
    static constexpr double kFetchSeconds = 0.5;       // real time from a load to its answer
    static constexpr double kCountdownSeconds = 5.0;   // real time a video must be watched
    static constexpr double kEarlyCloseSeconds = 1.5;  // real time after which Mode::Close closes the card
    static constexpr const char* kRewardType = "reward";

    // What the card shows: the advert the stand-in plays (assets by name; empty ones are left out).
    struct Card {
        std::string art;       // full-screen picture
        std::string logo;      // picture over the lower part (860×271 reference pixels)
        std::string headline;  // line under the logo
        overlay::Palette palette;
    };

    explicit LocalRewardedVideo(Mode mode = Mode::Watch, Card card = {});
    ~LocalRewardedVideo() override;

    Mode mode() const { return mode_; }
    bool showing() const { return card_.open(); }
    // Whole seconds still to watch, as the card shows them (0 when no video shows).
    int secondsLeft() const;

    // RewardedVideoAd
    void LoadAd(const AdRequest& request, std::string_view adUnitId) override;
    void Show() override;
    bool IsLoaded() const override { return loaded_; }

    // Subsystem
    void OnInputPhase(Runtime& rt) override;
    void OnComponentRemoved(Component& c) override;

    // Closes the shown video before its end (the card's close control): no reward.
    void CloseVideo();

private:
    void BuildCard(Runtime& rt);
    void UpdateCountdown();

    Mode mode_;
    Card look_;
    std::vector<double> fetches_;  // real time at which each pending load answers, in load order
    bool loaded_ = false;
    overlay::Screen card_;
    double shownAt_ = 0.0;  // real time the card opened, moved on by the time spent in the background
    double now_ = 0.0;      // real time of the last input phase
    Ref<Text> countdown_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for the card's listener
};

// "watch", "close", "fail" → the mode; anything else → nullopt.
std::optional<LocalRewardedVideo::Mode> ParseAdsMode(std::string_view text);

}  // namespace eng
