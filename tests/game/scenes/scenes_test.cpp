// The built scenes: every reference the game controller needs is set and named after its field,
// the child layouts the components address by index are there, every button calls something,
// and the managers that outlive a scene are the only ones left after reloads.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/inspect.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/store.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/course/background_manager.h"
#include "game/course/dynamic_map.h"
#include "game/course/hazards.h"
#include "game/course/main_camera.h"
#include "game/flow/game_manager.h"
#include "game/player/autoplayer.h"
#include "game/player/rope_script.h"
#include "game/player/throw_hook.h"
#include "game/scenes/scenes.h"
#include "game/services/sound_manager.h"
#include "scene_fixture.h"

namespace {

using game::GameManager;
using Status = GameManager::StatusGame;

// Collects the object references a component shows, by field name (null when unset).
class ReferenceSink : public eng::FieldSink {
public:
    std::map<std::string, const eng::GameObject*> refs;
    void Object(std::string_view name, const eng::GameObject* o) override { refs[std::string(name)] = o; }
    void Bool(std::string_view, bool) override {}
    void Int(std::string_view, long long) override {}
    void Float(std::string_view, double) override {}
    void String(std::string_view, std::string_view) override {}
    void Vector(std::string_view, eng::Vec3) override {}
    void ColorValue(std::string_view, eng::Color) override {}
    void Null(std::string_view) override {}
    void BeginList(std::string_view) override {}
    void EndList() override {}
};

std::map<std::string, const eng::GameObject*> ReferencesOf(const eng::Component& c) {
    ReferenceSink sink;
    eng::Fields f(sink);
    c.Inspect(f);
    return sink.refs;
}

eng::GameObject* Child(const eng::GameObject* o, int i) { return o ? o->transform().GetChild(i) : nullptr; }

template <class T>
T* On(const eng::GameObject* o) {
    return o ? o->GetComponent<T>() : nullptr;
}

using scenetest::SceneTest;

// --- the controller's references ------------------------------------------------------------

TEST_F(SceneTest, GameSceneSetsEveryControllerReferenceNamedAfterItsField) {
    Load(game::kGameSceneName);
    const std::set<std::string> tutorialOnly = {"tutorialText1", "tutorialText2", "canvasFinishTutorial"};
    // The two bounds are named with a capital: only "DeathObject" names ride with the player.
    const std::map<std::string, std::string> renamed = {{"deathObject1", "DeathObject1"},
                                                        {"deathObject2", "DeathObject2"}};
    const auto refs = ReferencesOf(gm());
    ASSERT_GE(refs.size(), 33u);
    for (const auto& [field, object] : refs) {
        if (tutorialOnly.count(field)) {
            EXPECT_EQ(object, nullptr) << field;
            continue;
        }
        ASSERT_NE(object, nullptr) << field << " is not set";
        const auto name = renamed.find(field);
        EXPECT_EQ(object->name, name == renamed.end() ? field : name->second)
            << "the object of " << field << " is " << object->path();
    }
    EXPECT_EQ(gm().statusGame, Status::BeforeStart);
    EXPECT_FALSE(gm().isTutorial);
    EXPECT_EQ(gm().normalStar.asset, "star_full");
    EXPECT_EQ(gm().emtpyStar.asset, "star_empty");
}

TEST_F(SceneTest, TutorialSceneSetsItsControllerReferences) {
    Load(game::kTutorialSceneName);
    EXPECT_TRUE(gm().isTutorial);
    EXPECT_EQ(gm().statusGame, Status::BeforeStart);
    const auto refs = ReferencesOf(gm());
    for (const char* field : {"tutorialText1", "tutorialText2", "canvasFinishTutorial", "particle", "background"}) {
        ASSERT_NE(refs.at(field), nullptr) << field;
        EXPECT_EQ(refs.at(field)->name, field);
    }
    EXPECT_FALSE(gm().canvasFinishTutorial->activeSelf());
}

// --- child layouts addressed by index ---------------------------------------------------------

TEST_F(SceneTest, GameSceneHasTheChildLayoutsTheComponentsAddress) {
    Load(game::kGameSceneName);
    GameManager& g = gm();

    // Records under the menu's player; the purse-change badge's amount.
    EXPECT_NE(On<eng::Text>(Child(Child(g.canvasPlayer.get(), 1), 2)), nullptr);
    EXPECT_NE(On<eng::Text>(Child(Child(g.canvasPlayer.get(), 2), 2)), nullptr);
    EXPECT_NE(On<eng::Text>(Child(g.tradeDiamond.get(), 1)), nullptr);
    EXPECT_NE(On<eng::Button>(Child(g.continueGO.get(), 0)), nullptr);

    // Result sections.
    for (int i : {1, 3, 5}) EXPECT_NE(On<eng::Text>(Child(g.resultLelvel.get(), i)), nullptr) << "level " << i;
    for (int i : {1, 2, 3}) EXPECT_NE(On<eng::Image>(Child(Child(g.resultLelvel.get(), 7), i)), nullptr);
    for (int i : {1, 2, 4, 6}) EXPECT_NE(On<eng::Text>(Child(g.resultEndless.get(), i)), nullptr) << "endless " << i;
    EXPECT_NE(On<eng::Text>(Child(Child(g.resultEndless.get(), 8), 1)), nullptr);
    for (int i : {0, 1, 2}) EXPECT_NE(On<eng::Image>(Child(g.listStarInGameplay.get(), i)), nullptr);

    // Nine level tiles: 0 button, 1 number, 2 three star images.
    const eng::GameObject* list = g.listButton.get();
    ASSERT_EQ(list->transform().childCount(), GameManager::kButtonsPerPage);
    for (int i = 0; i < GameManager::kButtonsPerPage; ++i) {
        const eng::GameObject* tile = Child(list, i);
        EXPECT_EQ(tile->name, "LevelButton" + std::to_string(i + 1));
        EXPECT_NE(On<eng::Button>(Child(tile, 0)), nullptr);
        EXPECT_NE(On<eng::Text>(Child(tile, 1)), nullptr);
        for (int k = 0; k < 3; ++k) EXPECT_NE(On<eng::Image>(Child(Child(tile, 2), k)), nullptr);
    }

    // The player: a dynamic body tagged "Player" whose children 2-4 take the worn colour.
    const eng::GameObject* player = rt.FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(On<eng::Rigidbody2D>(player), nullptr);
    EXPECT_EQ(On<eng::Rigidbody2D>(player)->bodyType, eng::Rigidbody2D::BodyType::Dynamic);
    for (int i : {2, 3, 4}) EXPECT_NE(On<eng::SpriteRenderer>(Child(player, i)), nullptr) << i;
    const auto* thrower = On<game::ThrowHook>(player);
    ASSERT_NE(thrower, nullptr);
    EXPECT_NE(On<game::RopeScript>(thrower->hook.get()), nullptr);

    // The camera: children 4 and 5 are the particle effects the player recolours.
    const eng::GameObject* camera = rt.FindWithTag("MainCamera");
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(On<game::MainCamera>(camera), nullptr);
    EXPECT_EQ(On<game::MainCamera>(camera)->target.get(), player);
    for (int i : {4, 5}) EXPECT_NE(On<eng::ParticleSystem>(Child(camera, i)), nullptr) << i;
}

TEST_F(SceneTest, EveryBackgroundFillsTheViewBeforeAndAfterTheZoom) {
    Load(game::kGameSceneName);
    const auto* bm = rt.FindComponent<game::BackgroundManager>();
    ASSERT_NE(bm, nullptr);
    ASSERT_NE(bm->backgroundMain.get(), nullptr);
    ASSERT_EQ(bm->listBackground.size(), 13u);
    ASSERT_EQ(bm->beforeScaleList.size(), 13u);
    ASSERT_EQ(bm->afterScaleList.size(), 13u);
    std::set<std::string> pictures;
    // The view of a 9:16 picture is 2 x size tall and 9/8 x size wide; the background sways and
    // trails the camera, so it must overhang the view by half a unit on every side.
    constexpr float kMargin = 0.5f;
    for (size_t i = 0; i < 13; ++i) {
        const eng::SpriteRenderer* sr = bm->listBackground[i].get();
        ASSERT_NE(sr, nullptr);
        pictures.insert(sr->sprite.asset);
        for (auto [scale, size] : {std::pair{bm->beforeScaleList[i], 3.f}, std::pair{bm->afterScaleList[i], 5.6f}}) {
            EXPECT_GE(sr->sprite.size.x * scale.x, size * 9.f / 8.f + 2.f * kMargin) << "background " << i;
            EXPECT_GE(sr->sprite.size.y * scale.y, size * 2.f + 2.f * kMargin) << "background " << i;
        }
    }
    EXPECT_EQ(pictures.size(), 13u);
}

// --- buttons ----------------------------------------------------------------------------------

TEST_F(SceneTest, EveryButtonHasAListenerAndAUniqueName) {
    Load(game::kGameSceneName);
    gm().canvasShop->SetActive(true);  // the shop binds its items' buttons as it is first shown
    std::map<std::string, int> names;
    rt.ForEachObject([&](const eng::GameObject& o) { ++names[o.name]; });
    int buttons = 0;
    rt.ForEachObject([&](const eng::GameObject& o) {
        const auto* b = o.GetComponent<eng::Button>();
        if (!b) return;
        ++buttons;
        EXPECT_GE(b->listenerCount(), 1) << o.path() << " calls nothing";
        // Level tiles and shop items are clicked by their tile's name; every other button by its own.
        const std::string& clickable = o.name == "Button" ? o.transform().parent()->name : o.name;
        EXPECT_EQ(names[clickable], 1) << clickable << " is not unique";
    });
    EXPECT_GE(buttons, 30);
}

TEST_F(SceneTest, MenuButtonsReachTheirHandlers) {
    store.SetString(game::keys::Tutorial, "OK");
    Load(game::kGameSceneName);
    Step(2);
    Click("ButtonClickPlay");
    EXPECT_TRUE(gm().canvasSelectionMode->activeSelf());
    Click("ButtonClickLevelMode");
    EXPECT_TRUE(gm().canvasLevelMode->activeSelf());
    EXPECT_FALSE(gm().canvasSelectionMode->activeSelf());
    Click("ButtonClickNextPage");
    EXPECT_EQ(gm().countPage, 2);
    Click("ButtonClickPreviousPage");
    Click("LevelButton1");
    EXPECT_EQ(gm().statusGame, Status::InGame);
    EXPECT_EQ(gm().textNameLevel->text, "Level 1");
}

TEST_F(SceneTest, LockedLevelTilesShowTheirNumberBesideThePadlock) {
    store.SetString(game::keys::Tutorial, "OK");
    Load(game::kGameSceneName);
    Step(2);
    Click("ButtonClickPlay");
    Click("ButtonClickLevelMode");
    Step();
    const eng::GameObject* list = gm().listButton.get();
    for (int i : {0, 1, 8}) {  // a fresh save: level 1 open, 2 to 9 locked
        SCOPED_TRACE("tile " + std::to_string(i + 1));
        const eng::GameObject* tile = Child(list, i);
        const bool locked = i > 0;
        EXPECT_EQ(On<eng::Button>(Child(tile, 0))->interactable, !locked);
        const auto* number = On<eng::Text>(Child(tile, 1));
        EXPECT_EQ(number->text, std::to_string(i + 1));
        EXPECT_EQ(number->color.a, 1.f) << "readable, locked or not";
        const eng::GameObject* lock = Child(tile, 3);
        ASSERT_EQ(lock->name, "Lock");
        EXPECT_EQ(lock->activeInHierarchy(), locked);
        // The padlock leaves the middle of the number free.
        float nx, ny, nw, nh, lx, ly, lw, lh;
        ASSERT_TRUE(number->ScreenRect(nx, ny, nw, nh));
        ASSERT_TRUE(On<eng::Image>(lock)->ScreenRect(lx, ly, lw, lh));
        const float cx = nx + nw / 2.f, cy = ny + nh / 2.f;
        EXPECT_FALSE(cx >= lx && cx <= lx + lw && cy >= ly && cy <= ly + lh);
    }
}

// --- the opening and the long-lived managers ----------------------------------------------------

TEST_F(SceneTest, TheMenuOpensWithThePlayerOnItsOpeningRope) {
    Load(game::kGameSceneName);
    Step();
    EXPECT_EQ(gm().statusGame, Status::Start);
    ASSERT_NE(game::ThrowHook::Instance, nullptr);
    EXPECT_EQ(game::ThrowHook::Instance->count, 1);
    EXPECT_FLOAT_EQ(eng::Camera::main()->orthographicSize, 3.f);
}

// --- the course in the built scenes -----------------------------------------------------------
// What the generator and the continue rely on, and the autoplayer playing whole runs through
// them (a level won at its finish line, an endless run ended on a trap and replayed, the tutorial
// completed), as the demo and soak driver does.

class CourseScene : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        eng::Random::Seed(3);
    }
    // Frames until `done` holds, at most `limit`; whether it came.
    template <class F>
    bool StepUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
    // Added after the input system here: its taps count one frame later than in the app.
    void Autoplay() { rt.AddSubsystem(&bot); }
    game::Autoplayer bot;
    static game::ThrowHook* Player() { return game::ThrowHook::Instance; }
};

