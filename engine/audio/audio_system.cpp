/*
 * Plays named clips for scene sources, on mixer channels while a device is open and otherwise as
 * deadlines on the runtime's real-time clock. An AudioSource forwards its calls to the runtime's
 * AudioSystem, which looks the clip up, picks a channel and records the source's id as that
 * channel's owner; later stops, volume changes and queries touch the channel only while that id
 * still matches. Open must load the mixer and learn the device's format before clips can be
 * converted. Device removal only raises a flag in the event watch, and the next OnLateFrame does
 * the closing.
 */
#include "engine/audio/audio_system.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/audio/clips.h"
#include "engine/core/late_library.h"
#include "engine/core/log.h"

namespace eng {
namespace {

constexpr int kChunkFrames = 1024;  // device buffer, sample frames: ~23 ms latency at 44.1 kHz

// SDL2_mixer is opened when a device opens (engine/core/late_library.h): its decoders bring
// some forty libraries, and a headless run never opens a device. A function used here is named
// once in this list.
#define HOOKRUN_MIXER_FUNCTIONS(X)                                                                     \
    X(Mix_OpenAudio) X(Mix_QuerySpec) X(Mix_AllocateChannels) X(Mix_HaltChannel) X(Mix_FreeChunk) \
    X(Mix_CloseAudio) X(Mix_GetChunk) X(Mix_QuickLoad_RAW) X(Mix_Volume) X(Mix_Playing)            \
    X(Mix_PlayChannelTimed)
HOOKRUN_LATE_LIBRARY(MixerLibrary, "libSDL2_mixer-2.0.so.0", HOOKRUN_MIXER_FUNCTIONS)

MixerLibrary g_mix;  // filled by LoadMixer; used only while a device is open

// Fills g_mix only on success, so calls through it must wait until this has returned true.
bool LoadMixer(std::string& error) {
    const MixerLibrary* mixer = LoadMixerLibrary(error);
    if (mixer) g_mix = *mixer;
    return mixer != nullptr;
}

int MixerVolume(float v) {
    if (!(v > 0.f)) return 0;
    return std::min(MIX_MAX_VOLUME, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AudioSource

AudioSystem* AudioSource::system() const { return runtime().GetSubsystem<AudioSystem>(); }

void AudioSource::Play() {
    if (AudioSystem* s = system()) s->Play(*this);
}

void AudioSource::Stop() {
    if (AudioSystem* s = system()) s->Stop(*this);
}

bool AudioSource::isPlaying() const {
    const AudioSystem* s = system();
    return s && s->IsPlaying(*this);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    // channel_ stays -1 until a first play on a real channel, so a source that has only played
    // silently skips the lookup.
    if (volume != appliedVolume_ && channel_ >= 0)
        if (AudioSystem* s = system()) s->ApplyVolume(*this);
}

// ---------------------------------------------------------------------------------------------
// AudioSystem

AudioSystem::AudioSystem() {
    // Synthesizing every clip took a fifth of the start-up's instructions.
    // Without a device a play needs only the clip's length, which is measured without making it.
    for (std::string_view name : audio::ClipNames()) {
        RegisterClip(std::string(name), [name] { return audio::SynthesizeClip(name, kFrequency); });
        // Set after RegisterClip, which clears `measure`. Both lambdas keep only a view of the
        // name, so its text must outlive them.
        clips_[std::string(name)].measure = [name] { return audio::ClipLength(name, kFrequency); };
    }
}

AudioSystem::~AudioSystem() { Close(); }

bool AudioSystem::Open(bool useDevice, std::string& error) {
    if (!useDevice || open_) return true;
    // Close() checks each stage's own flag, so it undoes just what was done before the failure.
    // The message is built before that, while SDL's error is still the relevant one.
    auto fail = [&](std::string why) {
        error = std::move(why);
        Log::DiagnosticOnce("audio-open", "audio: no sound, the game goes on silently: " + error);
        Close();
        return false;
    };
    // Only a subsystem started here is shut down again by Close().
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("SDL audio: ") + SDL_GetError());
        sdlAudioInit_ = true;
    }
    if (std::string why; !LoadMixer(why)) return fail("no audio device: " + why);
    if (g_mix.Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkFrames) != 0)
        return fail(std::string("no audio device: ") + SDL_GetError());
    // Set before the remaining steps, so that a failure in them makes Close() close the mixer too.
    open_ = true;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!g_mix.Mix_QuerySpec(&rate, &format, &channels)) return fail(std::string("mixer: ") + SDL_GetError());
    deviceRate_ = rate;
    deviceFormat_ = format;
    deviceChannels_ = channels;
    g_mix.Mix_AllocateChannels(kMaxChannels);
    owner_.assign(kMaxChannels, 0);
    startedAt_.assign(kMaxChannels, 0);
    // Converting makes the samples of every clip now, so no Play has to synthesize one while the
    // device is open.
    for (auto& [name, clip] : clips_)
        if (!Convert(clip)) return fail("cannot convert the clip \"" + name + "\" to the device's format: " + SDL_GetError());
    // Cleared before the watch is added, so a removal noted earlier does not close the new device.
    lost_ = false;
    SDL_AddEventWatch(&AudioSystem::EventWatch, this);
    watching_ = true;
    return true;
}

