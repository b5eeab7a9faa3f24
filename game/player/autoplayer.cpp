#include "game/player/autoplayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "game/flow/panel_entrance.h"
#include "game/course/hazards.h"
#include "game/flow/game_manager.h"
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
constexpr float kCutRoom = 0.6f;  // units between the ropes where a tap cuts only the old one
eng::Vec3 p3(eng::Vec2 v) { return {v.x, v.y, 0.f}; }

// How far a lethal part reaches from its centre: its own circle and what orbits it.
float Reach(const eng::GameObject& part) {
    const eng::Vec2 scale = part.transform().lossyScale();
    const float s = std::max(std::abs(scale.x), std::abs(scale.y));
    float reach = 0.f;
    if (const auto* c = part.GetComponent<eng::CircleCollider2D>()) reach = c->radius * s;
    for (int i = 0; i < part.transform().childCount(); ++i) {
        const eng::GameObject* child = part.transform().GetChild(i);
        const auto* m = child ? child->GetComponent<ObjectMovement>() : nullptr;
        if (!m || m->typeMovementMain != ObjectMovement::TypeMovementMain::RotationAtPoint) continue;
        const float half = child->GetComponent<eng::BoxCollider2D>()
                               ? 0.75f * child->GetComponent<eng::BoxCollider2D>()->size.x * s
                               : 0.f;
        reach = std::max(reach, (child->transform().position() - part.transform().position()).xy().Length() + half);
    }
    return reach;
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

Autoplayer::Course Autoplayer::ReadCourse() const {
    const ThrowHook* th = ThrowHook::Instance;
    const eng::Vec2 p = th->transform().position().xy();
    constexpr float kNear = 9.f;  // world units: hazards farther than this cannot be reached in a plan
    const float margin = swing::kPlayerRadius + kSafety;
    Course course;
    course.floorY = -std::numeric_limits<float>::infinity();
    course.ceilingY = std::numeric_limits<float>::infinity();
    rt_->ForEachObject([&](const eng::GameObject& o) {
        if (!o.activeInHierarchy() || o.markedForDestroy()) return;
        const eng::Vec2 at = o.transform().position().xy();
        if (o.GetComponent<FinishGame>()) {
            course.gates.push_back({at, 3.f});
            return;
        }
        if (o.GetComponent<Coin>()) {
            if (std::abs(at.x - p.x) < kNear) course.diamonds.push_back(at);
            return;
        }
        if (!o.GetComponent<DeathObject>()) return;
        const eng::GameObject* segment = o.transform().parent();
        if (!segment) {  // a bound: the nearest below is the floor, above the ceiling
            const auto* box = o.GetComponent<eng::BoxCollider2D>();
            const float half = box ? 0.5f * box->size.y * std::abs(o.transform().lossyScale().y) : 0.f;
            if (at.y < p.y)
                course.floorY = std::max(course.floorY, at.y + half + margin);
            else
                course.ceilingY = std::min(course.ceilingY, at.y - half - margin);
            return;
        }
        if (std::abs(at.x - p.x) > kNear) return;
        // A lethal part, what orbits it, and the post behind it (solid: a swing that meets it is
        // thrown off its line).
        const float reach = Reach(o);
        course.circles.push_back({at, reach + margin});
        const float side = at.y >= segment->transform().position().y ? 1.f : -1.f;
        for (int i = 0; i < o.transform().childCount(); ++i) {
            const eng::GameObject* post = o.transform().GetChild(i);
            const auto* box = post ? post->GetComponent<eng::BoxCollider2D>() : nullptr;
            if (!box || post->GetComponent<eng::Rigidbody2D>()) continue;
            const eng::Vec2 scale = post->transform().lossyScale();
            const eng::Vec2 c = post->transform().position().xy();
            const float halfH = 0.5f * box->size.y * std::abs(scale.y);
            course.posts.push_back({c.x, c.y - halfH, c.y + halfH, 0.5f * box->size.x * std::abs(scale.x) + margin});
        }
        // The gap, once per segment, from its first lethal part.
        if (segment->transform().GetChild(0) != &o || side < 0.f) return;
        const eng::GameObject* lower = segment->transform().GetChild(1);
        if (!lower) return;
        const float top = at.y - reach;
        const float bottom = lower->transform().position().y + Reach(*lower);
        course.gates.push_back({{segment->transform().position().x, 0.5f * (top + bottom)},
                                0.5f * (top - bottom) - margin});
    });
    std::sort(course.gates.begin(), course.gates.end(),
              [](const Gate& a, const Gate& b) { return a.centre.x < b.centre.x; });
    return course;
}

Autoplayer::Outcome Autoplayer::Simulate(const Course& course, eng::Vec2 body, eng::Vec2 v, const eng::Vec2* hook,
                                         float flight, float drift) const {
    constexpr float dt = 1.f / 30.f;
    constexpr int kSteps = 66;  // 2.2 s: over half a swing on the longest rope
    Outcome out;
    out.maxX = body.x;
    float ropeLen = -1.f;
    if (hook && flight <= 0.f) ropeLen = (*hook - body).Length();
    uint64_t taken = 0;  // bit i: diamond i picked up on the way (the first 64 near the body)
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
        const eng::Vec2 rel{body.x + drift * t, body.y + drift * t};
        float clear = std::min(rel.y - course.floorY, course.ceilingY - rel.y);
        for (const Circle& c : course.circles) clear = std::min(clear, (rel - c.centre).Length() - c.radius);
        for (const Post& q : course.posts) {
            const float dy = rel.y < q.y0 ? q.y0 - rel.y : (rel.y > q.y1 ? rel.y - q.y1 : 0.f);
            const float dx = std::max(std::abs(rel.x - q.x) - q.halfWidth, 0.f);
            if (dy == 0.f && std::abs(rel.x - q.x) < q.halfWidth) clear = std::min(clear, -1.f);
            else clear = std::min(clear, std::sqrt(dx * dx + dy * dy));
        }
        if (clear <= 0.f) {
            out.hitAt = t;
            return out;
        }
        out.minClear = std::min(out.minClear, clear);
        for (size_t i = 0; i < std::min<size_t>(course.diamonds.size(), 64); ++i)
            if (!(taken >> i & 1u) && (rel - course.diamonds[i]).Length() < kDiamondReach) {
                taken |= uint64_t{1} << i;
                ++out.diamonds;
            }
        out.maxX = std::max(out.maxX, rel.x);  // progress along the course
        out.endY = rel.y;
        out.endEnergy = rel.y + 0.5f * (v.x * v.x + v.y * v.y) / kGravity;
    }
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

    const Course course = ReadCourse();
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

    // Candidate hooks: over the next gaps (arcs through them) and a fan ahead of the body.
    std::vector<eng::Vec2> candidates;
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
    for (float dx : {0.4f, 1.f, 1.6f, 2.2f, 2.8f, 3.4f})
        for (float dy : {1.4f, 2.f, 2.6f, 3.2f, 3.8f}) candidates.push_back({p.x + dx, p.y + dy});

    // A tap on a rope cuts it instead of throwing: the ropes out (with their pressable overhang)
    // rule those points out.
    std::vector<std::pair<eng::Vec2, eng::Vec2>> ropes;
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
