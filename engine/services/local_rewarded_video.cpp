/*
 * Plays a rewarded video on the real-time clock: a queued load becomes a loaded flag, and the flag
 * becomes an open card. LoadAd only queues a due time, which OnInputPhase answers later; Show
 * spends the loaded flag and opens the card. While the card is open, the input phase compares now_
 * with shownAt_ to refresh the countdown, pay the reward or close. CloseVideo is the common way
 * out for the timer and the close button.
 */
#include "engine/services/local_rewarded_video.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace eng {
namespace {
constexpr double kClockSlack = 1e-9;  // a clock summed from frame times falls short by rounding
}

std::optional<LocalRewardedVideo::Mode> ParseAdsMode(std::string_view text) {
    if (text == "watch") return LocalRewardedVideo::Mode::Watch;
    if (text == "close") return LocalRewardedVideo::Mode::Close;
    if (text == "fail") return LocalRewardedVideo::Mode::Fail;
    return std::nullopt;
}

LocalRewardedVideo::LocalRewardedVideo(Mode mode, Card card) : mode_(mode), look_(std::move(card)) {}

// The close button's listener holds a raw this and may outlive this object, so it checks this flag
// before calling CloseVideo.
LocalRewardedVideo::~LocalRewardedVideo() { *alive_ = false; }

void LocalRewardedVideo::LoadAd(const AdRequest&, std::string_view adUnitId) {
    if (adUnitId.empty()) Log::DiagnosticOnce("ads-empty-unit", "ads: a video was asked for without an ad unit");
    // A fresh load replaces a video loaded and not shown: it is shown only from a fresh load.
    loaded_ = false;
    const Runtime* rt = Runtime::Current();
    const double now = rt ? rt->time().realtime : now_;
    // The delay is the same for every load, so the queue stays in due order and OnInputPhase need
    // only look at the front.
    fetches_.push_back(now + kFetchSeconds);
}

void LocalRewardedVideo::Show() {
    if (card_.open()) return;  // one video at a time
    if (!loaded_) {
        Log::Diagnostic("ads: Show without a loaded video is ignored");
        return;
    }
    Runtime* rt = Runtime::Current();
    if (!rt) return;
    loaded_ = false;
    shownAt_ = rt->time().realtime;
    // Without this the first countdown text, and the first background shift, would be measured
    // from an older input phase.
    now_ = shownAt_;
    BuildCard(*rt);
    PostOpening();
}

int LocalRewardedVideo::secondsLeft() const {
    if (!card_.open()) return 0;
    const double left = kCountdownSeconds - (now_ - shownAt_);
    // Rounds up, so 3.5 s watched leaves 1.5 and shows 2. The slack keeps a remainder of
    // 1.0000000001 at 1 instead of jumping to 2.
    return left <= kClockSlack ? 0 : static_cast<int>(std::ceil(left - kClockSlack));
}

void LocalRewardedVideo::OnInputPhase(Runtime& rt) {
    const double before = now_;
    now_ = rt.time().realtime;
    // The video stops while the app is in the background (as a phone's does): the time since
    // the last frame is not watched. The input system, added before, has taken this frame's
    // focus change in already.
    const InputSystem* in = rt.GetSubsystem<InputSystem>();
    // Moving the start keeps the watched time fixed: shown at 10.0, a frame from 12.0 to 12.5
    // without focus makes the start 10.5, still 2.0 s watched.
    if (card_.open() && in && !in->focused()) shownAt_ += now_ - before;
    // Answers that are due, oldest first.
    while (!fetches_.empty() && now_ + kClockSlack >= fetches_.front()) {
        fetches_.erase(fetches_.begin());
        if (mode_ == Mode::Fail) {
            PostFailedToLoad({"the local stand-in fails every load (--ads fail)"});
        } else {
            loaded_ = true;
            PostLoaded();
        }
    }
    if (card_.open()) {
        const double watched = now_ - shownAt_;
        if (mode_ == Mode::Close && watched + kClockSlack >= kEarlyCloseSeconds) {
            CloseVideo();
        } else if (watched + kClockSlack >= kCountdownSeconds) {
            // The reward is posted before CloseVideo posts the closed event, so a listener knows
            // the outcome by the time the video closes.
            PostRewarded({kRewardType, 1.0});
            CloseVideo();
        } else {
            UpdateCountdown();
        }
    }
    RewardedVideoAd::OnInputPhase(rt);
}

// A card removed from outside is only forgotten: no closed event is posted and no reward is given.
void LocalRewardedVideo::OnComponentRemoved(Component& c) { card_.Forget(c); }

void LocalRewardedVideo::CloseVideo() {
    if (!card_.open()) return;
    card_.Close();
    PostClosed();
}

void LocalRewardedVideo::UpdateCountdown() {
    if (Text* t = countdown_.get()) {
        const int left = secondsLeft();
        t->SetText("Reward in " + std::to_string(left) + (left == 1 ? " second" : " seconds"));
    }
}

void LocalRewardedVideo::BuildCard(Runtime& rt) {
    using namespace overlay;
    GameObject& root = card_.Open(rt, "RewardedVideoCard", look_.palette.backdrop);
    if (!look_.art.empty()) AddImage(rt, root, "Art", {540.f, 960.f, 1080.f, 1920.f}, look_.art);
    AddText(rt, root, "Sponsor", {380.f, 110.f, 640.f, 80.f}, "Sponsored video", 40, look_.palette.secondary,
            TextAnchor::MiddleLeft);
    if (!look_.logo.empty()) AddImage(rt, root, "Logo", {540.f, 1540.f, 860.f, 271.f}, look_.logo);
    AddText(rt, root, "Headline", {540.f, 1710.f, 960.f, 80.f}, look_.headline, 56, look_.palette.text);
    countdown_ = &AddText(rt, root, "Countdown", {540.f, 1820.f, 960.f, 80.f}, "", 48, look_.palette.figure);
    std::weak_ptr<bool> alive = alive_;
    AddCloseButton(rt, root, "ButtonCloseVideo", {960.f, 120.f, 150.f, 150.f}, [this, alive] {
        if (auto a = alive.lock(); a && *a) CloseVideo();
    });
    UpdateCountdown();
}

}  // namespace eng
