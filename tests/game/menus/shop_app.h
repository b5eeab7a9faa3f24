// One run of the app for the shop's tests: the store (in memory, or on disk in a folder, so that
// a test can quit and start again), the subsystems, the runtime, and a finger that clicks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/store/store.h"
#include "engine/ui/ui_system.h"
#include "game/services/sound_manager.h"

namespace shoptest {

struct App {
    static constexpr double kFrame = 1.0 / 60.0;  // seconds

    // An empty `dir`: the store lives in memory only.
    explicit App(const std::filesystem::path& dir = {}, int width = 1080, int height = 1920)
        : store(dir.empty() ? std::make_unique<eng::Store>() : std::make_unique<eng::Store>(dir)) {
        std::string error;
        audio.Open(false, error);
        ui.SetPictureSize(width, height);
        rt.SetStore(store.get());
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&physics);
        rt.AddSubsystem(&ui);
        rt.AddSubsystem(&audio);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.Frame(kFrame);
    }

    // A finger's press and release on the button of the object named `name` (the object or its
    // first descendant with a button). Returns the click sound it played, "" for none.
    std::string Click(const std::string& name) {
        eng::AudioSource& source = *game::SoundManager::Instance->audioSource;
        source.clip = {};
        std::string error;
        auto at = ui.ButtonCentre(rt, name, error);
        EXPECT_TRUE(at) << error;
        if (!at) return "?";
        input.QueueButton(eng::PointerButton::Primary, true, *at);
        Step();
        input.QueueButton(eng::PointerButton::Primary, false, *at);
        Step();
        return source.clip.name;
    }

    // Declared before the runtime so that they outlive its teardown.
    std::unique_ptr<eng::Store> store;
    eng::InputSystem input;
    eng::PhysicsSystem physics;
    eng::UISystem ui;
    eng::AudioSystem audio;
    eng::Runtime rt;
};

}  // namespace shoptest
