// The message plate's side of services/notice_link.h.
#include "game/services/notice_link.h"

#include "game/effects/impact.h"

namespace game {

void ShowNotice(std::string_view text) { effects::Notice(text); }

}  // namespace game
