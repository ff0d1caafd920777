// Real sound on SDL2_mixer: every clip becomes a chunk (an in-memory WAV, so the
// mixer converts it to the device's format), and every sound gets a channel. A
// source's own sound keeps its channel; one-shots take free ones and, when none
// is left, the oldest one-shot makes room. A clip still being synthesised never
// holds up the game: a source's own sound starts once it is ready, a one-shot is
// skipped. Nothing but this file sees SDL_mixer.
#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>

#include "platform/audio/audio_backends.h"
#include "platform/core/log.h"
#include "platform/services/sdl_subsystems.h"

namespace ink {

namespace {

constexpr int kMixChannels = 32;
constexpr int kOneShotGroup = 1;
constexpr int kNoGroup = -1;

int mixVolume(float volume) {
    return std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

// SDL_mixer is loaded with the sound device, on the worker that opens it: linked to
// the program, it and the decoders it brings (some twenty libraries) would be loaded
// and linked before main, on the way to the first frame.
struct MixerLibrary {
    decltype(&::Mix_OpenAudio) openAudio = nullptr;
    decltype(&::Mix_AllocateChannels) allocateChannels = nullptr;
    decltype(&::Mix_CloseAudio) closeAudio = nullptr;
    decltype(&::Mix_HaltChannel) haltChannel = nullptr;
    decltype(&::Mix_FreeChunk) freeChunk = nullptr;
    decltype(&::Mix_Playing) playing = nullptr;
    decltype(&::Mix_Volume) volume = nullptr;
    decltype(&::Mix_GroupChannel) groupChannel = nullptr;
    decltype(&::Mix_PlayChannelTimed) playChannelTimed = nullptr;
    decltype(&::Mix_GroupOldest) groupOldest = nullptr;
    decltype(&::Mix_LoadWAV_RW) loadWav = nullptr;
};

// Loaded once and kept; nullptr with the reason when the library or a function is missing.
const MixerLibrary* mixerLibrary(std::string* why) {
    static std::string failure;
    static const std::optional<MixerLibrary> library = []() -> std::optional<MixerLibrary> {
        void* handle = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = dlerror();
            failure = std::string("cannot load SDL_mixer: ") + (error ? error : "not found");
            return std::nullopt;
        }
        MixerLibrary m;
        bool complete = true;
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            if (!function) {
                complete = false;
                failure = std::string("SDL_mixer has no ") + name;
            }
        };
        find(m.openAudio, "Mix_OpenAudio");
        find(m.allocateChannels, "Mix_AllocateChannels");
        find(m.closeAudio, "Mix_CloseAudio");
        find(m.haltChannel, "Mix_HaltChannel");
        find(m.freeChunk, "Mix_FreeChunk");
        find(m.playing, "Mix_Playing");
        find(m.volume, "Mix_Volume");
        find(m.groupChannel, "Mix_GroupChannel");
        find(m.playChannelTimed, "Mix_PlayChannelTimed");
        find(m.groupOldest, "Mix_GroupOldest");
        find(m.loadWav, "Mix_LoadWAV_RW");
        if (!complete) return std::nullopt;
        return m;
    }();
    if (!library && why) *why = failure;
    return library ? &*library : nullptr;
}

class MixerAudioBackend : public AudioBackend {
  public:
    explicit MixerAudioBackend(const MixerLibrary& mix) : mix_(mix), uses_(kMixChannels) {}
    ~MixerAudioBackend() override {
        // SDL may already have been shut down under us at exit; then only memory is left to free.
        bool open = SDL_WasInit(SDL_INIT_AUDIO) != 0;
        if (open) mix_.haltChannel(-1);
        for (auto& [key, chunk] : chunks_)
            if (chunk) mix_.freeChunk(chunk);
        if (open) {
            mix_.closeAudio();
            stopSdlSubsystem(SDL_INIT_AUDIO);
        }
    }

    void play(const AudioSource& source, const std::string& clip) override {
        waiting_.erase(&source);
        if (!audioClips().readyClip(clip) && audioClips().recipe(clip)) {
            // Its sound is the clip now: what it played before stops, as it would.
            haltOwn(source);
            waiting_[&source] = clip;
            return;
        }
        startOwn(source, clip);
    }

    void update() override {
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (!audioClips().readyClip(it->second)) {
                ++it;
                continue;
            }
            const AudioSource* source = it->first;
            std::string clip = it->second;
            it = waiting_.erase(it);
            startOwn(*source, clip);
        }
    }

