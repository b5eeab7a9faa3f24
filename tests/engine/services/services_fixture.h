// A runtime with input and UI (picture 1080x1920, one screen pixel per reference pixel) and a
// game-side probe that records what the game's own input readers see each frame.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/ui_system.h"

namespace servicestest {

// In its Update: whether the game saw a press, a release or the back key this frame.
class InputProbe : public eng::ComponentOf<InputProbe> {
public:
    static constexpr std::string_view kTypeName = "InputProbe";
    int presses = 0, releases = 0, backs = 0;
    void Update() override {
        presses += eng::Input::GetMouseButtonDown(0);
        releases += eng::Input::GetMouseButtonUp(0);
        backs += eng::Input::GetBackKeyDown();
    }
};

class ServicesWorld : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;  // seconds of frame and real time

    void Link(eng::Subsystem& service) {
        eng::Log::SetEcho(false);
        ui.SetPictureSize(1080, 1920);
        rt.AddSubsystem(&input);
        rt.AddSubsystem(&service);  // after the input, as the app adds them
        rt.AddSubsystem(&ui);
        probe = &rt.CreateObject("probe").AddComponent<InputProbe>();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.Frame(kFrame);
    }
    // Frames until `seconds` of real time have passed since the runtime started.
    void StepUntil(double seconds) {
        while (rt.time().realtime + 1e-9 < seconds) Step();
    }
    void Tap(eng::Vec2 at) {
        input.QueueButton(eng::PointerButton::Primary, true, at);
        Step();
        input.QueueButton(eng::PointerButton::Primary, false, at);
        Step();
    }
    bool Click(const std::string& name) {
        std::string error;
        auto at = ui.ButtonCentre(rt, name, error);
        if (!at) return false;
        Tap(*at);
        return true;
    }
    eng::GameObject* Find(const std::string& name) const {
        eng::GameObject* found = nullptr;
        rt.ForEachObject([&](eng::GameObject& o) {
            if (o.name == name && !o.markedForDestroy() && !found) found = &o;
        });
        return found;
    }
    std::string TextOf(const std::string& name) const {
        eng::GameObject* o = Find(name);
        const eng::Text* t = o ? o->GetComponent<eng::Text>() : nullptr;
        return t ? t->text : "<none>";
    }

    // Declared before the runtime so that they outlive its teardown.
    eng::InputSystem input;
    eng::UISystem ui;
    eng::Runtime rt;
    InputProbe* probe = nullptr;
};

}  // namespace servicestest
