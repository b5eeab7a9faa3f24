// Haptics through SDL: the first haptic device that can rumble, else the first game controller
// with a rumble motor. Found once, when opened; none found, every rumble is silent.
#pragma once

#include <string>

#include "engine/input/haptics.h"

struct _SDL_Haptic;
struct _SDL_GameController;

namespace eng {

class SdlHaptics : public Haptics {
public:
    SdlHaptics() = default;
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    // Looks for a motor; false (and silent) when there is none. Safe to call once per app.
    bool Open();
    void Close();
    bool hasMotor() const { return haptic_ || controller_; }

    void Rumble(float strength, float seconds) override;

private:
    _SDL_Haptic* haptic_ = nullptr;
    _SDL_GameController* controller_ = nullptr;
    bool initialised_ = false;
};

}  // namespace eng
