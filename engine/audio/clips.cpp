#include "engine/audio/clips.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace eng::audio {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr float kPeak = 0.6f;          // full-scale fraction every clip is normalized to
constexpr double kEdgeFade = 0.004;    // seconds of raised-cosine fade at both ends
constexpr double kNoteRelease = 0.012;  // seconds: every note fades out, so an overlap is smooth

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
    const size_t start = static_cast<size_t>(startSec * rate);
    const size_t n = static_cast<size_t>(seconds * rate);
    if (out.size() < start + n) out.resize(start + n, 0.f);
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

// Normalizes to kPeak and fades both ends to exact silence.
void Finish(std::vector<float>& s, int rate) {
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
    static constexpr std::array<std::string_view, 3> kNames{kClickRight, kClickWrong, kCoin};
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
    } else {
        return s;
    }
    Finish(s, rate);
    return s;
}

}  // namespace eng::audio
