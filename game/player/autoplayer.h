// A player that plays by itself (--autoplay): for demos, soak runs and screenshots of a live run.
// It stands where a finger does, outside the scene: an input source that, at the start of each
// frame's input phase, queues taps into the same input queue a finger fills (throws and cuts in a
// run, presses on the menus' and the result panels' buttons), so it exercises the real tap and
// button rules, and a recording of its session replays without it to the same state.
//
//   game::Autoplayer bot;
//   runtime.AddSubsystem(&bot);    // before the InputSystem, so this frame's taps count this frame
//   runtime.AddSubsystem(&input);
//
// How it swings: every fourth frame it reads the course near the body (the lethal parts, circles
// or boxes, and what orbits them, the posts, the bounds, the gaps, the diamonds and the finish
// line) and plays the next two seconds forward in a small model of the swing for its rope and,
// at every third such decision while that rope is safe (at every one while it is not), for up to
// sixteen throws: arcs through the next two gaps and eight points ahead and above. The hazards
// drift as the course does.
// A plan scores by the ground it gains, the room it keeps, the diamonds it takes and the height
// it keeps over the gaps; one that meets a hazard scores by how late it does. It throws only for
// a clearly better plan than keeping its rope, and once the new hook has caught it cuts the old
// rope where the two run apart (or drops it with the secondary button when they do not).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/runtime.h"
#include "engine/core/types.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

namespace game {

class ThrowHook;

class Autoplayer : public eng::Subsystem {
public:
    int thinkEveryFrames = 4;        // frames between decisions; a tap takes two (down, up)
    int resultWaitFrames = 75;       // frames a result panel shows before it presses on
    int menuWaitFrames = 60;         // frames the menu is left alone after each change
    int stallFrames = 480;           // frames without half a unit of progress before it must throw
    float minRope = 1.6f;            // world units: shortest and longest rope it plans
    float maxRope = 5.2f;

    void OnInputPhase(eng::Runtime& rt) override;

    // The room the planner sees for the body's centre at `at` in the course as it stands: world
    // units to the nearest bound or hazard (the body's radius and a margin taken off), negative
    // inside one. Hazards with more room than kLookRoom are not looked at (no plan scores more
    // than kClearEnough).
    float RoomAt(eng::Runtime& rt, eng::Vec2 at);

private:
    // A gap the body can swing through: its centre and the half-height free of hazards for the
    // body's centre (the body's radius already taken off).
    struct Gate {
        eng::Vec2 centre;
        float clear = 0.f;
    };
    // The hook point that makes a rope from `body` swing its lowest point through `target`
    // (a circle through both, centred above `target`), with the rope held to [minLen, maxLen].
    static eng::Vec2 HookFor(eng::Vec2 body, eng::Vec2 target, float minLen, float maxLen);

    // What a plan must avoid, in the world as it is now; it drifts as the course does.
    struct Circle {
        eng::Vec2 centre;
        float radius;  // the hazard's reach plus the body's radius and a margin
        float farSq;   // squared distance from the centre past which it is not looked at
    };
    // An upright box: a post (its half-width widened by the body's radius and a margin, its ends
    // as they stand) or a lethal box that does not turn (widened on every side).
    struct Bar {
        float x, y0, y1, halfWidth;
    };
    struct Course {
        std::vector<Gate> gates;  // gaps and the finish line, by x
        std::vector<Circle> circles;
        std::vector<Bar> bars;
        std::vector<eng::Vec2> diamonds;
        float floorY, ceilingY;   // where the body's centre may go, between the bounds
        // Circles, bars and diamonds are sorted by x; past these x distances from the body no
        // circle or bar is looked at.
        float circleReach = 0.f, barReach = 0.f;
    };
    // The course's objects, looked up once and read at every decision: the segments come from the
    // generator's lists as it clones them (and from the scene once, when the scene is new), so a
    // decision reads a few dozen transforms and searches nothing. A view whose segment is gone is
    // kept, with its lists' room, for the next segment.
    using ObjectRef = eng::Ref<const eng::GameObject>;
    using BoxRef = eng::Ref<const eng::BoxCollider2D>;
    struct Orbiter {
        ObjectRef object;
        BoxRef box;  // null: it reaches no farther than its centre
    };
    struct Part {  // a lethal child of a segment
        ObjectRef object;
        eng::Ref<const eng::CircleCollider2D> circle;  // its shape: a circle,
        BoxRef box;                                    // or a box
        bool turns = false;            // it spins or orbits: planned as the circle it sweeps
        std::vector<Orbiter> orbiters;  // children orbiting it: they reach out from it
        std::vector<BoxRef> posts;      // its solid children without a body of their own
    };
    struct SegmentView {
        ObjectRef segment;          // null: free
        std::vector<Part> parts;    // the first partCount are this segment's
        size_t partCount = 0;
        std::vector<ObjectRef> diamonds;
    };
    struct Bound {
        ObjectRef object;
        BoxRef box;
    };
    struct Outcome {
        float hitAt = 1e30f;   // seconds until the body meets a hazard; none when huge
        float maxX = 0.f;      // farthest course x reached
        float minClear = 1e30f;
        float endY = 0.f;      // course y where the plan ends
        float endEnergy = 0.f; // and the height its speed could carry the body to
        int diamonds = 0;      // picked up on the way
    };
    static constexpr float kDiamondWeight = 0.8f; // score per diamond picked up
    static constexpr float kClearWeight = 2.f;    // score per unit of room kept around the body...
    static constexpr float kClearEnough = 1.2f;   // ...up to this much room
    static constexpr float kFarRoom = kClearEnough + 0.01f;  // room past which a hazard changes no score
    static constexpr float kLookSlack = 0.8f;  // room looked at past that, so a look lasts some steps
    static constexpr float kLookRoom = kFarRoom + kLookSlack;
    static constexpr float kRoundingRoom = 0.01f;  // kept off every budget of movement for rounding
    // Score lost per unit off the gaps' height. A swing never rises above the height its speed
    // carries it to, so a plan that ends without the energy to reach over the gaps' height is
    // marked down (a body under the gaps meets the next trap's lower part as the course sinks
    // onto it); one that ends far above them is marked down less.
    static constexpr float kBelowLineWeight = 2.f, kEnergyAbove = 0.6f;
    static constexpr float kAboveLineWeight = 0.8f, kAboveSlack = 1.5f;
    static constexpr float kBetterBy = 0.6f;  // score (units of progress) a throw must win by
    int minThrowFrames = 14;                  // frames between throws while the swing is safe
    int searchEvery = 3;                      // decisions per search for a throw while the swing is safe

