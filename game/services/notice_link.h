// A short message in the middle of the screen ("No video right now"); declared here so that
// services/ needs nothing of effects/ (defined beside the message plate, in
// game/effects/notice_link.cpp). A no-op while the scene has no plate.
#pragma once

#include <string_view>

namespace game {

void ShowNotice(std::string_view text);

}  // namespace game
