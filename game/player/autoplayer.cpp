#include "game/player/autoplayer.h"

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"

namespace game {
namespace {
bool Shown(const eng::Ref<eng::GameObject>& o) { return o && o->activeInHierarchy(); }
}  // namespace

void Autoplayer::Tap(eng::InputSystem& input, eng::Vec2 screen) {
    lastTap_ = screen;
    input.QueueButton(eng::PointerButton::Primary, true, lastTap_);
    upPending_ = true;
}

void Autoplayer::TapWorld(eng::InputSystem& input, eng::Vec3 world) {
    if (const eng::Camera* cam = eng::Camera::main()) {
        const eng::Vec3 s = cam->WorldToScreenPoint(world);
        Tap(input, {s.x, s.y});
    }
}

bool Autoplayer::Click(eng::Runtime& rt, eng::InputSystem& input, std::string_view name) {
    const eng::GameObject* o = rt.Find(name);  // shown objects only
    const eng::Button* b = o ? o->GetComponentInChildren<eng::Button>() : nullptr;
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    if (!b || !b->ScreenRect(x, y, w, h)) return false;
    Tap(input, {x + w / 2.f, y + h / 2.f});
    return true;
}

void Autoplayer::OnInputPhase(eng::Runtime& rt) {
    eng::InputSystem* input = rt.GetSubsystem<eng::InputSystem>();
    if (!input) return;
    if (upPending_) {  // the finger lifts in the frame after it went down
        input->QueueButton(eng::PointerButton::Primary, false, lastTap_);
        upPending_ = false;
        return;
    }
    if (++frames_ % thinkEveryFrames != 0) return;
    Decide(rt, *input);
}

void Autoplayer::Decide(eng::Runtime& rt, eng::InputSystem& input) {
    GameManager* gm = GameManager::Instance;
    if (!gm) return;

    if (Shown(gm->canvasPauseGameplay)) {
        Click(rt, input, "ButtonClickReturn");
        return;
    }
    if (Shown(gm->canvasPauseHome)) {
        Click(rt, input, "ButtonClickReturnPauseHome");
        return;
    }
    if (gm->statusGame == GameManager::StatusGame::Start && !gm->isTutorial) {
        if (Shown(gm->canvasSelectionMode))
            Click(rt, input, "ButtonClickEndlessMode");
        else if (Shown(gm->canvasMainMenu))
            Click(rt, input, "ButtonClickPlay");
        return;
    }
    // A run's end shows for a while, then the next run: the next level after a win, else the same
    // mode again. The continue is left to players.
    if (Shown(gm->canvasResult)) {
        if (++resultDecisions_ * thinkEveryFrames < resultFrames) return;
        resultDecisions_ = 0;
        Click(rt, input, Shown(gm->nextLevelGO) ? "ButtonClickNextLevel" : "ButtonClickReplay");
        return;
    }
    ThrowHook* th = ThrowHook::Instance;
    // A respawned run waits for a tap, which the throw below gives.
    if (!th || gm->isMainMenu || (th->isDeath && !th->isContinue)) return;
    const eng::Vec3 p = th->transform().position();
    if (th->count >= 2) {
        // Two ropes hold the body still: cut the older one where it runs, halfway to the hook.
        if (!th->listCircle.empty() && th->listCircle.front()) {
            const eng::Vec3 h = th->listCircle.front()->transform().position();
            TapWorld(input, {(h.x + p.x) * 0.5f, (h.y + p.y) * 0.5f, 0.f});
        }
        return;
    }
    // Throw again once the body has swung under or past the newest hook.
    const bool swungPast = !th->curHook || th->curHook->transform().position().x < p.x + 0.5f;
    if (th->count == 0 || swungPast) TapWorld(input, {p.x + throwAhead.x, p.y + throwAhead.y, 0.f});
}

}  // namespace game
