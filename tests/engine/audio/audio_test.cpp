// The synthesized clips and sound output through a real mixer on SDL's disk audio driver.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/clips.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace {

// Runs every named clip at both common output rates, since length and sample steps depend on the
// rate. The checks work on raw float samples, so no audio device is involved.
TEST(Clips, AreShortQuietAtTheirEndsAndNeverClip) {
    for (std::string_view name : eng::audio::ClipNames()) {
        for (const int rate : {44100, 48000}) {
            const std::vector<float> s = eng::audio::SynthesizeClip(name, rate);
            ASSERT_FALSE(s.empty()) << name;
            // The two functions must agree to the exact sample: a length that differs from the
            // synthesized data would make code relying on it end a sound early or late.
            EXPECT_EQ(eng::audio::ClipLength(name, rate), s.size()) << name << ": measured without synthesizing";
            const double seconds = static_cast<double>(s.size()) / rate;
            // Rounding to whole samples may shift the loop by at most one sample period, about
            // 0.02 ms at 44100. Every other clip must stay under a second.
            if (name == eng::audio::kMusic)
                EXPECT_NEAR(seconds, eng::audio::kMusicSeconds, 1.0 / rate) << "a loop of whole bars";
            else
                EXPECT_LT(seconds, 1.0) << name;
            float peak = 0.f;
            double energy = 0.0;
            float biggestStep = 0.f;
            for (size_t i = 0; i < s.size(); ++i) {
                ASSERT_TRUE(std::isfinite(s[i])) << name;
                peak = std::max(peak, std::fabs(s[i]));
                energy += static_cast<double>(s[i]) * s[i];
                // The first sample has no predecessor, so steps are measured from the second one
                // on.
                if (i) biggestStep = std::max(biggestStep, std::fabs(s[i] - s[i - 1]));
            }
            EXPECT_LE(peak, 0.9f) << name << ": headroom for overlapping sounds";
            // Root mean square rather than peak, so a single spike in an otherwise silent clip
            // does not pass as audible.
            EXPECT_GT(std::sqrt(energy / s.size()), 0.05) << name << ": audible";
            // Both ends sit near zero so that starting, ending or looping a clip makes no jump in
            // the signal.
            EXPECT_LT(std::fabs(s.front()), 1e-3f) << name;
            EXPECT_LT(std::fabs(s.back()), 1e-3f) << name;
            // No sample-to-sample jump bigger than the highest partial allows: no click inside.
            EXPECT_LT(biggestStep, 0.6f) << name;
        }
    }
    // An unknown name is an ordinary empty result, not an error, and the measured length agrees
    // with it.
    EXPECT_TRUE(eng::audio::SynthesizeClip("nope", 44100).empty());
    EXPECT_EQ(eng::audio::ClipLength("nope", 44100), 0u);
}

TEST(AudioSilent, SourcesPlayForTheClipLengthWithoutADevice) {
    eng::Log::SetEcho(false);
    eng::AudioSystem audio;
    std::string error;
    // Opening without a device still succeeds; from here on only the frames stepped below move
    // playback along.
    ASSERT_TRUE(audio.Open(false, error));
    EXPECT_FALSE(audio.deviceOpen());
    eng::Runtime rt;
    rt.AddSubsystem(&audio);
    auto& src = rt.CreateObject("snd").AddComponent<eng::AudioSource>();
    src.clip = {"click_wrong"};
    src.Play();
    EXPECT_TRUE(src.isPlaying());
    for (int i = 0; i < 6; ++i) rt.Frame(1.0 / 60.0);  // 0.1 s of the 0.16 s clip
    EXPECT_TRUE(src.isPlaying());
    // The restart is what the next check proves: without it 12 frames, 0.2 s, would have passed
    // and the 0.16 s clip would be over. Six more frames then bring the restarted play to 0.2 s
    // and end it.
    src.Play();  // from the start again
    for (int i = 0; i < 6; ++i) rt.Frame(1.0 / 60.0);
    EXPECT_TRUE(src.isPlaying());
    for (int i = 0; i < 6; ++i) rt.Frame(1.0 / 60.0);
    EXPECT_FALSE(src.isPlaying());
    src.clip = {"no such clip"};
    src.Play();
    EXPECT_FALSE(src.isPlaying());

    // A loop plays on, silently too, until it is stopped.
    src.clip = {std::string(eng::audio::kMusic)};
    src.loop = true;
    src.Play();
    // 60 * 20 frames of 1/60 s make 20 s of game time.
    for (int i = 0; i < 60 * 20; ++i) rt.Frame(1.0 / 60.0);  // longer than the clip
    EXPECT_TRUE(src.isPlaying());
    src.Stop();
    EXPECT_FALSE(src.isPlaying());
}

