// The sound manager's one-instance rule and its sounds; the frame-rate display.
#include <cmath>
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

TEST_F(ServicesTest, OneSoundManagerSurvivesReloadsOfTheGameScene) {
    Load();
    Step();
    const eng::Ref<SoundManager> first = SoundManager::Instance;
    Load();
    Step();
    Load();
    Step();
    EXPECT_EQ(rt.CountComponents<SoundManager>(), 1);
    ASSERT_TRUE(first);
    EXPECT_EQ(SoundManager::Instance, first.get());

    SoundManager::Instance->PlayClickRight();
    EXPECT_EQ(SoundManagerClip(), "click_right");
    EXPECT_TRUE(first->audioSource->isPlaying());
    SoundManager::Instance->PlayClickWrong();
    EXPECT_EQ(SoundManagerClip(), "click_wrong");
    SoundManager::Instance->PlaySoundCoin();
    EXPECT_EQ(CoinClones(), 1);
}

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

TEST_F(ServicesTest, ShownRateIsTheCeilingOfTheReciprocalAndBounded) {
    struct Case {
        float average;
        int shown;
    };
    const Case cases[] = {{0.015625f, 64}, {0.5f, 2}, {0.3f, 4}, {4.f, 1}, {0.f, ShowFPS::kMaxShown},
                          {1e-30f, ShowFPS::kMaxShown}, {-0.01f, ShowFPS::kMaxShown}};
    for (const Case& c : cases) EXPECT_EQ(ShowFPS::ShownRate(c.average), c.shown) << c.average;
}

TEST_F(ServicesTest, FrameRateRisesWhileFrozenAndStopsAtTheBound) {
    auto& fps = rt.CreateObject("fps").AddComponent<ShowFPS>();
    fps.fpsText = &rt.CreateObject("fpsText").AddComponent<eng::Text>();
    fps.deltaTime = 1.f / 64.f;  // settled at 64 frames per second
    rt.Frame(1.0 / 64.0);
    EXPECT_EQ(fps.fpsText->text, "64");

    eng::Time::SetTimeScale(0.f);
    int last = 64;
    bool rising = true;
    for (int frame = 0; frame < 2000; ++frame) {  // long enough for 1 / average to overflow
        rt.Frame(1.0 / 64.0);
        const int shown = std::stoi(fps.fpsText->text);
        rising = rising && (shown > last || shown == ShowFPS::kMaxShown);
        last = shown;
    }
    EXPECT_TRUE(rising);
    EXPECT_TRUE(std::isinf(1.f / fps.deltaTime));
    EXPECT_EQ(fps.fpsText->text, std::to_string(ShowFPS::kMaxShown));
}

}  // namespace
}  // namespace flowtest
