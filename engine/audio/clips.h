// The game's sounds, synthesized in code: no sound files.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace eng::audio {

// Names of the synthesized clips, as AudioClip names them.
inline constexpr std::string_view kClickRight = "click_right";  // a bright, positive pop
inline constexpr std::string_view kClickWrong = "click_wrong";  // a soft, low refused thud
inline constexpr std::string_view kCoin = "coin";               // a two-note pickup chime
std::span<const std::string_view> ClipNames();

// Mono samples in [-1, 1] at `sampleRate` Hz, or empty for an unknown name. Every clip is
// shorter than half a second, peaks well below full scale (overlapping sounds keep headroom),
// and fades in and out so that it starts and ends on silence, without a click.
std::vector<float> SynthesizeClip(std::string_view name, int sampleRate);

}  // namespace eng::audio
