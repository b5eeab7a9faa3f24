// The end of a run: the death processing, the level win, the continue and the respawn, on the
// player scene with the game's own result panel. Deaths are made as a lethal contact makes them:
// isDeath and gameObjectDeath set, the result canvas shown.
#include <gtest/gtest.h>

#include <limits>

#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/course/dynamic_map.h"
#include "game/scenes/panels.h"
#include "player_fixture.h"

namespace game::testing {
namespace {

// Builds the result panel with panels::BuildResult in the scene's own runtime and hands its
// objects to gm, so the thrower's code for deaths and wins writes into real texts and images,
// which the helpers read back by child index. A typical test stores its prefs, ends the run with
// Die() or ShowFinshGameCanvas(), may then call gm's button handlers or NewSpawn(), and checks
// panels, flags and stored keys. A tap is what resumes a respawned run.
class RunEnd : public PlayerScene {
protected:
    RunEnd() {
        // The refusal clip needs a name of its own, because RefusedClickPlayed recognises it by
        // comparing clips.
        sound->clickWrong = {"click_wrong"};
        const panels::Result r = panels::BuildResult(rt, *gm);
        gm->canvasResult = r.canvas;
        gm->resultLelvel = r.level;
        gm->resultEndless = r.endless;
        gm->resultContinues = r.continues;
        gm->typeTitleText = r.typeTitle;
        gm->mainTitleText = r.mainTitle;
        gm->continueGO = r.continueGO;
        gm->nextLevelGO = r.nextLevelGO;
        gm->tradeDiamond = panels::BuildDiamondNotice(rt);
        gm->normalStar = {"star_full"};
        gm->emtpyStar = {"star_empty"};
        // Starts hidden, so finding it active later shows that the respawn turned it on.
        thrower->resumeHint = rt.CreateObject("resumeHint");
        thrower->resumeHint->SetActive(false);

        // A trap segment as the course makes them: the lethal parts are its children 0 and 1.
        trap = &rt.CreateObject("Trap");
        // The respawn tests expect the player at exactly this position, (6, 1), which is the
        // parent's place and not that of the saw 2.5 above it.
        trap->transform().SetPosition({6.f, 1.f, 0.f});
        saw = &rt.CreateObject("TopTrap", trap);
        saw->transform().SetLocalPosition({0.f, 2.5f, 0.f});
        rt.CreateObject("BottomTrap", trap);
        // Created without a parent, so there is no segment around it to respawn in. That is the
        // difference between a death on the bound and one on the saw.
        bound = &rt.CreateObject("deathObject1");
        bound->transform().SetPosition({0.f, -4.6f, 0.f});
    }
    // Instance is static and outlives the fixture, while the map it may point to lives in this
    // fixture's runtime. Left set, it would dangle into the next test, and the test without a
    // course relies on finding it null.
    ~RunEnd() override { DynamicMap::Instance = nullptr; }

    // A lethal contact with `killer` at the player's place, then the frame that processes it.
    void Die(eng::GameObject& killer) {
        // All of this has to be in place before the frame runs, since the processing happens
        // inside that one frame. Tests can read the results as soon as Die returns.
        thrower->isDeath = true;
        thrower->gameObjectDeath = killer;
        gm->canvasResult->SetActive(true);
        Frames(1);
    }
    // The index follows the order in which the panel was built, so inserting a child into a panel
    // shifts the numbers used throughout these tests.
    static eng::Text& TextAt(eng::GameObject* panel, int child) {
        return *panel->transform().GetChild(child)->GetComponent<eng::Text>();
    }
    // Child 7 of the level panel holds the stars, and they are read as its children 1 to 3, not 0
    // to 2.
    std::string LevelStar(int k) const {
        return gm->resultLelvel->transform().GetChild(7)->transform().GetChild(k)->GetComponent<eng::Image>()->sprite.asset;
    }
    std::string EndlessMessage() const {
        return TextAt(gm->resultEndless->transform().GetChild(8), 1).text;
    }
    // The button sits on a child of continueGO, so the two states are separate: continueGO can be
    // active while its button is not interactable. The tests check both.
    eng::Button& ContinueButton() const {
        return *gm->continueGO->transform().GetChild(0)->GetComponent<eng::Button>();
    }
    // Folds visibility and text into one string, so a single comparison fails both for a wrong
    // amount and for a notice that is not shown.
    std::string TradeShown() const {
        if (!gm->tradeDiamond->activeSelf()) return "(hidden)";
        return TextAt(gm->tradeDiamond.get(), 1).text;
    }
    // Reading also clears the clip, so a second call reports only what was played since the first.
    // Without that, the clip of an earlier death would pass for a later refusal.
    bool RefusedClickPlayed() {
        const bool played = clicks->clip == sound->clickWrong;
        clicks->clip = {};
        return played;
    }
    static int Stored(std::string_view key) { return prefs::GetInt(key); }
    // Looks for the key itself instead of its value, because a key written as 0 and a key that was
    // not written would look alike through Stored.
    bool Has(std::string_view key) const {
        for (const auto& [k, v] : store.Snapshot())
            if (k == key) return true;
        return false;
    }

