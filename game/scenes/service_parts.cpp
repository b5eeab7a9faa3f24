#include "game/scenes/service_parts.h"

#include "game/services/ad_manager.h"
#include "game/services/google_play_service.h"

namespace game::parts {

void BuildServiceFronts(eng::Runtime& rt) {
    rt.CreateObject("AdManager").AddComponent<AdManager>();
    rt.CreateObject("GooglePlayService").AddComponent<GooglePlayService>();
}

}  // namespace game::parts
