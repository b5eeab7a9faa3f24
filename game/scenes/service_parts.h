// The fronts of the two platform services, "AdManager" and "GooglePlayService": every scene
// holds them, so whichever scene the app starts in has them; the first pair created lives for
// the rest of the app and the copies of later scenes remove themselves.
#pragma once

#include "engine/core/runtime.h"

namespace game::parts {

void BuildServiceFronts(eng::Runtime& rt);

}  // namespace game::parts