// Channels are halted before their chunks are freed, and chunks are freed before the mixer closes.
// Emptying owner_ makes every source's remembered channel invalid. The samples stay, so a later
// Open can convert them again.
void AudioSystem::Close() {
    if (watching_) {
        SDL_DelEventWatch(&AudioSystem::EventWatch, this);
        watching_ = false;
    }
    if (open_) {
        g_mix.Mix_HaltChannel(-1);
        FreeChunks();
        g_mix.Mix_CloseAudio();
        open_ = false;
    }
    owner_.clear();
    startedAt_.clear();
    if (sdlAudioInit_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlAudioInit_ = false;
    }
}

void AudioSystem::FreeChunks() {
    for (auto& [name, clip] : clips_) {
        if (clip.chunk) g_mix.Mix_FreeChunk(clip.chunk);  // a quick-loaded chunk leaves its buffer to us
        clip.chunk = nullptr;
        clip.device.clear();
    }
}

// Puts the clip into the device's format and wraps it in a chunk that points into c.device, so
// that buffer must not change while the chunk exists. An empty clip succeeds with no chunk, and
// Play then treats it as silent.
bool AudioSystem::Convert(Clip& c) {
    if (c.chunk) {
        // A channel may still be reading the old buffer, which is cleared below.
        for (int ch = 0; ch < static_cast<int>(owner_.size()); ++ch)
            if (g_mix.Mix_GetChunk(ch) == c.chunk) g_mix.Mix_HaltChannel(ch);
        g_mix.Mix_FreeChunk(c.chunk);
        c.chunk = nullptr;
    }
    c.device.clear();
    if (Samples(c).empty()) return true;
    const int bytes = static_cast<int>(c.samples.size() * sizeof(float));
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, kFrequency, deviceFormat_,
                                        static_cast<Uint8>(deviceChannels_), deviceRate_);
    if (built < 0) return false;
    // SDL converts in place and needs room for the largest intermediate result: 1000 samples are
    // 4000 bytes, and a len_mult of 4 reserves 16000. `built` is 0 when the formats already match
    // and a plain copy will do.
    c.device.resize(static_cast<size_t>(bytes) * (built ? cvt.len_mult : 1));
    std::memcpy(c.device.data(), c.samples.data(), static_cast<size_t>(bytes));
    if (built) {
        cvt.buf = c.device.data();
        cvt.len = bytes;
        if (SDL_ConvertAudio(&cvt) != 0) return false;
        // Trimmed before the chunk takes the size, or it would play the spare bytes as well.
        c.device.resize(static_cast<size_t>(cvt.len_cvt));
    }
    c.chunk = g_mix.Mix_QuickLoad_RAW(c.device.data(), static_cast<Uint32>(c.device.size()));
    return c.chunk != nullptr;
}