    void playOneShot(const AudioSource& source, const std::string& clip, float volumeScale) override {
        // Muted one-shots are short; skipping them keeps channels free. So are late ones.
        if (source.effectiveVolume() * volumeScale <= 0 || !audioClips().readyClip(clip)) return;
        Mix_Chunk* chunk = chunkFor(clip, source.pitch());
        if (!chunk) return;
        int channel = freeChannel();
        if (channel < 0) return;
        start(channel, chunk, {&source, volumeScale, false}, 0, kOneShotGroup);
    }

    void stop(const AudioSource& source) override {
        waiting_.erase(&source);
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (uses_[ch].source == &source) {
                mix_.haltChannel(ch);
                uses_[ch] = {};
            }
    }

    void sourceChanged(const AudioSource& source) override {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (uses_[ch].source == &source && mix_.playing(ch))
                mix_.volume(ch, mixVolume(source.effectiveVolume() * uses_[ch].scale));
    }

    // A sound waiting for its clip counts as playing: it has been asked for and will start.
    bool isPlaying(const AudioSource& source) const override {
        return waiting_.count(&source) || ownChannel(source) >= 0;
    }

    void release(const AudioSource& source) override { stop(source); }

  private:
    struct ChannelUse {
        const AudioSource* source = nullptr;
        float scale = 1;   // one-shot volume relative to the source
        bool own = false;  // the source's own sound, not a one-shot
    };

    void haltOwn(const AudioSource& source) {
        int channel = ownChannel(source);
        if (channel < 0) return;
        mix_.haltChannel(channel);
        uses_[channel] = {};
    }

    void startOwn(const AudioSource& source, const std::string& clip) {
        Mix_Chunk* chunk = chunkFor(clip, source.pitch());
        if (!chunk) return;
        int channel = ownChannel(source);
        if (channel < 0) channel = freeChannel();
        if (channel < 0) return log::warn("no free sound channel for " + clip);
        start(channel, chunk, {&source, 1, true}, source.loop() ? -1 : 0, kNoGroup);
    }

    int ownChannel(const AudioSource& source) const {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (uses_[ch].source == &source && uses_[ch].own && mix_.playing(ch)) return ch;
        return -1;
    }

    // Channels are only ever started from here, so a channel found idle stays idle until we use it.
    int freeChannel() {
        for (int ch = 0; ch < kMixChannels; ++ch)
            if (!mix_.playing(ch)) return ch;
        int oldest = mix_.groupOldest(kOneShotGroup);
        if (oldest >= 0) mix_.haltChannel(oldest);
        return oldest;
    }

    void start(int channel, Mix_Chunk* chunk, ChannelUse use, int loops, int group) {
        // The volume goes first so the sound never starts at the channel's old level.
        mix_.volume(channel, mixVolume(use.source->effectiveVolume() * use.scale));
        mix_.groupChannel(channel, group);
        if (mix_.playChannelTimed(channel, chunk, loops, -1) < 0) {
            uses_[channel] = {};
            return log::warn(std::string("cannot play a sound: ") + SDL_GetError());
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
            chunk = mix_.loadWav(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
            if (!chunk) log::error("sound " + clip + ": the mixer refused it: " + SDL_GetError());
        }
        chunks_[key.str()] = chunk;  // a failure is remembered, so it is reported once
        return chunk;
    }

    const MixerLibrary& mix_;
    std::vector<ChannelUse> uses_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<const AudioSource*, std::string> waiting_;  // own sounds whose clip is not ready yet
};

}  // namespace

std::unique_ptr<AudioBackend> openMixerBackend(std::string* why) {
    auto fail = [&](const std::string& reason) -> std::unique_ptr<AudioBackend> {
        if (why) *why = reason;
        return nullptr;
    };
    std::string missing;
    const MixerLibrary* mix = mixerLibrary(&missing);
    if (!mix) return fail(missing);
    if (std::string why; !startSdlSubsystem(SDL_INIT_AUDIO, &why)) return fail("no audio: " + why);
    if (mix->openAudio(AudioClip::kSampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
        // The subsystem stays up until SDL_Quit: stopping it waits out SDL's device
        // watcher (a tenth of a second), which would hold up the window opening meanwhile.
        return fail(std::string("cannot open the sound device: ") + SDL_GetError());
    }
    mix->allocateChannels(kMixChannels);
    return std::make_unique<MixerAudioBackend>(*mix);
}

}  // namespace ink
