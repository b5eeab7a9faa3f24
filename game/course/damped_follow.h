// The critically damped spring step shared by the camera and the backgrounds.
#pragma once

#include "engine/core/types.h"

namespace game {

// Moves `current` toward `destination` for one frame of `dt` seconds with smooth time
// `smoothTime` (seconds; below 0.0001 it acts as 0.0001). `velocity` (units/s) is the spring's
// state, kept by the caller between frames. A step that would pass the destination stops on it
// and zeroes the velocity, so the result never overshoots. With dt 0 nothing changes.
eng::Vec3 DampedFollow(eng::Vec3 current, eng::Vec3 destination, eng::Vec3& velocity, float smoothTime, float dt);

}  // namespace game