    // Plain pointers to objects the runtime owns. A respawn after a trap death destroys the trap,
    // so a test that looks at it afterwards takes an eng::Ref first.
    eng::GameObject* trap = nullptr;
    eng::GameObject* saw = nullptr;
    eng::GameObject* bound = nullptr;
};

// --- the death processing ----------------------------------------------------------------------

// A hand-edited save may hold any int: banking a run and winning the last level stay defined.
TEST_F(RunEnd, ExtremeStoredNumbersBankAndWinWithoutOverflow) {
    prefs::SetInt(keys::Endless, 0);
    // Two below the limit with 7 diamonds to bank: the plain sum would pass the int range by 5, so
    // the purse has to stop at the maximum.
    prefs::SetInt(keys::TotalDiamonds, std::numeric_limits<int>::max() - 2);
    thrower->diamonds = 7;
    Die(*saw);
    EXPECT_EQ(Stored(keys::TotalDiamonds), std::numeric_limits<int>::max());

    // The level to open after this one would be max + 1, which an int cannot hold. The win must
    // still finish and store at least one star for the level itself.
    prefs::SetInt(keys::LevelReplay, std::numeric_limits<int>::max());
    thrower->ShowFinshGameCanvas(true);
    EXPECT_TRUE(thrower->isFinish);
    EXPECT_GT(Stored(keys::Star(std::numeric_limits<int>::max())), 0);
}

TEST_F(RunEnd, ADeathBanksTheDiamondsShowsTheChangeAndIsProcessedOnce) {
    prefs::SetInt(keys::Endless, 0);
    prefs::SetInt(keys::TotalDiamonds, 40);
    thrower->diamonds = 7;
    playerObj->transform().SetPosition({2.f, -1.f, 0.f});
    Die(*saw);
    // No button was pressed here, so the refusal clip comes from the death processing. Tests that
    // look for a refused purchase must clear it first.
    EXPECT_TRUE(RefusedClickPlayed());
    EXPECT_EQ(Stored(keys::TotalDiamonds), 47);
    EXPECT_EQ(TradeShown(), "+7");
    EXPECT_EQ(thrower->countDeath, 1);
    // onceTime is the latch: true means a death may still be processed, and the processing sets it
    // to false.
    EXPECT_FALSE(thrower->onceTime);
    EXPECT_EQ(thrower->positionDeath, (eng::Vec3{2.f, -1.f, 0.f}));
    EXPECT_TRUE(gm->continueGO->activeSelf());
    EXPECT_FALSE(gm->nextLevelGO->activeSelf());
    EXPECT_TRUE(ContinueButton().interactable);

    // isDeath stays true over these frames, so without the latch the 7 diamonds would be banked
    // again on every one of them.
    Frames(30);
    EXPECT_EQ(Stored(keys::TotalDiamonds), 47);
    EXPECT_EQ(thrower->countDeath, 1);
    Frames(160);  // 3 s of game time after the death
    EXPECT_EQ(TradeShown(), "(hidden)");
}

TEST_F(RunEnd, EndlessRecordsAreStoredOnlyWhenStrictlyBeatenAndTheOldBestStaysInThePanel) {
    struct Case {
        const char* name;
        int bestDistance, bestDiamonds, distance, diamonds;
        const char* message;
        int storedDistance, storedDiamonds;
    };
    // Distance and diamonds are compared separately. In the last row 50 m does not beat 120, so
    // the distance record stays, while 10 diamonds beat 9 and are stored; one beaten record is
    // enough for the message.
    const Case cases[] = {
        {"equal distance", 120, 9, 120, 3, "good luck!", 120, 9},
        {"one more metre", 120, 9, 121, 3, "new record!", 121, 9},
        {"diamonds only", 120, 9, 50, 10, "new record!", 120, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The value 0 selects endless mode and 1 selects level mode, the reverse of what the key's
        // name suggests.
        prefs::SetInt(keys::Endless, 0);
        prefs::SetInt(keys::BestDistance, c.bestDistance);
        prefs::SetInt(keys::BestDiamonds, c.bestDiamonds);
        // The rows share one scene, so the state left by the previous death is undone by hand.
        // With onceTime still false the next death would be passed over.
        thrower->isDeath = false;
        thrower->onceTime = true;
        thrower->countDeath = 0;
        thrower->diamonds = c.diamonds;
        // The extra half metre keeps the position away from a whole number: 120.5 truncates to 120
        // even if float arithmetic is slightly off, where an exact 120 could come out as 119.
        playerObj->transform().SetPosition(thrower->firstPositionPlayer + eng::Vec3{static_cast<float>(c.distance) + 0.5f, 0.f, 0.f});
        Frames(1);  // alive: the distance is measured
        ASSERT_EQ(thrower->distance, c.distance);
        Die(*saw);
        eng::GameObject* panel = gm->resultEndless.get();
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_FALSE(gm->resultLelvel->activeSelf());
        EXPECT_EQ(gm->typeTitleText->text, "Endless mode");
        EXPECT_EQ(gm->mainTitleText->text, "Finish!");
        // Children 1 and 2 show the best from before this run, even though the store may already
        // hold the new one. For 121 m against 120, child 1 reads 120M, child 4 reads 121M and the
        // stored record is 121.
        EXPECT_EQ(TextAt(panel, 1).text, std::to_string(c.bestDistance) + "M");
        EXPECT_EQ(TextAt(panel, 2).text, std::to_string(c.bestDiamonds));
        EXPECT_EQ(TextAt(panel, 4).text, std::to_string(c.distance) + "M");
        EXPECT_EQ(TextAt(panel, 6).text, std::to_string(c.diamonds));
        EXPECT_EQ(EndlessMessage(), c.message);
        EXPECT_EQ(Stored(keys::BestDistance), c.storedDistance);
        EXPECT_EQ(Stored(keys::BestDiamonds), c.storedDiamonds);
    }
}

TEST(EndlessRecords, OnlyBeatenRecordsAreReportedAsStored) {
    // Declared before the runtime, so it is destroyed after it: the runtime is handed a pointer to
    // this store.
    eng::Store store;
    eng::Runtime rt;
    // prefs takes no store argument and works on the one set here, so this has to come before the
    // first SetInt.
    rt.SetStore(&store);
    using R = ThrowHook::ScoreReport;
    prefs::SetInt(keys::BestDistance, 120);
    prefs::SetInt(keys::BestDiamonds, 9);
    // Equal values are not a record, so nothing is reported for either.
    EXPECT_TRUE(ThrowHook::StoreEndlessRecords(120, 9).empty());

    // 100 m is below 120 and gives no report, while 10 diamonds beat 9. The call also stores the
    // 10, which the next call is measured against.
    const std::vector<R> coins = ThrowHook::StoreEndlessRecords(100, 10);
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0].leaderboardId, "leaderboard_best_coins");
    EXPECT_EQ(coins[0].score, 10);

