// The game's sounds, synthesized in code: no sound files.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace eng::audio {

// Names of the synthesized clips, as AudioClip names them.
inline constexpr std::string_view kClickRight = "click_right";  // a bright, positive pop
inline constexpr std::string_view kClickWrong = "click_wrong";  // a soft, low refused thud
inline constexpr std::string_view kCoin = "coin";               // a two-note pickup chime
inline constexpr std::string_view kHookCatch = "hook_catch";    // a hook biting: a short metal clack
inline constexpr std::string_view kRopeCut = "rope_cut";        // a rope snapping: a bright snip that falls away
inline constexpr std::string_view kDeath = "death";             // a crunch and a long falling groan
inline constexpr std::string_view kLevelWon = "level_won";      // a rising four-note fanfare
// A diamond streak: one short chime per pickup, each a step higher up a pentatonic scale.
inline constexpr int kStreakSteps = 8;
inline constexpr std::string_view kStreak[kStreakSteps] = {"streak_1", "streak_2", "streak_3", "streak_4",
                                                          "streak_5", "streak_6", "streak_7", "streak_8"};
// A quiet loop of soft chords, a bass and a light arpeggio; it ends where it begins, so played
// in a loop it has no seam.
inline constexpr std::string_view kMusic = "music";
inline constexpr double kMusicSeconds = 8.0;
std::span<const std::string_view> ClipNames();

// Mono samples in [-1, 1] at `sampleRate` Hz, or empty for an unknown name. Every effect is
// shorter than a second, every clip peaks well below full scale (0.6: overlapping sounds keep
// headroom) and fades in and out so that it starts and ends on silence, without a click.
std::vector<float> SynthesizeClip(std::string_view name, int sampleRate);
// The size SynthesizeClip(name, sampleRate) has, found without synthesizing.
size_t ClipLength(std::string_view name, int sampleRate);

}  // namespace eng::audio