    void Tap(eng::Vec3 world, eng::PointerButton button = eng::PointerButton::Primary);
    void TapScreen(eng::Vec2 screen, eng::PointerButton button);  // down now, up in the next frame
    // Presses the shown button of the object named `name`, as a finger would.
    void Click(std::string_view name);
    bool PressOnPanels();
    void Swing();
    // Finds the scene's course once a scene is new, then follows the generator's new segments.
    void FollowCourse(ThrowHook& player);
    void Track(const eng::GameObject& segment);
    void ReadCourse(eng::Vec2 body);  // into course_
    // The entries of a list sorted by x that lie within reach of the body's x: [lo, hi).
    struct Window {
        size_t lo = 0, hi = 0;
    };
    struct Windows {
        Window circles, bars, diamonds;
    };
    // The room to the nearest hazard, up to kLookRoom (more is not looked at).
    static float HazardRoom(const Course& course, eng::Vec2 rel, Windows& w);
    // `room` lowered to the room to one circle or bar, where that is less than kLookRoom.
    static float RoomTo(const Circle& c, eng::Vec2 rel, float room);
    static float RoomTo(const Bar& q, eng::Vec2 rel, float room);
    // The hazards that may come within kLookRoom of the body while it stays within kNearStep
    // world units of `at`: the few a rollout tests at each step near them, gathered again once
    // the body has moved that far. The room from them is the room from the whole course.
    static constexpr float kNearStep = 1.f;
    static constexpr int kMaxNear = 32;
    struct Nearby {
        eng::Vec2 at{};
        bool valid = false;  // false: not gathered yet, or too many to list (the course is searched)
        int circleCount = 0, barCount = 0;
        const Circle* circles[kMaxNear];
        const Bar* bars[kMaxNear];
    };
    static void Gather(const Course& course, eng::Vec2 at, Windows& w, Nearby& near);
    static float NearRoom(const Nearby& near, eng::Vec2 rel);
    // The room to the nearest hazard from the hazards near `rel`, gathered again when the body
    // has left them (the whole course searched when too many lie near).
    static float Room(const Course& course, eng::Vec2 rel, Windows& w, Windows& nearWindows, Nearby& near);
    // The body's next 2.2 s: on a rigid rope from `hook` (caught after `flight` seconds, the
    // speed along the rope lost then), or falling free.
    Outcome Simulate(const Course& course, eng::Vec2 body, eng::Vec2 v, const eng::Vec2* hook, float flight,
                     float drift) const;
    static float Score(const Outcome& o, float fromX, float lineY);

    eng::Runtime* rt_ = nullptr;      // the runtime of the input phase being decided in
    eng::InputSystem* input_ = nullptr;
    int frames_ = 0;
    bool upPending_ = false;
    eng::PointerButton pendingButton_ = eng::PointerButton::Primary;
    eng::Vec2 lastTap_{};
    int panelFrames_ = 0;       // frames a result or completion panel has been showing
    int menuPanels_ = -1;       // which menu panels showed at the last decision (bits)
    int menuIdle_ = 0;          // frames since they last changed
    int sinceThrow_ = 0;        // frames since the last throw
    int safeDecisions_ = 0;     // decisions at which a throw could have been looked for
    eng::Ref<ThrowHook> runPlayer_;  // the player of the run being measured
    float bestX_ = 0.f;         // the body's x when it last gained ground
    int sinceProgress_ = -1;    // frames since then; negative: not measured yet in this scene

    // The course as found and as read; every buffer keeps its room from decision to decision.
    eng::Ref<ThrowHook> courseOf_;  // the player whose scene the views below belong to
    std::vector<SegmentView> segments_;
    std::vector<Bound> bounds_;       // lethal roots: the floor and the ceiling
    std::vector<ObjectRef> finishes_;  // objects carrying the finish line
    ObjectRef placedFinish_;           // the generator's finish gate, once followed
    Course course_;
    std::vector<eng::Vec2> candidates_;
    std::vector<std::pair<eng::Vec2, eng::Vec2>> ropes_;
};

}  // namespace game
