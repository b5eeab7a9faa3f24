#include "game/player/rope_script.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/effects/impact.h"
#include "game/flow/game_manager.h"
#include "game/flow/panel_entrance.h"
#include "game/player/throw_hook.h"

namespace game {

namespace {
constexpr float kRadToDeg = 57.29578f;
constexpr float kArrivedSquared = 1e-10f;  // squared world units

eng::Vec2 Xy(const eng::GameObject& o) { return o.transform().position().xy(); }
float SquaredLength(eng::Vec2 v) { return v.x * v.x + v.y * v.y; }

void Connect(eng::GameObject& link, eng::GameObject& to) {
    if (auto* joint = link.GetComponent<eng::HingeJoint2D>()) joint->SetConnectedBody(to.GetComponent<eng::Rigidbody2D>());
}
}  // namespace

void RopeScript::Start() {
    lr = gameObject().GetComponent<eng::LineRenderer>();
    player = runtime().FindWithTag("Player");
    lastNode = gameObject();
    Nodes.emplace_back(gameObject());
    if (ThrowHook* thrower = ThrowHook::Instance) thrower->listCircle.emplace_back(gameObject());
}

void RopeScript::Update() {
    eng::Transform& t = transform();

    // Travel: a fixed step per frame, so the hook also moves while the game is paused.
    const eng::Vec2 at = t.position().xy();
    const eng::Vec2 toGo = destiny - at;
    const float left = toGo.Length();
    const eng::Vec2 next = (left <= speed || left == 0.f) ? destiny : at + toGo * (speed / left);
    t.SetPosition({next.x, next.y, 0.f});

    eng::GameObject* body = player.get();
    if (!body) return;

    if (!done && SquaredLength(next - destiny) < kArrivedSquared) {
        done = true;
        effects::HookCaught();
        if (eng::GameObject* end = lastNode.get()) {
            if ((Xy(*body) - Xy(*end)).Length() > distance) CreateNode();
            if (eng::GameObject* holder = lastNode.get()) Connect(*holder, *body);
        }
    }
    RenderLine();
}

void RopeScript::CreateNode() {
    eng::GameObject* end = lastNode.get();
    eng::GameObject* body = player.get();
    const eng::GameObject* prefab = nodePrefab.get();
    if (!end || !body || !prefab) return;
    const eng::Vec2 from = Xy(*end);
    const eng::Vec2 toPlayer = Xy(*body) - from;
    const eng::Vec2 point = from + toPlayer * (distance / toPlayer.Length());  // only called when longer than distance
    eng::GameObject& node = runtime().Clone(*prefab, {point.x, point.y, 0.f}, 0.f);
    node.transform().SetParent(&gameObject(), true);  // destroyed with the hook
    Connect(*end, node);
    lastNode = node;
    Nodes.emplace_back(node);
    ++vertexCount;
}

void RopeScript::RenderLine() {
    const eng::GameObject* body = player.get();
    if (!body) return;
    const eng::Vec3 playerAt = body->transform().position();
    if (eng::LineRenderer* line = lr.get()) {
        // The line is a picture: its ends sit where the objects are drawn, so it stays on the body
        // while physics draws the body interpolated between steps.
        const eng::Vec3 playerDrawn = body->transform().drawPosition();
        const int n = static_cast<int>(Nodes.size());
        line->SetPositionCount(vertexCount);
        for (int i = 0; i < n; ++i)
            if (const eng::GameObject* link = Nodes[static_cast<size_t>(i)].get())
                line->SetPosition(i, link->transform().drawPosition());
        line->SetPosition(n, playerDrawn);
        // A laid node's vertex is drawn at the player too: the line runs straight from the hook.
        // A bare hook keeps its own vertex, or a short rope would be a line of no length.
        if (n > 1) line->SetPosition(n - 1, playerDrawn);
    }

    eng::GameObject* box = boxColliderRope.get();
    if (!box) return;
    const eng::Vec3 hookAt = transform().position();
    const eng::Vec3 middle{(hookAt.x + playerAt.x) * 0.5f, (hookAt.y + playerAt.y) * 0.5f, 0.f};
    box->transform().SetPosition(middle);
    const float length = (playerAt.xy() - hookAt.xy()).Length();
    if (auto* collider = box->GetComponent<eng::BoxCollider2D>())
        collider->SetSize({kBoxWidth, length + 2.f * kBoxOverhang});
    // The box's long side is its local y: turn it a quarter past the rope's direction.
    const eng::Vec3 d = middle - hookAt;
    box->transform().SetRotation(std::atan2(d.y, d.x) * kRadToDeg + 90.f);
}

void RopeScript::OnMouseDown() {
    GameManager* gm = GameManager::Instance;
    if (!gm || gm->isMainMenu) return;
    if (gm->isTutorial) {
        Cut();
        if (gm->onceTimeStep2) {
            gm->statusTutorial = GameManager::StatusTutorial::Step3;
            gm->onceTimeStep2 = false;
        }
        return;
    }
    if (const ThrowHook* thrower = ThrowHook::Instance; thrower && thrower->isDeath) {
        // A respawned player's first tap resumes the run; it must not cut the rope it hangs from.
        if (thrower->isContinue) return;
        // While the end of the run plays, before the result panel shows, a tap changes nothing.
        if (!PanelEntrance::Settled(gm->canvasResult.get())) return;
    }
    Cut();
}

void RopeScript::Cut() {
    effects::RopeCut(transform().position());
    runtime().Destroy(gameObject());
    if (ThrowHook* thrower = ThrowHook::Instance) {
        --thrower->count;
        thrower->isClick = false;  // the same press throws no new hook
    }
}

void RopeScript::Inspect(eng::Fields& f) const {
    f("destiny", destiny)("speed", speed)("distance", distance)("nodePrefab", nodePrefab)("player", player)(
        "lastNode", lastNode)("lr", lr)("vertexCount", vertexCount)("Nodes", Nodes)("done", done)(
        "boxColliderRope", boxColliderRope);
}

}  // namespace game
