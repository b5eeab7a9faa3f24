// The UI panels of the playable scenes, one builder each. A builder makes the panel's canvas
// with everything on it, binds its buttons to the game controller's handlers, and returns the
// objects and texts the controller is given.
//
// Buttons are named after the handler they call; where several panels call one handler, the
// run's pause panel (or the only one) has the bare name and the others add their panel's name
// (ButtonClickHomeResult, ...), so that every name a script clicks is unique.
#pragma once

#include "engine/core/runtime.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"

namespace game::panels {

// Sorting orders of the canvases: later ones cover earlier ones and take the pointer first.
namespace order {
inline constexpr int kPlayerRecords = 5;
inline constexpr int kMainMenu = 10;
inline constexpr int kTutorial = 10;
inline constexpr int kModal = 20;      // mode selection, level select
inline constexpr int kShop = 30;
inline constexpr int kResult = 40;
inline constexpr int kGamePlay = 45;   // the run's numbers stay readable over the result's shade
inline constexpr int kPause = 50;
inline constexpr int kFlash = 55;      // the death's flash, over the world and every panel
inline constexpr int kNotice = 60;
}  // namespace order

struct MainMenu {
    eng::GameObject* canvas;
    eng::Text* purse;
};
MainMenu BuildMainMenu(eng::Runtime& rt, GameManager& gm);

// canvasPlayer: the title over the hanging player and the two record badges under it. Child 1 /
// child 2 is the distance record text, child 2 / child 2 the diamond record text.
eng::GameObject& BuildPlayerRecords(eng::Runtime& rt);

struct GamePlay {
    eng::GameObject* canvas;
    eng::Text* distance;
    eng::Text* diamonds;
    eng::Text* totalDiamonds;
    eng::Text* nameLevel;
    eng::Text* bestDistance;
    eng::Text* bestDiamonds;
    eng::GameObject* stars;  // three star images
    eng::GameObject* pauseRun;  // pauseRunGO: child 0 is ButtonPauseRun
};
GamePlay BuildGamePlay(eng::Runtime& rt, GameManager& gm);

eng::GameObject& BuildSelectionMode(eng::Runtime& rt, GameManager& gm);

struct LevelMode {
    eng::GameObject* canvas;
    eng::GameObject* listButton;  // LevelButton1 ... LevelButton9
};
LevelMode BuildLevelMode(eng::Runtime& rt, GameManager& gm);

struct Result {
    eng::GameObject* canvas;
    eng::GameObject* level;      // resultLelvel
    eng::GameObject* endless;    // resultEndless
    eng::GameObject* continues;  // resultContinues
    eng::Text* typeTitle;
    eng::Text* mainTitle;
    eng::GameObject* continueGO;
    eng::GameObject* nextLevelGO;
};
Result BuildResult(eng::Runtime& rt, GameManager& gm);

// resumeHint: "TAP TO GO ON", on the run's panel `hud`; shown by the player while a respawned
// run waits for its resume tap.
eng::GameObject& BuildResumeHint(eng::Runtime& rt, eng::GameObject& hud);

eng::GameObject& BuildShop(eng::Runtime& rt, GameManager& gm);
eng::GameObject& BuildPauseHome(eng::Runtime& rt, GameManager& gm);
eng::GameObject& BuildPauseGameplay(eng::Runtime& rt, GameManager& gm);

// tradeDiamond: the purse-change badge (child 1 is the amount), on an always-shown canvas, with
// the message plate "Toast" (effects::Notice) beside it.
eng::GameObject& BuildDiamondNotice(eng::Runtime& rt);

// "CanvasFlash": the death's white flash over the whole screen, faded out (ScreenFlash).
eng::GameObject& BuildScreenFlash(eng::Runtime& rt);

struct TutorialTexts {
    eng::GameObject* canvas;
    eng::Text* heading;      // tutorialText1
    eng::Text* instruction;  // tutorialText2
};
TutorialTexts BuildTutorialTexts(eng::Runtime& rt);
eng::GameObject& BuildFinishTutorial(eng::Runtime& rt, GameManager& gm);

}  // namespace game::panels