void AudioSystem::RegisterClip(std::string name, std::vector<float> samples) {
    // The samples can be moved out only once, which suffices because Samples() drops `make` after
    // calling it.
    RegisterClip(std::move(name), [samples = std::move(samples)]() mutable { return std::move(samples); });
}

// Registering a known name replaces its clip, so the old measurement and samples are dropped.
// Without a device the new samples wait until something needs them.
void AudioSystem::RegisterClip(std::string name, std::function<std::vector<float>()> make) {
    Clip& c = clips_[std::move(name)];
    c.make = std::move(make);
    c.measure = nullptr;
    c.lengthKnown = false;
    c.samples.clear();
    if (open_ && !Convert(c)) Log::Diagnostic(std::string("audio: cannot convert a clip: ") + SDL_GetError());
}

const std::vector<float>& AudioSystem::Samples(Clip& c) {
    if (c.make) {
        c.samples = c.make();
        c.make = nullptr;
        for (float& v : c.samples) v = std::clamp(v, -1.f, 1.f);
    }
    return c.samples;
}

// Finds the length with the least work: from samples already made, from a measurement taken once
// and kept, or, failing both, by making the samples.
size_t AudioSystem::Length(Clip& c) {
    if (!c.make) return c.samples.size();
    if (c.measure) {
        c.length = c.measure();
        c.lengthKnown = true;
        c.measure = nullptr;
    }
    return c.lengthKnown ? c.length : Samples(c).size();
}

bool AudioSystem::HasClip(std::string_view name) const { return clips_.count(std::string(name)) != 0; }

double AudioSystem::ClipSeconds(std::string_view name) const {
    auto it = clips_.find(std::string(name));
    return it == clips_.end() ? 0.0 : static_cast<double>(Length(it->second)) / kFrequency;
}

// Unmuting does not bring back the sounds cut here, and a play begun while muted stays silent
// until the next Play.
void AudioSystem::SetMuted(bool muted) {
    if (muted == muted_) return;
    muted_ = muted;
    if (muted_ && open_) g_mix.Mix_HaltChannel(-1);
}

int AudioSystem::playingChannels() const { return open_ ? g_mix.Mix_Playing(-1) : 0; }

// The channel may have passed to another source, or owner_ may have been emptied by Close(), hence
// the range check before the lookup. Id 0 marks a free channel and so never matches.
bool AudioSystem::Owns(const AudioSource& s) const {
    return s.id_ != 0 && s.channel_ >= 0 && s.channel_ < static_cast<int>(owner_.size()) &&
           owner_[static_cast<size_t>(s.channel_)] == s.id_;
}

// Prefers the source's own channel, then one without an owner, then one whose sound has ended, and
// last the one that started longest ago. With three sounding channels started at serials 5, 9 and
// 7, the first is cut.
int AudioSystem::TakeChannel(AudioSource& s) {
    if (s.id_ == 0) s.id_ = nextSourceId_++;
    if (Owns(s)) return s.channel_;
    const int n = static_cast<int>(owner_.size());
    int ch = -1;
    for (int i = 0; i < n && ch < 0; ++i)
        if (!owner_[static_cast<size_t>(i)]) ch = i;
    // Ownership outlasts the sound, so finished channels are still owned. Overwriting the id below
    // is enough to make the former owner lose its claim.
    for (int i = 0; i < n && ch < 0; ++i)
        if (!g_mix.Mix_Playing(i)) ch = i;
    if (ch < 0) {  // every channel sounds: cut the oldest sound
        ch = static_cast<int>(std::min_element(startedAt_.begin(), startedAt_.end()) - startedAt_.begin());
        g_mix.Mix_HaltChannel(ch);
    }
    owner_[static_cast<size_t>(ch)] = s.id_;
    s.channel_ = ch;
    return ch;
}