    // Compared with 120 and the 10 stored just above, both are beaten. The distance report comes
    // first in the list.
    const std::vector<R> both = ThrowHook::StoreEndlessRecords(121, 11);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].leaderboardId, "leaderboard_best_distance");
    EXPECT_EQ(both[0].score, 121);
    EXPECT_EQ(both[1].leaderboardId, "leaderboard_best_coins");
    EXPECT_EQ(both[1].score, 11);
}

TEST_F(RunEnd, ALostLevelShowsItsStarsAndStoresNothing) {
    prefs::SetInt(keys::Endless, 1);
    prefs::SetInt(keys::LevelReplay, 3);
    // With a target of 25, two stars start at 17 diamonds and three at 25, so 18 lights two and
    // leaves the third empty.
    gm->targetDiamondsInLevel = 25;
    thrower->diamonds = 18;
    Die(*saw);
    EXPECT_EQ(gm->typeTitleText->text, "Level mode");
    EXPECT_EQ(gm->mainTitleText->text, "lose");
    EXPECT_TRUE(gm->resultLelvel->activeSelf());
    EXPECT_FALSE(gm->resultEndless->activeSelf());
    EXPECT_EQ(TextAt(gm->resultLelvel.get(), 1).text, "25");
    // The player has not moved from the start, so the distance is 0.
    EXPECT_EQ(TextAt(gm->resultLelvel.get(), 3).text, "0M");
    EXPECT_EQ(TextAt(gm->resultLelvel.get(), 5).text, "18");
    EXPECT_EQ(LevelStar(1), "star_full");
    EXPECT_EQ(LevelStar(2), "star_full");
    EXPECT_EQ(LevelStar(3), "star_empty");
    // A lost level must leave no star for itself, must not open level 4 and must not touch the
    // endless record. The purse is not part of this check.
    EXPECT_FALSE(Has(keys::Star(3)));
    EXPECT_FALSE(Has(keys::Level(4)));
    EXPECT_FALSE(Has(keys::BestDistance));
}

