// The game scene "LightScene": the menu with the player hanging from its opening rope, the run,
// and every panel between them.

#include "engine/core/runtime.h"
#include "game/course/dynamic_map.h"
#include "game/course/main_camera.h"
#include "game/flow/game_manager.h"
#include "game/player/throw_hook.h"
#include "game/scenes/panels.h"
#include "game/scenes/scene_parts.h"
#include "game/scenes/service_parts.h"
#include "game/scenes/scenes.h"
#include "game/scenes/world_kit.h"

namespace game {

namespace {

constexpr eng::Vec3 kPlayerStart{0.f, 0.f, 0.f};

// The first trap stands at the right edge of a run's first view (the player hangs at x 0.75, a
// run shows 3.15 units to each side) and just beyond the menu's (1.7 to each side).
constexpr eng::Vec3 kFirstTrap{3.3f, 0.f, 0.f};
constexpr float kFirstTrapGap = 2.5f;  // the generator's first offset for scale 1

// The lethal floor and ceiling of a run's first view (5.6 units above and below its centre): the
// floor 1 unit above the bottom edge, the ceiling just under the head-up display's band.
constexpr eng::Vec3 kFloor{0.f, -4.6f, 0.f};
constexpr eng::Vec3 kCeiling{0.f, 3.65f, 0.f};

}  // namespace

void BuildGameScene(eng::Runtime& rt) {
    // --- managers ---------------------------------------------------------------------------
    parts::BuildSoundManager(rt);  // a duplicate after the boot scene's: it removes itself
    parts::BuildServiceFronts(rt);
    auto& gm = rt.CreateObject("GameManager").AddComponent<GameManager>();

    // --- view and player --------------------------------------------------------------------
    eng::GameObject& camera = parts::BuildCamera(rt);
    eng::GameObject& player = parts::BuildPlayer(rt, kPlayerStart);
    camera.GetComponent<MainCamera>()->target = player;
    eng::GameObject& background = parts::BuildBackground(rt, player);

    // --- course -----------------------------------------------------------------------------
    auto& map = world::MakeObject(rt, nullptr, "DynamicMap").AddComponent<DynamicMap>();
    eng::GameObject& firstTrap =
        parts::BuildTrapSegment(rt, nullptr, "firstMainTrap", kFirstTrap, kFirstTrapGap);
    // What the generator clones: the next segments and the level's finish gate.
    eng::GameObject& trap = parts::BuildTrapTemplate(rt, "mainTrap1", kFirstTrapGap);
    eng::GameObject& finish = rt.CreateTemplate("endGameObject");
    parts::BuildFinishLine(rt, &finish, "FinishLine", {});
    // The bounds carry "DeathObject" in their names so that they ride with the player and sink
    // with the course. They are roots: no trap of theirs for a continue to remove.
    eng::GameObject& floor = parts::BuildLaserFloor(rt, "DeathObject1", kFloor);
    eng::GameObject& ceiling = parts::BuildSpikeCeiling(rt, "DeathObject2", kCeiling);
    map.firstMainTrap = firstTrap;
    map.mainTrap1 = trap;
    map.endGameObject = finish;

    // --- UI, bottom to top ------------------------------------------------------------------
    eng::GameObject& records = panels::BuildPlayerRecords(rt);
    const panels::MainMenu menu = panels::BuildMainMenu(rt, gm);
    eng::GameObject& selection = panels::BuildSelectionMode(rt, gm);
    const panels::LevelMode levels = panels::BuildLevelMode(rt, gm);
    eng::GameObject& shop = panels::BuildShop(rt, gm);
    const panels::Result result = panels::BuildResult(rt, gm);
    const panels::GamePlay hud = panels::BuildGamePlay(rt, gm);
    player.GetComponent<ThrowHook>()->resumeHint = &panels::BuildResumeHint(rt, *hud.canvas);
    eng::GameObject& pauseHome = panels::BuildPauseHome(rt, gm);
    eng::GameObject& pauseRun = panels::BuildPauseGameplay(rt, gm);
    eng::GameObject& tradeDiamond = panels::BuildDiamondNotice(rt);
    parts::BuildFrameRate(rt);
    panels::BuildScreenFlash(rt);

    // --- the controller's fields, in declaration order ----------------------------------------
    gm.statusGame = GameManager::StatusGame::BeforeStart;  // hang the player in the menu first
    gm.deathObject1 = floor;
    gm.deathObject2 = ceiling;
    gm.particle = camera.transform().GetChild(0);
    gm.canvasPlayer = records;
    gm.canvasMainMenu = menu.canvas;
    gm.canvasGamePlay = hud.canvas;
    gm.canvasSelectionMode = selection;
    gm.canvasLevelMode = levels.canvas;
    gm.canvasResult = result.canvas;
    gm.canvasShop = shop;
    gm.canvasPauseHome = pauseHome;
    gm.canvasPauseGameplay = pauseRun;
    gm.resultLelvel = result.level;
    gm.resultEndless = result.endless;
    gm.resultContinues = result.continues;
    gm.typeTitleText = result.typeTitle;
    gm.mainTitleText = result.mainTitle;
    gm.textDistance = hud.distance;
    gm.textDiamonds = hud.diamonds;
    gm.textTotalDiamonds = hud.totalDiamonds;
    gm.textTotalDiamondsMainMenu = menu.purse;
    gm.textNameLevel = hud.nameLevel;
    gm.textBestDistance = hud.bestDistance;
    gm.textBestDiamonds = hud.bestDiamonds;
    gm.listStarInGameplay = hud.stars;
    gm.continueGO = result.continueGO;
    gm.nextLevelGO = result.nextLevelGO;
    gm.listButton = levels.listButton;
    gm.normalStar = {"star_full", {90.f, 90.f}};
    gm.emtpyStar = {"star_empty", {90.f, 90.f}};
    gm.background = background;
    gm.tradeDiamond = tradeDiamond;
    gm.isTutorial = false;
    gm.pauseRunGO = hud.pauseRun;
}

}  // namespace game
