// The game-services front: one sign-in per app run, the reports it makes, and the two screens,
// which leave the game as it was.
#include <string>

#include "game/services/gpgs_ids.h"
#include "services_world.h"

namespace servicestest {
namespace {

using game::GPGSIds;
using game::GooglePlayService;
using Lines = std::vector<std::string>;

class GooglePlayServiceTest : public ServicesWorld {};

TEST_F(GooglePlayServiceTest, ScoresGoToTheirLeaderboardAndAnAchievementIsReportedAtAHundredPercent) {
    Start();
    Step();
    GooglePlayService::Instance->AddScoreToLeaderBoard(GPGSIds::leaderboard_best_distance, 121);
    GooglePlayService::Instance->AddScoreToLeaderBoard(GPGSIds::leaderboard_best_coins, 9);
    GooglePlayService::Instance->UnlockAchievement(GPGSIds::achievement_level_10);
    EXPECT_TRUE(log().empty()) << "the log line comes with the platform's answer";
    Step();
    // An ASSERT, because the next line indexes [0], which is undefined on an empty vector. The
    // exact size also rules out a score filed twice.
    ASSERT_EQ(platform().Scores(GPGSIds::leaderboard_best_distance).size(), 1u);
    EXPECT_EQ(platform().Scores(GPGSIds::leaderboard_best_distance)[0].score, 121);
    ASSERT_EQ(platform().Scores(GPGSIds::leaderboard_best_coins).size(), 1u);
    EXPECT_EQ(platform().Scores(GPGSIds::leaderboard_best_coins)[0].score, 9);
    EXPECT_TRUE(platform().UnlockedAt(GPGSIds::achievement_level_10));
    EXPECT_FALSE(platform().UnlockedAt(GPGSIds::achievement_level_20));
    // Three reports but one line: the achievement's answer writes it, and the two scores log
    // nothing.
    EXPECT_EQ(log(), Lines{"Success!!!"});
}

TEST_F(GooglePlayServiceTest, OfflineReportsStoreNothingAndTheAchievementStillLogsItsLine) {
    // The ad mode is spelled out only because the services mode is the second argument of Start.
    Start(Ads::Watch, Services::Offline);
    Step();
    EXPECT_FALSE(platform().signedIn());
    GooglePlayService::Instance->AddScoreToLeaderBoard(GPGSIds::leaderboard_best_distance, 121);
    GooglePlayService::Instance->UnlockAchievement(GPGSIds::achievement_level_1);
    Step();
    EXPECT_TRUE(platform().Scores(GPGSIds::leaderboard_best_distance).empty());
    EXPECT_FALSE(platform().UnlockedAt(GPGSIds::achievement_level_1));
    // The line is written whatever the answer was, so it does not prove that the achievement was
    // stored; only UnlockedAt tells that.
    EXPECT_EQ(log(), Lines{"Success!!!"});
}

TEST_F(GooglePlayServiceTest, TheScreensWhileOfflineShowNotSignedInAndChangeNothing) {
    Start(Ads::Watch, Services::Offline);
    game::prefs::SetInt(game::keys::BestDistance, 300);
    Step();
    // Taken after BestDistance is set, so that key is already counted. The size shows keys added
    // or removed but not a changed value, which is why BestDistance is also compared by value
    // below.
    const auto store0 = store.Snapshot().size();
    // Both screens run in one world, so the second opens from whatever state the first left
    // behind; the trace names the one that failed.
    for (const char* handler : {"ranking", "achievements"}) {
        SCOPED_TRACE(handler);
        // The conversion to std::string makes this compare the characters; two const char* would
        // compare addresses.
        if (std::string(handler) == "ranking")
            gm().ButtonClickShowRankingUI();
        else
            gm().ButtonClickShowAchievementUI();
        Step();
        // An ASSERT, because with no screen open the Back() below would reach the menu instead and
        // the later checks would mislead.
        ASSERT_NE(platform().screen(), eng::LocalGameServices::ScreenKind::None);
        Back();  // closes the screen, not the menu: no pause panel opens
        Step();
        EXPECT_EQ(platform().screen(), eng::LocalGameServices::ScreenKind::None);
        EXPECT_FALSE(Shown(gm().canvasPauseHome));
        EXPECT_EQ(gm().statusGame, flowtest::Status::Start);
        EXPECT_EQ(rt.time().timeScale, 1.f);
        EXPECT_EQ(game::prefs::GetInt(game::keys::BestDistance), 300);
        EXPECT_EQ(store.Snapshot().size(), store0);
    }
}

}  // namespace
}  // namespace servicestest
