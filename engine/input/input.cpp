/*
 * Collects pointer, back and focus events in a queue and turns them into per-frame state when the
 * input phase runs. The static readers fetch the system from the current runtime and answer
 * "nothing pressed" when there is none or an overlay blocks the game. Readers must run after the
 * phase to see this frame's edges.
 */
#include "engine/input/input.h"

namespace eng {

void InputSystem::QueueButton(PointerButton b, bool down, Vec2 screen) {
    queue_.push_back({Event::Kind::Button, b, down, screen});
}
void InputSystem::QueueMove(Vec2 screen) { queue_.push_back({Event::Kind::Move, PointerButton::Primary, false, screen}); }
void InputSystem::QueueBack() { queue_.push_back({Event::Kind::Back, PointerButton::Primary, false, {}}); }
void InputSystem::QueueFocus(bool gained) {
    queue_.push_back({Event::Kind::Focus, PointerButton::Primary, gained, {}});
}

void InputSystem::EndModal() {
    // A close without a matching open is ignored, so the depth never goes negative.
    if (modalDepth_ == 0) return;
    // Still blocks the game's readers until the next input phase moves frame_ on.
    if (--modalDepth_ == 0) modalEndedFrame_ = frame_;
}

void InputSystem::OnInputPhase(Runtime& rt) {
    frame_ = rt.time().frameCount;
    // Edges last one frame; held_ is kept, since a press can span many.
    down_[0] = down_[1] = up_[0] = up_[1] = false;
    back_ = false;
    primaryClaimed_ = false;
    std::vector<Event> events;
    // Swapped out first, so events queued by the observer or a pause handler wait for the next
    // phase.
    events.swap(queue_);
    if (observer_ && !events.empty()) observer_(rt.time().frameCount, events);
    for (const Event& e : events) {
        switch (e.kind) {
            case Event::Kind::Button: {
                const int i = Index(e.button);
                pointer_ = e.at;
                if (e.flag) {
                    if (held_[i]) break;  // a second down without an up is the same press
                    held_[i] = true;
                    down_[i] = true;
                    if (i == 0) primaryDownAt_ = e.at;
                } else {
                    // A release without a recorded press gives no up edge. Down and up in one
                    // frame set both edges and leave held_ false.
                    if (!held_[i]) break;
                    held_[i] = false;
                    up_[i] = true;
                }
                break;
            }
            case Event::Kind::Move: pointer_ = e.at; break;
            case Event::Kind::Back: back_ = true; break;
            case Event::Kind::Focus:
                // Repeated reports of the same state are dropped, so NotifyPause runs only on a
                // change.
                if (focused_ == e.flag) break;
                focused_ = e.flag;
                rt.NotifyPause(!e.flag);
                break;
        }
    }
}

namespace {
// The input the game may read: none while an overlay holds it.
const InputSystem* Sys() {
    Runtime* rt = Runtime::Current();
    const InputSystem* s = rt ? rt->GetSubsystem<InputSystem>() : nullptr;
    return s && !s->gameInputBlocked() ? s : nullptr;
}
PointerButton ButtonOf(int b) { return b == 1 ? PointerButton::Secondary : PointerButton::Primary; }
}  // namespace

bool Input::GetMouseButtonDown(int button) {
    const InputSystem* s = Sys();
    // The range check matters because ButtonOf maps everything except 1 to Primary: button 2 would
    // read as the primary one.
    return s && (button == 0 || button == 1) && s->GetButtonDown(ButtonOf(button));
}
bool Input::GetMouseButtonUp(int button) {
    const InputSystem* s = Sys();
    return s && (button == 0 || button == 1) && s->GetButtonUp(ButtonOf(button));
}
bool Input::GetMouseButton(int button) {
    const InputSystem* s = Sys();
    return s && (button == 0 || button == 1) && s->GetButton(ButtonOf(button));
}
Vec2 Input::mousePosition() {
    // Bypasses Sys(), so the position stays readable while an overlay blocks presses.
    Runtime* rt = Runtime::Current();
    const InputSystem* s = rt ? rt->GetSubsystem<InputSystem>() : nullptr;
    return s ? s->pointer() : Vec2{};
}
bool Input::GetBackKeyDown() {
    const InputSystem* s = Sys();
    return s && s->backPressed();
}

}  // namespace eng
