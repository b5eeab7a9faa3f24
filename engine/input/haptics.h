// Vibration, where the device has a motor: the game asks for a short rumble and a platform layer
// plays it, or nothing happens. The game reaches it as a subsystem of its runtime and never
// learns which device (if any) answered:
//
//   if (auto* h = runtime().GetSubsystem<eng::Haptics>()) h->Rumble(0.6f, 0.12f);
#pragma once

#include "engine/core/runtime.h"

namespace eng {

class Haptics : public Subsystem {
public:
    // strength 0..1 (clamped) of the motor, for `seconds` of real time; a new rumble replaces
    // one still playing. Silent where there is no motor.
    virtual void Rumble(float strength, float seconds) = 0;
};

}  // namespace eng
