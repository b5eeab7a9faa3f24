// SDL events into InputSystem: mouse and touch as one pointer, the back key, app focus; and the
// window-level requests (quit, fullscreen) handed back to the loop.
//
// A tap counts once: SDL makes mouse events from touches (which == SDL_TOUCH_MOUSEID) and may make
// touches from the mouse (touchId == SDL_MOUSE_TOUCHID); both copies are ignored, so the real
// device's own events are the only ones counted. One finger is the primary button: the first
// finger down owns it until it lifts; other fingers are ignored.
#pragma once

#include <SDL.h>

#include "engine/input/input.h"

namespace eng {

class RenderSystem;

class SdlInput {
public:
    enum class Action { None, Quit, ToggleFullscreen };

    // `render` maps window points to screen pixels (its letterbox); it must outlive this.
    SdlInput(InputSystem& input, const RenderSystem& render) : input_(input), render_(render) {}

    Action Feed(const SDL_Event& e);
    bool minimized() const { return minimized_; }

private:
    Vec2 MouseToScreen(int x, int y) const;
    Vec2 TouchToScreen(float nx, float ny) const;
    void Focus(bool gained) { input_.QueueFocus(gained); }

    InputSystem& input_;
    const RenderSystem& render_;
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    SDL_TouchID touch_ = 0;
    bool minimized_ = false;
};

}  // namespace eng
