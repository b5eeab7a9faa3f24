// The speaker on a sound toggle. Its icon follows the player's sound setting every frame, so the
// toggles of every panel agree whichever was pressed, and a setting written by a script shows too.
#pragma once

#include <string_view>

#include "engine/core/object.h"
#include "engine/ui/graphics.h"

namespace game {

class SoundButton : public eng::ComponentOf<SoundButton> {
public:
    static constexpr std::string_view kTypeName = "SoundButton";

    eng::Ref<eng::Image> icon;  // the speaker picture on the button
    eng::Sprite soundOn;        // shown while sound is on
    eng::Sprite soundOff;       // shown while muted

    void OnEnable() override;  // a panel that opens shows the setting in its first picture
    void Update() override;
    void Inspect(eng::Fields& f) const override { f("icon", icon)("soundOn", soundOn)("soundOff", soundOff); }

private:
    void ShowSetting();
};

}  // namespace game
