// Every key the game keeps in the persistent store, with its type. An absent int key reads as 0,
// an absent string key as "".
#pragma once

#include <string>
#include <string_view>

namespace game::keys {

// int: the purse; never below 0 (every spending path checks the balance first)
inline constexpr std::string_view TotalDiamonds = "TotalDiamonds";
// int: longest endless distance in whole metres, most diamonds of one endless run
inline constexpr std::string_view BestDistance = "BestDistance";
inline constexpr std::string_view BestDiamonds = "BestDiamonds";
// int: the mode last chosen: 0 endless, 1 levels
inline constexpr std::string_view Endless = "Endless";
// int: the level last chosen (being played, replayed or just won)
inline constexpr std::string_view LevelReplay = "LevelReplay";
// string: "Replay" / "NextGame" ask the next load of the game scene to start a run at once
inline constexpr std::string_view Replay = "Replay";
inline constexpr std::string_view NextGame = "NextGame";
// string: "OK" once the tutorial has been completed
inline constexpr std::string_view Tutorial = "Tutorial";
// string: the worn colour code, RRGGBB upper-case without '#'
inline constexpr std::string_view CurrentColor = "CurrentColor";
// int: 1-based shop position of the worn colour
inline constexpr std::string_view IDClick = "IDClick";
// string: "OK" once the shop has written its first-run selection
inline constexpr std::string_view FirstIDClick = "FirstIDClick";
// int: what the next completed rewarded video grants: 1 = 100 diamonds, else a continue
inline constexpr std::string_view VideoAdRewarded = "VideoAdRewarded";
// int: sound on (1, the default while absent) or off (0); any other value counts as on. A
// setting of this game's own, kept with the progress.
inline constexpr std::string_view Sound = "Sound";
inline constexpr int kSoundOn = 1;
inline constexpr int kSoundOff = 0;

// The literal values the string keys are compared against (exact equality only).
inline constexpr std::string_view kReplayRequest = "Replay";
inline constexpr std::string_view kNextGameRequest = "NextGame";
inline constexpr std::string_view kDone = "OK";

// int: 1 = level n unlocked. n in decimal, no sign, no leading zeros.
inline std::string Level(int n) { return "Level" + std::to_string(n); }
// int: best star count (1..3) earned on level n; 0 = never won.
inline std::string Star(int n) { return "Star" + std::to_string(n); }

}  // namespace game::keys
