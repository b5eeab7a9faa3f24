/*
 * Drives a panel's entrance from one clock, shownFor_, which restarts on activation and advances
 * by unscaled time until the entrance is over. Apply turns that clock into the group's alpha and
 * press blocking and the scale of the grown parts.
 */
#include "game/flow/panel_entrance.h"

#include <algorithm>

#include "engine/core/runtime.h"

namespace game {

bool PanelEntrance::Settled(const eng::GameObject* panel) {
    const PanelEntrance* e = panel ? panel->GetComponent<PanelEntrance>() : nullptr;
    return !e || !e->isActiveAndEnabled() || e->shown();
}

void PanelEntrance::OnEnable() {
    // Applying at once resets the alpha and scale left by an earlier showing, without waiting for
    // Update.
    shownFor_ = 0.f;
    Apply();
}

void PanelEntrance::Update() {
    // Real time: the beat keeps its length whatever the game's time scale.
    if (!shown()) shownFor_ += eng::Time::unscaledDeltaTime();
    Apply();
}

void PanelEntrance::Apply() {
    // A zero fade would divide by zero, so it becomes a step at the delay. Halfway through a fade,
    // t = 0.5 eases to 0.75.
    const float t = fadeSeconds > 0.f ? std::clamp((shownFor_ - delaySeconds) / fadeSeconds, 0.f, 1.f)
                                      : (shownFor_ >= delaySeconds ? 1.f : 0.f);
    // Eased out: quick at first, settling gently at full size.
    const float eased = 1.f - (1.f - t) * (1.f - t);
    if (eng::CanvasGroup* g = group.get()) {
        g->alpha = eased;
        g->blocksRaycasts = shown();
    }
    const float k = fromScale + (1.f - fromScale) * eased;
    for (const auto& part : grow)
        if (eng::GameObject* o = part.get()) {
            const eng::Vec3 s = o->transform().localScale();
            o->transform().SetLocalScale({k, k, s.z});
        }
}

void PanelEntrance::Inspect(eng::Fields& f) const {
    f("delaySeconds", delaySeconds)("fadeSeconds", fadeSeconds)("fromScale", fromScale)("group", group)(
        "grow", grow)("shownFor", shownFor_);
}

}  // namespace game
