// The way a result panel comes in: its objects are active from the frame the run ends (the
// controller and the scripts see them at once), but for a beat nothing of it shows and it takes no
// press, so the player sees the end of the run (the hit, the shake, the fall); then it fades and
// grows in. Its buttons take presses from the frame it is fully shown.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/ui/graphics.h"
#include "game/tuning.h"

namespace game {

class PanelEntrance : public eng::ComponentOf<PanelEntrance> {
public:
    static constexpr std::string_view kTypeName = "PanelEntrance";

    float delaySeconds = tuning::kResultDelaySeconds;  // real time from the activation to first sight
    float fadeSeconds = tuning::kResultFadeSeconds;    // real time of the fade and grow that follow
    float fromScale = tuning::kResultFromScale;        // the grown parts' scale (x, y) as the fade starts
    eng::Ref<eng::CanvasGroup> group;                // fades the panel; blocks presses once shown
    std::vector<eng::Ref<eng::GameObject>> grow;     // grown from fromScale to 1 (the panel's plates)

    // Real seconds since the panel was last activated.
    float shownFor() const { return shownFor_; }
    // Fully in: seen at full strength and taking presses.
    bool shown() const { return shownFor_ >= delaySeconds + fadeSeconds; }
    // Whether `panel` takes presses now: it has no entrance, or its entrance is over.
    static bool Settled(const eng::GameObject* panel);

    void OnEnable() override;
    void Update() override;
    void Inspect(eng::Fields& f) const override;

private:
    void Apply();
    float shownFor_ = 0.f;
};

}  // namespace game
