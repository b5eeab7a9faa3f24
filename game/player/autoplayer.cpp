#include "game/player/autoplayer.h"

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"

namespace game {
namespace {
bool Shown(const eng::Ref<eng::GameObject>& o) { return o && o->activeInHierarchy(); }
}  // namespace

void Autoplayer::Tap(eng::Vec3 world) {
    eng::InputSystem* input = runtime().GetSubsystem<eng::InputSystem>();
    const eng::Camera* cam = eng::Camera::main();
    if (!input || !cam) return;
    const eng::Vec3 s = cam->WorldToScreenPoint(world);
    lastTap_ = {s.x, s.y};
    input->QueueButton(eng::PointerButton::Primary, true, lastTap_);
    upPending_ = true;
}

void Autoplayer::Update() {
    eng::InputSystem* input = runtime().GetSubsystem<eng::InputSystem>();
    if (upPending_ && input) {  // the finger lifts in the frame after it went down
        input->QueueButton(eng::PointerButton::Primary, false, lastTap_);
        upPending_ = false;
        return;
    }
    if (++frames_ % thinkEveryFrames != 0) return;
    GameManager* gm = GameManager::Instance;
    if (!gm) return;

    if (Shown(gm->canvasPauseGameplay) || Shown(gm->canvasPauseHome)) {
        gm->ButtonClickReturn();
        return;
    }
    if (gm->statusGame == GameManager::StatusGame::Start && !gm->isTutorial) {
        if (Shown(gm->canvasSelectionMode))
            gm->ButtonClickEndlessMode();
        else if (Shown(gm->canvasMainMenu))
            gm->ButtonClickPlay();
        return;
    }
    // A run's end shows for a while, then the next run: the next level after a win, else the same
    // mode again. The continue is left to players.
    if (Shown(gm->canvasResult)) {
        if (++resultDecisions_ * thinkEveryFrames < resultFrames) return;
        resultDecisions_ = 0;
        if (Shown(gm->nextLevelGO))
            gm->ButtonClickNextLevel();
        else
            gm->ButtonClickReplay();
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
            Tap({(h.x + p.x) * 0.5f, (h.y + p.y) * 0.5f, 0.f});
        }
        return;
    }
    // Throw again once the body has swung under or past the newest hook.
    const bool swungPast = !th->curHook || th->curHook->transform().position().x < p.x + 0.5f;
    if (th->count == 0 || swungPast) Tap({p.x + throwAhead.x, p.y + throwAhead.y, 0.f});
}

void Autoplayer::Inspect(eng::Fields& f) const {
    f("thinkEveryFrames", thinkEveryFrames)("throwAhead", throwAhead)("resultFrames", resultFrames);
}

}  // namespace game
