// The controller's tests on the game's own scenes (the shared headless game of the scene tests),
// with the helpers they read the controller and the player through.
#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"
#include "game/scenes/scenes.h"
#include "game/services/sound_manager.h"
#include "scenes/scene_fixture.h"

namespace flowtest {

using game::GameManager;
using Status = GameManager::StatusGame;

class FlowWorld : public scenetest::SceneTest {
protected:
    // Opens `scene` and plays its opening frame, which hangs the player from its first rope: the
    // controller is in its menu (or about to start the tutorial) from here on.
    void Load(const char* scene = game::kGameSceneName) {
        SceneTest::Load(scene);
        Step();
    }
    void Back() {
        input.QueueBack();
        Step();
    }

    // The scene's thrower, also before its start-up has made it ThrowHook::Instance.
    game::ThrowHook& hook() { return *rt.FindComponent<game::ThrowHook>(); }
    static bool Shown(const eng::Ref<eng::GameObject>& o) { return o && o->activeSelf(); }
    static eng::GameObject& Child(eng::GameObject& o, int i) { return *o.transform().GetChild(i); }
    eng::GameObject& LevelButton(int i) { return Child(*gm().listButton, i); }
    static std::string SoundManagerClip() { return game::SoundManager::Instance->audioSource->clip.name; }
    float cameraSize() const { return eng::Camera::main()->orthographicSize; }
};

}  // namespace flowtest
