// The rewarded-video stand-in: when a load answers, what a shown video raises, the card's
// countdown and close control, the input it holds, and the event plumbing under it.
#include <string>
#include <vector>

#include "engine/services/local_rewarded_video.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using eng::LocalRewardedVideo;
using Mode = LocalRewardedVideo::Mode;

// Every event with the real time (seconds) it was raised at.
struct Journal {
    // Kept in the order of raising. Tests compare the names for the sequence and subtract the
    // times for the delays.
    std::vector<std::pair<std::string, double>> events;
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (const auto& e : events) n.push_back(e.first);
        return n;
    }
};

class RewardedVideoTest : public ServicesWorld, public ::testing::WithParamInterface<Mode> {
protected:
    explicit RewardedVideoTest(Mode mode = Mode::Watch) : ad(mode) {}
    void SetUp() override {
        Link(ad);
        // The generic second parameter lets one recorder serve events whose argument types differ.
        auto note = [this](const char* name) {
            return [this, name](eng::RewardedVideoAd&, const auto&) {
                log.events.push_back({name, rt.time().realtime});
            };
        };
        // Subscribed before the handler that calls Show. Handlers run in order of subscription, so
        // "loaded" is in the journal before anything that Show brings about.
        ad.OnAdLoaded.Subscribe(note("loaded"));
        ad.OnAdOpening.Subscribe(note("opening"));
        ad.OnAdRewarded.Subscribe(note("rewarded"));
        ad.OnAdFailedToLoad.Subscribe(note("failed"));
        // As the game does: show what has loaded.
        ad.OnAdLoaded.Subscribe([](eng::RewardedVideoAd& sender, const eng::AdEventArgs&) { sender.Show(); });
    }
    LocalRewardedVideo ad;
    Journal log;
};

class FailingVideoTest : public RewardedVideoTest {
protected:
    FailingVideoTest() : RewardedVideoTest(Mode::Fail) {}
};
class ClosingVideoTest : public RewardedVideoTest {
protected:
    ClosingVideoTest() : RewardedVideoTest(Mode::Close) {}
};

// The engine knows no game's colours: the card is drawn in the ones it is given.
class PaintedVideoTest : public ServicesWorld {
protected:
    static LocalRewardedVideo::Card Painted() {
        LocalRewardedVideo::Card card;
        card.headline = "Buy now";
        card.palette.backdrop = {0.1f, 0.2f, 0.3f, 1.f};
        card.palette.text = {0.9f, 0.8f, 0.7f, 1.f};
        card.palette.figure = {0.5f, 0.9f, 0.1f, 1.f};
        return card;
    }
    void SetUp() override {
        Link(ad);
        ad.OnAdLoaded.Subscribe([](eng::RewardedVideoAd& sender, const eng::AdEventArgs&) { sender.Show(); });
    }
    LocalRewardedVideo ad{Mode::Watch, Painted()};
};

TEST_F(PaintedVideoTest, TheCardIsDrawnInTheColoursItIsGiven) {
    ad.LoadAd(eng::AdRequest{}, "unit");
    // A tenth of a second past the fetch: the video has loaded and been shown, and the countdown
    // is still far from its end.
    StepUntil(LocalRewardedVideo::kFetchSeconds + 0.1);
    ASSERT_TRUE(ad.showing());
    const LocalRewardedVideo::Card card = Painted();
    EXPECT_EQ(Find("Backdrop")->GetComponent<eng::Image>()->color, card.palette.backdrop);
    EXPECT_EQ(Find("Headline")->GetComponent<eng::Text>()->color, card.palette.text);
    EXPECT_EQ(Find("Countdown")->GetComponent<eng::Text>()->color, card.palette.figure);
}

TEST_F(RewardedVideoTest, ALoadAnswersAfterHalfASecondAndAWatchedVideoRewardsAfterFiveThenCloses) {
    Step();
    const double askedAt = rt.time().realtime;
    ad.LoadAd(eng::AdRequest{}, "unit");
    // At 60 frames a second the half-second fetch takes 30 frames, so 29 must bring nothing and
    // the next one the answer.
    Step(29);
    EXPECT_TRUE(log.events.empty()) << "nothing before the fetch is over";
    Step();
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"loaded"}));
    EXPECT_NEAR(log.events[0].second - askedAt, LocalRewardedVideo::kFetchSeconds, 1e-6);
    EXPECT_TRUE(ad.showing());
    EXPECT_EQ(TextOf("Countdown"), "Reward in 5 seconds");
    Step();
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"loaded", "opening"})) << "the opening comes the frame after Show";

    // The loaded handler calls Show at once, so the time of that event is also the start of the
    // countdown.
    const double shownAt = log.events[0].second;
    StepUntil(shownAt + 1.0 + kFrame);
    EXPECT_EQ(TextOf("Countdown"), "Reward in 4 seconds");
    // The figure is rounded up: with half a second left it reads 1, not 0, and in the singular.
    StepUntil(shownAt + 4.5);
    EXPECT_EQ(TextOf("Countdown"), "Reward in 1 second");
    StepUntil(shownAt + LocalRewardedVideo::kCountdownSeconds - kFrame);
    EXPECT_EQ(log.events.size(), 2u);
    Step();
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"loaded", "opening", "rewarded"}));
    EXPECT_NEAR(log.events[2].second - shownAt, LocalRewardedVideo::kCountdownSeconds, 1e-6);
    Step();
    EXPECT_FALSE(ad.showing());
    EXPECT_EQ(Find("RewardedVideoCard"), nullptr) << "the card is removed";
    // Ten seconds, twice the countdown, so a reward that repeated would have time to appear.
    Step(600);
    EXPECT_EQ(log.events.size(), 3u) << "one reward per shown video";
}

