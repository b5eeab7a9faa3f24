// Pointer, back key and app focus. Platform events (SDL) and the headless runner's script events
// land in the same queue; the input phase at the start of each frame turns them into this frame's
// edge states, so a press is seen by every reader of the frame and by no other frame.
//
// Screen coordinates are pixels of the drawn picture, origin top-left, y downward.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/types.h"

namespace eng {

enum class PointerButton { Primary = 0, Secondary = 1 };

// One platform or scripted event, as queued.
struct InputEvent {
    enum class Kind { Button, Move, Back, Focus } kind;
    PointerButton button = PointerButton::Primary;
    bool flag = false;  // down / gained
    Vec2 at{};          // screen pixels (Button, Move)
};

class InputSystem : public Subsystem {
public:
    // Sees every event of a frame, in queue order, as the input phase takes them in (a session
    // recorder). `frame` is the runtime's frame count. Called only for frames with events.
    using Observer = std::function<void(uint64_t frame, const std::vector<InputEvent>& events)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

    // --- fed by the platform or the script, applied at the next input phase ---------------
    void QueueButton(PointerButton b, bool down, Vec2 screen);
    void QueueMove(Vec2 screen);
    void QueueBack();
    void QueueFocus(bool gained);

    // --- this frame ------------------------------------------------------------------------
    bool GetButtonDown(PointerButton b) const { return down_[Index(b)]; }
    bool GetButtonUp(PointerButton b) const { return up_[Index(b)]; }
    bool GetButton(PointerButton b) const { return held_[Index(b)]; }
    Vec2 pointer() const { return pointer_; }
    // Where this frame's primary press went down (the pointer may have moved since).
    Vec2 primaryDownPosition() const { return primaryDownAt_; }
    bool backPressed() const { return back_; }
    // This frame's primary press landed on something drawn over the world (a UI button), which
    // took it: presses on colliders leave it alone. Cleared at every input phase.
    void ClaimPrimaryPress() { primaryClaimed_ = true; }
    bool primaryPressClaimed() const { return primaryClaimed_; }
    bool focused() const { return focused_; }

    // --- modal overlays --------------------------------------------------------------------
    // A platform overlay (a video, a services screen) drawn over the game takes the pointer and
    // the back key for itself: while one is open the game's readers (Input below, presses on
    // colliders) see no presses, releases or back key. The overlay reads this class directly;
    // UI buttons under it are covered by its picture. Calls nest; the frame in which the last
    // overlay closes stays blocked too, so the press that closed it reaches nothing beneath.
    void BeginModal() { ++modalDepth_; }
    void EndModal();
    bool gameInputBlocked() const { return modalDepth_ > 0 || modalEndedFrame_ == frame_; }

    void OnInputPhase(Runtime& rt) override;

private:
    static int Index(PointerButton b) { return static_cast<int>(b); }
    using Event = InputEvent;
    std::vector<Event> queue_;
    Observer observer_;
    bool down_[2] = {false, false};
    bool up_[2] = {false, false};
    bool held_[2] = {false, false};
    bool back_ = false;
    bool focused_ = true;
    Vec2 pointer_{};
    Vec2 primaryDownAt_{};
    bool primaryClaimed_ = false;
    int modalDepth_ = 0;
    uint64_t frame_ = 0;            // the frame whose input phase ran last
    uint64_t modalEndedFrame_ = 0;  // 0: never
};

// The game's view of the input of the current frame.
struct Input {
    static bool GetMouseButtonDown(int button);  // 0 primary, 1 secondary
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    static Vec2 mousePosition();  // screen pixels, origin top-left
    static bool GetBackKeyDown();  // Escape on desktop, the system back key on phones
};

}  // namespace eng
