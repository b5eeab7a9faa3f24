// A colour kept in the save as its code (the shop's "RRGGBB"), read every frame by whatever
// wears it.
#pragma once

#include <string_view>

#include "engine/core/types.h"

namespace game {

// No code of a colour is longer (names such as "lightblue", or RRGGBBAA); a longer stored text
// is no colour and costs no parsing.
inline constexpr size_t kMaxColorCode = 16;

// The colour whose code is stored under `key`, opaque white when there is none or it is no
// colour (the body must never turn transparent). The last answer is kept with the store's
// version: while the store is unwritten a frame pays no lookup; after a write the code is parsed
// only when the stored text differs from the last one seen (a compare of at most kMaxColorCode
// bytes whatever the save holds).
eng::Color StoredColor(std::string_view key);

}  // namespace game