void AudioSystem::Play(AudioSource& s) {
    const double now = s.runtime().time().realtime;
    auto it = clips_.find(s.clip.name);
    if (it == clips_.end()) {
        if (!s.clip.empty())
            Log::DiagnosticOnce("audio-clip:" + s.clip.name, "audio: there is no clip named \"" + s.clip.name + "\"");
        // An unknown clip still cuts what the source was playing.
        Stop(s);
        return;
    }
    Clip& clip = it->second;
    if (!open_ || !clip.chunk || muted_) {
        Stop(s);
        // Must follow Stop(), which resets the deadline. A clip of 0.5 s begun at 10.0 counts as
        // playing until 10.5.
        s.silentUntil_ = s.loop ? std::numeric_limits<double>::infinity()
                                : now + static_cast<double>(Length(clip)) / kFrequency;
        return;
    }
    // Otherwise the deadline of an earlier silent play would keep IsPlaying() true after this
    // sound ends.
    s.silentUntil_ = -1.0;
    const int ch = TakeChannel(s);
    // The mixer keeps volume per channel, so a previous owner's setting has to be replaced before
    // the sound starts.
    g_mix.Mix_Volume(ch, MixerVolume(s.volume));
    s.appliedVolume_ = s.volume;
    // Playing on the source's own channel replaces whatever it was playing.
    if (g_mix.Mix_PlayChannelTimed(ch, clip.chunk, s.loop ? -1 : 0, -1) < 0) {
        Log::DiagnosticOnce("audio-play", std::string("audio: a sound could not be played: ") + SDL_GetError());
        return;
    }
    // A rising serial rather than a time, so sounds started in the same frame still have an order.
    startedAt_[static_cast<size_t>(ch)] = ++serial_;
}

// The source keeps its channel, and its next Play reuses it unless another source has taken it.
void AudioSystem::Stop(AudioSource& s) {
    s.silentUntil_ = -1.0;
    if (open_ && Owns(s)) g_mix.Mix_HaltChannel(s.channel_);
}

bool AudioSystem::IsPlaying(const AudioSource& s) const {
    if (s.silentUntil_ >= 0.0 && s.runtime().time().realtime < s.silentUntil_) return true;
    return open_ && Owns(s) && g_mix.Mix_Playing(s.channel_) != 0;
}

void AudioSystem::ApplyVolume(AudioSource& s) {
    if (open_ && Owns(s)) g_mix.Mix_Volume(s.channel_, MixerVolume(s.volume));
    // Recorded even when no channel was touched, so Update() does not retry each frame; the next
    // audible Play sets the volume itself.
    s.appliedVolume_ = s.volume;
}

void AudioSystem::OnLateFrame(Runtime&) {
    // Reads and clears the flag in one step, so a removal signalled meanwhile is not lost.
    if (lost_.exchange(false)) DeviceLost();
}

void AudioSystem::OnComponentRemoved(Component& c) {
    auto* s = ComponentCast<AudioSource>(&c);
    if (!s || !Owns(*s)) return;
    if (open_) g_mix.Mix_HaltChannel(s->channel_);
    // Makes the channel one of those TakeChannel() picks before it cuts any sound.
    owner_[static_cast<size_t>(s->channel_)] = 0;
}

// Sounds cut here do not become silent plays: their sources report not playing, and only later
// plays run on the clock.
void AudioSystem::DeviceLost() {
    Log::DiagnosticOnce("audio-device-lost", "audio: the sound device was removed; the game goes on silently");
    Close();
}

// SDL may call this from another thread, so it only sets the flag and leaves the closing to
// OnLateFrame().
int AudioSystem::EventWatch(void* self, SDL_Event* e) {
    // SDL reports removals only of devices it has open; the mixer's is the one output opened.
    if (e->type == SDL_AUDIODEVICEREMOVED && !e->adevice.iscapture) static_cast<AudioSystem*>(self)->lost_ = true;
    return 0;
}

}  // namespace eng
