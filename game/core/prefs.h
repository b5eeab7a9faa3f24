// The game's four store operations, on the store of the running app.
#pragma once

#include <string>
#include <string_view>

namespace game::prefs {

int GetInt(std::string_view key);
// For the game's own settings, whose absence means their default rather than 0.
int GetInt(std::string_view key, int fallback);
void SetInt(std::string_view key, int value);
// Stores the int under `key` plus `delta`, held at int's limits (a hand-edited save can hold any
// int, and the sum must not overflow), and returns what was stored.
int AddInt(std::string_view key, int delta);
std::string GetString(std::string_view key);
// GetString without the copy; valid until the next write to the store.
std::string_view PeekString(std::string_view key);
void SetString(std::string_view key, std::string_view value);

}  // namespace game::prefs
