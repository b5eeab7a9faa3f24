// Identifiers of the game-services account: the two leaderboards and the ten level achievements.
#pragma once

#include <string_view>

namespace game {

// Each value repeats its member's name. ServicesCatalogue pairs every identifier with a title, so
// one added here needs a row there to be listed.
struct GPGSIds {
    static constexpr std::string_view leaderboard_best_distance = "leaderboard_best_distance";
    static constexpr std::string_view leaderboard_best_coins = "leaderboard_best_coins";
    // The level in a name is not parsed anywhere in the catalogue: ServicesCatalogue writes the
    // number again beside the identifier, so achievement_level_5 and its 5 must be kept in step by
    // hand.
    static constexpr std::string_view achievement_level_1 = "achievement_level_1";
    static constexpr std::string_view achievement_level_5 = "achievement_level_5";
    static constexpr std::string_view achievement_level_10 = "achievement_level_10";
    static constexpr std::string_view achievement_level_20 = "achievement_level_20";
    static constexpr std::string_view achievement_level_30 = "achievement_level_30";
    static constexpr std::string_view achievement_level_40 = "achievement_level_40";
    static constexpr std::string_view achievement_level_50 = "achievement_level_50";
    static constexpr std::string_view achievement_level_60 = "achievement_level_60";
    static constexpr std::string_view achievement_level_70 = "achievement_level_70";
    static constexpr std::string_view achievement_level_80 = "achievement_level_80";
};

}  // namespace game
