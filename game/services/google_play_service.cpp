#include "game/services/google_play_service.h"

namespace game {

void GooglePlayService::AddScoreToLeaderBoard(std::string_view, std::int64_t) {}
void GooglePlayService::UnlockAchievement(std::string_view) {}
void GooglePlayService::ShowLeaderboardsUI() {}
void GooglePlayService::ShowAchievementsUI() {}

}  // namespace game