// SDL's disk driver writes the mixed output to a file instead of a sound card.
class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Log::SetEcho(false);
        // The process id keeps test processes running at the same time from writing to one file.
        file = std::filesystem::temp_directory_path() /
               ("hookrun-audio-" + std::to_string(static_cast<long>(::getpid())) + ".raw");
        // Must be set before a test calls Open, because SDL picks its driver when audio is
        // initialized. The final 1 replaces a value already in the environment.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        // The error_code overload does not throw, so a test that failed before any file was
        // written still tears down normally.
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
    std::filesystem::path file;
};

TEST_F(DiskAudio, PlayingAClipWritesSound) {
    eng::AudioSystem audio;
    eng::Runtime rt;
    rt.AddSubsystem(&audio);
    std::string error;
    ASSERT_TRUE(audio.Open(true, error)) << error;
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // Asks for the format the mixer really opened with; the sample check at the end depends on it.
    ASSERT_TRUE(Mix_QuerySpec(&rate, &format, &channels));

    auto& a = rt.CreateObject("a").AddComponent<eng::AudioSource>();
    auto& b = rt.CreateObject("b").AddComponent<eng::AudioSource>();
    a.clip = b.clip = {"coin"};
    a.Play();
    b.Play();
    EXPECT_EQ(audio.playingChannels(), 2) << "two sources overlap";
    a.Play();
    EXPECT_EQ(audio.playingChannels(), 2) << "a new play on a source replaces its own sound";
    EXPECT_TRUE(a.isPlaying());
    b.Stop();
    EXPECT_FALSE(b.isPlaying());

    // Wait for the mixer thread to play the clip out (it runs at the device's pace).
    for (int i = 0; i < 400 && a.isPlaying(); ++i) SDL_Delay(5);
    // The wait gives up after 400 delays of 5 ms, about 2 s, so a sound that never ends fails here
    // instead of hanging the test.
    EXPECT_FALSE(a.isPlaying());
    audio.Close();  // flushes and closes the file

    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(format, AUDIO_S16SYS) << "the check below reads 16-bit samples";
    ASSERT_GT(bytes.size(), 1000u);
    int peak = 0;
    // Steps through 16-bit samples of all channels alike; the i + 1 bound drops an odd last byte.
    // memcpy reads each sample without alignment trouble.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        int16_t v;
        std::memcpy(&v, &bytes[i], 2);
        // Widened to int first, as the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    EXPECT_GT(peak, 3000) << "non-silent samples were written";
}

TEST_F(DiskAudio, ALostDeviceLeavesTheGameRunningSilently) {
    eng::AudioSystem audio;
    eng::Runtime rt;
    rt.AddSubsystem(&audio);
    std::string error;
    ASSERT_TRUE(audio.Open(true, error)) << error;
    // The event queue has to be running for the pushed event below; the matching quit is at the
    // end of the test.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    auto& src = rt.CreateObject("snd").AddComponent<eng::AudioSource>();
    src.clip = {"coin"};
    src.Play();
    ASSERT_EQ(audio.playingChannels(), 1);

    // What SDL reports when the open output device goes away.
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    // Zero marks an output device; a removed microphone is reported with the same event type.
    e.adevice.iscapture = 0;
    SDL_PushEvent(&e);
    rt.Frame(1.0 / 60.0);
    EXPECT_FALSE(audio.deviceOpen());
    EXPECT_EQ(audio.playingChannels(), 0);

    src.Play();  // still callable; now silent
    EXPECT_TRUE(src.isPlaying());
    // Half a second of frames: with the device gone, the source's end comes from stepped frames,
    // not from the mixer thread.
    for (int i = 0; i < 30; ++i) rt.Frame(1.0 / 60.0);
    EXPECT_FALSE(src.isPlaying());
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

}  // namespace

namespace {

TEST_F(DiskAudio, MutedNothingReachesTheMixer) {
    eng::AudioSystem audio;
    eng::Runtime rt;
    rt.AddSubsystem(&audio);
    std::string error;
    ASSERT_TRUE(audio.Open(true, error)) << error;
    auto& a = rt.CreateObject("a").AddComponent<eng::AudioSource>();
    auto& b = rt.CreateObject("b").AddComponent<eng::AudioSource>();
    a.clip = b.clip = {"coin"};
    a.Play();
    ASSERT_EQ(audio.playingChannels(), 1);

    audio.SetMuted(true);
    EXPECT_EQ(audio.playingChannels(), 0) << "a sound already playing stops";
    b.Play();
    // Setting the volume on a source that is already playing muted must not bring it onto a
    // channel either.
    b.volume = 1.f;
    a.Play();
    EXPECT_EQ(audio.playingChannels(), 0) << "no channel is taken, not even at volume 0";
    EXPECT_TRUE(b.isPlaying()) << "the source still plays for its clip's length, as without a device";
    // One second of frames outlasts the clip, as every clip but the music is shorter than that.
    for (int i = 0; i < 60; ++i) rt.Frame(1.0 / 60.0);
    EXPECT_FALSE(b.isPlaying());

    audio.SetMuted(false);
    b.Play();
    EXPECT_EQ(audio.playingChannels(), 1) << "unmuted, the next play sounds";
}

}  // namespace
