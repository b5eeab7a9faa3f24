// The tutorial scene "Tutorial": the player hangs from an opening rope over calm hills, three
// traps stand between it and the finish gate, and two texts give the step to try. The completion
// panel's button goes back to the game scene's menu.
#include <string>

#include "engine/core/runtime.h"
#include "game/course/main_camera.h"
#include "game/flow/game_manager.h"
#include "game/scenes/panels.h"
#include "game/scenes/scene_parts.h"
#include "game/scenes/service_parts.h"
#include "game/scenes/scenes.h"

namespace game {

namespace {

constexpr eng::Vec3 kPlayerStart{0.f, 0.f, 0.f};

// Wide gaps first, a narrower one last; the tutorial's view (camera size 4.6) is 5.2 units wide.
// Nothing sinks here (the game speed is 0), and a swing never climbs above where it started, so
// the course steps down a little from trap to trap: a player who lost some height still gets
// through.
struct Trap {
    float x, y;
    float gap;
};
constexpr Trap kTraps[] = {{4.f, 0.f, 3.6f}, {8.5f, -0.7f, 3.3f}, {13.f, -1.4f, 3.f}};
constexpr eng::Vec3 kFinish{17.f, -2.f, 0.f};
// A lethal floor under the whole course (three beams, 23.4 units); its name makes it follow the
// player.
constexpr eng::Vec3 kFloor{8.5f, -4.6f, 0.f};
constexpr int kFloorBeams = 3;

}  // namespace

void BuildTutorialScene(eng::Runtime& rt) {
    // --- managers ---------------------------------------------------------------------------
    parts::BuildSoundManager(rt);
    parts::BuildServiceFronts(rt);
    auto& gm = rt.CreateObject("GameManager").AddComponent<GameManager>();

    // --- view and player --------------------------------------------------------------------
    eng::GameObject& camera = parts::BuildCamera(rt);
    eng::GameObject& player = parts::BuildPlayer(rt, kPlayerStart);
    camera.GetComponent<MainCamera>()->target = player;
    eng::GameObject& background = parts::BuildBackground(rt, player);  // shows picture 12 here

    // --- course: touching a lethal part restarts the tutorial, the finish gate completes it -----
    eng::GameObject& course = rt.CreateObject("Course");
    int n = 0;
    for (const Trap& t : kTraps)
        parts::BuildTrapSegment(rt, &course, "Trap" + std::to_string(++n), {t.x, t.y, 0.f}, t.gap);
    parts::BuildFinishLine(rt, &course, "FinishLine", kFinish);
    parts::BuildLaserFloor(rt, "DeathObject", kFloor, kFloorBeams);

    // --- UI ---------------------------------------------------------------------------------
    const panels::TutorialTexts texts = panels::BuildTutorialTexts(rt);
    eng::GameObject& finished = panels::BuildFinishTutorial(rt, gm);
    parts::BuildFrameRate(rt);

    // --- the controller's fields --------------------------------------------------------------
    gm.statusGame = GameManager::StatusGame::BeforeStart;  // the opening rope holds the player
    gm.particle = camera.transform().GetChild(0);
    gm.background = background;
    gm.isTutorial = true;
    gm.tutorialText1 = texts.heading;
    gm.tutorialText2 = texts.instruction;
    gm.canvasFinishTutorial = finished;
}

}  // namespace game
