// How the run answers: the sounds of a throw, a bite, a cut, a death and a diamond streak, the
// sparks and the flash, the vibration where there is a motor, and the sounds' sum never
// reaching full scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/clips.h"
#include "engine/core/random.h"
#include "engine/input/haptics.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "game/effects/impact.h"
#include "game/core/keys.h"
#include "game/player/throw_hook.h"
#include "game/services/sound_manager.h"
#include "scene_fixture.h"

namespace {

using game::SoundManager;

// A motor that writes down what it was asked to do.
class RecordingHaptics : public eng::Haptics {
public:
    // One request to the motor, kept as it was made so that a test can compare strengths later.
    struct Rumble {
        float strength, seconds;
    };
    // In order of arrival. The cut test relies on this: index 0 is the cut, index 1 the death.
    std::vector<Rumble> rumbles;
    void Rumble(float strength, float seconds) override { rumbles.push_back({strength, seconds}); }
};

class Impact : public scenetest::SceneTest {
protected:
    // The tutorial key must read "OK" before play is pressed, or the press would lead to the
    // tutorial instead of the mode selection. The 125 frames are a little over two seconds at 60 a
    // second.
    void SetUp() override {
        rt.AddSubsystem(&haptics);
        PressesReachTheWorld();
        store.SetString(game::keys::Tutorial, "OK");
        Load(game::kGameSceneName);
        Step(2);
        Click("ButtonClickPlay");
        Click("ButtonClickEndlessMode");
        Step(125);  // past the zoom-out
    }
    // The motor is a member of this class and is destroyed before the base that holds the runtime,
    // so it has to leave the runtime while both are still alive.
    void TearDown() override { rt.RemoveSubsystem(&haptics); }
    SoundManager& sound() { return *SoundManager::Instance; }
    // Scans the scene afresh on each call. Bursts already marked for destruction are skipped,
    // since the scan can still meet them. The pointers are good only until the next step, which
    // may remove a burst.
    std::vector<eng::GameObject*> Bursts() {
        std::vector<eng::GameObject*> found;
        rt.ForEachObject([&](eng::GameObject& o) {
            if (o.GetComponent<game::Burst>() && !o.markedForDestroy()) found.push_back(&o);
        });
        return found;
    }
    float FlashAlpha() { return game::ScreenFlash::Instance->image->color.a; }

