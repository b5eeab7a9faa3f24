// A player that plays by itself (--autoplay): for demos, soak runs and screenshots of a live run.
// It stands where a finger does, outside the scene: an input source that, at the start of each
// frame's input phase, queues taps into the same input queue a finger fills (throws and cuts in a
// run, presses on the menu's buttons), so it exercises the real tap and button rules, and a
// recording of its session replays without it to the same state.
//
//   game::Autoplayer bot;
//   runtime.AddSubsystem(&bot);    // before the InputSystem, so this frame's taps count this frame
//   runtime.AddSubsystem(&input);
#pragma once

#include <string_view>

#include "engine/core/runtime.h"
#include "engine/core/types.h"

namespace eng {
class InputSystem;
}

namespace game {

class Autoplayer : public eng::Subsystem {
public:
    int thinkEveryFrames = 10;  // frames between decisions (a finger taps a few times a second)
    eng::Vec2 throwAhead{2.6f, 3.4f};  // world units ahead of and above the player a hook aims at
    int resultFrames = 120;            // frames a run's result is shown before the next run

    void OnInputPhase(eng::Runtime& rt) override;

private:
    void Decide(eng::Runtime& rt, eng::InputSystem& input);
    void Tap(eng::InputSystem& input, eng::Vec2 screen);  // down now, up in the next frame
    void TapWorld(eng::InputSystem& input, eng::Vec3 world);
    // Presses the shown button of the object named `name`; false when there is none to press.
    bool Click(eng::Runtime& rt, eng::InputSystem& input, std::string_view name);

    int frames_ = 0;
    int resultDecisions_ = 0;  // decisions made while the result panel showed
    bool upPending_ = false;
    eng::Vec2 lastTap_{};
};

}  // namespace game