// --- the level win -------------------------------------------------------------------------------

TEST_F(RunEnd, AWinStoresTheBestStarsOpensTheNextLevelAndNamesItsAchievement) {
    struct Case {
        int level, storedStars, diamonds, starsAfter;
        const char* achievement;
    };
    // Target 10: 0-6 diamonds one star, 7-9 two, 10 three.
    const Case cases[] = {
        {5, 2, 3, 2, "achievement_level_5"},  // one star never lowers two
        {6, 0, 10, 3, ""},
        {1, 0, 7, 2, "achievement_level_1"},
        {80, 3, 0, 3, "achievement_level_80"},
        {81, 0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        prefs::SetInt(keys::LevelReplay, c.level);
        prefs::SetInt(keys::Star(c.level), c.storedStars);
        gm->targetDiamondsInLevel = 10;
        // A finish while isFinish is still set writes nothing, so without this reset only the
        // first row would store its results.
        thrower->isFinish = false;
        thrower->isDeath = false;
        thrower->diamonds = c.diamonds;
        thrower->ShowFinshGameCanvas(true);
        EXPECT_TRUE(thrower->isFinish);
        // A win stops the run through the same flag as a death; isFinish is what tells the two
        // apart.
        EXPECT_TRUE(thrower->isDeath);
        EXPECT_EQ(Stored(keys::Star(c.level)), c.starsAfter);
        EXPECT_EQ(Stored(keys::Level(c.level + 1)), 1);
        EXPECT_EQ(ThrowHook::AchievementForLevel(c.level), c.achievement);
        EXPECT_EQ(gm->mainTitleText->text, "win");
        // The buttons are the reverse of those after a death: the next level is offered and the
        // continue is not.
        EXPECT_TRUE(gm->nextLevelGO->activeSelf());
        EXPECT_FALSE(gm->continueGO->activeSelf());
    }
    for (int level : {0, 2, 11, 15, 90, 100}) EXPECT_EQ(ThrowHook::AchievementForLevel(level), "") << level;
}

TEST_F(RunEnd, AFinishIsNeverFollowedByADeathProcessingAndASecondFinishWritesNothing) {
    prefs::SetInt(keys::Endless, 1);
    prefs::SetInt(keys::LevelReplay, 4);
    prefs::SetInt(keys::TotalDiamonds, 100);
    gm->targetDiamondsInLevel = 10;
    thrower->diamonds = 10;
    thrower->ShowFinshGameCanvas(true);
    Frames(1);
    // The win has already set isDeath, so with a killer set as well the flags look like those of a
    // lethal contact. onceTime staying true and countDeath staying 0 show that no death was
    // processed.
    thrower->gameObjectDeath = *saw;  // a lethal contact after the finish
    Frames(2);
    EXPECT_TRUE(thrower->onceTime);
    EXPECT_EQ(thrower->countDeath, 0);
    // The 10 diamonds of the run are not in the purse either: neither the win nor the late contact
    // banks them here.
    EXPECT_EQ(Stored(keys::TotalDiamonds), 100);
    EXPECT_EQ(gm->mainTitleText->text, "win");

    // Switching to level 7 makes a write by the second call visible, since it would land on keys
    // the first call had no reason to touch.
    prefs::SetInt(keys::LevelReplay, 7);
    thrower->ShowFinshGameCanvas(true);
    EXPECT_FALSE(Has(keys::Level(8)));
    EXPECT_FALSE(Has(keys::Star(7)));
}

TEST_F(RunEnd, AWinWithoutStoringStoresNothingButStopsTheRun) {
    prefs::SetInt(keys::LevelReplay, 2);
    // The argument decides only about storing: with false the run still stops, but neither the
    // star of level 2 nor the opening of level 3 is written.
    thrower->ShowFinshGameCanvas(false);
    EXPECT_TRUE(thrower->isDeath);
    EXPECT_FALSE(Has(keys::Star(2)));
    EXPECT_FALSE(Has(keys::Level(3)));
}

// --- the respawn ---------------------------------------------------------------------------------

TEST_F(RunEnd, NewSpawnWithTwoHooksOutLeavesOnlyTheFreshHookAtTheTrapWhichGoes) {
    Tap({-1.f, 3.f});
    Tap({1.f, 3.f});
    Settle();
    ASSERT_EQ(thrower->count, 2);
    Die(*saw);
    // Called directly, so the respawn is tested without the purse and the offer that lead to it
    // through the continue.
    thrower->NewSpawn();
    EXPECT_TRUE(thrower->isContinue);
    // Respawned but not resumed: isDeath and isContinue are true together until the next press.
    EXPECT_TRUE(thrower->isDeath);
    // Both thrown hooks are gone from the count at once, and the 1 is the hook made by the
    // respawn.
    EXPECT_EQ(thrower->count, 1);
    EXPECT_EQ(PlayerAt(), (eng::Vec2{6.f, 1.f}));
    ASSERT_NE(thrower->curHook.get(), nullptr);
    // The fresh hook goes up and to the left of the new place: (6, 1) plus (-0.75, 1.5) gives
    // (5.25, 2.5).
    EXPECT_EQ(thrower->curHook->GetComponent<RopeScript>()->destiny, (eng::Vec2{5.25f, 2.5f}));
    // Taken while the trap still exists. The ref turns null when its object is destroyed, where
    // the plain pointer would go on pointing at freed memory.
    eng::Ref<eng::GameObject> trapRef(*trap);
    Frames(1);
    EXPECT_EQ(trapRef.get(), nullptr);
    EXPECT_EQ(HooksInScene(), 1);
    // isDeath is still true while the run waits, yet the same death is not counted a second time.
    EXPECT_EQ(thrower->countDeath, 1);
}

TEST_F(RunEnd, AfterARespawnTheRunWaitsWithItsHintUntilThePressThatAlsoThrows) {
    prefs::SetInt(keys::Endless, 0);
    Die(*saw);
    thrower->NewSpawn();
    // No press arrives in these frames, so time alone must not resume the run.
    Frames(60);
    EXPECT_TRUE(thrower->isDeath);
    EXPECT_TRUE(thrower->resumeHint->activeSelf());
    EXPECT_FALSE(ClickPlayed());
    EXPECT_EQ(thrower->count, 1);

    // The press is not released, so the checks below show that resuming and throwing both happen
    // on the press itself.
    Down({7.f, 4.f});
    EXPECT_FALSE(thrower->isDeath);
    EXPECT_FALSE(thrower->isContinue);
    EXPECT_FALSE(thrower->resumeHint->activeSelf());
    EXPECT_TRUE(ClickPlayed());
    // One hook from the respawn and one from this press.
    EXPECT_EQ(thrower->count, 2);
}

TEST_F(RunEnd, RemoveFirstRopeDropsTheOlderOfTwoHooksAndNothingWithOne) {
    Tap({-1.f, 3.f});
    Settle();
    // The hook the player hangs on is the only one, so the call leaves it alone.
    thrower->RemoveFirstRope();
    Frames(1);
    EXPECT_EQ(thrower->count, 1);
    EXPECT_EQ(HooksInScene(), 1);

    // Kept for comparing addresses only. The object is destroyed below, so it must not be
    // dereferenced after that.
    eng::GameObject* older = thrower->listCircle[0].get();
    Tap({1.f, 3.f});
    Settle();
    thrower->RemoveFirstRope();
    // Count and list change within the call, while the object is counted out of the scene only
    // after the next frame, hence the separate check below.
    EXPECT_EQ(thrower->count, 1);
    ASSERT_EQ(thrower->listCircle.size(), 1u);
    EXPECT_NE(thrower->listCircle[0].get(), older);
    Frames(1);
    EXPECT_EQ(HooksInScene(), 1);
}

// A bound (the lethal floor) has no trap: the player comes back in the gap of the nearest segment
// ahead, and nothing is removed.
TEST_F(RunEnd, ADeathOnABoundRespawnsInTheNearestSegmentAheadAndRemovesNothing) {
    auto& map = rt.CreateObject("DynamicMap").AddComponent<DynamicMap>();
    DynamicMap::Instance = &map;
    eng::GameObject& behind = rt.CreateObject("SegmentBehind");
    behind.transform().SetPosition({-3.f, 0.5f, 0.f});
    eng::GameObject& far = rt.CreateObject("SegmentFar");
    far.transform().SetPosition({12.f, -0.5f, 0.f});
    // The segments lie at x -3, 6 and 12. From x 4 the first is behind, and of the two ahead the
    // one at 6 is nearer.
    map.listDestroy = {behind, *trap, far};

    playerObj->transform().SetPosition({4.f, -4.4f, 0.f});
    Die(*bound);
    thrower->NewSpawn();
    EXPECT_EQ(PlayerAt(), (eng::Vec2{6.f, 1.f}));  // the trap segment at x 6
    Frames(2);
    // Only a trap is removed by a respawn. The bound has to survive, as later deaths can happen on
    // it again.
    EXPECT_NE(eng::Ref<eng::GameObject>(*bound).get(), nullptr);
    EXPECT_EQ(rt.Find("Trap"), trap);
    EXPECT_EQ(thrower->count, 1);
    EXPECT_TRUE(thrower->isDeath);
    EXPECT_TRUE(thrower->resumeHint->activeSelf());

    // A lethal part whose parent is no segment is no trap either.
    eng::GameObject& scenery = rt.CreateObject("Scenery");
    eng::GameObject& spike = rt.CreateObject("Spike", &scenery);
    thrower->isDeath = thrower->isContinue = false;  // resumed, and the respawn's rope let go
    thrower->onceTime = true;
    for (auto& h : thrower->listCircle) rt.Destroy(*h.get());
    thrower->count = 0;
    Frames(1);
    playerObj->transform().SetPosition({20.f, 0.f, 0.f});  // past every segment: the newest
    // Having a parent is not enough to count as a trap: Scenery must be neither the place of the
    // respawn nor removed. With no segment ahead of x 20, the player goes to the last one, at (12,
    // -0.5).
    Die(spike);
    thrower->NewSpawn();
    EXPECT_EQ(PlayerAt(), (eng::Vec2{12.f, -0.5f}));
    Frames(1);
    EXPECT_EQ(rt.Find("Scenery"), &scenery);
}

TEST_F(RunEnd, ADeathOnABoundWithoutACourseRespawnsAtTheStartHeight) {
    playerObj->transform().SetPosition({3.f, -4.4f, 0.f});
    Die(*bound);
    thrower->NewSpawn();
    // With no segments to choose from, x is kept and only the height changes. Keeping y as well
    // would put the player back at the floor that killed him.
    EXPECT_EQ(PlayerAt(), (eng::Vec2{3.f, thrower->firstPositionPlayer.y}));
    Frames(1);
    EXPECT_EQ(rt.Find("deathObject1"), bound);
}

// --- the continue --------------------------------------------------------------------------------

TEST_F(RunEnd, TheContinueCostsExactly200AndIsRefusedBelow) {
    // Endless mode first, then level mode, in one scene; only the result panel that comes back
    // differs between them.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        prefs::SetInt(keys::Endless, mode);
        thrower->isDeath = false;
        thrower->isContinue = false;
        thrower->onceTime = true;
        Die(*bound);  // the trap of a first continue would be gone by the second
        // This step costs nothing: it swaps the result for the offer and spends the continue
        // button. The handler is called directly, so the second pass does not depend on the button
        // still being interactable.
        gm->ButtonClickContinue();
        EXPECT_FALSE(ContinueButton().interactable);
        EXPECT_FALSE(gm->resultEndless->activeSelf());
        EXPECT_FALSE(gm->resultLelvel->activeSelf());
        EXPECT_TRUE(gm->resultContinues->activeSelf());

        prefs::SetInt(keys::TotalDiamonds, 199);
        // Called to discard the clip that the death itself played, so the check after the purchase
        // attempt can come only from the refusal.
        RefusedClickPlayed();
        gm->ButtonClickContinueDiamonds();
        EXPECT_TRUE(RefusedClickPlayed());
        EXPECT_EQ(Stored(keys::TotalDiamonds), 199);
        EXPECT_TRUE(gm->resultContinues->activeSelf());
        EXPECT_TRUE(gm->canvasResult->activeSelf());
        EXPECT_FALSE(thrower->isContinue);

        prefs::SetInt(keys::TotalDiamonds, 200);
        // Exactly 200 is enough and leaves 0; the 199 above was one short and changed nothing.
        gm->ButtonClickContinueDiamonds();
        EXPECT_EQ(Stored(keys::TotalDiamonds), 0);
        EXPECT_EQ(TradeShown(), "-200");
        EXPECT_FALSE(gm->resultContinues->activeSelf());
        EXPECT_FALSE(gm->canvasResult->activeSelf());
        // The mode's result panel is switched back on although the canvas above it is hidden, so
        // it is in place when the canvas is shown again.
        EXPECT_EQ(gm->resultLelvel->activeSelf(), mode == 1);
        EXPECT_EQ(gm->resultEndless->activeSelf(), mode == 0);
        EXPECT_TRUE(thrower->isContinue);
        EXPECT_TRUE(thrower->isDeath);
        Tap({0.f, 3.f});  // resume
    }
}

