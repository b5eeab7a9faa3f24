// Particles: game time drives them, the cap holds, a new start colour applies from then on.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/render/particle_system.h"

namespace eng {
namespace {

// These tests step a ParticleSystem through Runtime frames of a fixed 1/60 second and check its
// particle list. Random is seeded before the frames run, since the generator is shared and not
// owned by the runtime, which makes each run repeatable.
constexpr double kDt = 1.0 / 60.0;

TEST(ParticleSystem, EmitsAtItsRateWithinTheCap) {
    struct Case {
        const char* name;
        float rate, lifetime;
        int cap, frames, expected;
    };
    // Expected is rate x time, limited by lifetime and cap: 30 x 1 s = 30; 5000 x 0.5 s would be
    // 2500 but stops at 50; 600 x 0.1 s = 60 alive at once.
    const Case cases[] = {
        {"rate over one second", 30.f, 10.f, 200, 60, 30},
        {"cap holds under a flood", 5000.f, 10.f, 50, 30, 50},
        {"short lives make room", 600.f, 0.1f, 200, 120, 60},  // ~6 frames alive x 10 per frame
        {"zero cap emits nothing", 100.f, 1.f, 0, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Random::Seed(7);
        Runtime rt;
        ParticleSystem& ps = rt.CreateObject("fx").AddComponent<ParticleSystem>();
        ps.emissionRate = c.rate;
        ps.startLifetime = c.lifetime;
        ps.maxParticles = c.cap;
        int most = 0;
        for (int f = 0; f < c.frames; ++f) {
            rt.Frame(kDt);
            most = std::max(most, ps.particleCount());
            // Checked after each frame, so a brief overshoot fails too.
            ASSERT_LE(ps.particleCount(), std::max(c.cap, 0));
        }
        // The slack uses integer division: 30 / 10 + 1 = 4, 60 / 10 + 1 = 7. For the zero cap it
        // would let one particle pass, but the check in the loop does not.
        EXPECT_NEAR(ps.particleCount(), c.expected, c.expected / 10 + 1);
        EXPECT_LE(most, c.cap);
    }
}

TEST(ParticleSystem, FreezesAtTimeScaleZero) {
    Random::Seed(3);
    Runtime rt;
    ParticleSystem& ps = rt.CreateObject("fx").AddComponent<ParticleSystem>();
    ps.emissionRate = 60.f;
    ps.gravityModifier = 1.f;
    for (int f = 0; f < 20; ++f) rt.Frame(kDt);
    // A copy, so later frames cannot change what is compared.
    const std::vector<ParticleSystem::Particle> before = ps.particles();
    // With no particles the loop below would check nothing and front() would be undefined.
    ASSERT_FALSE(before.empty());
    rt.SetTimeScale(0.f);
    for (int f = 0; f < 200; ++f) rt.Frame(kDt);  // far past every lifetime in real time
    ASSERT_EQ(ps.particleCount(), static_cast<int>(before.size()));
    for (size_t i = 0; i < before.size(); ++i) {
        // Exact equality: at scale zero not even a tiny step may be added.
        EXPECT_EQ(ps.particles()[i].position, before[i].position);
        EXPECT_EQ(ps.particles()[i].age, before[i].age);
    }
    rt.SetTimeScale(1.f);
    rt.Frame(kDt);
    EXPECT_NE(ps.particles().front().position, before.front().position);
}

TEST(ParticleSystem, StartColourAppliesToLaterParticlesAndStopEndsEmission) {
    Random::Seed(11);
    Runtime rt;
    ParticleSystem& ps = rt.CreateObject("fx").AddComponent<ParticleSystem>();
    ps.emissionRate = 60.f;
    // Far longer than the half second this test runs, so no particle dies and the first `early`
    // entries stay the old ones.
    ps.startLifetime = 100.f;
    for (int f = 0; f < 10; ++f) rt.Frame(kDt);
    const int early = ps.particleCount();
    const Color red{1.f, 0.f, 0.f, 1.f};
    ps.SetStartColor(red);
    for (int f = 0; f < 10; ++f) rt.Frame(kDt);
    ASSERT_GT(ps.particleCount(), early);
    for (int i = 0; i < ps.particleCount(); ++i)
        EXPECT_EQ(ps.particles()[static_cast<size_t>(i)].color == red, i >= early) << "particle " << i;
    ps.Stop();
    const int stopped = ps.particleCount();
    for (int f = 0; f < 10; ++f) rt.Frame(kDt);
    // Had emission gone on, ten frames at 60 per second would have added about ten.
    EXPECT_EQ(ps.particleCount(), stopped);  // nothing new, nothing old enough to die
    ps.Clear();
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST(ParticleSystem, SameSeedSameParticles) {
    auto run = [] {
        Random::Seed(42);
        Runtime rt;
        ParticleSystem& ps = rt.CreateObject("fx").AddComponent<ParticleSystem>();
        // Spread and radius give the random numbers a say in the positions.
        ps.spreadDegrees = 90.f;
        ps.shapeRadius = 0.5f;
        for (int f = 0; f < 30; ++f) rt.Frame(kDt);
        // Returns the list by value, so it outlives the runtime that ends with the lambda.
        return ps.particles();
    };
    const auto a = run(), b = run();
    // Must stop on a mismatch, because the loop indexes b by a's size.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
}

}  // namespace
}  // namespace eng
