// The sound manager's sounds (its one-instance rule: scenes/managers_test.cpp); the frame-rate display.
#include <cmath>
#include <limits>
#include <string>

#include "flow_world.h"
#include "game/services/show_fps.h"

namespace flowtest {
namespace {

using game::ShowFPS;
using game::SoundManager;

class ServicesTest : public FlowWorld {
protected:
    int CoinClones() {
        int n = 0;
        rt.ForEachObject([&](eng::GameObject& o) {
            if (auto* a = o.GetComponent<eng::AudioSource>(); a && a->playOnAwake) ++n;
        });
        return n;
    }
};

TEST_F(ServicesTest, EachCoinSoundIsAClonePlayingForOneAndAHalfSeconds) {
    Load();
    Step();
    SoundManager::Instance->PlaySoundCoin();
    Step(30);  // 0.5 s
    SoundManager::Instance->PlaySoundCoin();
    EXPECT_EQ(CoinClones(), 2);
    Step(55);  // 1.42 s after the first
    EXPECT_EQ(CoinClones(), 2);
    Step(10);
    EXPECT_EQ(CoinClones(), 1);
    Step(30);
    EXPECT_EQ(CoinClones(), 0);
    EXPECT_TRUE(SoundManager::Instance->soundCoin);  // the template stays
}

TEST_F(ServicesTest, ShownRateIsTheCeilingOfTheReciprocalUpToTheIntLimit) {
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        float average;
        int shown;
    };
    const Case cases[] = {
        {0.015625f, 64}, {0.5f, 2}, {0.3f, 4}, {4.f, 1},
        {1e-6f, 1000000}, {1e-9f, 1000000000},  // far past any real rate, still shown as it is
        {1e-10f, kMax},                          // 10^10 is beyond an int
        {0.f, kMax},                             // infinity, once a paused average underflows
        {-0.01f, -100},                          // a negative average set in the scene
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ShowFPS::ShownRate(c.average), c.shown) << c.average;
}

TEST_F(ServicesTest, FrameRateStartsAtTenTimesTheRealOneAndRisesWithoutBoundWhilePaused) {
    auto& fps = rt.CreateObject("fps").AddComponent<ShowFPS>();
    fps.fpsText = &rt.CreateObject("fpsText").AddComponent<eng::Text>();
    rt.Frame(1.0 / 60.0);
    EXPECT_EQ(fps.fpsText->text, "600") << "the first frame from an average of 0";

    eng::Time::SetTimeScale(0.f);
    int last = 600, frames = 0;
    bool rising = true;
    while (last != std::numeric_limits<int>::max() && frames < 2000) {
        rt.Frame(1.0 / 60.0);
        ++frames;
        const int shown = std::stoi(fps.fpsText->text);
        rising = rising && shown > last;
        last = shown;
        if (frames == 60) {
            EXPECT_GT(shown, 999) << "a second into the pause";
        }
    }
    EXPECT_TRUE(rising) << "every paused frame shows a higher rate until the limit";
    EXPECT_EQ(last, std::numeric_limits<int>::max());
    // Later the average sinks so low that its reciprocal is infinite: the limit holds.
    for (int i = 0; i < 1000; ++i) rt.Frame(1.0 / 60.0);
    EXPECT_TRUE(std::isinf(1.f / fps.deltaTime));
    EXPECT_EQ(fps.fpsText->text, std::to_string(std::numeric_limits<int>::max()));
}

}  // namespace
}  // namespace flowtest
