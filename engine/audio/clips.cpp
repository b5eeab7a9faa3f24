#include "engine/audio/clips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <utility>

namespace eng::audio {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kPeak = 0.6f;          // full-scale fraction every clip is normalized to
constexpr double kEdgeFade = 0.004;    // seconds of raised-cosine fade at both ends
constexpr double kNoteRelease = 0.012;  // seconds: every note fades out, so an overlap is smooth

// Set while ClipLength runs: the Add* functions and Finish size the clip and write nothing (a
// run without a device needs only how long each clip lasts).
thread_local bool tl_lengthOnly = false;

// The samples a part of a clip covers, from `startSec` for `seconds`: the clip grows to hold them
// (silence where nothing else sounds).
std::pair<size_t, size_t> Span(std::vector<float>& out, int rate, double startSec, double seconds) {
    const size_t start = static_cast<size_t>(startSec * rate);
    const size_t n = static_cast<size_t>(seconds * rate);
    if (out.size() < start + n) out.resize(start + n, 0.f);
    return {start, n};
}

// 1 → 0 over a raised cosine, for x in 0..1.
double FallingCosine(double x) { return 0.5 + 0.5 * std::cos(std::numbers::pi * x); }

// A partial: frequency multiple and relative amplitude.
struct Partial {
    double ratio;
    double gain;
};

// One note: a sum of partials whose pitch glides exponentially from f0 to f1 over the note,
// under an attack/exponential-decay envelope that fades to zero over the note's last
// kNoteRelease seconds. Added into `out` from sample `start`.
void AddNote(std::vector<float>& out, int rate, double startSec, double seconds, double f0, double f1,
             double attackSec, double decayPerSec, std::span<const Partial> partials) {
    const auto [start, n] = Span(out, rate, startSec, seconds);
    if (tl_lengthOnly) return;
    std::vector<double> phase(partials.size(), 0.0);
    const double releaseStart = seconds - kNoteRelease;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = f0 * std::pow(f1 / f0, t / seconds);
        double env = std::min(1.0, t / attackSec) * std::exp(-decayPerSec * t);
        if (t > releaseStart) env *= FallingCosine((t - releaseStart) / kNoteRelease);
        double v = 0.0;
        for (size_t p = 0; p < partials.size(); ++p) {
            phase[p] += kTwoPi * f * partials[p].ratio / rate;
            v += partials[p].gain * std::sin(phase[p]);
        }
        out[start + i] += static_cast<float>(v * env);
    }
}

// A steady tone without a glide for the long clips: each partial is a phasor turned by a fixed
// rotation every sample (no sine per sample), under an attack / hold / release envelope of
// raised cosines. Added into `out` from `startSec`.
void AddTone(std::vector<float>& out, int rate, double startSec, double seconds, double f, double gain,
             double attackSec, double releaseSec, std::span<const Partial> partials) {
    const auto [start, n] = Span(out, rate, startSec, seconds);
    if (tl_lengthOnly) return;
    struct Phasor {
        double c, s, dc, ds, gain;
    };
    std::vector<Phasor> ph;
    for (const Partial& p : partials) {
        const double w = kTwoPi * f * p.ratio / rate;
        ph.push_back({1.0, 0.0, std::cos(w), std::sin(w), p.gain});
    }
    const size_t attack = std::max<size_t>(1, static_cast<size_t>(attackSec * rate));
    const size_t release = std::max<size_t>(1, static_cast<size_t>(releaseSec * rate));
    for (size_t i = 0; i < n; ++i) {
        double env = 1.0;
        if (i < attack) env = 1.0 - FallingCosine(static_cast<double>(i) / attack);
        if (i + release > n) env *= FallingCosine(static_cast<double>(i + release - n) / release);
        double v = 0.0;
        for (Phasor& q : ph) {
            v += q.gain * q.s;
            const double c = q.c * q.dc - q.s * q.ds;
            q.s = q.s * q.dc + q.c * q.ds;
            q.c = c;
        }
        out[start + i] += static_cast<float>(gain * v * env);
    }
}

