// What a hit feels like: the run's rules say what happened (a rope cut, a death, a hook biting,
// a level won, a diamond) and these react with a sound, a burst of sparks, a flash and a
// vibration where the device has a motor. Nothing here changes the run, and nothing draws from
// the shared random generator, so a seed plays the same course with or without them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/graphics.h"

namespace game {

namespace effects {
void HookCaught();
void RopeCut(eng::Vec3 at);  // world point where the rope was cut (its hook)
void Death(eng::Vec3 at);    // world point of the body
void LevelWon();
void Diamond();

// Visible answers to what the game refuses (the refused click, where the rules play it, is only
// heard, and not at all with the sound off).
void Refused(eng::GameObject* what);  // `what` (a purse, a padlock) shakes and flushes red
void TapRefused(eng::Vec3 at);        // a throw with two ropes out: a red cross where the tap was
void Notice(std::string_view text);   // a short message in the middle of the screen
}  // namespace effects

// A burst of sparks flying out from a point, falling and fading; it removes itself when the
// last one has faded. Simulated in game time (it freezes with the game).
class Burst : public eng::ComponentOf<Burst> {
public:
    static constexpr std::string_view kTypeName = "Burst";

    struct Spark {
        eng::Vec2 velocity;  // world units per second
    };
    std::vector<Spark> sparks;  // one per child, in child order
    float lifetime = 0.6f;      // seconds of game time
    float gravity = 6.f;        // world units per second squared, downward
    float age = 0.f;            // seconds of game time

    // A burst of `count` sparks of `color` at `at`, flying at up to `speed` world units per second.
    static Burst& Spawn(eng::Runtime& rt, eng::Vec3 at, eng::Color color, int count, float speed);

    void Update() override;
    void Inspect(eng::Fields& f) const override { f("lifetime", lifetime)("age", age); }
};

// A full-screen flash on its own canvas: shown at full strength by Flash, it fades out over
// `seconds` of real time (so a pause does not hold it).
class ScreenFlash : public eng::ComponentOf<ScreenFlash> {
public:
    static constexpr std::string_view kTypeName = "ScreenFlash";
    static inline ScreenFlash* Instance = nullptr;  // the live scene's

    eng::Ref<eng::Image> image;  // on the flash's object; its colour's alpha is the strength
    float peak = 0.55f;          // alpha right after the flash
    float seconds = 0.35f;       // real time to fade to nothing
    float left = 0.f;            // real time still to fade

    void Flash();
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Inspect(eng::Fields& f) const override { f("image", image)("peak", peak)("seconds", seconds)("left", left); }
};

// A refused UI element: it shakes from side to side and flushes red for `seconds` of real time,
// then stands where and as it was. Added by effects::Refused on the element when first needed.
class UiShake : public eng::ComponentOf<UiShake> {
public:
    static constexpr std::string_view kTypeName = "UiShake";
    static constexpr float kSeconds = 0.45f;    // real time
    static constexpr float kAmplitude = 22.f;   // reference pixels at the start, dying away
    static constexpr float kShakesPerSecond = 9.f;

    float left = 0.f;  // real time still to shake

    void Play();
    void Update() override;
    void Inspect(eng::Fields& f) const override { f("left", left); }

private:
    void Restore();
    float baseX_ = 0.f;
    std::vector<std::pair<eng::Ref<eng::Image>, eng::Color>> images_;
    std::vector<std::pair<eng::Ref<eng::Text>, eng::Color>> texts_;
};

// A world mark that grows a little and fades over `seconds` of real time, then goes.
class FadingMark : public eng::ComponentOf<FadingMark> {
public:
    static constexpr std::string_view kTypeName = "FadingMark";
    float seconds = 0.45f;  // real time
    float age = 0.f;
    void Update() override;
    void Inspect(eng::Fields& f) const override { f("seconds", seconds)("age", age); }
};

// A message plate over the game ("No video right now"), shown for `seconds` of real time: the
// game may be frozen while it shows. Its text is child 1 of its object.
class Toast : public eng::ComponentOf<Toast> {
public:
    static constexpr std::string_view kTypeName = "Toast";
    static inline Toast* Instance = nullptr;  // the live scene's

    eng::Ref<eng::Text> text;
    float seconds = 2.2f;  // real time
    float left = 0.f;

    void Show(std::string_view message);
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void Inspect(eng::Fields& f) const override { f("text", text)("seconds", seconds)("left", left); }
};

}  // namespace game
