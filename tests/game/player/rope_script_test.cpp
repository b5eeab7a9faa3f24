// The rope: per-frame flight, the one-time attachment with at most one node, the line, the
// press box, the press rules and the swing that results.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/render/line_renderer.h"
#include "player_fixture.h"

namespace game::testing {
namespace {

using Rope = PlayerScene;
using eng::GameObject;
using eng::HingeJoint2D;
using eng::Vec2;

HingeJoint2D& JointOf(const GameObject& o) { return *o.GetComponent<HingeJoint2D>(); }

TEST_F(Rope, FliesOneUnitPerFrameAndTiesThePlayerInTheFrameItArrives) {
    struct Case {
        Vec2 target;
        std::vector<float> travelled;  // distance from the start after each frame
    };
    const Case cases[] = {
        {{0.f, 0.f}, {0.f}},  // already there: tied in its first frame
        {{0.6f, 0.8f}, {1.f}},
        {{0.f, -2.f}, {1.f, 2.f}},
        {{3.5f, 0.f}, {1.f, 2.f, 3.f, 3.5f}},  // the fourth frame covers the remaining 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << c.target.x << ", " << c.target.y);
        playerObj->transform().SetPosition({0.f, 0.f, 0.f});
        body->SetVelocity({0.f, 0.f});
        GameObject& hook = Throw(c.target);
        auto& rope = *hook.GetComponent<RopeScript>();
        for (size_t f = 0; f < c.travelled.size(); ++f) {
            EXPECT_EQ(JointOf(hook).connectedBody.get(), nullptr) << "tied before frame " << f + 1;
            Frames(1);
            EXPECT_NEAR(hook.transform().position().xy().Length(), c.travelled[f], 1e-5f) << "frame " << f + 1;
        }
        EXPECT_EQ(hook.transform().position(), (eng::Vec3{c.target.x, c.target.y, 0.f}));
        EXPECT_EQ(JointOf(*rope.lastNode.get()).connectedBody.get(), body);
        rt.Destroy(hook);
        Frames(1);
    }
}

TEST_F(Rope, FlightIsPerFrameEvenWhilePaused) {
    rt.SetTimeScale(0.f);
    GameObject& hook = Throw({0.f, 5.f});
    Frames(3, 0.25);
    EXPECT_NEAR(hook.transform().position().y, 3.f, 1e-6f);
}

TEST_F(Rope, NoNodeWithinTwoUnitsAndTheLineRunsFromTheHookToThePlayer) {
    for (float length : {1.f, 2.f}) {
        SCOPED_TRACE(length);
        GameObject& hook = Throw({0.f, length});
        Frames(3);
        auto& rope = *hook.GetComponent<RopeScript>();
        EXPECT_EQ(rope.Nodes.size(), 1u);
        EXPECT_EQ(rope.lastNode.get(), &hook);
        EXPECT_EQ(JointOf(hook).connectedBody.get(), body);
        const auto& line = *hook.GetComponent<eng::LineRenderer>();
        ASSERT_EQ(line.positionCount(), 2);
        EXPECT_EQ(line.GetPosition(0), hook.transform().position());
        EXPECT_EQ(line.GetPosition(1), playerObj->transform().position());
        rt.Destroy(hook);
        Frames(1);
    }
}

TEST_F(Rope, ALongRopeLaysExactlyOneNodeTwoUnitsFromTheHook) {
    GameObject& hook = Throw({0.f, 10.f});
    Frames(10);  // arrives in the tenth frame; the node has not been simulated yet
    auto& rope = *hook.GetComponent<RopeScript>();
    ASSERT_EQ(rope.Nodes.size(), 2u);
    GameObject& node = *rope.Nodes[1].get();
    EXPECT_NEAR(node.transform().position().x, 0.f, 1e-5f);
    EXPECT_NEAR(node.transform().position().y, 8.f, 1e-5f);
    EXPECT_EQ(node.transform().parent(), &hook);  // goes with the hook
    EXPECT_EQ(JointOf(hook).connectedBody.get(), node.GetComponent<eng::Rigidbody2D>());
    EXPECT_EQ(JointOf(node).connectedBody.get(), body);
    EXPECT_EQ(rope.lastNode.get(), &node);

    const auto& line = *hook.GetComponent<eng::LineRenderer>();
    ASSERT_EQ(line.positionCount(), 3);
    EXPECT_EQ(line.GetPosition(0), hook.transform().position());
    EXPECT_EQ(line.GetPosition(1), playerObj->transform().position());
    EXPECT_EQ(line.GetPosition(2), playerObj->transform().position());

    Frames(30);
    EXPECT_EQ(rope.Nodes.size(), 2u);
    EXPECT_EQ(hook.transform().childCount(), 2);  // the box and the one node
    EXPECT_EQ(line.positionCount(), 3);
}

TEST_F(Rope, BoxOfARopeOfLengthFourIsCentredAndLiesAlongTheRope) {
    const Vec2 hookAt{2.4f, 3.2f};  // 4 units from the player, at the origin
    GameObject& hook = Throw(hookAt);
    Frames(4);  // arrives, before the node's first step can move anything
    GameObject& box = *hook.GetComponent<RopeScript>()->boxColliderRope.get();
    EXPECT_EQ(box.transform().parent(), &hook);
    EXPECT_NEAR(box.transform().position().x, 1.2f, 1e-5f);
    EXPECT_NEAR(box.transform().position().y, 1.6f, 1e-5f);
    const Vec2 size = box.GetComponent<eng::BoxCollider2D>()->size;
    EXPECT_NEAR(size.x, 0.7f, 1e-6f);
    EXPECT_NEAR(size.y, 5.f, 1e-5f);

    // Pressable along the rope and 0.5 past either end, 0.35 to either side, nowhere else.
    const Vec2 along{0.6f, 0.8f}, across{-0.8f, 0.6f};
    auto pressable = [&](float a, float c) {
        const Vec2 p = along * a + across * c;
        for (GameObject* o : physics.OverlapPoint(p))
            if (o == &hook) return true;
        return false;
    };
    struct Case {
        float along, across;
        bool hit;
    };
    for (const Case& c : {Case{2.f, 0.f, true}, Case{-0.45f, 0.f, true}, Case{4.45f, 0.f, true}, Case{2.f, 0.3f, true},
                          Case{2.f, -0.3f, true}, Case{-0.6f, 0.f, false}, Case{2.f, 0.4f, false},
                          Case{2.f, -0.4f, false}}) {
        EXPECT_EQ(pressable(c.along, c.across), c.hit) << c.along << ", " << c.across;
    }
}

struct PressCase {
    const char* name;
    bool menu, tutorial, isContinue, isDeath;
    bool cut;
    int countAfter;
};

// ctest lists each case by its name rather than its bytes.
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class RopePress : public PlayerScene, public ::testing::WithParamInterface<PressCase> {};

TEST_P(RopePress, PressOnTheRope) {
    const PressCase& c = GetParam();
    GameObject& hook = Throw({0.f, 3.f});
    Frames(5);
    const eng::Ref<GameObject> thrown = hook;
    gm->isMainMenu = c.menu;
    gm->isTutorial = c.tutorial;
    thrower->isContinue = c.isContinue;
    thrower->isDeath = c.isDeath;
    Down({0.f, 1.5f});
    EXPECT_EQ(thrown.get() == nullptr, c.cut);
    EXPECT_EQ(thrower->count, c.countAfter);
    if (c.cut) {
        EXPECT_FALSE(thrower->isClick);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RopePress,
    ::testing::Values(
        PressCase{"MainMenu", true, false, false, false, false, 1},
        PressCase{"Alive", false, false, false, false, true, 0},
        PressCase{"OverNoRespawn", false, false, false, true, true, 0},
        // the press resumes the run and throws a second hook; the rope stays
        PressCase{"RespawnWaiting", false, false, true, true, false, 2},
        PressCase{"TutorialRespawnWaiting", false, true, true, true, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rope, APressWhereTwoRopesOverlapCutsTheNewerOnly) {
    const eng::Ref<GameObject> older = Throw({0.f, 3.f});
    const eng::Ref<GameObject> newer = Throw({1.f, 3.f});
    Settle();
    ASSERT_EQ(thrower->count, 2);
    // On the body: both boxes reach 0.5 past it, and the body's own collider lies there too.
    const Vec2 onBody{0.05f, 0.1f};
    Down(onBody);
    EXPECT_EQ(thrower->count, 1);
    EXPECT_FALSE(newer) << "the rope made last lies on top";
    EXPECT_TRUE(older);
    Up();
    Down(onBody);  // the next press reaches the rope left
    EXPECT_EQ(thrower->count, 0);
    EXPECT_FALSE(older);
}

TEST_F(Rope, TutorialFirstCutSetsStep3OnceEvenBeforeAnyThrow) {
    gm->isTutorial = true;
    Throw({0.f, 3.f});  // the opening hook: not a throw by tap
    Frames(5);
    Tap({0.f, 1.5f});
    EXPECT_EQ(gm->statusTutorial, GameManager::StatusTutorial::Step3);
    EXPECT_FALSE(gm->onceTimeStep2);

    Tap({0.f, 3.f});
    EXPECT_EQ(gm->statusTutorial, GameManager::StatusTutorial::Step2);
    Frames(5);
    Tap({0.f, 1.5f});
    EXPECT_EQ(thrower->count, 0);
    EXPECT_EQ(gm->statusTutorial, GameManager::StatusTutorial::Step2);
}

TEST_F(Rope, PlayerSwingsAsAPendulumOfTheRopesLength) {
    body->gravityScale = swing::kGravityScale;
    const Vec2 pivot{1.4f, 1.4f};  // 1.98 units: the hook's own joint holds the player
    Throw(pivot);
    Frames(2);
    ASSERT_EQ(JointOf(*thrower->curHook.get()).connectedBody.get(), body);
    const float length = (PlayerAt() - pivot).Length();

    // Times (s) at which the player passes under the hook moving right, and the farthest x.
    std::vector<double> crossings;
    float previous = PlayerAt().x - pivot.x, farthest = 0.f;
    for (int f = 1; f <= 6 * 60; ++f) {
        Frames(1);
        const float x = PlayerAt().x - pivot.x;
        if (previous < 0.f && x >= 0.f) crossings.push_back(f * kFrame);
        farthest = std::max(farthest, x);
        previous = x;
        EXPECT_NEAR((PlayerAt() - pivot).Length(), length, 0.02f) << "frame " << f;
        // The line ends where the body is drawn (interpolated between steps), not a step ahead.
        const auto& line = *thrower->curHook->GetComponent<eng::LineRenderer>();
        EXPECT_EQ(line.GetPosition(line.positionCount() - 1), playerObj->transform().drawPosition());
    }
    ASSERT_GE(crossings.size(), 2u);
    // Released 45° out: the period of a rigid pendulum (a disc on a rod) at that amplitude.
    const double g = 9.81 * swing::kGravityScale, r = swing::kPlayerRadius;
    const double small = 2.0 * std::numbers::pi * std::sqrt((length * length + r * r / 2.0) / (g * length));
    const double theta = std::numbers::pi / 4.0;
    const double expected = small * (1.0 + theta * theta / 16.0 + 11.0 * std::pow(theta, 4) / 3072.0);
    EXPECT_NEAR(crossings[1] - crossings[0], expected, 0.04 * expected);
    // It swings back almost as far as it started (damping is light), never farther.
    EXPECT_GT(farthest, 0.85f * 1.4f);
    EXPECT_LT(farthest, 1.4f + 0.01f);
}

}  // namespace
}  // namespace game::testing
