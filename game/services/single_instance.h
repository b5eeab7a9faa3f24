// The rule every manager that survives scene loads follows when it is created (SoundManager,
// AdManager, GooglePlayService): when another live component of its type exists, the new one
// removes its whole scene object and does nothing else; otherwise it becomes the instance and
// its object is kept across scene loads.
#pragma once

#include "engine/core/runtime.h"

namespace game {

// Call from Awake. False for a duplicate, whose object goes at the end of the frame.
template <class T>
bool ClaimSingleInstance(T& self, T*& instance) {
    eng::Runtime& rt = self.runtime();
    if (rt.template CountComponents<T>() >= 2) {
        rt.Destroy(self.gameObject());
        return false;
    }
    instance = &self;
    rt.KeepAcrossLoads(self.gameObject());
    return true;
}

}  // namespace game
