// A sound player on a scene object. Each source plays on a mixer channel of its own: a new
// Play on the same source cuts its previous sound, while sounds of different sources overlap.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/object.h"

namespace eng {

class AudioSystem;

class AudioSource : public ComponentOf<AudioSource> {
public:
    static constexpr std::string_view kTypeName = "AudioSource";

    AudioClip clip;           // a name registered with the AudioSystem ("click_right", ...)
    float volume = 1.f;       // 0..1, linear gain; a change applies to a sound already playing
    bool playOnAwake = false; // play `clip` each time the source becomes active and enabled
    bool loop = false;        // start again at the end, until stopped (music)

    AudioSource() = default;
    // A copy (a clone) has the fields but not the playing sound.
    AudioSource(const AudioSource& o)
        : ComponentOf<AudioSource>(o), clip(o.clip), volume(o.volume), playOnAwake(o.playOnAwake), loop(o.loop) {}

    // Plays `clip` from its start. Without an AudioSystem, an audio device or a known clip it
    // plays silently: isPlaying() then follows the clip's length on the real-time clock (a
    // looping source plays on until stopped).
    void Play();
    void Stop();
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;  // stops the sound, as a hidden or destroyed source goes quiet
    void Update() override;     // hands a changed volume to the mixer
    void Inspect(Fields& f) const override {
        f("clip", clip)("volume", volume)("playOnAwake", playOnAwake)("loop", loop);
    }

private:
    friend class AudioSystem;
    AudioSystem* system() const;

    // The system never keeps pointers to sources (they may go with their runtime unannounced):
    // a channel is this source's while the system's owner of that channel is this id.
    uint64_t id_ = 0;             // given at the first Play, never copied
    int channel_ = -1;            // mixer channel last played on, -1 none
    double silentUntil_ = -1.0;   // real-time clock (seconds) while playing without a device
    float appliedVolume_ = -1.f;  // last volume handed to the mixer
};

}  // namespace eng
