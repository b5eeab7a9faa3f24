#include "game/effects/impact.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "engine/core/runtime.h"
#include "engine/input/haptics.h"
#include "engine/render/sprite_renderer.h"
#include "game/services/sound_manager.h"

namespace game {

namespace {

constexpr int kSparkLayer = 20;       // sorting order: over the world and the body
constexpr float kSparkSize = 0.2f;    // world units across
constexpr eng::Color kCutColour{0.86f, 0.84f, 1.f, 1.f};     // the rope's pale lilac
constexpr eng::Color kDeathColour{1.f, 0.36f, 0.25f, 1.f};   // a hot red-orange

// Small generator of the burst's own, seeded from where it happens: the shared one stays the
// course's, and the same run makes the same sparks.
struct Scatter {
    uint32_t state;
    explicit Scatter(eng::Vec3 at) : state(std::bit_cast<uint32_t>(at.x) * 2654435761u ^ std::bit_cast<uint32_t>(at.y)) {
        if (!state) state = 0x9E3779B9u;
    }
    float Next() {  // 0..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

void Rumble(float strength, float seconds) {
    eng::Runtime* rt = eng::Runtime::Current();
    if (auto* h = rt ? rt->GetSubsystem<eng::Haptics>() : nullptr) h->Rumble(strength, seconds);
}

SoundManager* Sound() { return SoundManager::Instance; }

}  // namespace

namespace effects {

void HookCaught() {
    if (SoundManager* s = Sound()) s->PlayHookCatch();
}

void RopeCut(eng::Vec3 at) {
    if (SoundManager* s = Sound()) s->PlayRopeCut();
    if (eng::Runtime* rt = eng::Runtime::Current()) Burst::Spawn(*rt, at, kCutColour, 10, 2.5f);
    Rumble(0.35f, 0.06f);
}

void Death(eng::Vec3 at) {
    if (SoundManager* s = Sound()) s->PlayDeath();
    if (eng::Runtime* rt = eng::Runtime::Current()) Burst::Spawn(*rt, at, kDeathColour, 24, 5.f);
    if (ScreenFlash* f = ScreenFlash::Instance) f->Flash();
    Rumble(0.8f, 0.35f);
}

void LevelWon() {
    if (SoundManager* s = Sound()) s->PlayLevelWon();
}

void Diamond() {
    if (SoundManager* s = Sound()) s->PlayDiamondStreak();
}

}  // namespace effects

Burst& Burst::Spawn(eng::Runtime& rt, eng::Vec3 at, eng::Color color, int count, float speed) {
    eng::GameObject& o = rt.CreateObject("Burst");
    o.transform().SetPosition({at.x, at.y, 0.f});
    auto& burst = o.AddComponent<Burst>();
    Scatter scatter(at);
    for (int i = 0; i < count; ++i) {
        // Evenly round, each a little off its place and of its own speed.
        const float turn = (static_cast<float>(i) + scatter.Next()) / static_cast<float>(count);
        const float angle = turn * 2.f * std::numbers::pi_v<float>;
        const float v = speed * (0.45f + 0.55f * scatter.Next());
        burst.sparks.push_back({{std::cos(angle) * v, std::sin(angle) * v}});
        eng::GameObject& spark = rt.CreateObject("Spark", &o);
        auto& sr = spark.AddComponent<eng::SpriteRenderer>();
        sr.sprite = {"spark", {kSparkSize, kSparkSize}};
        sr.color = color;
        sr.sortingOrder = kSparkLayer;
    }
    return burst;
}

void Burst::Update() {
    const float dt = eng::Time::deltaTime();
    if (dt <= 0.f) return;
    age += dt;
    if (age >= lifetime) {
        runtime().Destroy(gameObject());
        return;
    }
    const float fade = 1.f - age / lifetime;
    eng::Transform& t = transform();
    for (int i = 0; i < t.childCount() && i < static_cast<int>(sparks.size()); ++i) {
        eng::GameObject* spark = t.GetChild(i);
        if (!spark) continue;
        Spark& s = sparks[static_cast<size_t>(i)];
        s.velocity.y -= gravity * dt;
        const eng::Vec3 p = spark->transform().localPosition();
        spark->transform().SetLocalPosition({p.x + s.velocity.x * dt, p.y + s.velocity.y * dt, p.z});
        const float k = 0.4f + 0.6f * fade;  // they shrink as they fade
        spark->transform().SetLocalScale({k, k, 1.f});
        if (auto* sr = spark->GetComponent<eng::SpriteRenderer>()) sr->color.a = fade;
    }
}

void ScreenFlash::Awake() { Instance = this; }

void ScreenFlash::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void ScreenFlash::Flash() {
    left = seconds;
    if (eng::Image* img = image.get()) img->color.a = peak;
}

void ScreenFlash::Update() {
    if (left <= 0.f) return;
    left = std::max(0.f, left - eng::Time::unscaledDeltaTime());
    const float k = seconds > 0.f ? left / seconds : 0.f;
    if (eng::Image* img = image.get()) img->color.a = peak * k * k;  // quick at first, then gentle
}

}  // namespace game
