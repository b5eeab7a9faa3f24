/*
 * Translates SDL events into queued input, converting window positions to picture pixels on the
 * way. Feed takes one event at a time and remembers which finger owns the pointer and whether the
 * app is minimized. Quit and fullscreen requests go back to the caller as an Action instead of
 * entering the queue, so the caller must act on the return value.
 */
#include "engine/input/sdl_input.h"

#include "engine/render/render_system.h"

namespace eng {

Vec2 SdlInput::MouseToScreen(int x, int y) const {
    return render_.WindowToScreen({static_cast<float>(x), static_cast<float>(y)});
}

Vec2 SdlInput::TouchToScreen(float nx, float ny) const {
    // Touch points are fractions of the window.
    const ViewLayout& l = render_.layout();
    // With no window size known, the picture's size stands in. On a window 800 wide, a touch at
    // 0.5 becomes x = 400 before the letterbox mapping.
    const float w = l.windowW > 0 ? static_cast<float>(l.windowW) : static_cast<float>(l.pictureW);
    const float h = l.windowH > 0 ? static_cast<float>(l.windowH) : static_cast<float>(l.pictureH);
    return render_.WindowToScreen({nx * w, ny * h});
}

SdlInput::Action SdlInput::Feed(const SDL_Event& e) {
    const ViewLayout& layout = render_.layout();
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: return Action::Quit;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // a copy of a touch
            PointerButton b;
            // Other buttons are dropped, as InputSystem keeps state for just these two.
            if (e.button.button == SDL_BUTTON_LEFT)
                b = PointerButton::Primary;
            else if (e.button.button == SDL_BUTTON_RIGHT)
                b = PointerButton::Secondary;
            else
                break;
            const Vec2 p = MouseToScreen(e.button.x, e.button.y);
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // A press on the bars is not a press on the game; its release then finds nothing held.
            if (down && !layout.InPicture(p)) break;
            // Releases are queued even over the bars; otherwise a drag that ends there would leave
            // the button held.
            input_.QueueButton(b, down, p);
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            input_.QueueMove(MouseToScreen(e.motion.x, e.motion.y));
            break;

        case SDL_FINGERDOWN: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || fingerDown_) break;  // a mouse copy, or a second finger
            const Vec2 p = TouchToScreen(e.tfinger.x, e.tfinger.y);
            if (!layout.InPicture(p)) break;
            // Set only after the picture test, so a finger resting on the bars does not own the
            // pointer and a later one can still take it.
            fingerDown_ = true;
            // Finger and device ids are kept together, and motion and release must match both, so
            // another finger cannot move or lift this press.
            finger_ = e.tfinger.fingerId;
            touch_ = e.tfinger.touchId;
            input_.QueueButton(PointerButton::Primary, true, p);
            break;
        }
        case SDL_FINGERMOTION:
            if (fingerDown_ && e.tfinger.touchId == touch_ && e.tfinger.fingerId == finger_)
                input_.QueueMove(TouchToScreen(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (fingerDown_ && e.tfinger.touchId == touch_ && e.tfinger.fingerId == finger_) {
                // Frees the pointer for the next finger. Fingers already down stay ignored, since
                // only a new finger-down event can claim it.
                fingerDown_ = false;
                input_.QueueButton(PointerButton::Primary, false, TouchToScreen(e.tfinger.x, e.tfinger.y));
            }
            break;

        case SDL_KEYDOWN:
            // Holding a key makes SDL repeat the event; skipping repeats gives one back press, or
            // one fullscreen toggle, per physical press.
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                input_.QueueBack();
            } else if (e.key.keysym.sym == SDLK_F11 ||
                       ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                        (e.key.keysym.mod & KMOD_ALT))) {
                return Action::ToggleFullscreen;
            }
            break;

        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: Focus(false); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: Focus(true); break;
                // Not HIDDEN: X11 hides and shows a new window once while mapping it.
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Remembered so that the restore branch can tell a real return from a window
                    // that is merely shown or maximized.
                    minimized_ = true;
                    Focus(false);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // Focus is regained only after a minimize: maximizing a window that was
                    // already visible queues nothing. A separate FOCUS_GAINED for the same return
                    // does no harm, because InputSystem ignores a repeated state.
                    if (minimized_) Focus(true);
                    minimized_ = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE: return Action::Quit;
                default: break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            // Both background events land here; the second queues another focus loss, which
            // InputSystem drops as no change.
            minimized_ = true;
            Focus(false);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            // The first foreground event clears the flag, so the second of the pair queues
            // nothing.
            if (minimized_) Focus(true);
            minimized_ = false;
            break;
        default: break;
    }
    // Ignored events and those already queued both end here, with nothing for the caller to do.
    return Action::None;
}

}  // namespace eng
