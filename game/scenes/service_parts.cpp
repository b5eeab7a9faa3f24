/*
 * Creates the root objects that carry the two service components and copies the game's UI colours
 * into the overlay's palette, so a colour changed in ui::palette reaches the overlay screens as
 * well.
 */
#include "game/scenes/service_parts.h"

#include "game/scenes/ui_kit.h"
#include "game/services/ad_manager.h"
#include "game/services/google_play_service.h"

namespace game::parts {

void BuildServiceFronts(eng::Runtime& rt) {
    rt.CreateObject("AdManager").AddComponent<AdManager>();
    rt.CreateObject("GooglePlayService").AddComponent<GooglePlayService>();
}

eng::overlay::Palette OverlayPalette() {
    namespace pal = ui::palette;
    eng::overlay::Palette p;
    p.backdrop = pal::kInk;
    p.text = pal::kWhite;
    p.secondary = pal::kLavender;
    p.muted = pal::kSlate;
    p.heading = pal::kCyan;
    p.figure = pal::kYellow;
    p.success = pal::kGreen;
    return p;
}

}  // namespace game::parts
