// A particle effect on an object: particles are emitted from the object's position, fly, fall
// with gravity and fade out. Simulated in game time in Update, so the effect freezes while the
// time scale is 0; emission draws from eng::Random, so a run with the same seed repeats.
#pragma once

#include <vector>

#include "engine/render/renderer.h"

namespace eng {

class ParticleSystem : public ComponentOf<ParticleSystem, Renderer> {
public:
    static constexpr const char* kTypeName = "ParticleSystem";

    float emissionRate = 10.f;    // particles per second of game time
    float startLifetime = 2.f;    // seconds of game time a particle lives
    float startSpeed = 2.f;       // world units per second, along the emitter's local +y
    float startSize = 0.2f;       // world units across
    Color startColor = Color::White();  // given to each particle as it is emitted
    float gravityModifier = 0.f;  // times 9.81 world units/s², pulling toward -y
    float spreadDegrees = 30.f;   // full angle of the cone of directions around local +y; 360: all
    float shapeRadius = 0.f;      // particles start anywhere within this distance of the emitter
    int maxParticles = 200;       // live particles never exceed this; emissions beyond are dropped
    bool simulateInWorldSpace = false;  // false: particles follow the emitter's position
    bool fadeOut = true;          // alpha falls to 0 over a particle's life
    Sprite sprite;                // empty: a soft round dot; size comes from startSize
    bool playOnAwake = true;

    struct Particle {
        Vec2 position;  // world units: world point, or offset from the emitter when local
        Vec2 velocity;  // world units per second
        float age = 0.f, lifetime = 1.f;  // seconds
        float size = 0.f;
        Color color;
    };

    // A new start colour applies to the particles emitted from now on.
    void SetStartColor(Color c) { startColor = c; }
    void Play() { playing_ = true; }
    void Stop() { playing_ = false; }  // emission stops; live particles play out
    void Clear() { particles_.clear(); }
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }

    // Emits n particles now (still within the cap).
    void Emit(int n);

    void Awake() override;
    void Update() override;
    void Draw(DrawContext& dc) override;
    void Inspect(Fields& f) const override;

private:
    void Simulate(float dt);

    std::vector<Particle> particles_;
    float pending_ = 0.f;  // fraction of a particle owed to the emission rate
    bool playing_ = false;
    SizeHistory size_;  // texture size ladder
};

}  // namespace eng