TEST_F(RewardedVideoTest, TheCountdownStandsStillWhileTheAppIsInTheBackground) {
    ad.LoadAd(eng::AdRequest{}, "unit");
    Step(30);
    ASSERT_TRUE(ad.showing());
    Step(60);
    // One second of five has been watched, which leaves four: 240 frames once the app is back in
    // front.
    EXPECT_EQ(TextOf("Countdown"), "Reward in 4 seconds");
    input.QueueFocus(false);
    Step(600);  // ten seconds away: more than the whole video
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"loaded", "opening"})) << "nobody watched";
    EXPECT_EQ(TextOf("Countdown"), "Reward in 4 seconds");
    input.QueueFocus(true);
    // 238 of the remaining 240 frames bring no reward, and three more step past the end. Had the
    // ten seconds away counted, the reward would have come long before.
    Step(60 * 4 - 2);
    EXPECT_EQ(log.events.size(), 2u);
    Step(3);
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"loaded", "opening", "rewarded"}));
}

TEST_F(FailingVideoTest, EveryLoadFailsAfterTheFetchAndNothingShows) {
    ad.LoadAd(eng::AdRequest{}, "unit");
    Step(30);
    // A failed load does not block the next one: the second request gets its own answer after its
    // own fetch.
    ad.LoadAd(eng::AdRequest{}, "unit");
    Step(30);
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"failed", "failed"}));
    EXPECT_FALSE(ad.showing());
    EXPECT_FALSE(ad.IsLoaded());
}

TEST_F(ClosingVideoTest, TheCardClosesItselfEarlyWithNoReward) {
    ad.LoadAd(eng::AdRequest{}, "unit");
    Step(31);
    ASSERT_TRUE(ad.showing());
    // Seconds turned into frames at 60 a second, and one frame more so that the closing itself has
    // run.
    Step(static_cast<int>(LocalRewardedVideo::kEarlyCloseSeconds * 60) + 1);
    EXPECT_FALSE(ad.showing());
    // Outlasts the five-second countdown, so a reward still pending behind the closed card would
    // show in the journal.
    Step(600);
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"loaded", "opening"}));
}

TEST_F(RewardedVideoTest, TheCloseControlEndsTheVideoWithNoReward) {
    ad.LoadAd(eng::AdRequest{}, "unit");
    Step(31);
    ASSERT_TRUE(Click("ButtonCloseVideo"));
    EXPECT_FALSE(ad.showing());
    Step(600);
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"loaded", "opening"}));
}

TEST_F(RewardedVideoTest, TheGameTakesNoInputWhileTheCardShowsNorInTheFrameThatClosesIt) {
    // The baseline: with no card up, the probe receives a tap and a back key, so the unchanged
    // counts further on are due to the card and not to a point the game ignores.
    Tap({100.f, 1500.f});
    input.QueueBack();
    Step();
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(probe->backs, 1);

    ad.LoadAd(eng::AdRequest{}, "unit");
    Step(31);
    ASSERT_TRUE(ad.showing());
    Tap({100.f, 1500.f});
    input.QueueBack();
    Step();
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(probe->releases, 1);
    EXPECT_EQ(probe->backs, 1) << "the back key does not reach the game under the video";
    ASSERT_TRUE(Click("ButtonCloseVideo"));
    // A click is a press and a release. The card closes on the release, and were input handed back
    // within that same frame, the game would see a release without its press.
    EXPECT_EQ(probe->releases, 1) << "the release that closed the card reaches nothing beneath";
    Tap({100.f, 1500.f});
    EXPECT_EQ(probe->presses, 2) << "the game has its input back";
}

TEST_F(RewardedVideoTest, ShowNeedsAFreshLoadAndTwoLoadsShowOneCard) {
    // Nothing has been loaded yet, so this call must do nothing.
    ad.Show();
    Step();
    EXPECT_FALSE(ad.showing());

    ad.LoadAd(eng::AdRequest{}, "unit");
    // The loads overlap: the first is answered at frame 30 and the second at frame 40, both within
    // the 50 frames stepped here. The second answer calls Show while the first video plays, hence
    // the missing second "opening".
    Step(10);
    ad.LoadAd(eng::AdRequest{}, "unit");
    Step(40);
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"loaded", "opening", "loaded"}))
        << "each load is answered; the second Show, while a video plays, does nothing";
    EXPECT_EQ(rt.CountComponents<eng::Canvas>(), 1);
}

TEST(ServiceEventTest, HandlersRunInOrderAndAnUnsubscribedOneStopsAtOnce) {
    eng::ServiceEvent<int> e;
    std::vector<std::string> calls;
    // Captured by reference, because the first handler is subscribed before the token it will
    // remove exists. The real token is in place before the first Raise.
    eng::ServiceEvent<int>::Token second = 0;
    e.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.Unsubscribe(second);
    });
    second = e.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
    e.Subscribe([&](int v) { calls.push_back("third " + std::to_string(v)); });
    e.Raise(1);
    e.Raise(2);
    // "second 1" is missing although the handler was still subscribed when Raise(1) began, and the
    // third one is not skipped by the removal. Raise(2) unsubscribes the same token again, which
    // must change nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third 1", "first 2", "third 2"}));
}

TEST(ServiceQueueTest, AnswersPostedWhileDrainingWaitForTheNextDrain) {
    eng::ServiceQueue q;
    std::vector<int> order;
    q.Post([&] {
        order.push_back(1);
        // Posted while the first answer runs, yet it comes after 2, which was queued before the
        // drain. A drain runs only what was waiting when it began, so an answer that posts another
        // cannot keep one frame going for ever.
        q.Post([&] { order.push_back(3); });
    });
    q.Post([&] { order.push_back(2); });
    q.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    q.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace servicestest
