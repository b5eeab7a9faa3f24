/*
 * Answers events of the run with sound, sparks, a screen flash, vibration or a message. The
 * functions in effects look up what they need at the moment of the call and skip what is not
 * there, so a caller need not check first. Bursts and crosses are new objects that destroy
 * themselves from their own Update, while the flash and the toast are reached through Instance,
 * set in Awake and dropped in OnDestroy. A burst runs on game time; the other timers count
 * unscaled time.
 */
#include "game/effects/impact.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "engine/core/runtime.h"
#include "engine/input/haptics.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "game/services/sound_manager.h"

namespace game {

namespace {

constexpr int kSparkLayer = 20;       // sorting order: over the world and the body
constexpr float kSparkSize = 0.2f;    // world units across
constexpr eng::Color kCutColour{0.86f, 0.84f, 1.f, 1.f};     // the rope's pale lilac
constexpr eng::Color kDeathColour{1.f, 0.36f, 0.25f, 1.f};   // a hot red-orange
constexpr eng::Color kRefusedColour{1.f, 0x3B / 255.f, 0x3F / 255.f, 1.f};  // the palette's red: refusals

// Small generator of the burst's own, seeded from where it happens: the shared one stays the
// course's, and the same run makes the same sparks.
uint32_t Bits(float f) {  // std::bit_cast, which the web build's libc++ lacks
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

struct Scatter {
    uint32_t state;
    explicit Scatter(eng::Vec3 at) : state(Bits(at.x) * 2654435761u ^ Bits(at.y)) {
        // Xorshift maps zero to itself, so a burst at (0, 0), whose seed is 0, would draw only
        // zeros without this replacement.
        if (!state) state = 0x9E3779B9u;
    }
    float Next() {  // 0..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The upper 24 bits fit a float exactly, so the result can be 0 but stays below 1.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

void Rumble(float strength, float seconds) {
    eng::Runtime* rt = eng::Runtime::Current();
    if (auto* h = rt ? rt->GetSubsystem<eng::Haptics>() : nullptr) h->Rumble(strength, seconds);
}

SoundManager* Sound() { return SoundManager::Instance; }

// Every T on `o` and on the objects under it, depth first.
template <class T>
std::vector<T*> AllUnder(eng::GameObject& o) {
    std::vector<T*> found;
    // The lambda receives itself as an argument, since it cannot name itself while being defined.
    // An object is added before its children.
    auto visit = [&](auto& self, eng::GameObject& g) -> void {
        if (T* c = g.GetComponent<T>()) found.push_back(c);
        for (int i = 0; i < g.transform().childCount(); ++i)
            if (eng::GameObject* child = g.transform().GetChild(i)) self(self, *child);
    };
    visit(visit, o);
    return found;
}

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

void Refused(eng::GameObject* what) {
    if (!what) return;
    UiShake* shake = what->GetComponent<UiShake>();
    // Added once and kept, so a refusal during a shake reaches the component that holds the saved
    // colours.
    if (!shake) shake = &what->AddComponent<UiShake>();
    shake->Play();
}

void TapRefused(eng::Vec3 at) {
    eng::Runtime* rt = eng::Runtime::Current();
    if (!rt) return;
    eng::GameObject& mark = rt->CreateObject("TapRefused");
    mark.transform().SetPosition({at.x, at.y, 0.f});
    auto& sr = mark.AddComponent<eng::SpriteRenderer>();
    sr.sprite = {"icon_close", {0.45f, 0.45f}};
    sr.color = kRefusedColour;
    sr.sortingOrder = kSparkLayer;
    mark.AddComponent<FadingMark>();
}

void Notice(std::string_view text) {
    if (Toast* t = Toast::Instance) t->Show(text);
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
        // With 10 sparks, i = 3 and a draw of 0.5, turn is 0.35 and the angle 126 degrees; a spark
        // stays inside its own tenth of the circle.
        const float angle = turn * 2.f * std::numbers::pi_v<float>;
        // From 45% to just under the full speed: 2.25 to 5 for a speed of 5.
        const float v = speed * (0.45f + 0.55f * scatter.Next());
        burst.sparks.push_back({{std::cos(angle) * v, std::sin(angle) * v}});
        // Created in step with the entry just pushed, because Update pairs child i with sparks[i].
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
    // Halfway, at 0.3 of 0.6 seconds, fade is 0.5, which gives alpha 0.5 and scale 0.7.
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
    // A second flash during the fade starts it again at full time and peak.
    left = seconds;
    if (eng::Image* img = image.get()) img->color.a = peak;
}

void ScreenFlash::Update() {
    if (left <= 0.f) return;
    left = std::max(0.f, left - eng::Time::unscaledDeltaTime());
    // Halfway through the fade k is 0.5 and alpha 0.55 * 0.25, about 0.14.
    const float k = seconds > 0.f ? left / seconds : 0.f;
    if (eng::Image* img = image.get()) img->color.a = peak * k * k;  // quick at first, then gentle
}

// --- refusals ---------------------------------------------------------------------------------

void UiShake::Play() {
    auto* rect = gameObject().GetComponent<eng::RectTransform>();
    if (left <= 0.f) {  // a shake already going keeps the place and colours it started from
        baseX_ = rect ? rect->anchoredPosition.x : 0.f;
        images_.clear();
        texts_.clear();
        for (eng::Image* img : AllUnder<eng::Image>(gameObject())) {
            // Saved before the tint, for Restore. White becomes (1, 0.35, 0.35).
            images_.emplace_back(img, img->color);
            eng::Color c = img->color;
            img->color = {c.r, c.g * 0.35f, c.b * 0.35f, c.a};  // flushed red, as bright
        }
        for (eng::Text* txt : AllUnder<eng::Text>(gameObject())) {
            texts_.emplace_back(txt, txt->color);
            txt->color = {kRefusedColour.r, kRefusedColour.g, kRefusedColour.b, txt->color.a};
        }
    }
    left = kSeconds;
}

void UiShake::Update() {
    if (left <= 0.f) return;
    left = std::max(0.f, left - eng::Time::unscaledDeltaTime());
    auto* rect = gameObject().GetComponent<eng::RectTransform>();
    // std::max yields exactly 0 at the end, so the comparison holds and Restore runs once per
    // shake.
    if (left == 0.f) {
        Restore();
        return;
    }
    const float t = kSeconds - left;
    // The swing narrows in a straight line: 22 pixels at first, 11 with half the time left. The
    // sine starts at 0, so the element leaves its place without a jump.
    const float k = left / kSeconds;
    if (rect)
        rect->anchoredPosition.x =
            baseX_ + kAmplitude * k * std::sin(2.f * std::numbers::pi_v<float> * kShakesPerSecond * t);
}

void UiShake::Restore() {
    // Only x was moved, so y is left as it is now. An image or text destroyed during the shake is
    // skipped.
    if (auto* rect = gameObject().GetComponent<eng::RectTransform>()) rect->anchoredPosition.x = baseX_;
    for (auto& [img, c] : images_)
        if (eng::Image* i = img.get()) i->color = c;
    for (auto& [txt, c] : texts_)
        if (eng::Text* t = txt.get()) t->color = c;
    images_.clear();
    texts_.clear();
}

void FadingMark::Update() {
    age += eng::Time::unscaledDeltaTime();
    if (age >= seconds) {
        runtime().Destroy(gameObject());
        return;
    }
    // The return above keeps seconds from being 0 here. Halfway, k is 0.5, scale 1.2 and alpha
    // 0.75, so most of the fading falls in the second half.
    const float k = age / seconds;
    transform().SetLocalScale({1.f + 0.4f * k, 1.f + 0.4f * k, 1.f});
    if (auto* sr = gameObject().GetComponent<eng::SpriteRenderer>()) sr->color.a = 1.f - k * k;
}

void Toast::Awake() { Instance = this; }

void Toast::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

// A new message replaces the shown one and starts the time again. Only the children are switched
// on and off; the toast's own object is not touched, so its Update can hide them later.
void Toast::Show(std::string_view message) {
    if (eng::Text* t = text.get()) t->SetText(message);
    left = seconds;
    for (int i = 0; i < transform().childCount(); ++i)
        if (eng::GameObject* c = transform().GetChild(i)) c->SetActive(true);
}

void Toast::Update() {
    if (left <= 0.f) return;
    left = std::max(0.f, left - eng::Time::unscaledDeltaTime());
    // Passed only in the frame the time runs out, so the children are hidden once and not again in
    // later frames.
    if (left > 0.f) return;
    for (int i = 0; i < transform().childCount(); ++i)
        if (eng::GameObject* c = transform().GetChild(i)) c->SetActive(false);
}

}  // namespace game