TEST_F(CourseScene, EveryLethalObjectHangsFromASegmentOrFromNothing) {
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    const game::DynamicMap* map = game::DynamicMap::Instance;
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->mainTrap1.get(), nullptr);
    ASSERT_NE(map->endGameObject.get(), nullptr);
    ASSERT_EQ(map->listDestroy.size(), 1u);
    EXPECT_EQ(map->listDestroy[0].get(), map->firstMainTrap.get());

    // The segments (the first and the template) have lethal children 0 and 1; the bounds are
    // roots whose names make them ride with the player.
    for (const eng::GameObject* segment : {map->firstMainTrap.get(), map->mainTrap1.get()}) {
        SCOPED_TRACE(segment->name);
        for (int i : {0, 1}) EXPECT_NE(segment->transform().GetChild(i)->GetComponent<game::DeathObject>(), nullptr);
    }
    const GameManager& gm = *GameManager::Instance;
    for (const auto* bound : {&gm.deathObject1, &gm.deathObject2}) {
        ASSERT_NE(bound->get(), nullptr);
        EXPECT_EQ((*bound)->transform().parent(), nullptr);
        EXPECT_NE((*bound)->name.find(game::DeathObject::kFollowerName), std::string::npos);
        EXPECT_NE((*bound)->GetComponent<game::DeathObject>(), nullptr);
    }
    int lethal = 0;
    auto check = [&](const eng::GameObject& o) {
        if (!o.GetComponent<game::DeathObject>()) return;
        ++lethal;
        const eng::GameObject* parent = o.transform().parent();
        EXPECT_TRUE(!parent || parent == map->firstMainTrap.get() || parent == map->mainTrap1.get()) << o.path();
    };
    rt.ForEachObject(check);
    for (const eng::GameObject* root : {map->mainTrap1.get()})
        for (int i = 0; i < root->transform().childCount(); ++i) check(*root->transform().GetChild(i));
    EXPECT_EQ(lethal, 6);  // two bounds, two parts of the first segment, two of the template
}

