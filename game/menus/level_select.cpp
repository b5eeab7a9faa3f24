// Level mode: the parameters of level n, choosing a level, and the paged level-select panel.
#include <string>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "game/core/object_util.h"
#include "game/core/prefs.h"
#include "game/flow/game_manager.h"

namespace game {

// The wide parameter lets out-of-range values be clamped before they are narrowed to int.
int GameManager::NearestLevel(long long number) {
    return number < 1 ? 1 : number > kLastLevel ? kLastLevel : static_cast<int>(number);
}

// Level 1 runs at 0.525 and level 12 at 0.8; from level 32 on the speed stays at 1.3.
float GameManager::ReturnSpeedLevel(int number) {
    // In 32-bit floats throughout, so that level 32 lands on the cap exactly as stored data expects.
    const float speed = static_cast<float>(NearestLevel(number)) * 0.025f + 0.5f;
    return speed >= 1.3f ? 1.3f : speed;
}

int GameManager::ReturnDistanceLevel(int number) { return 10 * NearestLevel(number) + 10; }

// Level 5 asks for (500 + 100) / 10 = 60 diamonds, the same number as its course length in metres.
// The product before the division is what limits kLastLevel.
int GameManager::ReturnTargetDiamondsLevel(int number) { return (100 * NearestLevel(number) + 100) / 10; }

// Runs from the listeners bound in LayOutLevelPage. Speed, length and diamond target are set
// before the transition starts, so they already belong to this level when the status becomes
// InGame.
void GameManager::ButtonClickChooseLevel(int requested) {
    const int number = NearestLevel(requested);
    if (number != requested)
        eng::Log::Diagnostic("GameManager: there is no level " + std::to_string(requested) + " (levels are 1 to " +
                             std::to_string(kLastLevel) + "); playing level " + std::to_string(number));
    ClickRight();
    speedGame = ReturnSpeedLevel(number);
    distanceGame = static_cast<float>(ReturnDistanceLevel(number));
    targetDiamondsInLevel = ReturnTargetDiamondsLevel(number);
    prefs::SetInt(keys::LevelReplay, number);
    SetText(textNameLevel, "Level " + std::to_string(number));
    gameObject().StartRoutine(TranstationInGameplay(kTransitionSeconds));
    SetActive(canvasLevelMode, false);
}

void GameManager::ButtonClickNextPage() {
    ClickRight();
    ++countPage;
    LayOutLevelPage();
}

void GameManager::ButtonClickPreviousPage() {
    ClickRight();
    // Page 1 is the floor: going lower would number the buttons from zero or below.
    if (countPage > 1) --countPage;
    LayOutLevelPage();
}

void GameManager::LayOutLevelPage() {
    eng::GameObject* list = listButton.get();
    if (!list) return;
    const eng::Ref<GameManager> self(this);
    for (int i = 0; i < list->transform().childCount(); ++i) {
        eng::GameObject* levelButton = list->transform().GetChild(i);
        // The first button of page 2 gets 0 + 1 + 9 = 10. A tenth child on page 1 would also show
        // 10, hence the nine expected.
        const int n = i + 1 + kButtonsPerPage * (countPage - 1);

        if (eng::Text* number = ComponentOn<eng::Text>(ChildOf(levelButton, 1))) {
            number->SetText(std::to_string(n));
            number->fontSize = countPage == 1 ? 75 : 70;
        }
        if (eng::Button* button = ComponentOn<eng::Button>(ChildOf(levelButton, 0))) {
            // One listener, for the level shown now: an earlier page's binding must not fire too.
            button->RemoveAllListeners();
            // The listener captures n by value, so it keeps this button's level after the loop
            // moves on, and it checks the controller reference at click time.
            button->AddListener([self, n] {
                if (GameManager* gm = self.get()) gm->ButtonClickChooseLevel(n);
            });
            // A level opens through its own stored flag or through at least one star on the level
            // before it.
            button->interactable = prefs::GetInt(keys::Level(n)) != 0 || prefs::GetInt(keys::Star(n - 1)) >= 1;
        }
        const int stars = prefs::GetInt(keys::Star(n));
        eng::GameObject* row = ChildOf(levelButton, 2);
        // With 2 stars stored, images 0 and 1 show as earned and image 2 as empty.
        for (int k = 0; k < 3; ++k)
            if (eng::Image* star = ComponentOn<eng::Image>(ChildOf(row, k)))
                star->sprite = k < stars ? normalStar : emtpyStar;
    }
}

}  // namespace game
