/*
 * Keeps one four-word generator state that every caller shares, so each draw shifts what later
 * callers get. Seed() expands one number into that state, Next() advances it, and both Range()
 * overloads build on Next(). The integer one may take several draws, the float one takes exactly
 * one.
 */
#include "engine/core/random.h"

namespace eng {
namespace {
uint32_t g_s[4] = {0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u};

uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = splitmix64(x), b = splitmix64(x);
    g_s[0] = static_cast<uint32_t>(a);
    g_s[1] = static_cast<uint32_t>(a >> 32);
    g_s[2] = static_cast<uint32_t>(b);
    g_s[3] = static_cast<uint32_t>(b >> 32);
    if ((g_s[0] | g_s[1] | g_s[2] | g_s[3]) == 0) g_s[0] = 1;  // xoshiro must not be all zero
}

uint32_t Random::Next() {
    // The result and t both need g_s[1] as it was before the mixing below.
    const uint32_t result = rotl(g_s[1] * 5, 7) * 9;
    const uint32_t t = g_s[1] << 9;
    g_s[2] ^= g_s[0];
    g_s[3] ^= g_s[1];
    g_s[1] ^= g_s[2];
    g_s[0] ^= g_s[3];
    g_s[2] ^= t;
    g_s[3] = rotl(g_s[3], 11);
    return result;
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // Widened first, because b - a can overflow int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
    // Lemire's multiply-and-reject: unbiased, one draw in the common case.
    uint64_t m = static_cast<uint64_t>(Next()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span, 4 for a span of 6; being below span, it need not be computed when
        // low >= span.
        const uint32_t threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            m = static_cast<uint64_t>(Next()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(a + static_cast<int64_t>(m >> 32));
}

float Random::Range(float a, float b) {
    // 24 random bits over [0, 2^24] inclusive so both ends can come out.
    const uint32_t bits = Next() >> 7;  // 0 .. 2^25-1
    // Remainder 16777216 gives exactly 1, so b can come out.
    const float t = static_cast<float>(bits % 16777217u) / 16777216.f;
    return a + (b - a) * t;
}

}  // namespace eng
