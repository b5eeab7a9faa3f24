// The fronts of the two platform services, "AdManager" and "GooglePlayService": every scene
// holds them, so whichever scene the app starts in has them; the first pair created lives for
// the rest of the app and the copies of later scenes remove themselves.
#pragma once

#include "engine/core/runtime.h"
#include "engine/services/overlay.h"

namespace game::parts {

void BuildServiceFronts(eng::Runtime& rt);

// The game's palette as the desktop stand-ins' screens use it (the video card, the leaderboards
// and achievements), so that they look like the game's own panels.
eng::overlay::Palette OverlayPalette();

}  // namespace game::parts
