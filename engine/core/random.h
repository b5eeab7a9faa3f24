// The one shared uniform generator. Raw numbers come from xoshiro128** and are mapped to ranges
// here, not by <random>'s distributions, whose algorithms differ between standard libraries:
// the same seed gives the same draws on every platform.
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    static void Seed(uint64_t seed);
    // Integer over [a, b): a .. b-1. An empty range (b <= a) returns a.
    static int Range(int a, int b);
    // Float over the closed range [a, b] (or [b, a] when b < a).
    static float Range(float a, float b);
    // Raw 32 random bits.
    static uint32_t Next();
};

}  // namespace eng
