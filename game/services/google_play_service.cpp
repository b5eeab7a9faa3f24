/*
 * Signs the player in at start-up and forwards scores, achievements and requests for the
 * platform's screens to eng::Social. Start does its set-up only on the instance that holds the
 * claim, in the order Initialize, Activate, SignIn. The forwarding methods keep no state and do
 * not act on whether a call succeeded.
 */
#include "game/services/google_play_service.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/services/game_services.h"
#include "game/services/single_instance.h"

namespace game {

void GooglePlayService::Awake() { ClaimSingleInstance(*this, Instance); }

void GooglePlayService::Start() {
    if (Instance != this) return;
    eng::GameServices* platform = eng::GameServices::Platform();
    if (!platform) return;  // an app without game services: every call below goes nowhere
    const eng::ClientConfiguration config = eng::ClientConfiguration::Builder().Build();
    platform->Initialize(config);
    platform->Activate();
    SignIn();
}

void GooglePlayService::OnDestroy() {
    // A copy being removed must not clear the pointer to the live service.
    if (Instance == this) Instance = nullptr;
}

void GooglePlayService::SignIn() {
    // The result is dropped, so a refused sign-in is neither retried nor reported here.
    eng::Social::Authenticate([](bool) {});
}

void GooglePlayService::AddScoreToLeaderBoard(std::string_view leaderboardId, std::int64_t score) {
    // The score goes first here, the reverse of this method's own parameters.
    eng::Social::ReportScore(score, leaderboardId, [](bool) {});
}

void GooglePlayService::UnlockAchievement(std::string_view achievementID) {
    // Also when the report failed: the line says the platform answered.
    eng::Social::ReportProgress(achievementID, 100.0, [](bool) { eng::Log::Debug("Success!!!"); });
}

void GooglePlayService::ShowLeaderboardsUI() { eng::Social::ShowLeaderboardUI(); }

void GooglePlayService::ShowAchievementsUI() { eng::Social::ShowAchievementsUI(); }

}  // namespace game
