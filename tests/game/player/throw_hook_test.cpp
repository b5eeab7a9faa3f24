// The thrower's press rules (the flags that decide whether a press throws), its counters, texts
// and colours.
#include <gtest/gtest.h>

#include <climits>
#include <string_view>

#include "engine/ui/graphics.h"
#include "engine/ui/html_color.h"
#include "game/core/int_text.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "player_fixture.h"

namespace game::testing {
namespace {

using Presses = PlayerScene;

// Two hooks is the limit. A press beyond it is refused before the click sound as well as before
// the count, so the player hears nothing either.
TEST_F(Presses, TwoHooksOutThrowNothingAndPlayNoClick) {
    Tap({-1.f, 3.f});
    EXPECT_TRUE(ClickPlayed());
    Tap({1.f, 3.f});
    EXPECT_TRUE(ClickPlayed());
    Settle();
    ASSERT_EQ(thrower->count, 2);
    ASSERT_EQ(HooksInScene(), 2);

    // Below the player and away from both ropes, which run upwards, so the press is not a cut and
    // the limit alone stops it.
    Tap({0.f, -3.f});
    EXPECT_FALSE(ClickPlayed());
    EXPECT_EQ(thrower->count, 2);
    EXPECT_EQ(HooksInScene(), 2);
}

TEST_F(Presses, APressThatCutsARopeThrowsNothingAndTheNextPressAfterTheReleaseThrows) {
    Tap({0.f, 3.f});
    Settle();
    ASSERT_EQ(thrower->count, 1);
    // Called to discard the click of the first throw, so the silence expected below belongs to the
    // cutting press alone.
    ClickPlayed();

    // Pressed without a release, because the state between the two is what matters: the cut clears
    // isClick, which keeps this same press from throwing a new hook.
    Down({0.f, 1.5f});  // on the rope, halfway up
    EXPECT_EQ(thrower->count, 0);
    EXPECT_FALSE(thrower->isClick);
    EXPECT_FALSE(ClickPlayed());
    EXPECT_EQ(HooksInScene(), 0);  // the cut hook went at the end of the frame; none came
    // The release arms throwing again. Without it, isClick would stay false and the next press
    // would be ignored.
    Up();
    EXPECT_TRUE(thrower->isClick);

    Tap({2.f, 3.f});
    EXPECT_TRUE(ClickPlayed());
    EXPECT_EQ(thrower->count, 1);
    EXPECT_EQ(HooksInScene(), 1);
}

TEST_F(Presses, AfterTheOpeningHookOneThrowMakesTwoAndTheNextPressThrowsNothing) {
    // Made directly at an offset from the player, not by a press, yet it counts towards the limit
    // of two. That leaves room for one throw.
    thrower->CreateNodeAtPosition(playerObj->transform().position() + eng::Vec3{0.75f, 2.15f, 0.f});
    EXPECT_FALSE(ClickPlayed());  // the primitive plays nothing
    Settle();
    ASSERT_EQ(thrower->count, 1);

    Tap({-2.f, 2.f});
    EXPECT_TRUE(ClickPlayed());
    EXPECT_EQ(thrower->count, 2);
    Settle();

    Tap({2.f, -2.f});
    EXPECT_FALSE(ClickPlayed());
    EXPECT_EQ(thrower->count, 2);
    EXPECT_EQ(HooksInScene(), 2);
}

TEST_F(Presses, TheThrownHookFliesToThePressedWorldPoint) {
    // Camera and player move together, so the pressed point lies 2 right and 3 up from the view's
    // centre. A conversion that ignored the camera's position would send the hook to (2, 3)
    // instead of (12, -1).
    camera->transform().SetPosition({10.f, -4.f, -10.f});
    playerObj->transform().SetPosition({10.f, -4.f, 0.f});
    Tap({12.f, -1.f});
    Settle();
    ASSERT_NE(Hook(0), nullptr);
    EXPECT_NEAR(Hook(0)->destiny.x, 12.f, 1e-3f);
    EXPECT_NEAR(Hook(0)->destiny.y, -1.f, 1e-3f);
}

TEST_F(Presses, NothingIsThrownInTheMainMenuOrWhileTheRunIsStopped) {
    // The two stops are tried one after the other, each with the other flag clear, so each has to
    // block the press by itself.
    gm->isMainMenu = true;
    Tap({0.f, 3.f});
    gm->isMainMenu = false;
    // isContinue is left false here: a stopped run that was not respawned is not resumed by a
    // press.
    thrower->isDeath = true;
    Tap({0.f, 3.f});
    EXPECT_EQ(thrower->count, 0);
    EXPECT_FALSE(ClickPlayed());
}

TEST_F(Presses, TheResumeTapAfterARespawnAlsoThrows) {
    thrower->isDeath = true;
    // The one difference from the stopped run that ignores presses. With it set, a press clears
    // both flags and then goes on to throw, so no second tap is needed.
    thrower->isContinue = true;
    Tap({0.f, 3.f});
    EXPECT_FALSE(thrower->isDeath);
    EXPECT_FALSE(thrower->isContinue);
    EXPECT_EQ(thrower->count, 1);
    EXPECT_TRUE(ClickPlayed());
}

TEST_F(Presses, TheFirstThrowOfTheTutorialAdvancesToStep2Once) {
    gm->isTutorial = true;
    // Starting from a step other than Step2 makes the change visible.
    gm->statusTutorial = GameManager::StatusTutorial::Step3;  // as after a first cut
    Tap({0.f, 3.f});
    EXPECT_EQ(gm->statusTutorial, GameManager::StatusTutorial::Step2);
    // The latch of this step: once false, later throws leave the tutorial's status alone.
    EXPECT_FALSE(gm->onceTimeStep1);
    // Put back by hand, so a second advance would show. The next throw has to leave Step3
    // standing.
    gm->statusTutorial = GameManager::StatusTutorial::Step3;
    Tap({1.f, 3.f});
    EXPECT_EQ(gm->statusTutorial, GameManager::StatusTutorial::Step3);
}

TEST_F(Presses, SecondaryButtonDropsTheOldestHookAndDoesNothingWithNoneListed) {
    using eng::PointerButton;
    auto secondaryClick = [&] {
        input.QueueButton(PointerButton::Secondary, true, {});
        Frames(1);
        input.QueueButton(PointerButton::Secondary, false, {});
        Frames(1);
    };
    // With an empty list the count must stay at 0 and not drop to -1.
    secondaryClick();  // nothing thrown yet
    EXPECT_EQ(thrower->count, 0);

    // Both buttons in one frame: the throw counts its hook, which lists itself only when it
    // starts, next frame, so the secondary press finds an empty list.
    input.QueueButton(PointerButton::Primary, true, ScreenOf({-2.f, 3.f}));
    input.QueueButton(PointerButton::Secondary, true, {});
    Frames(1);
    // The hook is already counted but not yet listed, so in this frame the count and the list's
    // size differ.
    EXPECT_EQ(thrower->count, 1);
    input.QueueButton(PointerButton::Primary, false, ScreenOf({-2.f, 3.f}));
    input.QueueButton(PointerButton::Secondary, false, {});
    Frames(1);
    ASSERT_EQ(thrower->listCircle.size(), 1u);

    Tap({2.f, 3.f});
    ASSERT_EQ(thrower->listCircle.size(), 2u);
    // Hooks are listed in the order of their throws, so index 1 is the newer one and must be the
    // one left at index 0 after the drop.
    eng::GameObject* newer = thrower->listCircle[1].get();
    secondaryClick();
    EXPECT_EQ(thrower->count, 1);
    ASSERT_EQ(thrower->listCircle.size(), 1u);
    EXPECT_EQ(thrower->listCircle[0].get(), newer);
    EXPECT_EQ(HooksInScene(), 1);
}

// Both buttons in one frame, the primary one on a rope: the cut and the secondary drop each
// remove a hook once, so the count matches the hooks left.
TEST_F(Presses, ACutAndASecondaryPressInOneFrameRemoveEachHookOnce) {
    using eng::PointerButton;
    for (int hooks : {1, 2}) {
        SCOPED_TRACE(hooks);
        // The ref, unlike a plain pointer, can still be asked after the cut whether the hook
        // exists.
        const eng::Ref<eng::GameObject> older = Throw({0.f, 3.f});
        // Thrown well to the side, so its rope does not pass through the pressed point and the cut
        // can take only the older one.
        if (hooks == 2) Throw({3.f, 3.f});
        Settle();
        ASSERT_EQ(thrower->count, hooks);
        // On the older rope only, halfway up.
        input.QueueButton(PointerButton::Primary, true, ScreenOf({0.f, 1.5f}));
        // With one hook, the cut takes it and the secondary press must find nothing, or the count
        // would reach -1. With two, the cut takes the older and the secondary press the other. If
        // the cut hook still stood first in the list, it would be removed twice and the second
        // hook would stay.
        input.QueueButton(PointerButton::Secondary, true, {});
        Frames(1);
        EXPECT_FALSE(older);
        EXPECT_EQ(thrower->count, 0);
        EXPECT_EQ(HooksInScene(), 0);
        input.QueueButton(PointerButton::Primary, false, ScreenOf({0.f, 1.5f}));
        input.QueueButton(PointerButton::Secondary, false, {});
        Frames(1);
        EXPECT_TRUE(thrower->listCircle.empty());
    }
}

using Counters = PlayerScene;

TEST_F(Counters, DistanceIsTruncatedTowardZero) {
    eng::GameObject& textObj = rt.CreateObject("textDistance");
    gm->textDistance = textObj.AddComponent<eng::Text>();
    // Distance is measured from this stored start, not from the world's origin, so the offsets
    // below are added to it.
    const eng::Vec3 start = thrower->firstPositionPlayer;
    struct Case {
        float dx;
        int distance;
        const char* text;
    };
    // Truncation differs from rounding down for positions behind the start: -2.5 gives -2 and not
    // -3. From -0.5 the result is a plain 0, so the text has no minus sign.
    for (const Case c : {Case{-2.5f, -2, "-2M"}, Case{2.9f, 2, "2M"}, Case{-0.5f, 0, "0M"}, Case{57.f, 57, "57M"}}) {
        SCOPED_TRACE(c.text);
        playerObj->transform().SetPosition(start + eng::Vec3{c.dx, 0.f, 0.f});
        Frames(1);
        EXPECT_EQ(thrower->distance, c.distance);
        EXPECT_EQ(gm->textDistance->text, c.text);
    }
}

TEST(IntText, WritesAsToStringDoesAndKeepsAShortUnit) {
    struct Case {
        int value;
        std::string_view unit, text;
    };
    // The unit is cut after four characters, so "metres" leaves "metr". INT_MIN with a four-letter
    // unit is the longest text, 11 + 4 = 15 characters, and also the value whose sign cannot be
    // flipped within an int.
    for (const Case& c : {Case{0, "", "0"}, Case{-2, "M", "-2M"}, Case{57, "M", "57M"},
                          Case{INT_MAX, "M", "2147483647M"}, Case{INT_MIN, "Mmmm", "-2147483648Mmmm"},
                          Case{7, "metres", "7metr"}})
        EXPECT_EQ(IntText(c.value, c.unit).view(), c.text) << c.value;
}

TEST(StarRule, Table) {
    struct Case {
        int target, diamonds, stars;
    };
    // Both sides of each step are listed. The second star comes between 6 and 7 of 10 and between
    // 16 and 17 of 25, the third exactly at the target. More than the target adds nothing, and a
    // target of 0 is met with no diamonds, which gives three stars.
    const Case cases[] = {
        {10, 0, 1}, {10, 6, 1}, {10, 7, 2}, {10, 9, 2}, {10, 10, 3}, {10, 50, 3},
        {25, 16, 1}, {25, 17, 2}, {25, 24, 2}, {25, 25, 3},
        {0, 0, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrowHook::StarsFor(c.target, c.diamonds), c.stars) << c.target << " / " << c.diamonds;
}

TEST_F(Counters, LevelModeLightsTheStarsOfTheCurrentCountAndHidesTheBestDistance) {
    eng::GameObject& row = rt.CreateObject("listStarInGameplay");
    eng::Image* star[3];
    // The images are made in the order of the row's children, so star[0] is the first to light.
    for (int i = 0; i < 3; ++i) star[i] = &rt.CreateObject("star", &row).AddComponent<eng::Image>();
    eng::GameObject& best = rt.CreateObject("textBestDistance");
    gm->listStarInGameplay = row;
    gm->textBestDistance = best.AddComponent<eng::Text>();
    gm->normalStar = {"star_full"};
    gm->emtpyStar = {"star_empty"};
    gm->targetDiamondsInLevel = 10;
    prefs::SetInt(keys::Endless, 1);

    // 7 of 10 is the lowest count that earns two stars.
    thrower->diamonds = 7;
    Frames(1);
    EXPECT_TRUE(row.activeSelf());
    EXPECT_FALSE(best.activeSelf());
    EXPECT_EQ(star[0]->sprite.asset, "star_full");
    EXPECT_EQ(star[1]->sprite.asset, "star_full");
    EXPECT_EQ(star[2]->sprite.asset, "star_empty");

    // The mode changes in the running scene, so the display has to read it again and not settle it
    // once at the start: the row goes away and the record appears within one frame.
    prefs::SetInt(keys::Endless, 0);
    prefs::SetInt(keys::BestDistance, 57);
    Frames(1);
    EXPECT_FALSE(row.activeSelf());
    EXPECT_TRUE(best.activeSelf());
    EXPECT_EQ(gm->textBestDistance->text, "57M");
}

// The records are kept between frames: a kept value must follow every write (the script's
// set-int goes through the store's own write) and a change of the app's store.
TEST_F(Counters, HeadUpRecordsFollowEveryWriteAndAnotherStore) {
    eng::GameObject& purseObj = rt.CreateObject("textTotalDiamonds");
    gm->textTotalDiamonds = purseObj.AddComponent<eng::Text>();
    eng::GameObject& bestObj = rt.CreateObject("textBestDiamonds");
    gm->textBestDiamonds = bestObj.AddComponent<eng::Text>();
    prefs::SetInt(keys::Endless, 0);
    // Repeats 9 and then falls to 0, so an unchanged value, a smaller one and zero must all come
    // out right.
    for (int purse : {5, 9, 9, 0}) {
        prefs::SetInt(keys::TotalDiamonds, purse);
        Frames(1);
        EXPECT_EQ(gm->textTotalDiamonds->text, std::to_string(purse));
    }
    store.SetInt(keys::BestDiamonds, 12);  // a write of another key by the store itself
    Frames(1);
    EXPECT_EQ(gm->textBestDiamonds->text, "12");

    eng::Store other;
    // This store has a purse but no best diamonds, so the best must show 0 and not the 12 kept
    // from the first store.
    other.SetInt(keys::TotalDiamonds, 3);
    rt.SetStore(&other);
    Frames(1);
    EXPECT_EQ(gm->textTotalDiamonds->text, "3");
    EXPECT_EQ(gm->textBestDiamonds->text, "0");
    // Going back must show the first store's values again, 0 and 12. It also takes the runtime off
    // the local store, which is destroyed at the end of the test while the fixture's runtime lives
    // on.
    rt.SetStore(&store);
    Frames(1);
    EXPECT_EQ(gm->textTotalDiamonds->text, "0");
    EXPECT_EQ(gm->textBestDiamonds->text, "12");
}

using Colours = PlayerScene;

TEST_F(Colours, BodyTakesTheStoredColourAndStaysWhiteWhenItDoesNotParse) {
    gm->isMainMenu = true;  // the colour follows the shop in the menu too
    struct Case {
        const char* stored;
        eng::Color expected;
    };
    eng::Color cyan;
    // The parser is given the code with a leading #, while the stored codes are without it.
    ASSERT_TRUE(eng::TryParseHtmlString("#3BFFED", cyan));
    // A stored text of 16 MiB (it was parsed every frame) is no colour; the next code shows again.
    const std::string huge = "3BFFED" + std::string(16 << 20, 'F');
    // Valid and invalid texts alternate, so a text that does not parse has to turn the parts white
    // and not leave the previous cyan. The huge text starts with a valid code, so reading only its
    // first six characters would wrongly accept it.
    for (const Case& c : {Case{"3BFFED", cyan}, Case{"", eng::Color::White()}, Case{"zz12", eng::Color::White()},
                          Case{huge.c_str(), eng::Color::White()}, Case{"3BFFED", cyan}, Case{"FF0000", {1.f, 0.f, 0.f, 1.f}}}) {
        // Shortened, because the trace would otherwise carry the 16 MiB text.
        SCOPED_TRACE(std::string(c.stored).substr(0, 12));
        prefs::SetString(keys::CurrentColor, c.stored);
        Frames(1);
        // Parts 2 to 4 take the colour; part 0 has to keep the colour the fixture gave it.
        for (int i = 2; i <= 4; ++i) EXPECT_EQ(parts[i]->color, c.expected);
        EXPECT_EQ(parts[0]->color, kUntouched);  // body and face are not colour-taking
    }
}

TEST_F(Colours, ParticlesRecolourAfterMoreThanAFifthOfASecondOfGameTime) {
    thrower->timeParticleSystem = 0.f;
    // 0.15 s is below the fifth of a second and changes nothing. The next 0.1 s makes 0.25, which
    // is over it, and the timer goes back to 0 and not to the remaining 0.05.
    Frames(1, 0.15);
    EXPECT_EQ(particles[0]->startColor, kUntouched);
    Frames(1, 0.1);
    EXPECT_EQ(thrower->timeParticleSystem, 0.f);  // restarted, the excess dropped
    const eng::Color picked = particles[0]->startColor;
    EXPECT_EQ(picked.a, 1.f);
    // One colour is picked for a round and shared by the particle systems, not picked for each.
    EXPECT_EQ(particles[1]->startColor, picked);
    // The test does not fix which colour comes, only that it is one of gm's list and opaque.
    bool inList = false;
    for (const std::string& code : gm->listColor) {
        eng::Color c;
        inList = inList || (eng::TryParseHtmlString("#" + code, c) && c == picked);
    }
    EXPECT_TRUE(inList);

    particles[0]->startColor = kUntouched;
    // At time scale 0 the timer must stand still however many frames pass, so a paused game does
    // not recolour.
    rt.SetTimeScale(0.f);
    Frames(30);
    EXPECT_EQ(particles[0]->startColor, kUntouched);
}

}  // namespace
}  // namespace game::testing
