// What the game's game-services account holds besides the identifiers of GPGSIds: the titles the
// platform shows for the two leaderboards and the ten achievements. A phone build keeps these in
// the platform's console; the desktop stand-in is given them at start.
#pragma once

#include "engine/services/local_game_services.h"

namespace game {

eng::LocalGameServices::Catalogue ServicesCatalogue();

}  // namespace game