TEST_F(CourseScene, TheCourseIsHiddenInTheMenuAndShownInARun) {
    game::prefs::SetString(game::keys::Tutorial, "OK");
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    Step(3);
    const game::DynamicMap* map = game::DynamicMap::Instance;
    EXPECT_FALSE(map->gameObject().activeSelf());
    EXPECT_FALSE(map->firstMainTrap->activeSelf());
    GameManager::Instance->ButtonClickEndlessMode();
    Step(2);
    EXPECT_TRUE(map->gameObject().activeSelf());
    EXPECT_TRUE(map->firstMainTrap->activeSelf());
}

TEST_F(CourseScene, AutoplayWinsLevelOneAtTheFinishLineThenGoesOn) {
    game::prefs::SetString(game::keys::Tutorial, "OK");
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    Autoplay();
    Step(3);
    GameManager::Instance->ButtonClickChooseLevel(1);
    ASSERT_TRUE(StepUntil([] { return Player() && (Player()->isFinish || Player()->isDeath); }, 3600));
    EXPECT_TRUE(Player()->isFinish) << "died at " << Player()->distance << " M";
    EXPECT_GT(Player()->distance, 20);
    EXPECT_TRUE(GameManager::Instance->canvasResult->activeSelf());
    // The autoplayer moves on to the next level after a look at the panel.
    ASSERT_TRUE(StepUntil([] { return GameManager::Instance && GameManager::Instance->textNameLevel &&
                                      GameManager::Instance->textNameLevel->text == "Level 2"; },
                          300));
}

