/*
 * Picks the icon's sprite from SoundManager's setting, on enabling and every frame; a null icon is
 * skipped.
 */
#include "game/services/sound_button.h"

#include "game/services/sound_manager.h"

namespace game {

void SoundButton::OnEnable() { ShowSetting(); }
void SoundButton::Update() { ShowSetting(); }

void SoundButton::ShowSetting() {
    if (eng::Image* img = icon.get()) img->sprite = SoundManager::SoundOn() ? soundOn : soundOff;
}

}  // namespace game
