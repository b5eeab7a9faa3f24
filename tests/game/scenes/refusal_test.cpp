// Every refusal shows: a third rope, a continue or a colour the purse cannot pay for, a locked
// level. (The videos that bring nothing are in the ad manager's tests.)
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/effects/impact.h"
#include "game/core/keys.h"
#include "game/player/throw_hook.h"
#include "scene_fixture.h"

namespace {

// Each test provokes one refusal through a tap or a button, then checks two things: that nothing
// was granted, and that a sign of the refusal appeared.
class Refusal : public scenetest::SceneTest {
protected:
    void SetUp() override {
        PressesReachTheWorld();
        store.SetString(game::keys::Tutorial, "OK");
        Load(game::kGameSceneName);
        Step(2);
    }
    // Ends with the run under way and one rope, the opening one, already attached.
    void StartEndless() {
        Click("ButtonClickPlay");
        Click("ButtonClickEndlessMode");
        Step(125);
    }
    // Compares the whole path, because short names such as Purse occur on several canvases.
    // Inactive objects can be found too, and if two share a path the last one visited is returned.
    eng::GameObject& Named(const std::string& path) {
        eng::GameObject* found = nullptr;
        rt.ForEachObject([&](eng::GameObject& o) {
            if (o.path() == path && !o.markedForDestroy()) found = &o;
        });
        EXPECT_NE(found, nullptr) << path;
        return *found;
    }
    // `o` shakes red now, and a little later stands where and as it was.
    void ExpectShakesRedThenSettles(eng::GameObject& o, eng::Color settledText, float settledX) {
        // The caller has to read the settled colour and position before the refused press, since
        // the text is already red by the time this runs.
        const auto* shake = o.GetComponent<game::UiShake>();
        ASSERT_NE(shake, nullptr) << o.path() << " gave no sign";
        EXPECT_GT(shake->left, 0.f);
        const eng::Text* text = o.GetComponentInChildren<eng::Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_GT(text->color.r, 0.9f);
        EXPECT_LT(text->color.g, 0.4f) << "red";
        // Sampled a few frames in, when the shake should have pushed the element more than one
        // unit sideways from its resting place.
        Step(3);
        EXPECT_GT(std::abs(o.GetComponent<eng::RectTransform>()->anchoredPosition.x - settledX), 1.f) << "it moves";
        // 43 frames after the check began the shake must be over. Position and colour are compared
        // exactly, so a leftover offset or tint, which repeated refusals could add up, fails the
        // test.
        Step(40);
        EXPECT_EQ(shake->left, 0.f);
        EXPECT_EQ(o.GetComponent<eng::RectTransform>()->anchoredPosition.x, settledX);
        EXPECT_EQ(text->color, settledText);
    }
    size_t MarksOfRefusedTaps() {
        size_t n = 0;
        // The comparison yields 0 or 1, so this adds one for each object carrying a mark.
        rt.ForEachObject([&](eng::GameObject& o) { n += o.GetComponent<game::FadingMark>() != nullptr; });
        return n;
    }
};

// The opening rope and the first throw make two, the most that may hang at once, so the second tap
// must leave the count at 2 and put a cross at (-1, 2).
TEST_F(Refusal, AThirdRopeIsRefusedWithACrossWhereTheFingerWas) {
    StartEndless();
    WorldTap(2.f, 2.5f);
    ASSERT_EQ(game::ThrowHook::Instance->count, 2);
    EXPECT_EQ(MarksOfRefusedTaps(), 0u);
    Step(30);
    WorldTap(-1.f, 2.f);
    EXPECT_EQ(game::ThrowHook::Instance->count, 2);
    ASSERT_EQ(MarksOfRefusedTaps(), 1u);
    rt.ForEachObject([&](eng::GameObject& o) {
        if (!o.GetComponent<game::FadingMark>()) return;
        EXPECT_NEAR(o.transform().position().x, -1.f, 0.05f);
        EXPECT_NEAR(o.transform().position().y, 2.f, 0.05f);
    });
    Step(30);
    EXPECT_EQ(MarksOfRefusedTaps(), 0u) << "the cross fades away";
}

// A continue costs 200 diamonds, so a purse of 150 falls short and must stay at 150.
TEST_F(Refusal, AContinueThePurseCannotPayShakesTheRunsPurseRed) {
    store.SetInt(game::keys::TotalDiamonds, 150);
    StartEndless();
    // Sets by hand what a lethal contact sets: the flag, the object that killed, and the result
    // canvas.
    game::ThrowHook::Instance->isDeath = true;
    game::ThrowHook::Instance->gameObjectDeath = gm().deathObject1;
    gm().canvasResult->SetActive(true);
    Step(70);  // the panel takes presses once its entrance has played
    // This press only opens the choice of how to continue; the diamonds button pressed further
    // down is the one refused.
    Click("ButtonClickContinue");
    eng::GameObject& purse = Named("canvasGamePlay/Purse");
    const eng::Color settled = purse.GetComponentInChildren<eng::Text>()->color;
    const float x = purse.GetComponent<eng::RectTransform>()->anchoredPosition.x;
    Click("ButtonClickContinueDiamonds");
    EXPECT_EQ(store.GetInt(game::keys::TotalDiamonds), 150);
    ExpectShakesRedThenSettles(purse, settled, x);
}

// The same check from the main menu, with no run going: 999 diamonds do not cover this colour, and
// none may be taken.
TEST_F(Refusal, AColourThePurseCannotPayShakesTheShopsPurseRed) {
    store.SetInt(game::keys::TotalDiamonds, 999);
    Click("ButtonClickShowShop");
    eng::GameObject& purse = Named("canvasShop/Panel/Purse");
    const eng::Color settled = purse.GetComponentInChildren<eng::Text>()->color;
    const float x = purse.GetComponent<eng::RectTransform>()->anchoredPosition.x;
    Click("ShopItem2");
    EXPECT_EQ(store.GetInt(game::keys::TotalDiamonds), 999);
    ExpectShakesRedThenSettles(purse, settled, x);
}

TEST_F(Refusal, ALockedLevelWobblesItsPadlock) {
    Click("ButtonClickPlay");
    Click("ButtonClickLevelMode");
    eng::GameObject& lock = Named("canvasLevelMode/Panel/listButton/LevelButton2/Lock");
    ASSERT_TRUE(lock.activeInHierarchy());
    // The shake component is added by the first refusal. Its absence here shows that the one found
    // after the press came from that press.
    EXPECT_EQ(lock.GetComponent<game::UiShake>(), nullptr);
    Click("LevelButton2");
    // The status still reads Start, so the press on the locked level began no run.
    EXPECT_EQ(gm().statusGame, game::GameManager::StatusGame::Start) << "still locked";
    const auto* shake = lock.GetComponent<game::UiShake>();
    ASSERT_NE(shake, nullptr) << "the padlock gave no sign";
    EXPECT_GT(shake->left, 0.f);
    // An open level gives no such sign.
    Click("LevelButton1");
    // Looks for the component itself rather than its remaining time, since a padlock that was
    // never refused has none.
    EXPECT_EQ(Named("canvasLevelMode/Panel/listButton/LevelButton1/Lock").GetComponent<game::UiShake>(), nullptr);
}

}  // namespace