// Noise through a one-pole low-pass whose corner falls from f0 to f1 Hz, under an exponential
// decay; a fixed seed, so the clip is the same every time.
void AddNoise(std::vector<float>& out, int rate, double startSec, double seconds, double f0, double f1,
              double decayPerSec, double gain) {
    const auto [start, n] = Span(out, rate, startSec, seconds);
    if (tl_lengthOnly) return;
    uint32_t state = 0x9E3779B9u;
    double low = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        state = state * 1664525u + 1013904223u;
        const double white = static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
        const double corner = f0 * std::pow(f1 / f0, t / seconds);
        const double a = 1.0 - std::exp(-kTwoPi * corner / rate);
        low += a * (white - low);
        const double fade = i + 64 > n ? static_cast<double>(n - i) / 64.0 : 1.0;
        out[start + i] += static_cast<float>(gain * low * std::exp(-decayPerSec * t) * fade);
    }
}

// Semitones above `base`, in Hz.
double Note(double base, int semitones) { return base * std::pow(2.0, semitones / 12.0); }

// The music loop: four bars of 2 s (A minor, F, C, G), each a soft pad of three notes, a bass
// note on every beat and an arpeggio of eighths, every note ending inside the loop.
void AddMusic(std::vector<float>& s, int rate) {
    static constexpr Partial kPad[] = {{1.0, 1.0}, {2.0, 0.22}};
    static constexpr Partial kBass[] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.1}};
    static constexpr Partial kArp[] = {{1.0, 1.0}, {3.0, 0.12}};
    constexpr double kA3 = 220.0;
    constexpr double kBar = kMusicSeconds / 4.0, kBeat = kBar / 4.0;
    // Chord tones in semitones above A3, and the bass root below.
    static constexpr int kChords[4][3] = {{0, 3, 7}, {-4, 0, 3}, {-9, -5, -2}, {-2, 2, 5}};
    static constexpr int kRoots[4] = {-12, -16, -21, -14};
    static constexpr int kArpOrder[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    s.assign(static_cast<size_t>(kMusicSeconds * rate), 0.f);
    for (int bar = 0; bar < 4; ++bar) {
        const double at = bar * kBar;
        for (int k = 0; k < 3; ++k)
            AddTone(s, rate, at, kBar, Note(kA3, kChords[bar][k]), 0.16, 0.35, 0.45, kPad);
        for (int beat = 0; beat < 4; ++beat)
            AddTone(s, rate, at + beat * kBeat, kBeat * 0.9, Note(kA3, kRoots[bar]), 0.3, 0.01, 0.2, kBass);
        for (int e = 0; e < 8; ++e)
            AddTone(s, rate, at + e * kBeat / 2.0, kBeat * 0.45, Note(kA3, kChords[bar][kArpOrder[e]] + 12), 0.1,
                    0.005, 0.12, kArp);
    }
}

