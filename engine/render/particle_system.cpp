#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/render/draw_context.h"
#include "engine/render/render_system.h"

namespace eng {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kGravity = 9.81f;  // world units/s², the physics default
}  // namespace

void ParticleSystem::Awake() {
    if (playOnAwake) playing_ = true;
    // Room for the cap now, when the effect is made: a burst later allocates nothing.
    particles_.reserve(static_cast<size_t>(std::max(0, maxParticles)));
}

void ParticleSystem::Update() { Simulate(runtime().time().deltaTime); }

void ParticleSystem::Emit(int n) {
    const int cap = std::max(0, maxParticles);
    const Transform::Matrix m = transform().worldMatrix();
    const float baseAngle = transform().rotation() + 90.f;
    for (int i = 0; i < n && static_cast<int>(particles_.size()) < cap; ++i) {
        Particle p;
        const float half = 0.5f * std::clamp(spreadDegrees, 0.f, 360.f);
        const float angle = (baseAngle + Random::Range(-half, half)) * kDegToRad;
        p.velocity = {std::cos(angle) * startSpeed, std::sin(angle) * startSpeed};
        Vec2 start{};
        if (shapeRadius > 0.f) {
            // Uniform over the disc: radius from the square root of a uniform draw.
            const float r = shapeRadius * std::sqrt(Random::Range(0.f, 1.f));
            const float a = Random::Range(0.f, 360.f) * kDegToRad;
            start = {r * std::cos(a), r * std::sin(a)};
        }
        p.position = simulateInWorldSpace ? Vec2{m.tx + start.x, m.ty + start.y} : start;
        p.lifetime = std::max(startLifetime, 1e-3f);
        p.size = startSize;
        p.color = startColor;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.f) return;  // paused: nothing moves, nothing is emitted
    const float g = -kGravity * gravityModifier * dt;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y += g;
        p.position = p.position + p.velocity * dt;
    }
    // Keep the emission order (the draw order) of the survivors.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!playing_ || emissionRate <= 0.f) return;
    pending_ += emissionRate * dt;
    const int n = static_cast<int>(pending_);
    pending_ -= static_cast<float>(n);
    if (n > 0) Emit(n);  // most frames emit nothing: the emitter's pose is not needed then
}

void ParticleSystem::Draw(DrawContext& dc) {
    if (particles_.empty()) return;
    const float ppu = dc.pixelsPerUnit();
    const float s = dc.pixelScale();
    // All particles share startSize at emission; a change of it mid-flight draws the older
    // particles at their own size, from the same texture.
    const float sizePx = std::max(startSize, 1e-3f) * ppu;
    const int texPx = std::clamp(static_cast<int>(std::lround(sizePx * s)), 1, dc.maxTextureSide());
    SDL_Texture* tex = sprite.empty() ? dc.system().SoftDotTexture(texPx)
                                      : dc.SpriteTexture(sprite.asset, texPx, texPx, size_);
    if (!tex) return;
    const Vec3 origin = transform().position();
    for (const Particle& p : particles_) {
        const Vec2 world = simulateInWorldSpace ? p.position : Vec2{origin.x + p.position.x, origin.y + p.position.y};
        const Vec2 c = dc.WorldToScreen(world);
        // Whole output pixels at the system's own size, so the copy needs no scaling.
        const float w = (p.size == startSize) ? static_cast<float>(texPx) / s : p.size * ppu;
        if (!dc.Visible(c.x - w, c.y - w, c.x + w, c.y + w)) continue;
        Color col = p.color;
        if (fadeOut) col.a *= 1.f - p.age / p.lifetime;
        const SDL_Color k = DrawContext::ToSdl(col);
        if (k.a == 0) continue;
        const SDL_FRect dst{c.x - 0.5f * w, c.y - 0.5f * w, w, w};
        if (dc.probing()) {
            dc.probe().Add(sprite.asset.data(), sprite.asset.size());
            dc.probe().Of(tex, k, dst);
            continue;
        }
        SDL_SetTextureColorMod(tex, k.r, k.g, k.b);
        SDL_SetTextureAlphaMod(tex, k.a);
        SDL_RenderCopyF(dc.sdl(), tex, nullptr, &dst);
    }
}

void ParticleSystem::Inspect(Fields& f) const {
    f("emissionRate", emissionRate)("startLifetime", startLifetime)("startSpeed", startSpeed)("startSize", startSize)(
        "startColor", startColor)("gravityModifier", gravityModifier)("spreadDegrees", spreadDegrees)(
        "shapeRadius", shapeRadius)("maxParticles", maxParticles)("simulateInWorldSpace", simulateInWorldSpace)(
        "sprite", sprite)("playOnAwake", playOnAwake)("sortingOrder", sortingOrder)("isPlaying", playing_)(
        "particleCount", particleCount());
}

}  // namespace eng
