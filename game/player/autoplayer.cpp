#include "game/player/autoplayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "game/course/dynamic_map.h"
#include "game/course/hazards.h"
#include "game/flow/game_manager.h"
#include "game/flow/panel_entrance.h"
#include "game/player/player_templates.h"
#include "game/player/rope_script.h"
#include "game/player/throw_hook.h"

namespace game {
namespace {

bool Shown(const eng::Ref<eng::GameObject>& o) { return o && o->activeInHierarchy(); }

constexpr float kGravity = 9.81f * swing::kGravityScale;  // units/s², what the body falls with
constexpr float kHookSpeed = 60.f;                         // units/s: RopeScript's 1 unit a frame
constexpr float kSafety = 0.12f;                           // units kept off every hazard
constexpr float kDiamondReach = 0.3f;  // units from a diamond's centre at which the body takes it
constexpr float kDegToRad = 0.017453292f;
constexpr float kCutRoom = 0.6f;  // units between the ropes where a tap cuts only the old one
eng::Vec3 p3(eng::Vec2 v) { return {v.x, v.y, 0.f}; }

// The smallest squared distance whose root is kDiamondReach or more: a diamond within reach is
// one whose squared distance is below it, exactly as a comparison of the roots decides.
float DiamondReachSq() {
    float sq = kDiamondReach * kDiamondReach;
    while (std::sqrt(sq) >= kDiamondReach) sq = std::nextafter(sq, 0.f);
    while (std::sqrt(sq) < kDiamondReach) sq = std::nextafter(sq, 1.f);
    return sq;
}
const float kDiamondReachSq = DiamondReachSq();

bool Live(const eng::GameObject* o) { return o && o->activeInHierarchy() && !o->markedForDestroy(); }

// Moves a window onto the entries within `reach` of x. The body moves a little each step, so the
// window slides a little.
template <class T, class XOf, class Window>
void Slide(const std::vector<T>& v, Window& w, float x, float reach, XOf xOf) {
    const float from = x - reach, to = x + reach;
    while (w.lo > 0 && xOf(v[w.lo - 1]) >= from) --w.lo;
    while (w.lo < v.size() && xOf(v[w.lo]) < from) ++w.lo;
    w.hi = std::max(w.hi, w.lo);
    while (w.hi < v.size() && xOf(v[w.hi]) <= to) ++w.hi;
    while (w.hi > w.lo && xOf(v[w.hi - 1]) > to) --w.hi;
}

bool Orbits(const eng::GameObject& o) {
    const auto* m = o.GetComponent<ObjectMovement>();
    return m && m->typeMovementMain == ObjectMovement::TypeMovementMain::RotationAtPoint;
}

}  // namespace

eng::Vec2 Autoplayer::HookFor(eng::Vec2 body, eng::Vec2 target, float minLen, float maxLen) {
    // Straight above the target at height h, the rope reaches both points when
    // h² = dx² + (h − drop)², so h = (dx² + drop²) / (2 drop).
    const float dx = target.x - body.x;
    const float drop = std::max(body.y - target.y, 0.05f);
    const float h = (dx * dx + drop * drop) / (2.f * drop);
    // A target close by: a short rope over it still swings the body through above it.
    if (h <= maxLen) return {target.x, target.y + std::max(h, minLen)};
    // A far one: a hook on the perpendicular bisector of body and target, above them, on the
    // longest rope; the arc still runs through both points, its lowest point short of the target.
    const eng::Vec2 mid = (body + target) * 0.5f;
    const eng::Vec2 chord = target - body;
    const float half = chord.Length() * 0.5f;
    eng::Vec2 n{-chord.y, chord.x};
    if (n.y < 0.f) n = n * -1.f;
    n = n * (1.f / std::max(n.Length(), 1e-4f));
    const float up = std::sqrt(std::max(maxLen * maxLen - half * half, 0.f));
    return mid + n * up;
}

namespace {
// Distance from point q to the segment a-b.
float ToSegment(eng::Vec2 q, eng::Vec2 a, eng::Vec2 b) {
    const eng::Vec2 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    const float t = len2 > 0.f ? std::clamp(((q.x - a.x) * ab.x + (q.y - a.y) * ab.y) / len2, 0.f, 1.f) : 0.f;
    return (q - (a + ab * t)).Length();
}
}  // namespace

void Autoplayer::Tap(eng::Vec3 world, eng::PointerButton button) {
    if (const eng::Camera* cam = eng::Camera::main()) {
        const eng::Vec3 s = cam->WorldToScreenPoint(world);
        TapScreen({s.x, s.y}, button);
    }
}

void Autoplayer::TapScreen(eng::Vec2 screen, eng::PointerButton button) {
    lastTap_ = screen;
    input_->QueueButton(button, true, lastTap_);
    upPending_ = true;
    pendingButton_ = button;
}

void Autoplayer::Click(std::string_view name) {
    const eng::GameObject* o = rt_->Find(name);  // shown objects only
    const eng::Button* b = o ? o->GetComponentInChildren<eng::Button>() : nullptr;
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    if (b && b->ScreenRect(x, y, w, h)) TapScreen({x + w / 2.f, y + h / 2.f}, eng::PointerButton::Primary);
}

void Autoplayer::OnInputPhase(eng::Runtime& rt) {
    rt_ = &rt;
    input_ = rt.GetSubsystem<eng::InputSystem>();
    if (!input_) return;
    if (upPending_) {  // the finger lifts in the frame after it went down
        input_->QueueButton(pendingButton_, false, lastTap_);
        upPending_ = false;
        return;
    }
    ++sinceThrow_;
    if (++frames_ % thinkEveryFrames != 0) return;
    if (PressOnPanels()) return;
    Swing();
}

// The menus, the pause panels and the ends of runs: whatever keeps a soak going.
bool Autoplayer::PressOnPanels() {
    GameManager* gm = GameManager::Instance;
    if (!gm) return true;
    if (Shown(gm->canvasPauseGameplay) || Shown(gm->canvasPauseHome)) {
        Click(Shown(gm->canvasPauseGameplay) ? "ButtonClickReturn" : "ButtonClickReturnPauseHome");
        return true;
    }
    if (gm->statusGame == GameManager::StatusGame::Start && !gm->isTutorial) {
        // The menu is left alone for a while after each change, so that a script can pick a
        // mode or a level itself; then it starts an endless run.
        const int shown = (Shown(gm->canvasMainMenu) ? 1 : 0) | (Shown(gm->canvasSelectionMode) ? 2 : 0) |
                          (Shown(gm->canvasLevelMode) ? 4 : 0) | (Shown(gm->canvasShop) ? 8 : 0);
        if (shown != menuPanels_) menuPanels_ = shown, menuIdle_ = 0;
        menuIdle_ += thinkEveryFrames;
        if (menuIdle_ < menuWaitFrames) return true;
        menuIdle_ = 0;
        if (Shown(gm->canvasSelectionMode))
            Click("ButtonClickEndlessMode");
        else if (Shown(gm->canvasLevelMode))
            Click("ButtonClickHomeLevelMode");
        else if (Shown(gm->canvasShop))
            Click("ButtonClickHomeShop");
        else if (Shown(gm->canvasMainMenu))
            Click("ButtonClickPlay");
        return true;
    }
    // A finished tutorial, a death or a win: a short look at the panel, then on to the next run.
    const ThrowHook* th = ThrowHook::Instance;
    const bool tutorialDone = gm->isTutorial && Shown(gm->canvasFinishTutorial);
    const bool runOver = !gm->isTutorial && th && th->isDeath && !th->isContinue && Shown(gm->canvasResult) &&
                         PanelEntrance::Settled(gm->canvasResult.get());
    if (!tutorialDone && !runOver) {
        panelFrames_ = 0;
        return false;
    }
    panelFrames_ += thinkEveryFrames;
    if (panelFrames_ < resultWaitFrames) return true;
    panelFrames_ = 0;
    if (tutorialDone)
        Click("ButtonClickHome");  // the tutorial scene's only button
    else if (th->isFinish)
        Click("ButtonClickNextLevel");
    else
        Click("ButtonClickReplay");
    return true;
}

void Autoplayer::FollowCourse(ThrowHook& player) {
    if (courseOf_.get() != &player) {  // a new scene: find its own course once
        courseOf_ = player;
        for (SegmentView& view : segments_) view.segment = nullptr;
        bounds_.clear();
        finishes_.clear();
        placedFinish_ = nullptr;
        rt_->ForEachObject([&](const eng::GameObject& o) {
            if (o.GetComponent<FinishGame>()) finishes_.emplace_back(o);
            if (!o.GetComponent<DeathObject>()) return;
            if (const eng::GameObject* segment = o.transform().parent())
                Track(*segment);
            else
                bounds_.push_back({o, o.GetComponent<eng::BoxCollider2D>()});
        });
    }
    const DynamicMap* map = DynamicMap::Instance;
    if (!map) return;
    for (const auto& segment : map->listDestroy)
        if (const eng::GameObject* s = segment.get()) Track(*s);
    const eng::GameObject* gate = map->finishLine.get();
    if (gate && gate != placedFinish_.get()) {
        placedFinish_ = gate;
        if (const auto* finish = gate->GetComponentInChildren<FinishGame>(true)) finishes_.emplace_back(finish->gameObject());
    }
}

void Autoplayer::Track(const eng::GameObject& segment) {
    SegmentView* view = nullptr;
    for (SegmentView& v : segments_) {
        const eng::GameObject* s = v.segment.get();
        if (s == &segment) return;  // already followed
        if (!s && !view) view = &v;
    }
    if (!view) view = &segments_.emplace_back();
    view->segment = segment;
    view->partCount = 0;
    view->diamonds.clear();
    // Lethal parts are the segment's own children; diamonds may sit anywhere inside it.
    auto findDiamonds = [&](const eng::GameObject& o, auto& self) -> void {
        if (o.GetComponent<Coin>()) view->diamonds.emplace_back(o);
        for (int i = 0; i < o.transform().childCount(); ++i)
            if (const eng::GameObject* child = o.transform().GetChild(i)) self(*child, self);
    };
    findDiamonds(segment, findDiamonds);
    for (int i = 0; i < segment.transform().childCount(); ++i) {
        const eng::GameObject* child = segment.transform().GetChild(i);
        if (!child || !child->GetComponent<DeathObject>()) continue;
        if (view->partCount == view->parts.size()) view->parts.emplace_back();
        Part& part = view->parts[view->partCount++];
        part.object = child;
        part.circle = child->GetComponent<eng::CircleCollider2D>();
        part.box = child->GetComponent<eng::BoxCollider2D>();
        const auto* m = child->GetComponent<ObjectMovement>();
        part.turns = m && (m->movementObject == ObjectMovement::TypeMovementObject::Rotation || Orbits(*child));
        part.orbiters.clear();
        part.posts.clear();
        for (int k = 0; k < child->transform().childCount(); ++k) {
            const eng::GameObject* c = child->transform().GetChild(k);
            if (!c) continue;
            const auto* box = c->GetComponent<eng::BoxCollider2D>();
            if (Orbits(*c)) part.orbiters.push_back({c, box});
            if (box && !c->GetComponent<eng::Rigidbody2D>()) part.posts.emplace_back(box);
        }
    }
}

void Autoplayer::ReadCourse(eng::Vec2 p) {
    constexpr float kNear = 9.f;  // world units: hazards farther than this cannot be reached in a plan
    const float margin = swing::kPlayerRadius + kSafety;
    Course& course = course_;
    course.gates.clear();
    course.circles.clear();
    course.bars.clear();
    course.diamonds.clear();
    course.floorY = -std::numeric_limits<float>::infinity();
    course.ceilingY = std::numeric_limits<float>::infinity();
    auto addCircle = [&](eng::Vec2 centre, float reach) {
        const float r = reach + margin;
        course.circles.push_back({centre, r, (r + kLookRoom) * (r + kLookRoom)});
    };

    for (const auto& ref : finishes_)
        if (const eng::GameObject* o = ref.get(); Live(o)) course.gates.push_back({o->transform().position().xy(), 3.f});
    // A bound: the nearest below is the floor, above the ceiling.
    for (const Bound& bound : bounds_) {
        const eng::GameObject* o = bound.object.get();
        if (!Live(o)) continue;
        const eng::Vec2 at = o->transform().position().xy();
        const auto* box = bound.box.get();
        const float half = box ? 0.5f * box->size.y * std::abs(o->transform().lossyScale().y) : 0.f;
        if (at.y < p.y)
            course.floorY = std::max(course.floorY, at.y + half + margin);
        else
            course.ceilingY = std::min(course.ceilingY, at.y - half - margin);
    }

    for (const SegmentView& view : segments_) {
        const eng::GameObject* segment = view.segment.get();
        if (!segment) continue;
        for (const auto& ref : view.diamonds)
            if (const eng::GameObject* o = ref.get(); Live(o)) {
                const eng::Vec2 at = o->transform().position().xy();
                if (std::abs(at.x - p.x) < kNear) course.diamonds.push_back(at);
            }
        // The gap between the lethal parts above the segment's centre and those below it.
        const eng::Vec2 centre = segment->transform().position().xy();
        float top = std::numeric_limits<float>::infinity(), bottom = -top;
        for (size_t i = 0; i < view.partCount; ++i) {
            const Part& part = view.parts[i];
            const eng::GameObject* o = part.object.get();
            if (!Live(o)) continue;
            const eng::Transform& t = o->transform();
            const eng::Vec2 at = t.position().xy();
            if (std::abs(at.x - p.x) > kNear) continue;
            // How far it reaches from its centre: its own shape and what orbits it.
            const eng::Vec2 scale = t.lossyScale();
            const float s = std::max(std::abs(scale.x), std::abs(scale.y));
            float reach = 0.f;
            if (const auto* c = part.circle.get()) reach = c->radius * s;
            for (const Orbiter& orbiter : part.orbiters)
                if (const eng::GameObject* moon = orbiter.object.get()) {
                    const auto* box = orbiter.box.get();
                    const float half = box ? 0.75f * box->size.x * s : 0.f;
                    reach = std::max(reach, (moon->transform().position() - t.position()).xy().Length() + half);
                }
            float upDown = reach;  // how far it reaches up and down, for the gap
            if (const auto* box = part.box.get(); box && !part.circle.get()) {
                const float hw = 0.5f * box->size.x * std::abs(scale.x), hh = 0.5f * box->size.y * std::abs(scale.y);
                const eng::Vec2 c = t.TransformPoint(box->offset);
                if (part.turns) {
                    reach = std::max(reach, std::sqrt(hw * hw + hh * hh));
                    upDown = reach;
                } else {  // as it stands, turned or not
                    const float rad = t.rotation() * kDegToRad;
                    const float cs = std::abs(std::cos(rad)), sn = std::abs(std::sin(rad));
                    const float ex = cs * hw + sn * hh, ey = sn * hw + cs * hh;
                    course.bars.push_back({c.x, c.y - ey - margin, c.y + ey + margin, ex + margin});
                    upDown = std::max(upDown, ey + std::abs(c.y - at.y));
                }
            }
            if (reach > 0.f) addCircle(at, reach);
            // The posts it stands on (solid: a swing that meets one is thrown off its line).
            for (const BoxRef& ref : part.posts)
                if (const eng::BoxCollider2D* box = ref.get()) {
                    const eng::GameObject* post = &box->gameObject();
                    const eng::Vec2 ps = post->transform().lossyScale();
                    const eng::Vec2 c = post->transform().position().xy();
                    const float halfH = 0.5f * box->size.y * std::abs(ps.y);
                    course.bars.push_back({c.x, c.y - halfH, c.y + halfH, 0.5f * box->size.x * std::abs(ps.x) + margin});
                }
            if (at.y >= centre.y)
                top = std::min(top, at.y - upDown);
            else
                bottom = std::max(bottom, at.y + upDown);
        }
        if (top < std::numeric_limits<float>::infinity() && bottom > -std::numeric_limits<float>::infinity())
            course.gates.push_back({{centre.x, 0.5f * (top + bottom)}, 0.5f * (top - bottom) - margin});
    }
    std::sort(course.gates.begin(), course.gates.end(),
              [](const Gate& a, const Gate& b) { return a.centre.x < b.centre.x; });
    // By x, for the windows of Simulate; each window reaches as far as the widest entry.
    std::sort(course.circles.begin(), course.circles.end(),
              [](const Circle& a, const Circle& b) { return a.centre.x < b.centre.x; });
    std::sort(course.bars.begin(), course.bars.end(), [](const Bar& a, const Bar& b) { return a.x < b.x; });
    std::sort(course.diamonds.begin(), course.diamonds.end(),
              [](eng::Vec2 a, eng::Vec2 b) { return a.x < b.x; });
    course.circleReach = course.barReach = 0.f;
    for (const Circle& c : course.circles) course.circleReach = std::max(course.circleReach, c.radius + kLookRoom + 0.01f);
    for (const Bar& q : course.bars) course.barReach = std::max(course.barReach, q.halfWidth + kLookRoom + 0.01f);
}

float Autoplayer::RoomTo(const Circle& c, eng::Vec2 rel, float room) {
    const eng::Vec2 d = rel - c.centre;
    const float sq = d.x * d.x + d.y * d.y;
    return sq < c.farSq ? std::min(room, std::sqrt(sq) - c.radius) : room;
}

namespace {
// How far `at` lies outside an upright box (a Bar) in x and in y; zero where it lies within.
template <class Bar>
eng::Vec2 OutsideOf(const Bar& q, eng::Vec2 at) {
    return {std::max(std::abs(at.x - q.x) - q.halfWidth, 0.f), at.y < q.y0 ? q.y0 - at.y : (at.y > q.y1 ? at.y - q.y1 : 0.f)};
}
}  // namespace

float Autoplayer::RoomTo(const Bar& q, eng::Vec2 rel, float room) {
    const auto [dx, dy] = OutsideOf(q, rel);
    if (dx >= kLookRoom || dy >= kLookRoom) return room;
    if (dy == 0.f && std::abs(rel.x - q.x) < q.halfWidth) return std::min(room, -1.f);
    return std::min(room, std::sqrt(dx * dx + dy * dy));
}

float Autoplayer::HazardRoom(const Course& course, eng::Vec2 rel, Windows& w) {
    // Only hazards near the body's x are looked at: the lists are sorted by x, and each window
    // slides along with the body. Those with kLookRoom or more are passed over before taking a
    // root.
    float room = kLookRoom;
    Slide(course.circles, w.circles, rel.x, course.circleReach, [](const Circle& c) { return c.centre.x; });
    for (size_t k = w.circles.lo; k < w.circles.hi; ++k) room = RoomTo(course.circles[k], rel, room);
    Slide(course.bars, w.bars, rel.x, course.barReach, [](const Bar& q) { return q.x; });
    for (size_t k = w.bars.lo; k < w.bars.hi; ++k) room = RoomTo(course.bars[k], rel, room);
    return room;
}

void Autoplayer::Gather(const Course& course, eng::Vec2 at, Windows& w, Nearby& near) {
    // A hazard passed over here is kLookRoom + kNearStep or more from `at` (a bar in x or in y),
    // so kLookRoom or more from anywhere within kNearStep of it.
    near.at = at;
    near.valid = true;
    near.circleCount = near.barCount = 0;
    Slide(course.circles, w.circles, at.x, course.circleReach + kNearStep, [](const Circle& c) { return c.centre.x; });
    for (size_t k = w.circles.lo; k < w.circles.hi && near.valid; ++k) {
        const Circle& c = course.circles[k];
        const eng::Vec2 d = at - c.centre;
        const float reach = c.radius + kLookRoom + kNearStep;
        if (d.x * d.x + d.y * d.y >= reach * reach) continue;
        if (near.circleCount == kMaxNear) near.valid = false;
        else near.circles[near.circleCount++] = &c;
    }
    Slide(course.bars, w.bars, at.x, course.barReach + kNearStep, [](const Bar& q) { return q.x; });
    for (size_t k = w.bars.lo; k < w.bars.hi && near.valid; ++k) {
        const Bar& q = course.bars[k];
        const auto [dx, dy] = OutsideOf(q, at);
        if (dx >= kLookRoom + kNearStep || dy >= kLookRoom + kNearStep) continue;
        if (near.barCount == kMaxNear) near.valid = false;
        else near.bars[near.barCount++] = &q;
    }
}

float Autoplayer::NearRoom(const Nearby& near, eng::Vec2 rel) {
    float room = kLookRoom;
    for (int k = 0; k < near.circleCount; ++k) room = RoomTo(*near.circles[k], rel, room);
    for (int k = 0; k < near.barCount; ++k) room = RoomTo(*near.bars[k], rel, room);
    return room;
}

float Autoplayer::Room(const Course& course, eng::Vec2 rel, Windows& w, Windows& nearWindows, Nearby& near) {
    const eng::Vec2 d = rel - near.at;
    const float step = kNearStep - kRoundingRoom;
    if (!near.valid || d.x * d.x + d.y * d.y >= step * step) Gather(course, rel, nearWindows, near);
    return near.valid ? NearRoom(near, rel) : HazardRoom(course, rel, w);
}

float Autoplayer::RoomAt(eng::Runtime& rt, eng::Vec2 at) {
    rt_ = &rt;
    ThrowHook* th = ThrowHook::Instance;
    if (!th) return std::numeric_limits<float>::infinity();
    FollowCourse(*th);
    ReadCourse(at);
    Windows windows, nearWindows;
    Nearby near;
    return std::min({at.y - course_.floorY, course_.ceilingY - at.y, Room(course_, at, windows, nearWindows, near)});
}

Autoplayer::Outcome Autoplayer::Simulate(const Course& course, eng::Vec2 body, eng::Vec2 v, const eng::Vec2* hook,
                                         float flight, float drift) const {
    constexpr float dt = 1.f / 30.f;
    constexpr int kSteps = 66;  // 2.2 s: over half a swing on the longest rope
    Outcome out;
    out.maxX = body.x;
    float ropeLen = -1.f;
    if (hook && flight <= 0.f) ropeLen = (*hook - body).Length();
    uint64_t taken = 0;  // bit k: diamond k picked up on the way (the first 64 by x)
    Windows windows, nearWindows;
    Nearby near;
    // Where the hazards and the diamonds were last looked at, and how far from there the body may
    // move before they must be looked at again (negative: at the next step). The room to a hazard
    // changes by no more than the straight distance from that point, whatever path the body took.
    eng::Vec2 hazardAt{}, diamondAt{};
    float hazardBudget = -1.f, diamondBudget = -1.f;
    auto away = [](eng::Vec2 q, eng::Vec2 from, float budget) {
        const float dx = q.x - from.x, dy = q.y - from.y;
        return budget <= 0.f || dx * dx + dy * dy >= budget * budget;
    };
    eng::Vec2 rel = body;
    float t = 0.f;
    for (int i = 0; i < kSteps; ++i) {
        t += dt;
        const eng::Vec2 before = body;
        v.y -= kGravity * dt;
        body = body + v * dt;
        if (hook) {
            if (ropeLen < 0.f && t >= flight) ropeLen = (*hook - body).Length();
            if (ropeLen > 0.f) {  // the rope holds: back onto its circle, the radial speed gone
                const eng::Vec2 d = body - *hook;
                const float len = d.Length();
                if (len > ropeLen) body = *hook + d * (ropeLen / len);
                v = (body - before) * (1.f / dt);
            }
        }
        // The hazards as the body sees them: the course drifts down and left, the bounds sink.
        rel = {body.x + drift * t, body.y + drift * t};
        // The room around the body (none: a hit). Once the nearest hazard is known to be far, the
        // hazards are looked at again only when the body may have come within kFarRoom of one:
        // a hazard farther than that changes no score.
        float clear = std::min(rel.y - course.floorY, course.ceilingY - rel.y);
        if (away(rel, hazardAt, hazardBudget)) {
            const float room = Room(course, rel, windows, nearWindows, near);
            clear = std::min(clear, room);
            hazardBudget = room - kFarRoom - kRoundingRoom;
            hazardAt = rel;
        }
        if (clear <= 0.f) {
            out.hitAt = t;
            return out;
        }
        out.minClear = std::min(out.minClear, clear);
        // Diamonds the same way: looked at again once the body may have come within reach of one.
        if (away(rel, diamondAt, diamondBudget)) {
            Window& w = windows.diamonds;
            Slide(course.diamonds, w, rel.x, kDiamondReach + kLookSlack, [](eng::Vec2 d) { return d.x; });
            float nearestSq = (kDiamondReach + kLookSlack) * (kDiamondReach + kLookSlack);
            for (size_t k = w.lo; k < std::min<size_t>(w.hi, 64); ++k) {
                if (taken >> k & 1u) continue;
                const eng::Vec2 d = rel - course.diamonds[k];
                const float sq = d.x * d.x + d.y * d.y;
                if (sq < kDiamondReachSq) {
                    taken |= uint64_t{1} << k;
                    ++out.diamonds;
                } else {
                    nearestSq = std::min(nearestSq, sq);
                }
            }
            diamondBudget = std::sqrt(nearestSq) - kDiamondReach - kRoundingRoom;
            diamondAt = rel;
        }
        out.maxX = std::max(out.maxX, rel.x);  // progress along the course
    }
    out.endY = rel.y;
    out.endEnergy = rel.y + 0.5f * (v.x * v.x + v.y * v.y) / kGravity;
    return out;
}

float Autoplayer::Score(const Outcome& o, float fromX, float lineY) {
    if (o.hitAt < 1e9f) return -100.f + 10.f * o.hitAt;  // a later hit leaves time to mend it
    // Progress, room around the body, and ending near the height of the gaps: a body far above
    // or below them meets the next trap's parts.
    return (o.maxX - fromX) + kDiamondWeight * static_cast<float>(o.diamonds) + kClearWeight * std::min(o.minClear, kClearEnough) -
           kBelowLineWeight * std::max(lineY + kEnergyAbove - o.endEnergy, 0.f) -
           kAboveLineWeight * std::max(o.endY - lineY - kAboveSlack, 0.f);
}

void Autoplayer::Swing() {
    const GameManager* gm = GameManager::Instance;
    ThrowHook* th = ThrowHook::Instance;
    if (!th || gm->isMainMenu || (th->isDeath && !th->isContinue)) return;
    const eng::Vec2 p = th->transform().position().xy();
    const auto* body = th->gameObject().GetComponent<eng::Rigidbody2D>();
    const eng::Vec2 v = body ? body->velocity() : eng::Vec2{};

    // Two ropes: once the new hook has caught, cut the old one.
    if (th->count >= 2) {
        const eng::GameObject* newest = th->curHook.get();
        const auto* rope = newest ? newest->GetComponent<RopeScript>() : nullptr;
        const bool caught = !rope || (newest->transform().position().xy() - rope->destiny).Length() < 1e-3f;
        const eng::GameObject* oldest = th->listCircle.empty() ? nullptr : th->listCircle.front().get();
        if (!caught || !oldest || oldest == newest) return;
        // The point of the old rope farthest from the new one (a tap on both would cut both).
        const eng::Vec2 a = oldest->transform().position().xy();
        const eng::Vec2 na = newest->transform().position().xy();
        eng::Vec2 best = a;
        float bestGap = -1.f;
        for (float t = 0.f; t <= 0.81f; t += 0.1f) {
            const eng::Vec2 q = a + (p - a) * t;
            const float gap = ToSegment(q, na, p);
            if (gap > bestGap) bestGap = gap, best = q;
        }
        if (bestGap > kCutRoom)
            Tap({best.x, best.y, 0.f});
        else
            Tap(p3(p), eng::PointerButton::Secondary);  // ropes too close: drop the older one
        return;
    }

    // Ground gained lately: a run that stops moving forward (on a still course nothing forces it)
    // takes its best throw even when keeping its rope looks as good.
    if (!runPlayer_ || runPlayer_.get() != th) runPlayer_ = eng::Ref<ThrowHook>(th), sinceProgress_ = -1;  // a new run
    if (p.x > bestX_ + 0.5f || sinceProgress_ < 0) bestX_ = p.x, sinceProgress_ = 0;
    sinceProgress_ += thinkEveryFrames;
    const bool stalled = sinceProgress_ > stallFrames;

    FollowCourse(*th);
    ReadCourse(p);
    const Course& course = course_;
    const float drift = th->isDeath ? 0.f : gm->speedGame;  // the course's speed down and to the left
    const bool resume = th->isContinue && th->isDeath;      // a respawn waits for its tap
    float lineY = p.y;  // the height of the gaps ahead
    for (const Gate& g : course.gates)
        if (g.centre.x > p.x) {
            lineY = g.centre.y;
            break;
        }

    // Keeping the rope it has (or falling free).
    const eng::GameObject* held = th->count == 1 && !th->listCircle.empty() ? th->listCircle.back().get() : nullptr;
    float keepScore = -1e9f;
    if (!resume) {
        if (held) {
            const eng::Vec2 h = held->transform().position().xy();
            const auto* rope = held->GetComponent<RopeScript>();
            const eng::Vec2 dest = rope ? rope->destiny : h;
            keepScore = Score(Simulate(course, p, v, &dest, (dest - h).Length() / kHookSpeed, drift), p.x, lineY);
        } else {
            keepScore = Score(Simulate(course, p, v, nullptr, 0.f, drift), p.x, lineY);
        }
    }
    const bool keepSafe = keepScore > -50.f;
    if (keepSafe && sinceThrow_ < minThrowFrames) return;
    // While the rope it has is safe, a better throw is looked for at every searchEvery-th
    // decision only: most of the planning, for a throw a few frames later.
    if (keepSafe && !stalled && ++safeDecisions_ % searchEvery != 0) return;

    // Candidate hooks: over the next gaps (arcs through them) and a fan ahead of the body.
    std::vector<eng::Vec2>& candidates = candidates_;
    candidates.clear();
    int gatesTried = 0;
    for (const Gate& g : course.gates) {
        if (g.centre.x < p.x + 0.5f) continue;
        if (++gatesTried > 2) break;
        const float band = std::max(g.clear * 0.6f, 0.f);
        for (float k : {-1.f, -0.5f, 0.f, 0.5f}) {
            const eng::Vec2 target{g.centre.x, g.centre.y + k * band};
            if (p.y - target.y > 0.2f) candidates.push_back(HookFor(p, target, minRope, maxRope));
        }
    }
    // High points win most throws (a long rope swings far); the low ones of a finer fan won
    // seldom and cost a rollout each.
    for (float dx : {0.4f, 1.6f, 2.8f, 3.4f})
        for (float dy : {2.6f, 3.8f}) candidates.push_back({p.x + dx, p.y + dy});

    // A tap on a rope cuts it instead of throwing: the ropes out (with their pressable overhang)
    // rule those points out.
    std::vector<std::pair<eng::Vec2, eng::Vec2>>& ropes = ropes_;
    ropes.clear();
    for (const auto& h : th->listCircle)
        if (const eng::GameObject* o = h.get()) {
            const eng::Vec2 a = o->transform().position().xy();
            const eng::Vec2 d = p - a;
            const float len = std::max(d.Length(), 1e-4f);
            const eng::Vec2 over = d * (RopeScript::kBoxOverhang / len);
            ropes.emplace_back(a - over, p + over);
        }
    auto onRope = [&](eng::Vec2 q) {
        for (const auto& [a, b] : ropes)
            if (ToSegment(q, a, b) < kCutRoom) return true;
        return false;
    };
    float bestScore = -1e9f;
    eng::Vec2 bestHook{};
    for (const eng::Vec2& c : candidates) {
        if ((c - p).Length() < minRope || (c - p).Length() > maxRope + 0.5f || onRope(c)) continue;
        const float sc = Score(Simulate(course, p, v, &c, (c - p).Length() / kHookSpeed, drift), p.x, lineY);
        if (sc > bestScore) bestScore = sc, bestHook = c;
    }
    // Throw only for a clearly better plan: every throw costs the swing its speed along the rope.
    if (!resume && !stalled && bestScore < keepScore + kBetterBy) return;
    if (stalled) sinceProgress_ = 0;
    if (bestScore == -1e9f) bestHook = {p.x + 1.6f, p.y + 2.6f};  // nothing planned: up and ahead
    Tap({bestHook.x, bestHook.y, 0.f});
    sinceThrow_ = 0;
}

}  // namespace game
