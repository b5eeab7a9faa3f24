#include "game/scenes/scene_parts.h"

#include <array>
#include <cstdio>
#include <utility>

#include "engine/audio/audio_source.h"
#include "engine/audio/clips.h"
#include "engine/render/camera.h"
#include "game/course/background.h"
#include "game/course/background_manager.h"
#include "game/course/hazards.h"
#include "game/course/main_camera.h"
#include "game/player/player_templates.h"
#include "game/player/throw_hook.h"
#include "game/scenes/ui_kit.h"
#include "game/scenes/world_kit.h"
#include "game/services/show_fps.h"
#include "game/services/sound_manager.h"

namespace game::parts {

using namespace game::world;
namespace pal = game::ui::palette;

eng::GameObject& BuildSoundManager(eng::Runtime& rt) {
    // Volumes: every clip peaks at 0.6, and the sounds that can start in one frame (a throw's
    // click with a hook biting, three diamonds and the streak's chime over the music; a death's
    // two sounds) must add up to less than full scale.
    eng::GameObject& manager = rt.CreateObject("SoundManager");
    manager.AddComponent<eng::AudioSource>().volume = 0.5f;

    eng::GameObject& coin = rt.CreateTemplate("soundCoin");
    {
        auto& source = coin.AddComponent<eng::AudioSource>();
        source.clip = {std::string(eng::audio::kCoin)};
        source.volume = 0.35f;
        source.playOnAwake = true;  // each clone sounds once, by itself
    }
    coin.transform().SetParent(&manager, false);

    auto source = [&](const char* name, std::string_view clip, float volume) {
        auto& s = rt.CreateObject(name, &manager).AddComponent<eng::AudioSource>();
        s.clip = {std::string(clip)};
        s.volume = volume;
        return eng::Ref<eng::AudioSource>(s);
    };
    auto& sound = manager.AddComponent<SoundManager>();
    sound.soundCoin = coin;
    sound.clickRight = {std::string(eng::audio::kClickRight)};
    sound.clickWrong = {std::string(eng::audio::kClickWrong)};
    sound.hookCatch = source("HookCatch", eng::audio::kHookCatch, 0.3f);
    sound.ropeCut = source("RopeCut", eng::audio::kRopeCut, 0.4f);
    sound.death = source("Death", eng::audio::kDeath, 0.55f);
    sound.levelWon = source("LevelWon", eng::audio::kLevelWon, 0.6f);
    sound.streak = source("Streak", eng::audio::kStreak[0], 0.22f);
    for (std::string_view step : eng::audio::kStreak) sound.streakClips.push_back({std::string(step)});
    sound.music = source("Music", eng::audio::kMusic, 0.12f);
    sound.music->loop = true;
    return manager;
}

eng::GameObject& BuildCamera(eng::Runtime& rt) {
    eng::GameObject& rig = MakeObject(rt, nullptr, "MainCamera", {0.f, 0.f, kCameraZ});
    rig.tag = "MainCamera";
    {
        auto& cam = rig.AddComponent<eng::Camera>();
        cam.orthographicSize = kOpeningCameraSize;
        cam.backgroundColor = pal::kInk;
    }
    rig.AddComponent<MainCamera>();

    // The children ride with the view (local simulation), so they read as depth in front of the
    // background rather than as things in the world. Local z brings them back to the world plane.
    const float z = -kCameraZ;
    auto at = [&](eng::ParticleSystem& ps) -> eng::ParticleSystem& {
        eng::Vec3 p = ps.transform().localPosition();
        ps.transform().SetLocalPosition({p.x, p.y, z});
        return ps;
    };

    // 0: motes rising from the middle of the menu's view; a run lowers them to its bottom edge.
    at(MakeParticles(rt, &rig, "particle", {0.f, 0.f},
                     {.emissionRate = 5.f, .lifetime = 5.f, .speed = 0.45f, .size = 0.07f,
                      .color = ui::WithAlpha(pal::kLavender, 0.55f), .spreadDegrees = 40.f, .shapeRadius = 3.2f,
                      .maxParticles = 40},
                     layer::kAmbient));
    // 1: faint twinkles all over the view.
    at(MakeParticles(rt, &rig, "Twinkles", {0.f, 0.f},
                     {.emissionRate = 4.f, .lifetime = 1.6f, .speed = 0.05f, .size = 0.05f,
                      .color = ui::WithAlpha(pal::kWhite, 0.8f), .spreadDegrees = 360.f, .shapeRadius = 6.f,
                      .maxParticles = 16},
                     layer::kAmbient));
    // 2, 3: slow dust drifting down, a far fine layer and a near coarse one.
    {
        eng::ParticleSystem& far = at(MakeParticles(rt, &rig, "DustFar", {0.f, 6.f},
                                                    {.emissionRate = 3.f, .lifetime = 9.f, .speed = 0.7f,
                                                     .size = 0.04f, .color = ui::WithAlpha(pal::kCyan, 0.35f),
                                                     .spreadDegrees = 20.f, .shapeRadius = 4.f, .maxParticles = 40},
                                                    layer::kAmbient));
        far.transform().SetLocalRotation(180.f);  // emits along local +y: downward
        eng::ParticleSystem& near = at(MakeParticles(rt, &rig, "DustNear", {0.f, 6.f},
                                                     {.emissionRate = 1.2f, .lifetime = 8.f, .speed = 1.1f,
                                                      .size = 0.09f, .color = ui::WithAlpha(pal::kMagenta, 0.3f),
                                                      .spreadDegrees = 25.f, .shapeRadius = 4.f,
                                                      .maxParticles = 16},
                                                     layer::kAmbient));
        near.transform().SetLocalRotation(180.f);
    }
    // 4, 5: glitter around the middle of the view, where the player is; the player gives them a
    // new shop colour five times a second. Simulated in the world, so a swing leaves a trail.
    for (float side : {-1.f, 1.f}) {
        at(MakeParticles(rt, &rig, side < 0.f ? "SparksLeft" : "SparksRight", {0.35f * side, -0.15f},
                         {.emissionRate = 7.f, .lifetime = 1.1f, .speed = 0.5f, .size = 0.07f,
                          .color = pal::kWhite, .gravity = 0.02f, .spreadDegrees = 140.f, .shapeRadius = 0.3f,
                          .maxParticles = 24, .worldSpace = true},
                         layer::kSparks));
    }
    return rig;
}

namespace {

// Per picture: its local scale before and after a run's zoom-out. The pictures are composed for
// 12 x 22 units. At the menu's camera size 3 (a view of 3.4 x 6 units) a scale of 0.57 shows the
// picture's middle as the menu was designed; at a run's 5.6 (6.3 x 11.2) scale 1 shows it as
// composed. The picture so shrinks a little on screen while the world zooms out 1.9 times, which
// reads as depth. Both scales leave well over the sway's half unit of margin on every side.
struct BackgroundScales {
    float before;
    float after;
};
constexpr std::array<BackgroundScales, BackgroundManager::kBackgroundCount> kBackgrounds{{
    {0.57f, 1.00f},  // 00 neon city
    {0.57f, 1.00f},  // 01 aurora
    {0.60f, 1.02f},  // 02 crystal cave: its stalactites stay in view
    {0.57f, 1.00f},  // 03 deep space
    {0.57f, 1.00f},  // 04 synthwave sun
    {0.57f, 1.00f},  // 05 abyss
    {0.57f, 1.00f},  // 06 pine forest
    {0.57f, 1.00f},  // 07 dunes
    {0.57f, 1.00f},  // 08 factory
    {0.60f, 1.02f},  // 09 ice canyon: its walls frame the view
    {0.57f, 1.00f},  // 10 volcano
    {0.57f, 1.00f},  // 11 cyber towers
    {0.57f, 1.00f},  // 12 tutorial hills
}};
constexpr eng::Vec2 kBackgroundSize{12.f, 22.f};  // world units at scale 1

}  // namespace

eng::GameObject& BuildBackground(eng::Runtime& rt, eng::GameObject& target) {
    eng::GameObject& bg = MakeObject(rt, nullptr, "background");
    auto& picture = AddSprite(bg, "background_00", kBackgroundSize, layer::kBackground);
    bg.AddComponent<Background>().target = target;

    auto& manager = bg.AddComponent<BackgroundManager>();
    manager.backgroundMain = picture;
    for (int i = 0; i < BackgroundManager::kBackgroundCount; ++i) {
        char name[32];  // room for any int, so the compiler sees no truncation
        std::snprintf(name, sizeof name, "background_%02d", i);
        // A holder of the picture only: never drawn itself.
        eng::SpriteRenderer& holder = MakeSprite(rt, &bg, name, {}, name, kBackgroundSize, layer::kBackground);
        holder.SetEnabled(false);
        manager.listBackground.emplace_back(holder);
        const BackgroundScales s = kBackgrounds[static_cast<size_t>(i)];
        manager.beforeScaleList.push_back({s.before, s.before, 1.f});
        manager.afterScaleList.push_back({s.after, s.after, 1.f});
    }
    return bg;
}

eng::GameObject& BuildPlayer(eng::Runtime& rt, eng::Vec3 at) {
    eng::GameObject& player = MakeObject(rt, nullptr, "Player", at);
    player.tag = "Player";
    AddPlayerBody(player);

    // All five parts share one centre; docs/art.md stacks them body, rim, underglow, eyes, face.
    const eng::Vec2 size{0.6f, 0.6f};
    MakeSprite(rt, &player, "Body", {}, "player_body", size, layer::kPlayer);
    MakeSprite(rt, &player, "Face", {}, "player_face", size, layer::kPlayer + 4);
    MakeSprite(rt, &player, "Rim", {}, "player_rim", size, layer::kPlayer + 1).round = true;  // rings only
    MakeSprite(rt, &player, "Underglow", {}, "player_glow", size, layer::kPlayer + 2);
    MakeSprite(rt, &player, "Eyes", {}, "player_eyes", size, layer::kPlayer + 3);

    const RopeTemplates rope = BuildRopeTemplates(rt);
    player.AddComponent<ThrowHook>().hook = rope.hook;
    return player;
}

eng::GameObject& BuildFrameRate(eng::Runtime& rt) {
    eng::GameObject& canvas = ui::MakeCanvas(rt, "CanvasFPS", 100);
    // Wide enough for ten digits on one line: paused, the rate climbs to the int limit.
    eng::Text& text = ui::MakeText(rt, canvas, "TextFPS", {130.f, 1890.f, 240.f, 40.f, ui::Pin::BottomLeft}, "60", ui::font::kSmall,
                                   ui::WithAlpha(pal::kSlate, 0.8f), eng::TextAnchor::MiddleLeft);
    canvas.AddComponent<ShowFPS>().fpsText = text;
    return canvas;
}

// --- course -----------------------------------------------------------------------------------

namespace {

constexpr const char* kObjectTag = "Object";  // solid, not lethal: turns an oscillating obstacle back

// A moving object's own body: moved by code (kinematic), and meeting the course's other moved
// and still bodies too, so that what it bumps into is reported.
void AddMovedBody(eng::GameObject& o) {
    auto& body = o.AddComponent<eng::Rigidbody2D>();
    body.bodyType = eng::Rigidbody2D::BodyType::Kinematic;
    body.useFullKinematicContacts = true;
}

ObjectMovement& AddSpin(eng::GameObject& o) {
    auto& m = o.AddComponent<ObjectMovement>();
    m.typeMovementMain = ObjectMovement::TypeMovementMain::Type3;
    m.movementObject = ObjectMovement::TypeMovementObject::Rotation;
    return m;
}

// A post (cool blue, solid, not lethal) carrying a hazard at its inner end; `side` +1 above.
void AddPost(eng::Runtime& rt, eng::GameObject& part, float side) {
    eng::GameObject& post = MakeObject(rt, &part, "Post", {0.f, 1.9f * side, 0.f});
    post.tag = kObjectTag;
    AddSprite(post, "trap_frame", {0.5f, 3.f}, layer::kCoursePost);
    AddBox(post, {0.24f, 2.9f});
}

// Children 0 "TopTrap" and 1 "BottomTrap" are the lethal parts (their colliders on their own
// objects, so the segment is their parent); their pictures spin on children of their own, so the
// posts stay upright. A blue block orbits the saw; diamonds mark the gap and its approach.
void FillTrapSegment(eng::Runtime& rt, eng::GameObject& segment, float gap) {
    // The segment drifts with the course as one kinematic body: posts, parts and diamonds are
    // its shapes.
    segment.AddComponent<eng::Rigidbody2D>().bodyType = eng::Rigidbody2D::BodyType::Kinematic;
    segment.AddComponent<ObjectMovement2>();

    eng::GameObject& top = MakeObject(rt, &segment, "TopTrap", {0.f, gap, 0.f});
    top.AddComponent<DeathObject>();
    AddCircle(top, 0.45f);
    AddSpin(MakeSprite(rt, &top, "Blade", {}, "saw", {1.f, 1.f}, layer::kHazard).gameObject());
    AddPost(rt, top, 1.f);
    {
        eng::GameObject& moon = MakeObject(rt, &top, "Satellite", {0.95f, 0.f, 0.f});
        moon.tag = kObjectTag;
        AddSprite(moon, "block", {0.3f, 0.3f}, layer::kCoursePost - 1);
        AddMovedBody(moon);
        AddBox(moon, {0.28f, 0.28f});
        auto& orbit = moon.AddComponent<ObjectMovement>();
        orbit.typeMovementMain = ObjectMovement::TypeMovementMain::RotationAtPoint;
        orbit.movementObject = ObjectMovement::TypeMovementObject::None;
    }

    eng::GameObject& bottom = MakeObject(rt, &segment, "BottomTrap", {0.f, -gap, 0.f});
    bottom.AddComponent<DeathObject>();
    AddCircle(bottom, 0.4f);
    AddSpin(MakeSprite(rt, &bottom, "Ball", {}, "spike_ball", {1.f, 1.f}, layer::kHazard).gameObject());
    AddPost(rt, bottom, -1.f);

    int n = 0;
    for (eng::Vec2 at : {eng::Vec2{0.f, 0.5f}, eng::Vec2{0.f, 0.f}, eng::Vec2{0.f, -0.5f}, eng::Vec2{-0.9f, 0.f},
                         eng::Vec2{0.9f, 0.f}})
        BuildDiamond(rt, &segment, "Diamond" + std::to_string(++n), at);
}

}  // namespace

eng::GameObject& BuildTrapSegment(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec3 at,
                                  float gap) {
    eng::GameObject& segment = MakeObject(rt, parent, std::move(name), at);
    FillTrapSegment(rt, segment, gap);
    return segment;
}

eng::GameObject& BuildTrapTemplate(eng::Runtime& rt, std::string name, float gap) {
    eng::GameObject& segment = rt.CreateTemplate(std::move(name));
    FillTrapSegment(rt, segment, gap);
    return segment;
}

eng::GameObject& BuildDiamond(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec2 at) {
    eng::GameObject& gem = MakeObject(rt, parent, std::move(name), {at.x, at.y, 0.f});
    eng::SpriteRenderer& picture = AddSprite(gem, "diamond", {0.4f, 0.4f}, layer::kPickup);
    AddBox(gem, {0.3f, 0.3f}, {0.f, -0.02f}, true);
    gem.AddComponent<Coin>();
    // A soft cyan halo behind the gem that always shows the gem's own picture.
    eng::GameObject& halo = MakeObject(rt, &gem, "Outline");
    halo.transform().SetLocalScale({1.35f, 1.35f, 1.f});
    AddSprite(halo, "diamond", {0.4f, 0.4f}, layer::kPickup - 1, ui::WithAlpha(pal::kCyan, 0.35f));
    halo.AddComponent<OutlineAnimation>().mainSR = picture;
    return gem;
}

eng::GameObject& BuildFinishLine(eng::Runtime& rt, eng::GameObject* parent, std::string name, eng::Vec3 at) {
    eng::GameObject& gate = MakeObject(rt, parent, std::move(name), at);
    AddSprite(gate, "finish_line", {1.f, 8.f}, layer::kPickup);
    // A chequered flag on each end of the band, the lower one upside down: the pole (0.02 left of
    // the art's middle, its foot on the art's lower edge) stands on the band's left rail.
    constexpr float kBandHalf = 4.f, kFlag = 1.2f, kRail = -0.22f, kPoleOffset = -0.02f;
    for (float end : {1.f, -1.f}) {
        eng::GameObject& flag = MakeObject(rt, &gate, end > 0.f ? "FlagTop" : "FlagBottom",
                                           {kRail - kPoleOffset, (kBandHalf + 0.5f * kFlag) * end, 0.f});
        flag.transform().SetLocalScale({1.f, end, 1.f});
        AddSprite(flag, "finish_flag", {kFlag, kFlag}, layer::kPickup + 1);
    }
    // It drifts with the course it ends.
    gate.AddComponent<eng::Rigidbody2D>().bodyType = eng::Rigidbody2D::BodyType::Kinematic;
    AddBox(gate, {0.4f, 8.f}, {}, true);
    gate.AddComponent<ObjectMovement2>();
    gate.AddComponent<FinishGame>();
    return gate;
}

namespace {
// A bound is lethal and, named "...DeathObject...", rides under or over the player and sinks
// with the course; code moves it, so its body is kinematic.
void MakeBound(eng::GameObject& bound) {
    bound.AddComponent<eng::Rigidbody2D>().bodyType = eng::Rigidbody2D::BodyType::Kinematic;
    bound.AddComponent<DeathObject>();
}
}  // namespace

eng::GameObject& BuildLaserFloor(eng::Runtime& rt, std::string name, eng::Vec3 at, int beams) {
    eng::GameObject& floor = MakeObject(rt, nullptr, std::move(name), at);
    // Each beam is the 3-unit art stretched 2.6 times: one is wider than a run's 6.3-unit view.
    constexpr float kStretch = 2.6f, kBeam = 3.f * kStretch;
    for (int i = 0; i < beams; ++i) {
        const float x = kBeam * (static_cast<float>(i) - 0.5f * static_cast<float>(beams - 1));
        eng::GameObject& beam = MakeObject(rt, &floor, "Beam" + std::to_string(i + 1), {x, 0.f, 0.f});
        beam.transform().SetLocalScale({kStretch, 1.f, 1.f});
        AddSprite(beam, "laser_bar", {3.f, 0.4f}, layer::kHazard);
    }
    AddBox(floor, {kBeam * static_cast<float>(beams), 0.12f});
    MakeBound(floor);
    return floor;
}

eng::GameObject& BuildSpikeCeiling(eng::Runtime& rt, std::string name, eng::Vec3 at) {
    eng::GameObject& ceiling = MakeObject(rt, nullptr, std::move(name), at);
    // Three rails end to end: 9 units, wider than a run's view.
    for (int i = -1; i <= 1; ++i)
        MakeSprite(rt, &ceiling, "Rail" + std::to_string(i + 2), {3.f * static_cast<float>(i), 0.f}, "spike_bar",
                   {3.f, 0.5f}, layer::kHazard);
    AddBox(ceiling, {8.85f, 0.4f});
    MakeBound(ceiling);
    return ceiling;
}

}  // namespace game::parts
