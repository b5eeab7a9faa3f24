// The game's four store operations, on the store of the running app.
#pragma once

#include <string>
#include <string_view>

namespace game::prefs {

int GetInt(std::string_view key);
// For the game's own settings, whose absence means their default rather than 0.
int GetInt(std::string_view key, int fallback);
void SetInt(std::string_view key, int value);
std::string GetString(std::string_view key);
void SetString(std::string_view key, std::string_view value);

}  // namespace game::prefs
