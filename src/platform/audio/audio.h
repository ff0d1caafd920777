// Audio: the AudioSource component, the clip library that synthesises the recipes
// of resources/Audio once each, and the one backend every source talks to
// (real sound on SDL2_mixer, silent, or recording for tests; see audio_backends.h).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_synth.h"
#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

// The clips by resource path ("Audio/click" -> resources/Audio/click.json).
// Recipes are parsed on first use; clips are rendered (or read from the cache
// folder, when one is set) once, by background workers or by the first caller that
// must have one, then kept. Safe to use from any thread.
class AudioClipLibrary {
  public:
    AudioClipLibrary() = default;
    ~AudioClipLibrary();
    AudioClipLibrary(const AudioClipLibrary&) = delete;
    AudioClipLibrary& operator=(const AudioClipLibrary&) = delete;

    // The checked recipe; nullptr when missing or broken (the error is logged once).
    const ClipRecipe* recipe(const std::string& resourcePath);
    // The rendered clip, waiting for it when it is being rendered; nullptr as for recipe().
    const AudioClip* clip(const std::string& resourcePath);
    // The clip if it is ready, else nullptr at once; a clip not yet under way is
    // put first in the workers' queue, so asking again soon finds it.
    const AudioClip* readyClip(const std::string& resourcePath);
    // Queues every recipe under resources/Audio for the background workers, so
    // neither the start nor a first play waits for synthesis.
    void preloadAll();
    // Rendered clips are kept in (and read back from) this folder; empty: none.
    void setCacheFolder(std::string folder);
    // Stops the workers (a render under way is finished) and forgets every clip.
    void clear();

  private:
    enum class State { Idle, Queued, Rendering, Ready };
    struct Entry {
        std::string root;  // the resources folder it is read from
        bool parsed = false;
        std::optional<ClipRecipe> recipe;
        uint64_t cacheKey = 0;
        State state = State::Idle;
        std::unique_ptr<AudioClip> rendered;
    };
    Entry& entryLocked(const std::string& resourcePath);
    AudioClip produce(const std::string& resourcePath, const Entry& e, const std::string& cacheFolder) const;
    void queueLocked(const std::string& resourcePath, Entry& e, bool first);
    void renderLocked(std::unique_lock<std::mutex>& lock, const std::string& resourcePath, Entry& e);
    void work();

    std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::deque<std::string> queue_;
    std::vector<std::thread> workers_;
    std::string cacheFolder_;
    bool stopping_ = false;
};

AudioClipLibrary& audioClips();

class AudioSource;

// What sources ask of the sound system. Backends read the source's volume, mute,
// loop and pitch when they start a sound, and again on sourceChanged().
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts the clip as the source's own sound, cutting off the one it had.
    virtual void play(const AudioSource& source, const std::string& clip) = 0;
    // An extra sound on the source that overlaps its own sound and its other one-shots.
    virtual void playOneShot(const AudioSource& source, const std::string& clip, float volumeScale) = 0;
    // Stops the source's own sound and its one-shots.
    virtual void stop(const AudioSource& source) = 0;
    // The source's volume or mute changed: sounds already playing follow at once.
    virtual void sourceChanged(const AudioSource& source) = 0;
    // Whether the source's own sound is playing (one-shots do not count).
    virtual bool isPlaying(const AudioSource& source) const = 0;
    // The source is going away: stop its sounds and forget it.
    virtual void release(const AudioSource& source) = 0;
    // Once per frame: sounds asked for before their clip was ready start now.
    virtual void update() {}
};

// The backend in use; silent until another is installed.
AudioBackend& audioBackend();
// Replaces the backend (sounds of the old one stop) and returns the new one.
AudioBackend& setAudioBackend(std::unique_ptr<AudioBackend> backend);
template <class B, class... Args>
B& useAudioBackend(Args&&... args) {
    auto backend = std::make_unique<B>(std::forward<Args>(args)...);
    B& ref = *backend;
    setAudioBackend(std::move(backend));
    return ref;
}
// Real sound on SDL2_mixer, or the silent backend when headless or when no device opens.
AudioBackend& openAudio(bool headless);
// The same without waiting for the device, which can take a tenth of a second (and
// longer to fail): it opens in the background while sources play on the backend in
// place (silent), and pumpAudio() puts it in, carrying over the sounds playing then.
void openAudioInBackground();
// Once per frame on the main thread: puts in a device that has opened, and starts
// sounds whose clips have become ready since they were asked for.
void pumpAudio();
// Back to silence; call before SDL_Quit. Waits for a device still opening.
void closeAudio();

// A sound emitter on an object. Its own clip plays with play(); one-shots overlap
// on top without touching that clip. A muted source keeps time but makes no sound.
// A source only plays while it is live (enabled, its object active in a scene).
class AudioSource : public Component {
  public:
    static void describe(ComponentFields& f);

    const std::string& clip() const { return clip_; }
    // A resource path such as "Audio/music_menu"; used by the next play().
    void setClip(std::string resourcePath) { clip_ = std::move(resourcePath); }
    float volume() const { return volume_; }
    void setVolume(float volume);  // 0..1
    bool mute() const { return mute_; }
    void setMute(bool mute);
    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }  // used by the next play()
    float pitch() const { return pitch_; }
    void setPitch(float pitch) { pitch_ = pitch; }  // 0.25..4, used by the next play()
    // Plays the clip whenever the source becomes live.
    bool playOnAwake = false;

    // The volume sounds are made with: 0 when muted.
    float effectiveVolume() const;

    void play();
    void playOneShot(const std::string& clip, float volumeScale = 1);
    void stop();
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

  private:
    // Templates call "playOneShot" with the clip alone (a button's click sound).
    void playOneShotAtFullScale(std::string clip) { playOneShot(clip); }

    std::string clip_;
    float volume_ = 1;
    bool mute_ = false;
    bool loop_ = false;
    float pitch_ = 1;
};

// Registers AudioSource with the component registry.
void registerAudioComponents();

}  // namespace ink
