#include "game/services/services_account.h"

#include <string>

#include "game/services/gpgs_ids.h"

namespace game {

eng::LocalGameServices::Catalogue ServicesCatalogue() {
    eng::LocalGameServices::Catalogue c;
    c.leaderboards = {
        {std::string(GPGSIds::leaderboard_best_distance), "Best distance"},
        {std::string(GPGSIds::leaderboard_best_coins), "Most diamonds in a run"},
    };
    // Identifier and level stand side by side because the title is made from the number, not from
    // the identifier.
    const std::pair<std::string_view, int> levels[] = {
        {GPGSIds::achievement_level_1, 1},   {GPGSIds::achievement_level_5, 5},   {GPGSIds::achievement_level_10, 10},
        {GPGSIds::achievement_level_20, 20}, {GPGSIds::achievement_level_30, 30}, {GPGSIds::achievement_level_40, 40},
        {GPGSIds::achievement_level_50, 50}, {GPGSIds::achievement_level_60, 60}, {GPGSIds::achievement_level_70, 70},
        {GPGSIds::achievement_level_80, 80},
    };
    // The pair with 5 becomes "Won level 5". The view is copied into a string explicitly, as
    // string_view does not convert by itself.
    for (const auto& [id, level] : levels) c.achievements.push_back({std::string(id), "Won level " + std::to_string(level)});
    return c;
}

eng::LocalRewardedVideo::Card AdCard() {
    eng::LocalRewardedVideo::Card card;
    card.art = "ad_card";
    card.logo = "title_logo";
    card.headline = "Swing further. Cut faster.";
    return card;
}

}  // namespace game