TEST_F(RunEnd, DecliningTheOfferGoesBackToTheResultWithTheContinueSpent) {
    prefs::SetInt(keys::Endless, 1);
    Die(*saw);
    gm->ButtonClickContinue();
    gm->ButtonClickDeclineContinue();
    EXPECT_FALSE(gm->resultContinues->activeSelf());
    EXPECT_TRUE(gm->resultLelvel->activeSelf());
    EXPECT_TRUE(gm->canvasResult->activeSelf());
    // Opening the offer is what spends the continue, so declining without paying does not give it
    // back.
    EXPECT_FALSE(ContinueButton().interactable);
}

// Death, continue, death: the second end shows its panel with no second continue, and every
// diamond reaches the purse once; the records compare the whole run.
TEST_F(RunEnd, ADeathAfterAContinueIsProcessedBanksOnlyTheNewDiamondsAndOffersNoSecondContinue) {
    prefs::SetInt(keys::Endless, 0);
    // The purse over the whole test: 300 + 5 banked at the first death is 305, less 200 for the
    // continue is 105, plus the 4 new diamonds is 109.
    prefs::SetInt(keys::TotalDiamonds, 300);
    prefs::SetInt(keys::BestDiamonds, 8);
    thrower->diamonds = 5;
    Die(*saw);
    EXPECT_EQ(Stored(keys::TotalDiamonds), 305);
    gm->ButtonClickContinue();
    gm->ButtonClickContinueDiamonds();
    EXPECT_EQ(Stored(keys::TotalDiamonds), 105);
    Tap({7.f, 4.f});
    ASSERT_FALSE(thrower->isDeath);
    // The latch is set again after the continue. Without it the second death would not be
    // processed.
    EXPECT_TRUE(thrower->onceTime);

    // The run's counter goes on from 5 to 9. The purse takes only the 4 not yet banked, while the
    // record compares all 9 with the stored 8.
    thrower->diamonds += 4;  // four more picked up
    // The saw's trap was removed by the respawn, so the second death needs another killer.
    Die(*bound);
    EXPECT_EQ(Stored(keys::TotalDiamonds), 109);
    EXPECT_EQ(TradeShown(), "+4");
    EXPECT_EQ(thrower->countDeath, 2);
    EXPECT_TRUE(gm->resultEndless->activeSelf());
    EXPECT_TRUE(gm->continueGO->activeSelf());
    EXPECT_FALSE(ContinueButton().interactable);
    EXPECT_EQ(TextAt(gm->resultEndless.get(), 6).text, "9");
    EXPECT_EQ(TextAt(gm->resultEndless.get(), 2).text, "8");  // the best the run set out to beat
    EXPECT_EQ(EndlessMessage(), "new record!");
    EXPECT_EQ(Stored(keys::BestDiamonds), 9);
}

}  // namespace
}  // namespace game::testing
