// What a watched video gives, handed to the game's controller; declared here so that services/
// needs nothing of flow/ (defined with the controller, in game/flow/controller_link.cpp). Each is
// a no-op while the scene has no controller.
#pragma once

namespace eng {
class GameObject;
}

namespace game {

// Starts on `owner` the notice of `diamonds` gained (it shows for three seconds of game time).
void ShowDiamondsGained(eng::GameObject& owner, int diamonds);
// Brings the player back when a death is waiting for a continue; otherwise does nothing.
void ContinueRunAfterReward();

}  // namespace game
