#include "platform/audio/audio.h"

#include <algorithm>
#include <filesystem>
#include <future>

#include "platform/audio/audio_backends.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"

namespace ink {

// --- clip library --------------------------------------------------------------

AudioClipLibrary& audioClips() {
    static AudioClipLibrary library;
    return library;
}

AudioClipLibrary::Entry& AudioClipLibrary::entry(const std::string& resourcePath) {
    auto it = entries_.find(resourcePath);
    if (it != entries_.end()) return it->second;
    Entry& e = entries_[resourcePath];
    std::string error;
    auto json = resources().loadJson(resourcePath, &error);
    if (!json) {
        log::error("sound " + resourcePath + ": " + error);
        return e;
    }
    std::vector<std::string> errors;
    e.recipe = ClipRecipe::parse(*json, resources().filePath(resourcePath), errors);
    for (auto& line : errors) log::error(line);
    return e;
}

const ClipRecipe* AudioClipLibrary::recipe(const std::string& resourcePath) {
    Entry& e = entry(resourcePath);
    return e.recipe ? &*e.recipe : nullptr;
}

const AudioClip* AudioClipLibrary::clip(const std::string& resourcePath) {
    Entry& e = entry(resourcePath);
    if (!e.recipe) return nullptr;
    if (!e.rendered)
        e.rendered =
            std::make_unique<AudioClip>(e.pending.valid() ? e.pending.get() : e.recipe->render(resourcePath));
    return e.rendered.get();
}

void AudioClipLibrary::preloadAll() {
    std::error_code ec;
    for (auto& file : std::filesystem::directory_iterator(resources().root() + "/Audio", ec)) {
        if (file.path().extension() != ".json") continue;
        std::string path = "Audio/" + file.path().stem().string();
        Entry& e = entry(path);
        if (!e.recipe || e.rendered || e.pending.valid()) continue;
        // Rendering is pure; only the table is touched, and only on this thread.
        e.pending =
            std::async(std::launch::async, [recipe = *e.recipe, path] { return recipe.render(path); });
    }
}

// --- the backend in use ----------------------------------------------------------

namespace {
std::unique_ptr<AudioBackend>& backendSlot() {
    static std::unique_ptr<AudioBackend> backend = std::make_unique<SilentAudioBackend>();
    return backend;
}
}  // namespace

AudioBackend& audioBackend() {
    return *backendSlot();
}

AudioBackend& setAudioBackend(std::unique_ptr<AudioBackend> backend) {
    auto& slot = backendSlot();
    slot.reset();  // a mixer closes its device before another one opens
    slot = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    return *slot;
}

AudioBackend& openAudio(bool headless) {
    if (headless) return setAudioBackend(nullptr);
    std::string why;
    setAudioBackend(nullptr);
    auto mixer = openMixerBackend(&why);
    if (!mixer) log::warn("playing without sound: " + why);
    return setAudioBackend(std::move(mixer));
}

void closeAudio() {
    setAudioBackend(nullptr);
}

// --- silent and recording backends ---------------------------------------------

void SilentAudioBackend::play(const AudioSource& source, const std::string& clip) {
    const ClipRecipe* recipe = audioClips().recipe(clip);
    float pitch = std::clamp(source.pitch(), 0.25f, 4.0f);
    voices_[&source] = {clip, gameTime().realtimeSinceStartup, recipe ? recipe->seconds() / pitch : 0,
                        source.loop()};
}

const std::string* SilentAudioBackend::playingClip(const AudioSource& source) const {
    auto it = voices_.find(&source);
    if (it == voices_.end()) return nullptr;
    const Voice& v = it->second;
    if (!v.loop && gameTime().realtimeSinceStartup >= v.startedAt + v.seconds) return nullptr;
    return &v.clip;
}

bool SilentAudioBackend::isPlaying(const AudioSource& source) const {
    return playingClip(source) != nullptr;
}

AudioEvent RecordingAudioBackend::record(AudioEvent::Kind kind, const AudioSource& source,
                                         const std::string& clip, float scale) {
    AudioEvent e;
    e.kind = kind;
    e.source = &source;
    e.object = source.gameObject() ? source.gameObject()->name : "";
    e.clip = clip;
    e.volume = std::clamp(source.volume() * scale, 0.0f, 1.0f);
    e.muted = source.mute();
    e.loop = kind == AudioEvent::Kind::Play && source.loop();
    e.pitch = source.pitch();
    events_.push_back(e);
    return e;
}

void RecordingAudioBackend::play(const AudioSource& source, const std::string& clip) {
    record(AudioEvent::Kind::Play, source, clip, 1);
    SilentAudioBackend::play(source, clip);
}

void RecordingAudioBackend::playOneShot(const AudioSource& source, const std::string& clip,
                                        float volumeScale) {
    record(AudioEvent::Kind::OneShot, source, clip, volumeScale);
}

void RecordingAudioBackend::stop(const AudioSource& source) {
    record(AudioEvent::Kind::Stop, source, "", 1);
    SilentAudioBackend::stop(source);
}

std::vector<AudioEvent> RecordingAudioBackend::eventsOf(const AudioSource& source) const {
    std::vector<AudioEvent> out;
    for (auto& e : events_)
        if (e.source == &source) out.push_back(e);
    return out;
}

std::string RecordingAudioBackend::currentClip(const AudioSource& source) const {
    const std::string* clip = playingClip(source);
    return clip ? *clip : "";
}

bool RecordingAudioBackend::audible(const AudioSource& source) const {
    return isPlaying(source) && source.effectiveVolume() > 0;
}

// --- AudioSource ---------------------------------------------------------------

void AudioSource::describe(ComponentFields& f) {
    f.field("clip", &AudioSource::clip_)
        .field("volume", &AudioSource::volume_)
        .field("mute", &AudioSource::mute_)
        .field("loop", &AudioSource::loop_)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("pitch", &AudioSource::pitch_);
    f.method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("playOneShot", &AudioSource::playOneShotAtFullScale);
}

float AudioSource::effectiveVolume() const {
    return mute_ ? 0.0f : std::clamp(volume_, 0.0f, 1.0f);
}

void AudioSource::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    audioBackend().sourceChanged(*this);
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    audioBackend().sourceChanged(*this);
}

void AudioSource::play() {
    if (!isLive() || clip_.empty() || !audioClips().recipe(clip_)) return;
    audioBackend().play(*this, clip_);
}

void AudioSource::playOneShot(const std::string& clip, float volumeScale) {
    if (!isLive() || clip.empty() || !audioClips().recipe(clip)) return;
    audioBackend().playOneShot(*this, clip, std::max(0.0f, volumeScale));
}

void AudioSource::stop() {
    audioBackend().stop(*this);
}

bool AudioSource::isPlaying() const {
    return audioBackend().isPlaying(*this);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    audioBackend().stop(*this);
}

void AudioSource::onDestroy() {
    audioBackend().release(*this);
}

void registerAudioComponents() {
    ComponentRegistry::instance().add<AudioSource>("AudioSource");
}

}  // namespace ink