TEST_F(CourseScene, AnEndlessRunEndsOnTheCourseAndAutoplayReplaysIt) {
    game::prefs::SetString(game::keys::Tutorial, "OK");
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    Autoplay();
    // Left in the menu, it starts an endless run; the course grows ahead and sinks.
    ASSERT_TRUE(StepUntil([] { return GameManager::Instance->statusGame == GameManager::StatusGame::InGame; }, 300));
    ASSERT_TRUE(StepUntil([] { return Player()->isDeath; }, 60 * 600));
    EXPECT_NE(Player()->gameObjectDeath.get(), nullptr);
    EXPECT_TRUE(GameManager::Instance->canvasResult->activeSelf());
    const int died = Player()->distance;
    EXPECT_GT(died, 10);
    EXPECT_GT(game::DynamicMap::Instance->listDestroy.size(), 1u);
    // Replayed: a fresh scene, a fresh run going.
    const eng::Ref<GameManager> before(GameManager::Instance);
    ASSERT_TRUE(StepUntil([&] { return !before; }, 300));
    ASSERT_TRUE(StepUntil([] { return Player() && !Player()->isDeath && Player()->distance > 3; }, 600));
}

// The planner sees every shape the course's lethal parts may have: the segment's circles and a
// box hazard added to it (a new kind of segment needs nothing more for the autoplayer to avoid it).
TEST_F(CourseScene, AutoplaySeesLethalCirclesAndBoxes) {
    game::prefs::SetString(game::keys::Tutorial, "OK");
    ASSERT_TRUE(rt.LoadSceneNow(game::kGameSceneName));
    Step(3);
    GameManager::Instance->ButtonClickEndlessMode();
    Step(2);
    eng::GameObject& segment = *game::DynamicMap::Instance->firstMainTrap;
    eng::GameObject& bar = rt.CreateObject("Bar", &segment);  // 1 × 0.4, low in the gap
    bar.transform().SetLocalPosition({0.f, -1.2f, 0.f});
    bar.AddComponent<eng::BoxCollider2D>().size = {1.f, 0.4f};
    bar.AddComponent<game::DeathObject>();
    const eng::Vec2 c = segment.transform().position().xy();
    const float saw = segment.transform().GetChild(0)->transform().position().y;
    struct Case {
        const char* what;
        eng::Vec2 at;
        bool free;
    };
    const Case cases[] = {
        {"the upper saw", {c.x, saw}, false},
        {"the box", {c.x, c.y - 1.2f}, false},
        {"just beside the box", {c.x + 0.6f, c.y - 1.2f}, false},  // within the body's radius
        {"the gap above the box", {c.x, c.y + 0.5f}, true},
    };
    for (const Case& k : cases) EXPECT_EQ(bot.RoomAt(rt, k.at) > 0.f, k.free) << k.what;
}

TEST_F(CourseScene, AutoplayCompletesTheTutorialAndReturnsToTheMenu) {
    ASSERT_TRUE(rt.LoadSceneNow(game::kTutorialSceneName));
    Autoplay();
    ASSERT_TRUE(StepUntil([] { return game::prefs::GetString(game::keys::Tutorial) == "OK"; }, 60 * 30));
    EXPECT_TRUE(GameManager::Instance->canvasFinishTutorial->activeSelf());
    EXPECT_EQ(GameManager::Instance->statusTutorial, GameManager::StatusTutorial::Step3);
    ASSERT_TRUE(StepUntil([&] { return rt.activeSceneName() == game::kGameSceneName; }, 300));
}

}  // namespace
