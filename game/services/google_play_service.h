// The game's front to the game-services platform: sign-in, the two leaderboards, the level
// achievements and the platform's own screens. The first front created lives for the rest of
// the app and signs in once; a copy that comes with a reloaded scene removes itself.
//
// Every call makes one platform request and returns at once; outcomes are ignored (the game's
// records stay in its own save whatever the platform answers), except that a finished
// achievement report writes "Success!!!" to the debug log.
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

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void AddScoreToLeaderBoard(std::string_view leaderboardId, std::int64_t score);
    void UnlockAchievement(std::string_view achievementID);
    void ShowLeaderboardsUI();
    void ShowAchievementsUI();

private:
    void SignIn();
};

}  // namespace game
