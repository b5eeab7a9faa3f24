// A player that plays by itself (--autoplay): for demos, soak runs and screenshots of a live run.
// It works through the same input queue as a finger, so it exercises the real tap rules; in the
// menus it presses the buttons' handlers directly.
#pragma once

#include "engine/core/object.h"

namespace game {

class Autoplayer : public eng::ComponentOf<Autoplayer> {
public:
    static constexpr std::string_view kTypeName = "Autoplayer";

    int thinkEveryFrames = 10;  // frames between decisions (a finger taps a few times a second)
    eng::Vec2 throwAhead{2.6f, 3.4f};  // world units ahead of and above the player a hook aims at
    int resultFrames = 120;            // frames a run's result is shown before the next run

    void Update() override;
    void Inspect(eng::Fields& f) const override;

private:
    void Tap(eng::Vec3 world);
    int frames_ = 0;
    int resultDecisions_ = 0;  // decisions made while the result panel showed
    bool upPending_ = false;
    eng::Vec2 lastTap_{};
};

}  // namespace game
