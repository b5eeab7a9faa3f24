// The managers that outlive scene loads, on the real scenes with the platform stand-ins linked
// as the app links them: the first instance is kept through reloads, each reload's copy goes, and
// the kept one still does its job (subscribed once, signed in once, its clips and coin intact).
#include <optional>

#include "engine/services/local_game_services.h"
#include "engine/services/local_rewarded_video.h"
#include "game/scenes/scenes.h"
#include "game/services/ad_manager.h"
#include "game/services/google_play_service.h"
#include "game/services/services_account.h"
#include "game/services/sound_manager.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

// Built before the scenes' runtime (a base class before SceneTest), so it outlives it.
struct Platforms {
    eng::LocalRewardedVideo ads{eng::LocalRewardedVideo::Mode::Watch, game::AdCard()};
    eng::LocalGameServices services{eng::LocalGameServices::Mode::Online, game::ServicesCatalogue(), {}};
};

template <class Manager>
class OneManager : private Platforms, public SceneTest {
protected:
    void SetUp() override {
        rt.AddSubsystem(&ads);
        rt.AddSubsystem(&services);
    }
    eng::LocalRewardedVideo& video() { return ads; }
    eng::LocalGameServices& platform() { return services; }
};

using Managers = ::testing::Types<game::SoundManager, game::AdManager, game::GooglePlayService>;
TYPED_TEST_SUITE(OneManager, Managers);

TYPED_TEST(OneManager, TheFirstSurvivesReloadsAndStillWorks) {
    this->Load("Boot");
    this->Step(2);  // the boot scene loads the game scene at the end of its first frame
    ASSERT_EQ(this->rt.activeSceneName(), game::kGameSceneName);
    const eng::Ref<TypeParam> first = TypeParam::Instance;
    ASSERT_TRUE(first);
    for (int load = 0; load < 2; ++load) {
        this->rt.LoadScene(game::kGameSceneName);
        this->Step(2);
    }
    ASSERT_TRUE(first);
    EXPECT_EQ(TypeParam::Instance, first.get());
    EXPECT_EQ(this->rt.template CountComponents<TypeParam>(), 1);

    if constexpr (std::is_same_v<TypeParam, game::SoundManager>) {
        // The coin template must outlive the scene it came with, or every coin after the first
        // load would be silent.
        ASSERT_TRUE(first->soundCoin);
        ASSERT_TRUE(first->audioSource);
        first->PlayClickRight();
        EXPECT_EQ(first->audioSource->clip.name, "click_right");
        EXPECT_TRUE(first->audioSource->isPlaying());
        first->PlayClickWrong();
        EXPECT_EQ(first->audioSource->clip.name, "click_wrong");
        auto coins = [&] {
            int n = 0;
            this->rt.ForEachObject([&](eng::GameObject& o) {
                if (auto* a = o.template GetComponent<eng::AudioSource>(); a && a->playOnAwake) ++n;
            });
            return n;
        };
        const int before = coins();
        first->PlaySoundCoin();
        EXPECT_EQ(coins(), before + 1) << "one coin clone plays";
    } else if constexpr (std::is_same_v<TypeParam, game::AdManager>) {
        EXPECT_EQ(this->video().OnAdLoaded.handlerCount(), 1u);
        EXPECT_EQ(this->video().OnAdRewarded.handlerCount(), 1u);
    } else {
        EXPECT_TRUE(this->platform().signedIn());
        EXPECT_EQ(this->platform().signInAttempts(), 1);
    }
}

}  // namespace
}  // namespace scenetest
