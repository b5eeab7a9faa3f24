// The game's one sound-effect player: the coin pickup and the two clicks, the sounds of the run
// (a hook biting, a rope cut, a death, a level won, a diamond streak) and the music. The first
// manager created lives for the rest of the app; a copy that comes with a reloaded scene removes
// itself.
#pragma once

#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "game/tuning.h"

namespace game {

class SoundManager : public eng::ComponentOf<SoundManager> {
public:
    static constexpr std::string_view kTypeName = "SoundManager";

    // The live manager; every sound of the game goes through it.
    static inline SoundManager* Instance = nullptr;

    eng::Ref<eng::GameObject> soundCoin;   // template whose clone plays the coin sound by itself
    eng::Ref<eng::AudioSource> audioSource;  // on this object, found before the first frame
    eng::AudioClip clickRight;
    eng::AudioClip clickWrong;
    // The run's sounds, each on a source of its own (children of the manager), so that they
    // overlap the clicks and each other; null ones stay silent.
    eng::Ref<eng::AudioSource> hookCatch;
    eng::Ref<eng::AudioSource> ropeCut;
    eng::Ref<eng::AudioSource> death;
    eng::Ref<eng::AudioSource> levelWon;
    eng::Ref<eng::AudioSource> streak;
    std::vector<eng::AudioClip> streakClips;  // rising, one step per diamond of a streak
    eng::Ref<eng::AudioSource> music;         // loops while the sound is on
    int streakCount = 0;                      // diamonds in the streak so far
    double lastDiamondTime = -1.0;            // seconds of game time of the last pickup

    static constexpr double kCoinSeconds = tuning::kCoinSeconds;
    static constexpr double kStreakGap = 0.9;  // seconds of game time between pickups that keeps a streak

    void Awake() override;
    void Start() override;
    void Update() override;  // keeps the sound setting applied, whoever wrote it
    void OnDestroy() override;
    void Inspect(eng::Fields& f) const override;

    // The player's sound setting (stored "Sound", on by default). Off, no clip of the game is
    // played at all; the setting holds for every source at once, across loads and restarts.
    static bool SoundOn();
    static void SetSoundOn(bool on);  // stores it and applies it in the same call

    void PlaySoundCoin();
    // Both clicks share audioSource: a click cuts the one still sounding.
    void PlayClickRight();
    void PlayClickWrong();
    void PlayHookCatch();
    void PlayRopeCut();
    void PlayDeath();
    void PlayLevelWon();
    // One chime a step higher for each diamond picked up within kStreakGap of the last one.
    void PlayDiamondStreak();

private:
    static void ApplySoundSetting();
    void PlayClip(const eng::AudioClip& clip);
    void KeepMusicPlaying();
    bool musicWasOn_ = false;
};

}  // namespace game