    RecordingHaptics haptics;
};

// Follows one run through two events. The cut takes the rope count from 1 to 0 and must give one
// burst and one rumble but no flash. The fall that follows must add the death sound, the flash and
// a second, stronger rumble.
TEST_F(Impact, ACutSnapsSparksAndBuzzesThenTheFallKillsWithABurstAFlashAndARumble) {
    ASSERT_EQ(game::ThrowHook::Instance->count, 1);
    EXPECT_FALSE(sound().ropeCut->isPlaying());
    WorldTap(0.75f, 2.15f);  // on the opening rope's hook
    ASSERT_EQ(game::ThrowHook::Instance->count, 0);
    EXPECT_TRUE(sound().ropeCut->isPlaying());
    ASSERT_EQ(Bursts().size(), 1u);
    // Read before any further step, while the burst is still there, to show that the sparks start
    // at the tapped hook.
    const eng::Vec3 at = Bursts()[0]->transform().position();
    EXPECT_NEAR(at.x, 0.75f, 0.3f);
    EXPECT_NEAR(at.y, 2.15f, 0.3f);
    ASSERT_EQ(haptics.rumbles.size(), 1u);
    EXPECT_FALSE(sound().death->isPlaying());
    EXPECT_EQ(FlashAlpha(), 0.f);

    // The body falls onto the lethal floor.
    for (int f = 0; f < 240 && !game::ThrowHook::Instance->isDeath; ++f) Step();
    ASSERT_TRUE(game::ThrowHook::Instance->isDeath);
    EXPECT_TRUE(sound().death->isPlaying());
    // The loop above stops on the first frame that reports the death, so the flash is caught while
    // it is still bright.
    EXPECT_GT(FlashAlpha(), 0.3f);
    ASSERT_EQ(haptics.rumbles.size(), 2u);
    EXPECT_GT(haptics.rumbles[1].strength, haptics.rumbles[0].strength) << "a death shakes harder than a cut";
    EXPECT_FALSE(Bursts().empty());

    Step(40);  // two thirds of a second
    EXPECT_EQ(FlashAlpha(), 0.f);
    EXPECT_TRUE(Bursts().empty()) << "the sparks are gone";
}

// Two sounds at two moments: the click belongs to the tap, the catch to the hook's arrival some
// frames later.
TEST_F(Impact, AThrowClicksAndItsHookBitesWithASoundOfItsOwn) {
    WorldTap(2.f, 2.5f);
    EXPECT_EQ(sound().audioSource->clip.name, std::string(eng::audio::kClickRight));
    EXPECT_FALSE(sound().hookCatch->isPlaying());
    // Polls frame by frame and stops as soon as the catch is heard. A fixed wait of 30 frames
    // could look after a short clip had already ended.
    for (int f = 0; f < 30 && !sound().hookCatch->isPlaying(); ++f) Step();
    EXPECT_TRUE(sound().hookCatch->isPlaying());
}

// Calls the sound manager directly, with no diamonds on the course, and notes which clip its
// streak source holds after each pick.
TEST_F(Impact, DiamondsInQuickSuccessionRiseInPitchAndAPauseStartsTheStreakAgain) {
    std::vector<std::string> heard;
    auto pick = [&] {
        sound().PlayDiamondStreak();
        heard.push_back(sound().streak->clip.name);
    };
    for (int i = 0; i < 10; ++i) {
        pick();
        Step(20);  // a third of a second apart
    }
    // With the 20 frames already waited after the tenth pick, the gap comes to 80 frames, about
    // 1.3 seconds, which must end the streak.
    Step(60);
    pick();
    std::vector<std::string> want;
    // The pitch climbs one step per pick and then stays on the top one. Were kStreakSteps 8, picks
    // with i = 7, 8 and 9 would all want index 7.
    for (int i = 0; i < 10; ++i) want.emplace_back(eng::audio::kStreak[std::min(i, eng::audio::kStreakSteps - 1)]);
    want.emplace_back(eng::audio::kStreak[0]);
    EXPECT_EQ(heard, want);
}

// The same seed gives the same first draw. If spawning 24 sparks took even one number from the
// shared generator, the draw after it would be a later one and would differ.
TEST_F(Impact, SparksLeaveTheSharedRandomGeneratorAlone) {
    eng::Random::Seed(7);
    const uint32_t first = eng::Random::Next();
    eng::Random::Seed(7);
    game::Burst::Spawn(rt, {1.f, 2.f, 0.f}, eng::Color::White(), 24, 5.f);
    EXPECT_EQ(eng::Random::Next(), first);
}

// The loudest moments the game can make, as the sound manager's sources set them: everything
// that can start in one frame, started on the same sample, over the music at its loudest.
TEST_F(Impact, TheSoundsThatCanStartTogetherNeverReachFullScale) {
    const int rate = 44100;
    auto clip = [&](std::string_view name) { return eng::audio::SynthesizeClip(name, rate); };
    struct Voice {
        std::string_view clip;
        float volume;
    };
    // Volumes come from the live sources, so a change to the manager's levels is measured here
    // without editing the test.
    const float click = sound().audioSource->volume;
    const float coin = sound().soundCoin->GetComponent<eng::AudioSource>()->volume;
    const Voice coinVoice{eng::audio::kCoin, coin};
    // The streak plays from one source, so three diamonds at once count as three coin voices but a
    // single streak voice, taken at its highest step.
    const Voice streakTop{eng::audio::kStreak[eng::audio::kStreakSteps - 1], sound().streak->volume};
    const Voice catchVoice{eng::audio::kHookCatch, sound().hookCatch->volume};
    struct Moment {
        const char* name;
        std::vector<Voice> voices;
    };
    const Moment moments[] = {
        {"a throw as a hook bites and three diamonds are taken",
         {{eng::audio::kClickRight, click}, catchVoice, coinVoice, coinVoice, coinVoice, streakTop}},
        {"a cut as a hook bites and a diamond is taken",
         {{eng::audio::kRopeCut, sound().ropeCut->volume}, catchVoice, coinVoice, streakTop}},
        {"a death on a diamond",
         {{eng::audio::kClickWrong, click}, {eng::audio::kDeath, sound().death->volume}, coinVoice, streakTop}},
        {"a win on a diamond", {{eng::audio::kLevelWon, sound().levelWon->volume}, coinVoice, streakTop}},
    };
    float musicPeak = 0.f;
    for (float v : clip(eng::audio::kMusic)) musicPeak = std::max(musicPeak, std::fabs(v));
    musicPeak *= sound().music->volume;
    // A silent or empty music clip would make the sums below pass without testing the music at
    // all.
    EXPECT_GT(musicPeak, 0.f);
    EXPECT_LT(musicPeak, 0.1f) << "quiet under the effects";
    for (const Moment& m : moments) {
        std::vector<float> mix;
        for (const Voice& v : m.voices) {
            const std::vector<float> s = clip(v.clip);
            // The mix grows to the longest voice; shorter ones add nothing past their end.
            if (mix.size() < s.size()) mix.resize(s.size(), 0.f);
            // Samples are added with their signs, as a mixer does, so waves may partly cancel.
            // Adding the voices' separate peaks would overstate the loudness.
            for (size_t i = 0; i < s.size(); ++i) mix[i] += s[i] * v.volume;
        }
        float peak = 0.f;
        for (float v : mix) peak = std::max(peak, std::fabs(v));
        // The music may be at any point when the effects start, so its peak is added whole. A mix
        // peaking at 0.85 under music at 0.09 gives 0.94 and passes; 0.90 gives 0.99 and fails.
        EXPECT_LT(peak + musicPeak, 0.98f) << m.name;
    }
}

}  // namespace
