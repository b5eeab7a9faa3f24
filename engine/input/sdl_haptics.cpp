/*
 * Finds one rumble device through SDL and plays timed rumbles on it. Open starts the SDL
 * subsystems and keeps at most one device, Rumble uses whichever was found, and Close releases it
 * and allows a later Open.
 */
#include "engine/input/sdl_haptics.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace eng {

SdlHaptics::~SdlHaptics() { Close(); }

bool SdlHaptics::Open() {
    if (hasMotor()) return true;
    if (!initialised_) {
        // On failure initialised_ stays false, so another Open tries again and Close has nothing
        // to quit.
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
            Log::DiagnosticOnce("haptics-init", std::string("haptics: no vibration: ") + SDL_GetError());
            return false;
        }
        initialised_ = true;
    }
    for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        // SDL needs the rumble effect initialised before SDL_HapticRumblePlay can use it; a device
        // failing either test is closed at once.
        if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
            haptic_ = h;
        else if (h)
            SDL_HapticClose(h);
    }
    for (int i = 0; i < SDL_NumJoysticks() && !haptic_ && !controller_; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_GameController* c = SDL_GameControllerOpen(i);
        if (c && SDL_GameControllerHasRumble(c) == SDL_TRUE)
            controller_ = c;
        else if (c)
            SDL_GameControllerClose(c);
    }
    return hasMotor();
}

void SdlHaptics::Close() {
    // Devices are closed before their subsystems shut down.
    if (haptic_) SDL_HapticClose(haptic_);
    if (controller_) SDL_GameControllerClose(controller_);
    haptic_ = nullptr;
    controller_ = nullptr;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
    initialised_ = false;
}

void SdlHaptics::Rumble(float strength, float seconds) {
    // Written as a negated test so that NaN is rejected along with zero and negative times.
    if (!hasMotor() || !(seconds > 0.f)) return;
    const float k = std::clamp(strength, 0.f, 1.f);
    // Capped at 5 seconds, which also bounds the conversion: 0.12 gives 120 ms, 60 gives 5000.
    const Uint32 ms = static_cast<Uint32>(std::lround(std::min(seconds, 5.f) * 1000.f));
    if (haptic_) {
        SDL_HapticRumblePlay(haptic_, k, ms);
    } else {
        // Scaled to SDL's 16-bit range, the same for both motors: 0.6 gives 39321.
        const Uint16 motor = static_cast<Uint16>(std::lround(k * 0xFFFF));
        SDL_GameControllerRumble(controller_, motor, motor, ms);
    }
}

}  // namespace eng
