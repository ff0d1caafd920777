// Real sound on SDL2_mixer: every clip becomes a chunk (an in-memory WAV, so the
// mixer converts it to the device's format), and every sound gets a channel. A
// source's own sound keeps its channel; one-shots take free ones and, when none
// is left, the oldest one-shot makes room. Nothing but this file sees SDL_mixer.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/audio/audio_backends.h"
#include "platform/core/log.h"

namespace ink {

namespace {

constexpr int kMixChannels = 32;
constexpr int kOneShotGroup = 1;
constexpr int kNoGroup = -1;

int mixVolume(float volume) {
    return std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

class MixerAudioBackend : public AudioBackend {
  public:
    MixerAudioBackend() : uses_(kMixChannels) {}
    ~MixerAudioBackend() override {
        // SDL may already have been shut down under us at exit; then only memory is left to free.
        bool open = SDL_WasInit(SDL_INIT_AUDIO) != 0;
        if (open) Mix_HaltChannel(-1);
        for (auto& [key, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        if (open) {
            Mix_CloseAudio();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    void play(const AudioSource& source, const std::string& clip) override {
        Mix_Chunk* chunk = chunkFor(clip, source.pitch());
        if (!chunk) return;
        int channel = ownChannel(source);
        if (channel < 0) channel = freeChannel();
        if (channel < 0) return log::warn("no free sound channel for " + clip);
        start(channel, chunk, {&source, 1, true}, source.loop() ? -1 : 0, kNoGroup);
    }

    void playOneShot(const AudioSource& source, const std::string& clip, float volumeScale) override {
        // Muted one-shots are short; skipping them keeps channels free.
        if (source.effectiveVolume() * volumeScale <= 0) return;
        Mix_Chunk* chunk = chunkFor(clip, source.pitch());
        if (!chunk) return;
        int channel = freeChannel();
        if (channel < 0) return;
        start(channel, chunk, {&source, volumeScale, false}, 0, kOneShotGroup);
    }

    void stop(const AudioSource& source) override {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (uses_[ch].source == &source) {
                Mix_HaltChannel(ch);
                uses_[ch] = {};
            }
    }

    void sourceChanged(const AudioSource& source) override {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (uses_[ch].source == &source && Mix_Playing(ch))
                Mix_Volume(ch, mixVolume(source.effectiveVolume() * uses_[ch].scale));
    }

    bool isPlaying(const AudioSource& source) const override { return ownChannel(source) >= 0; }

    void release(const AudioSource& source) override { stop(source); }

  private:
    struct ChannelUse {
        const AudioSource* source = nullptr;
        float scale = 1;   // one-shot volume relative to the source
        bool own = false;  // the source's own sound, not a one-shot
    };

    int ownChannel(const AudioSource& source) const {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (uses_[ch].source == &source && uses_[ch].own && Mix_Playing(ch)) return ch;
        return -1;
    }

    // Channels are only ever started from here, so a channel found idle stays idle until we use it.
    int freeChannel() {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (!Mix_Playing(ch)) return ch;
        int oldest = Mix_GroupOldest(kOneShotGroup);
        if (oldest >= 0) Mix_HaltChannel(oldest);
        return oldest;
    }

    void start(int channel, Mix_Chunk* chunk, ChannelUse use, int loops, int group) {
        // The volume goes first so the sound never starts at the channel's old level.
        Mix_Volume(channel, mixVolume(use.source->effectiveVolume() * use.scale));
        Mix_GroupChannel(channel, group);
        if (Mix_PlayChannel(channel, chunk, loops) < 0) {
            uses_[channel] = {};
            return log::warn(std::string("cannot play a sound: ") + Mix_GetError());
        }
        uses_[channel] = use;
    }

    Mix_Chunk* chunkFor(const std::string& clip, float pitch) {
        pitch = std::clamp(pitch, 0.25f, 4.0f);
        std::ostringstream key;
        key << clip << '@' << std::lround(pitch * 100);
        auto it = chunks_.find(key.str());
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = nullptr;
        if (const AudioClip* pcm = audioClips().clip(clip)) {
            std::vector<uint8_t> wav = encodeWav(pitch == 1.0f ? *pcm : resampled(*pcm, pitch));
            chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
            if (!chunk) log::error("sound " + clip + ": the mixer refused it: " + Mix_GetError());
        }
        chunks_[key.str()] = chunk;  // a failure is remembered, so it is reported once
        return chunk;
    }

    std::vector<ChannelUse> uses_;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace

std::unique_ptr<AudioBackend> openMixerBackend(std::string* why) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<AudioBackend> {
        if (why) *why = reason;
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(std::string("no audio: ") + SDL_GetError());
    if (Mix_OpenAudio(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        std::string reason = std::string("cannot open the sound device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return fail(reason);
    }
    Mix_AllocateChannels(kMixChannels);
    return std::make_unique<MixerAudioBackend>();
}

}  // namespace ink
