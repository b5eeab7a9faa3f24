/*
 * Passes the game's static Social calls to the current runtime's platform and queues completion
 * callbacks for later. Each Social call looks the platform up anew through Active, so nothing is
 * cached when the runtime changes.
 */
#include "engine/services/game_services.h"

#include "engine/core/log.h"

namespace eng {

GameServices* GameServices::Platform() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->GetSubsystem<GameServices>() : nullptr;
}

void GameServices::Complete(Completion done, bool success) {
    if (!done) return;
    // Posting instead of calling done here keeps the callback from running inside the operation
    // that reported it; OnInputPhase drains the queue.
    answers_.Post([d = std::move(done), success] { d(success); });
}

namespace {
// A missing platform and one that was not activated are treated alike: both give null.
GameServices* Active() {
    GameServices* p = GameServices::Platform();
    if (p && p->active()) return p;
    Log::DiagnosticOnce("social-inactive", "services: no game-services platform is active; the call is dropped");
    return nullptr;
}
}  // namespace

void Social::Authenticate(Completion done) {
    if (GameServices* p = Active()) p->Authenticate(std::move(done));
}
void Social::ReportScore(int64_t score, std::string_view leaderboardId, Completion done) {
    if (GameServices* p = Active()) p->ReportScore(score, leaderboardId, std::move(done));
}
void Social::ReportProgress(std::string_view achievementId, double percent, Completion done) {
    if (GameServices* p = Active()) p->ReportProgress(achievementId, percent, std::move(done));
}
void Social::ShowLeaderboardUI() {
    if (GameServices* p = Active()) p->ShowLeaderboardUI();
}
void Social::ShowAchievementsUI() {
    if (GameServices* p = Active()) p->ShowAchievementsUI();
}

}  // namespace eng
