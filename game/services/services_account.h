// What the game's service accounts hold besides the identifiers of GPGSIds and AdManager: the
// titles the game-services platform shows for the two leaderboards and the ten achievements, and
// the advert of the rewarded videos. A phone build keeps these in the platforms' consoles; the
// desktop stand-ins are given them at start.
#pragma once

#include "engine/services/local_game_services.h"
#include "engine/services/local_rewarded_video.h"

namespace game {

eng::LocalGameServices::Catalogue ServicesCatalogue();

// The advert the desktop video stand-in plays: a card for this very game.
eng::LocalRewardedVideo::Card AdCard();

}  // namespace game
