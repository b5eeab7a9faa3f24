// The game's scenes as the app registers them, on every subsystem but drawing, with a finger that
// clicks buttons by name.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/scenes/scenes.h"

namespace scenetest {

// One launch of the game on a save: the layers the scenes need, headless, and a finger.
struct HeadlessGame {
    static constexpr double kFrame = 1.0 / 60.0;

    explicit HeadlessGame(eng::Store& store) {
        eng::Log::SetEcho(false);
        std::string error;
        audio.Open(false, error);
        ui.SetPictureSize(720, 1280);
        rt.SetStore(&store);
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&physics);
        // Presses on colliders (a rope cut) go through the camera, as the app sends them.
        physics.SetScreenToWorld([](eng::Vec2 s) -> std::optional<eng::Vec2> {
            const eng::Camera* cam = eng::Camera::main();
            if (!cam) return std::nullopt;
            return cam->ScreenToWorldPoint({s.x, s.y, 0.f}).xy();
        });
        rt.AddSubsystem(&ui);
        rt.AddSubsystem(&audio);
        game::RegisterScenes(rt);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.Frame(kFrame);
    }
    // A finger's press and release on the button of the object named `name`.
    void Click(const std::string& name) {
        std::string error;
        auto at = ui.ButtonCentre(rt, name, error);
        ASSERT_TRUE(at) << error;
        input.QueueButton(eng::PointerButton::Primary, true, *at);
        Step();
        input.QueueButton(eng::PointerButton::Primary, false, *at);
        Step();
    }
    game::GameManager& gm() { return *rt.FindComponent<game::GameManager>(); }

    eng::InputSystem input;
    eng::PhysicsSystem physics;
    eng::UISystem ui;
    eng::AudioSystem audio;
    eng::Runtime rt;
};

class SceneTest : public ::testing::Test {
protected:
    static constexpr double kFrame = HeadlessGame::kFrame;

    void Load(const char* scene) { ASSERT_TRUE(rt.LoadSceneNow(scene)); }
    // Presses on the world reach its colliders (a rope to cut) through the main camera, as the
    // app wires them.
    void PressesReachTheWorld() {
        physics.SetScreenToWorld([](eng::Vec2 screen) -> std::optional<eng::Vec2> {
            const eng::Vec3 p = eng::Camera::main()->ScreenToWorldPoint({screen.x, screen.y, 0.f});
            return eng::Vec2{p.x, p.y};
        });
    }
    // A finger's tap where the main camera shows world point (x, y).
    void WorldTap(float x, float y) {
        const eng::Vec3 p = eng::Camera::main()->WorldToScreenPoint({x, y, 0.f});
        input.QueueButton(eng::PointerButton::Primary, true, {p.x, p.y});
        Step();
        input.QueueButton(eng::PointerButton::Primary, false, {p.x, p.y});
        Step();
    }
    void Step(int frames = 1) { game_.Step(frames); }
    void Click(const std::string& name) { game_.Click(name); }
    game::GameManager& gm() { return game_.gm(); }

    eng::Store store;

private:
    HeadlessGame game_{store};

protected:
    eng::InputSystem& input = game_.input;
    eng::PhysicsSystem& physics = game_.physics;
    eng::UISystem& ui = game_.ui;
    eng::AudioSystem& audio = game_.audio;
    eng::Runtime& rt = game_.rt;
};

}  // namespace scenetest