// Normalizes to kPeak and fades both ends to exact silence.
void Finish(std::vector<float>& s, int rate) {
    if (tl_lengthOnly) return;
    float peak = 0.f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    if (peak > 0.f)
        for (float& v : s) v *= kPeak / peak;
    const size_t fade = std::min(s.size() / 2, static_cast<size_t>(kEdgeFade * rate));
    for (size_t i = 0; i < fade; ++i) {
        const float g = static_cast<float>(1.0 - FallingCosine(static_cast<double>(i) / fade));
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

}  // namespace

std::span<const std::string_view> ClipNames() {
    static constexpr std::array<std::string_view, 8 + kStreakSteps> kNames{
        kClickRight, kClickWrong, kCoin,      kHookCatch, kRopeCut,   kDeath,     kLevelWon,  kMusic,
        kStreak[0],  kStreak[1],  kStreak[2], kStreak[3], kStreak[4], kStreak[5], kStreak[6], kStreak[7]};
    return kNames;
}

std::vector<float> SynthesizeClip(std::string_view name, int rate) {
    std::vector<float> s;
    if (rate <= 0) return s;
    if (name == kClickRight) {
        // 70 ms: a quick upward pop, warm second partial, fast decay.
        static constexpr Partial p[] = {{1.0, 1.0}, {2.0, 0.25}, {3.0, 0.08}};
        AddNote(s, rate, 0.0, 0.07, 620.0, 1040.0, 0.002, 55.0, p);
    } else if (name == kClickWrong) {
        // 160 ms: a low, soft thud falling in pitch; odd partials give it a muted buzz.
        static constexpr Partial p[] = {{1.0, 1.0}, {3.0, 0.18}, {5.0, 0.05}};
        AddNote(s, rate, 0.0, 0.16, 210.0, 140.0, 0.006, 18.0, p);
    } else if (name == kCoin) {
        // 330 ms: B5 then E6, a bell-like pair; the second note rings out.
        static constexpr Partial p[] = {{1.0, 1.0}, {2.0, 0.3}, {4.0, 0.06}};
        AddNote(s, rate, 0.0, 0.09, 987.77, 987.77, 0.002, 12.0, p);
        AddNote(s, rate, 0.075, 0.255, 1318.51, 1318.51, 0.002, 11.0, p);
    } else if (name == kHookCatch) {
        // 90 ms: an inharmonic metal clack over a short low knock.
        static constexpr Partial metal[] = {{1.0, 1.0}, {2.76, 0.5}, {5.4, 0.25}};
        static constexpr Partial knock[] = {{1.0, 1.0}, {2.0, 0.3}};
        AddNote(s, rate, 0.0, 0.09, 1900.0, 1750.0, 0.001, 45.0, metal);
        AddNote(s, rate, 0.0, 0.06, 180.0, 120.0, 0.002, 40.0, knock);
    } else if (name == kRopeCut) {
        // 160 ms: a bright noise snip whose colour falls, and a falling twang under it.
        static constexpr Partial twang[] = {{1.0, 1.0}, {2.0, 0.4}, {3.0, 0.2}};
        AddNoise(s, rate, 0.0, 0.16, 9000.0, 1200.0, 22.0, 1.0);
        AddNote(s, rate, 0.0, 0.16, 1400.0, 520.0, 0.002, 20.0, twang);
    } else if (name == kDeath) {
        // 650 ms: a noise crunch, then a low groan falling an octave and a half.
        static constexpr Partial groan[] = {{1.0, 1.0}, {3.0, 0.33}, {5.0, 0.2}, {7.0, 0.14}};
        AddNoise(s, rate, 0.0, 0.25, 5000.0, 300.0, 12.0, 1.2);
        AddNote(s, rate, 0.02, 0.63, 330.0, 110.0, 0.01, 3.5, groan);
    } else if (name == kLevelWon) {
        // 900 ms: C6 E6 G6, then C7 ringing out, bell partials.
        static constexpr Partial bell[] = {{1.0, 1.0}, {2.0, 0.35}, {3.0, 0.12}, {4.2, 0.05}};
        const double notes[] = {1046.5, 1318.51, 1567.98, 2093.0};
        for (int i = 0; i < 3; ++i) AddNote(s, rate, 0.11 * i, 0.16, notes[i], notes[i], 0.003, 9.0, bell);
        AddNote(s, rate, 0.33, 0.57, notes[3], notes[3], 0.003, 5.0, bell);
    } else if (name == kMusic) {
        AddMusic(s, rate);
    } else {
        // The streak's chimes: E6 and up a major pentatonic scale, a step per pickup.
        static constexpr int kSteps[kStreakSteps] = {0, 2, 4, 7, 9, 12, 14, 16};
        const auto* it = std::find(std::begin(kStreak), std::end(kStreak), name);
        if (it == std::end(kStreak)) return s;
        static constexpr Partial chime[] = {{1.0, 1.0}, {2.0, 0.2}};
        const double f = Note(1318.51, kSteps[it - std::begin(kStreak)]);
        AddNote(s, rate, 0.0, 0.13, f, f, 0.002, 24.0, chime);
    }
    Finish(s, rate);
    return s;
}

size_t ClipLength(std::string_view name, int rate) {
    struct LengthOnly {
        LengthOnly() { tl_lengthOnly = true; }
        ~LengthOnly() { tl_lengthOnly = false; }
    } scope;
    return SynthesizeClip(name, rate).size();
}

}  // namespace eng::audio
