// A small game scene for the hook thrower and the rope: camera (children 4 and 5 with particle
// effects), a disabled controller whose fields the tests set, the sound manager, and the player
// (tagged "Player", children 2-4 colour-taking) with its thrower and the real rope templates.
// The player's body feels no gravity unless a test turns it on, so geometry is exact.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/store.h"
#include "game/course/main_camera.h"
#include "game/flow/game_manager.h"
#include "game/player/player_templates.h"
#include "game/player/rope_script.h"
#include "game/player/throw_hook.h"
#include "game/services/sound_manager.h"

namespace game::testing {

constexpr double kFrame = 1.0 / 60.0;

class PlayerScene : public ::testing::Test {
protected:
    PlayerScene() {
        eng::Log::SetEcho(false);
        rt.SetStore(&store);
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&physics);

        eng::GameObject& camObj = rt.CreateObject("Main Camera");
        camObj.tag = "MainCamera";
        camObj.transform().SetPosition({0.f, 0.f, -10.f});
        camera = &camObj.AddComponent<eng::Camera>();
        camera->orthographicSize = 5.f;
        camera->SetScreenSizeForTests(720, 1280);
        camObj.AddComponent<MainCamera>();
        for (int i = 0; i < 6; ++i) {
            eng::GameObject& child = rt.CreateObject("cameraChild" + std::to_string(i), &camObj);
            if (i >= 4) {
                auto& ps = child.AddComponent<eng::ParticleSystem>();
                ps.startColor = kUntouched;
                particles[i - 4] = &ps;
            }
        }
        physics.SetScreenToWorld([this](eng::Vec2 s) {
            const eng::Vec3 w = camera->ScreenToWorldPoint({s.x, s.y, 0.f});
            return std::optional<eng::Vec2>(w.xy());
        });

        eng::GameObject& gmObj = rt.CreateObject("GameManager");
        gm = &gmObj.AddComponent<GameManager>();
        gm->SetEnabled(false);  // the tests play the controller's part by setting its fields
        gm->isMainMenu = false;

        eng::GameObject& soundObj = rt.CreateObject("SoundManager");
        clicks = &soundObj.AddComponent<eng::AudioSource>();
        sound = &soundObj.AddComponent<SoundManager>();
        sound->clickRight = {"click_right"};

        templates = BuildRopeTemplates(rt);

        playerObj = &rt.CreateObject("Player");
        playerObj->tag = "Player";
        body = &AddPlayerBody(*playerObj);
        body->gravityScale = 0.f;
        for (int i = 0; i < 5; ++i) {
            eng::GameObject& part = rt.CreateObject("part" + std::to_string(i), playerObj);
            auto& sr = part.AddComponent<eng::SpriteRenderer>();
            sr.color = kUntouched;
            parts[i] = &sr;
        }
        thrower = &playerObj->AddComponent<ThrowHook>();
        thrower->hook = templates.hook;
        Frames(1);
    }

    void Frames(int n, double seconds = kFrame) {
        for (int i = 0; i < n; ++i) rt.Frame(seconds);
    }
    eng::Vec2 ScreenOf(eng::Vec2 world) const {
        const eng::Vec3 s = camera->WorldToScreenPoint({world.x, world.y, 0.f});
        return {s.x, s.y};
    }
    // A tap as a finger makes it: down in one frame, up in the next.
    void Down(eng::Vec2 world) {
        input.QueueButton(eng::PointerButton::Primary, true, ScreenOf(world));
        Frames(1);
    }
    void Up() {
        input.QueueButton(eng::PointerButton::Primary, false, input.pointer());
        Frames(1);
    }
    void Tap(eng::Vec2 world) {
        Down(world);
        Up();
    }
    // Throws from the player straight toward `at`, as the opening hook is thrown (no press).
    eng::GameObject& Throw(eng::Vec2 at) {
        thrower->CreateNodeAtPosition({at.x, at.y, 0.f});
        return *thrower->curHook.get();
    }
    // Lets every hook out arrive and tie the player.
    void Settle() { Frames(8); }
    int HooksInScene() const { return rt.CountComponents<RopeScript>(); }
    // Whether a click sound was started since the last call.
    bool ClickPlayed() {
        const bool played = clicks->clip == sound->clickRight;
        clicks->clip = {};
        return played;
    }
    RopeScript* Hook(int i) const {
        if (i >= static_cast<int>(thrower->listCircle.size())) return nullptr;
        eng::GameObject* o = thrower->listCircle[static_cast<size_t>(i)].get();
        return o ? o->GetComponent<RopeScript>() : nullptr;
    }
    eng::Vec2 PlayerAt() const { return playerObj->transform().position().xy(); }

    static constexpr eng::Color kUntouched{0.5f, 0.25f, 0.125f, 0.5f};

    eng::Store store;
    eng::InputSystem input;
    eng::Runtime rt;
    // After the runtime, so it goes first: a physics system that outlives the runtime reads the
    // runtime's freed bodies as it is destroyed.
    eng::PhysicsSystem physics;
    eng::Camera* camera = nullptr;
    eng::ParticleSystem* particles[2] = {};
    GameManager* gm = nullptr;
    SoundManager* sound = nullptr;
    eng::AudioSource* clicks = nullptr;
    RopeTemplates templates{};
    eng::GameObject* playerObj = nullptr;
    eng::Rigidbody2D* body = nullptr;
    eng::SpriteRenderer* parts[5] = {};
    ThrowHook* thrower = nullptr;
};

}  // namespace game::testing
