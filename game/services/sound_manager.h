// The game's one sound-effect player: the coin pickup and the two clicks. The first manager
// created lives for the rest of the app; a copy that comes with a reloaded scene removes itself.
#pragma once

#include <string_view>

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

    static constexpr double kCoinSeconds = tuning::kCoinSeconds;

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

private:
    static void ApplySoundSetting();
    void PlayClip(const eng::AudioClip& clip);
};

}  // namespace game
