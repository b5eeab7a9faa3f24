// Sound output through SDL2_mixer, and the clips the game plays.
//
//   eng::AudioSystem audio;                       // clips are registered here, made when needed
//   audio.Open(!options.headless, error);         // headless: no device unless asked
//   runtime.AddSubsystem(&audio);
//
// Without a device (none present, none asked for, or the device removed while playing) the
// game runs on silently: sources still "play" for their clip's length, and the loss is logged
// once as a diagnostic.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.h"

struct Mix_Chunk;
union SDL_Event;

namespace eng {

class AudioSource;

class AudioSystem : public Subsystem {
public:
    static constexpr int kFrequency = 44100;  // Hz asked of the device
    static constexpr int kMaxChannels = 32;   // sounds at once; the oldest is cut beyond that

    AudioSystem();  // registers the built-in clips (audio::ClipNames), synthesized when needed
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // useDevice false: stays silent and returns true. Otherwise opens SDL audio and the mixer
    // (44100 Hz, stereo); on failure returns false with `error`, logs it once and stays silent.
    bool Open(bool useDevice, std::string& error);
    void Close();
    bool deviceOpen() const { return open_; }

    // Registers (or replaces) a mono clip at kFrequency Hz, samples in [-1, 1].
    void RegisterClip(std::string name, std::vector<float> samples);
    // The same, made by `make` only when first needed: when a device opens, or at the first play
    // or length asked for (a headless run that plays nothing synthesizes nothing).
    void RegisterClip(std::string name, std::function<std::vector<float>()> make);
    bool HasClip(std::string_view name) const;
    double ClipSeconds(std::string_view name) const;  // 0 for an unknown clip
    int playingChannels() const;  // sounds being mixed now (0 without a device)

    // Muted, nothing reaches the mixer: sounds playing stop at once and later plays stay silent
    // (sources still "play" for their clip's length, as without a device). Not a volume of 0:
    // no channel is taken. Unmuting lets the next plays sound; what was cut stays cut.
    void SetMuted(bool muted);
    bool muted() const { return muted_; }

    void OnLateFrame(Runtime& rt) override;  // notices a lost device
    void OnComponentRemoved(Component& c) override;

private:
    friend class AudioSource;
    struct Clip {
        std::function<std::vector<float>()> make;  // until the samples are made
        std::function<size_t()> measure;  // the size `make` will give, without making it
        size_t length = 0;                // its answer, once asked for (lengthKnown)
        bool lengthKnown = false;
        std::vector<float> samples;  // mono, kFrequency Hz
        std::vector<uint8_t> device; // converted to the device's format, while open
        Mix_Chunk* chunk = nullptr;
    };

    void Play(AudioSource& s);
    void Stop(AudioSource& s);
    bool IsPlaying(const AudioSource& s) const;
    void ApplyVolume(AudioSource& s);
    bool Owns(const AudioSource& s) const;  // s.channel_ is still s's
    int TakeChannel(AudioSource& s);
    static const std::vector<float>& Samples(Clip& c);  // made now if still to be made
    static size_t Length(Clip& c);  // in samples; makes nothing when the clip can be measured
    bool Convert(Clip& c);
    void FreeChunks();
    void DeviceLost();
    static int EventWatch(void* self, SDL_Event* e);

    mutable std::unordered_map<std::string, Clip> clips_;  // ClipSeconds may make a clip
    std::vector<uint64_t> owner_;      // per mixer channel: the source id holding it, 0 free
    std::vector<uint64_t> startedAt_;  // per channel: play serial, to cut the oldest
    uint64_t serial_ = 0;
    uint64_t nextSourceId_ = 1;
    bool open_ = false;
    bool muted_ = false;
    bool sdlAudioInit_ = false;
    bool watching_ = false;
    int deviceRate_ = kFrequency;
    uint16_t deviceFormat_ = 0;
    int deviceChannels_ = 2;
    std::atomic<bool> lost_{false};  // set by SDL's event watch, possibly on another thread
};

}  // namespace eng
