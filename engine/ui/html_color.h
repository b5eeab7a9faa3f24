// HTML colour strings, as the game writes and reads its colour codes.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/types.h"

namespace eng {

// Parses "#RRGGBB", "#RRGGBBAA", "#RGB", "#RGBA" (hex digits of either case; a short form's digit
// is doubled, "#F80" = "#FF8800") and the common colour names, case-insensitively: red, cyan,
// blue, darkblue, lightblue, black, white, yellow, lime, green, magenta, purple, orange, brown,
// grey, gray, maroon, navy, olive, silver, teal, aqua, fuchsia. Alpha is 1 unless given.
// Returns false for anything else, and then `out` is left exactly as it was: a caller that
// starts from a visible colour keeps it when a stored code is damaged.
bool TryParseHtmlString(std::string_view text, Color& out);

// Six upper-case hex digits RRGGBB, no "#", alpha ignored. Each channel is multiplied by 255,
// rounded to the nearest integer with halves going to the even neighbour, and clamped to 0..255
// (NaN counts as 0).
std::string ToHtmlStringRGB(Color c);

}  // namespace eng
