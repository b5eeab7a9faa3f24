// The handlers of the controls the game adds around the menus: the run's pause button and the
// sound toggles.
#include "game/flow/game_manager.h"
#include "game/services/sound_manager.h"

namespace game {

void GameManager::ButtonPauseRun() {
    if (statusGame == StatusGame::InGame) PauseRun();
}

void GameManager::ButtonSound() {
    // The setting first, then the click: turning sound on is heard, turning it off is silent.
    SoundManager::SetSoundOn(!SoundManager::SoundOn());
    ClickRight();
}

}  // namespace game
