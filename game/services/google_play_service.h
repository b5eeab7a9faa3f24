// The game's front to the game-services platform: sign-in, the two leaderboards, the level
// achievements and the platform's own screens.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/object.h"

namespace game {

class GooglePlayService : public eng::ComponentOf<GooglePlayService> {
public:
    static constexpr std::string_view kTypeName = "GooglePlayService";

    // The live front; null until the first scene that holds one has set it up.
    static inline GooglePlayService* Instance = nullptr;

    void AddScoreToLeaderBoard(std::string_view leaderboardId, std::int64_t score);
    void UnlockAchievement(std::string_view achievementID);
    void ShowLeaderboardsUI();
    void ShowAchievementsUI();
};

}  // namespace game
