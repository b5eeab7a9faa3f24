/*
 * Awake settles which manager is the live one, Start finds the source of the clicks, and Update
 * reapplies the mute setting and keeps the music going each frame. The setting lives in the stored
 * preferences and not in the object, so SoundOn and SetSoundOn need no manager. A play method
 * whose source is null makes no sound.
 */
#include "game/services/sound_manager.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/runtime.h"
#include "game/core/keys.h"
#include "game/core/prefs.h"
#include "game/services/single_instance.h"

namespace game {

namespace {
prefs::KeptInt g_sound{keys::Sound, keys::kSoundOn};  // read twice a frame
}  // namespace

void SoundManager::Awake() {
    if (!ClaimSingleInstance(*this, Instance)) return;
    ApplySoundSetting();  // before any sound of the first frame
    // The coin template is an asset of the manager: it must outlive the scene it came with, or
    // coin sounds would stop after the first reload.
    if (eng::GameObject* coin = soundCoin.get(); coin && !coin->transform().parent())
        runtime().KeepAcrossLoads(*coin);
}

void SoundManager::Start() {
    // A duplicate's object stays until the end of the frame, so its later callbacks must do
    // nothing.
    if (Instance != this) return;
    audioSource = gameObject().GetComponent<eng::AudioSource>();
}

void SoundManager::Update() {
    if (Instance != this) return;
    ApplySoundSetting();
    KeepMusicPlaying();
}

void SoundManager::KeepMusicPlaying() {
    eng::AudioSource* m = music.get();
    if (!m) return;
    // Muting cuts every sound: the music starts again when the sound comes back on.
    const bool on = SoundOn();
    // The flag starts false, so the first update with sound on starts the music; afterwards it
    // catches the change from off to on, and isPlaying catches a track that has stopped.
    if (on && (!musicWasOn_ || !m->isPlaying())) m->Play();
    musicWasOn_ = on;
}

bool SoundManager::SoundOn() { return g_sound.Get() != keys::kSoundOff; }

void SoundManager::SetSoundOn(bool on) {
    prefs::SetInt(keys::Sound, on ? keys::kSoundOn : keys::kSoundOff);
    ApplySoundSetting();
}

void SoundManager::ApplySoundSetting() {
    eng::Runtime* rt = eng::Runtime::Current();
    if (eng::AudioSystem* audio = rt ? rt->GetSubsystem<eng::AudioSystem>() : nullptr) audio->SetMuted(!SoundOn());
}

void SoundManager::OnDestroy() {
    // A duplicate going away must not clear the pointer to the first manager.
    if (Instance == this) Instance = nullptr;
}

void SoundManager::Inspect(eng::Fields& f) const {
    f("soundCoin", soundCoin)("audioSource", audioSource)("clickRight", clickRight)("clickWrong", clickWrong)(
        "hookCatch", hookCatch)("ropeCut", ropeCut)("death", death)("levelWon", levelWon)("streak", streak)(
        "music", music)("streakCount", streakCount)("lastDiamondTime", lastDiamondTime);
}

void SoundManager::PlaySoundCoin() {
    eng::GameObject* source = soundCoin.get();
    if (!source) return;
    eng::GameObject& coin = runtime().Clone(*source, eng::Vec3{}, 0.f);
    runtime().Destroy(coin, kCoinSeconds);
}

void SoundManager::PlayClickRight() { PlayClip(clickRight); }
void SoundManager::PlayClickWrong() { PlayClip(clickWrong); }

namespace {
void PlayOn(const eng::Ref<eng::AudioSource>& source) {
    if (eng::AudioSource* s = source.get()) s->Play();
}
}  // namespace

void SoundManager::PlayHookCatch() { PlayOn(hookCatch); }
void SoundManager::PlayRopeCut() { PlayOn(ropeCut); }
void SoundManager::PlayDeath() { PlayOn(death); }
void SoundManager::PlayLevelWon() { PlayOn(levelWon); }

void SoundManager::PlayDiamondStreak() {
    const double now = runtime().time().time;
    // Pickups at 10.0, 10.5 and 11.6 s count 0, 1 and 0, the last gap being 1.1 s. A negative last
    // time means no pickup yet.
    streakCount = lastDiamondTime >= 0.0 && now - lastDiamondTime <= kStreakGap ? streakCount + 1 : 0;
    lastDiamondTime = now;
    eng::AudioSource* s = streak.get();
    if (!s || streakClips.empty()) return;
    // Past the last clip the top chime repeats: of 5 clips, a count of 7 plays index 4. The empty
    // check above keeps size() - 1 from wrapping.
    s->clip = streakClips[std::min(static_cast<size_t>(streakCount), streakClips.size() - 1)];
    s->Play();
}

void SoundManager::PlayClip(const eng::AudioClip& clip) {
    eng::AudioSource* source = audioSource.get();
    if (!source) return;
    source->clip = clip;
    source->Play();
}

}  // namespace game
