/*
 * Renders sound clips from JSON recipes, holds the one audio backend in use and passes AudioSource
 * calls on to it. A clip's entry goes from Idle through Queued and Rendering to Ready, guarded by
 * one mutex and one condition variable that workers, clip() and clear() share; the rendering
 * itself runs outside the lock. A silent backend stands in whenever no device is open. A device
 * opened in the background takes over only when pumpAudio() finds it finished, so that function
 * has to be called regularly.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <filesystem>
#include <future>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/audio/audio_backends.h"
#include "platform/audio/clip_cache.h"
#include "platform/core/frame_stats.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/services/sdl_subsystems.h"

namespace ink {

// --- clip library --------------------------------------------------------------

namespace {

// Synthesis is a start-up chore beside the main thread, not a rival to it: few
// workers, each a little nicer than the thread that draws.
size_t clipWorkerCount() {
    // The standard allows 0 here when the count is unknown, which gives one worker.
    unsigned cores = std::thread::hardware_concurrency();
    return cores >= 4 ? 2 : 1;
}

void yieldToForeground() {
#ifdef __linux__
    // On Linux a nice value belongs to a thread, so the thread id lowers just the calling worker.
    // The result is ignored, as a failure only leaves the priority as it was.
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 5);
#endif
}

}  // namespace

AudioClipLibrary& audioClips() {
    static AudioClipLibrary library;
    return library;
}

AudioClipLibrary::~AudioClipLibrary() {
    // Workers must be joined first: destroying a joinable std::thread ends the program.
    clear();
}

AudioClipLibrary::Entry& AudioClipLibrary::entryLocked(const std::string& resourcePath) {
    // The caller holds lock_. The root is noted when a path is first named, so a worker that
    // parses it later needs no access to resources().
    auto [it, added] = entries_.try_emplace(resourcePath);
    Entry& e = it->second;
    if (added) e.root = resources().root();
    if (e.parsed) return e;
    // Set before reading, so a missing or broken file is logged once and not tried again until
    // clear() forgets the entry.
    e.parsed = true;
    // Read through a copy of the folder, as workers parse too and the engine may come and go.
    Resources folder(e.root);
    std::string error;
    auto json = folder.loadJson(resourcePath, &error);
    if (!json) {
        log::error("sound " + resourcePath + ": " + error);
        return e;
    }
    std::vector<std::string> errors;
    e.recipe = ClipRecipe::parse(*json, folder.filePath(resourcePath), errors);
    for (auto& line : errors) log::error(line);
    if (e.recipe) e.cacheKey = clipCacheKey(*json);
    return e;
}

AudioClip AudioClipLibrary::produce(const std::string& resourcePath, const Entry& e,
                                    const std::string& cacheFolder) const {
    // Runs without the lock: it reads only the recipe and key, which stay unchanged once parsed,
    // and its own copy of the folder. An empty folder turns the disk cache off.
    if (cacheFolder.empty()) return e.recipe->render(resourcePath);
    ClipCache cache(cacheFolder);
    std::string why;
    if (auto cached = cache.load(resourcePath, e.cacheKey, &why)) return std::move(*cached);
    // A missing or outdated entry is the normal first start; only damage is worth a word.
    if (why.find("damaged") != std::string::npos || why.find("not a clip") != std::string::npos)
        log::warn("sound cache " + why + "; rendering it again");
    AudioClip clip = e.recipe->render(resourcePath);
    // A failed write costs no more than another render at a later start; the clip is still
    // returned.
    if (!cache.store(resourcePath, e.cacheKey, clip))
        log::debug("sound cache: cannot write " + cache.entryPath(resourcePath));
    return clip;
}

const ClipRecipe* AudioClipLibrary::recipe(const std::string& resourcePath) {
    std::lock_guard lock(lock_);
    Entry& e = entryLocked(resourcePath);
    // Parses if needed but renders nothing. The pointer refers into the entry and ends with
    // clear().
    return e.recipe ? &*e.recipe : nullptr;
}

const AudioClip* AudioClipLibrary::clip(const std::string& resourcePath) {
    std::unique_lock lock(lock_);
    Entry& e = entryLocked(resourcePath);
    if (!e.recipe) return nullptr;
    // When another thread is already rendering this clip, waiting for it avoids doing the work
    // twice. The wait releases the lock so that thread can deliver.
    changed_.wait(lock, [&] { return e.state != State::Rendering; });
    if (e.state == State::Ready) return e.rendered.get();
    // Not begun: render it here rather than wait for a worker's turn.
    if (e.state == State::Queued) std::erase(queue_, resourcePath);
    // By now the path is out of the queue, so no worker will pick it up a second time.
    renderLocked(lock, resourcePath, e);
    return e.rendered.get();
}

// Renders outside the lock, which it takes again to hand the clip to its waiters.
void AudioClipLibrary::renderLocked(std::unique_lock<std::mutex>& lock, const std::string& resourcePath,
                                    Entry& e) {
    // Set before unlocking: this state makes clip() and clear() wait and keeps readyClip() and
    // preloadAll() from queueing the path again.
    e.state = State::Rendering;
    // Copied while the lock is held, since setCacheFolder() may change it during the render.
    std::string folder = cacheFolder_;
    lock.unlock();
    auto clip = std::make_unique<AudioClip>(produce(resourcePath, e, folder));
    lock.lock();
    e.rendered = std::move(clip);
    e.state = State::Ready;
    // Different kinds of waiters share this condition variable, so waking just one could pick a
    // thread whose condition is still false.
    changed_.notify_all();
}

const AudioClip* AudioClipLibrary::readyClip(const std::string& resourcePath) {
    std::lock_guard lock(lock_);
    Entry& e = entryLocked(resourcePath);
    if (!e.recipe) return nullptr;
    if (e.state == State::Ready) return e.rendered.get();
    // Something wants this clip now, so it goes ahead of everything preloaded. The caller gets
    // null for the moment and asks again later.
    if (e.state != State::Rendering) queueLocked(resourcePath, e, true);
    return nullptr;
}

void AudioClipLibrary::queueLocked(const std::string& resourcePath, Entry& e, bool first) {
    if (e.state == State::Queued) {
        if (!first) return;
        // A path is in the queue at most once, so moving it to the front means removing it first.
        // A preload request leaves an earlier position alone.
        std::erase(queue_, resourcePath);
    }
    e.state = State::Queued;
    if (first)
        queue_.push_front(resourcePath);
    else
        queue_.push_back(resourcePath);
    // A flag left set by clear() would make new workers quit at once.
    stopping_ = false;
    // Workers start with the first request. They need the lock the caller holds, so they begin
    // once it is released.
    if (workers_.empty())
        for (size_t i = 0; i < clipWorkerCount(); ++i) workers_.emplace_back([this] { work(); });
    changed_.notify_all();
}

void AudioClipLibrary::work() {
    yieldToForeground();
    std::unique_lock lock(lock_);
    while (true) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Checked before the queue, so a stop wins over waiting work.
        if (stopping_) return;
        std::string path = std::move(queue_.front());
        queue_.pop_front();
        Entry& e = entryLocked(path);  // map nodes stay where they are
        if (!e.recipe) {
            // Back to Idle with parsed set, which preloadAll() recognises as a broken recipe and
            // skips.
            e.state = State::Idle;
            continue;
        }
        renderLocked(lock, path, e);
    }
}

void AudioClipLibrary::preloadAll() {
    // With an error code, a missing Audio folder yields no files instead of an exception.
    std::error_code ec;
    std::vector<std::string> paths;
    for (auto& file : std::filesystem::directory_iterator(resources().root() + "/Audio", ec))
        if (file.path().extension() == ".json") paths.push_back("Audio/" + file.path().stem().string());
    // Directory order is unspecified; sorting gives the same queue order on each run.
    std::sort(paths.begin(), paths.end());
    std::lock_guard lock(lock_);
    // The workers read the recipes too: the caller only lists them.
    for (auto& path : paths) {
        auto [it, added] = entries_.try_emplace(path);
        if (added) it->second.root = resources().root();
        // Takes entries not yet parsed or known to have a recipe. Those queued, rendering, ready
        // or broken are left as they are.
        if (it->second.state == State::Idle && (!it->second.parsed || it->second.recipe))
            queueLocked(path, it->second, false);
    }
}

void AudioClipLibrary::setCacheFolder(std::string folder) {
    std::lock_guard lock(lock_);
    // Applies to renders that begin from now on; a running one keeps the folder it copied.
    cacheFolder_ = std::move(folder);
}

void AudioClipLibrary::clear() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
        queue_.clear();
        // The threads are moved out under the lock but joined after its release, because a worker
        // needs the lock to see the stop or to finish its render.
        workers.swap(workers_);
        changed_.notify_all();
    }
    for (auto& w : workers) w.join();
    std::unique_lock lock(lock_);
    // A clip() on another thread may still be rendering into its entry.
    changed_.wait(lock, [&] {
        return std::none_of(entries_.begin(), entries_.end(),
                            [](const auto& kv) { return kv.second.state == State::Rendering; });
    });
    // Ends every recipe and clip pointer the library has handed out.
    entries_.clear();
    stopping_ = false;
}

// --- the backend in use ----------------------------------------------------------

namespace {
std::unique_ptr<AudioBackend>& backendSlot() {
    // Starting out silent means audioBackend() has something to return before any device is
    // opened.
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
    // Null selects silence. The returned reference holds until the backend is next replaced.
    slot = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    return *slot;
}

namespace {
// The device being opened in the background, if one is.
std::future<std::unique_ptr<AudioBackend>>& openingDevice() {
    static std::future<std::unique_ptr<AudioBackend>> opening;
    return opening;
}
std::string& openingFailure() {
    static std::string why;
    return why;
}
void forgetOpeningDevice() {
    // Blocks until the opening thread is done and discards its device. This also keeps two opening
    // threads from writing openingFailure() at the same time.
    if (openingDevice().valid()) openingDevice().get();
}
}  // namespace

AudioBackend& openAudio(bool headless) {
    forgetOpeningDevice();
    if (headless) return setAudioBackend(nullptr);
    std::string why;
    // openMixerBackend() runs before its result is installed, so the old backend has to go first
    // to keep two devices from being open together.
    setAudioBackend(nullptr);
    auto mixer = openMixerBackend(&why);
    if (!mixer) log::warn("playing without sound: " + why);
    return setAudioBackend(std::move(mixer));
}

void openAudioInBackground() {
    // The backend in place stays until the device is in: what it plays is carried over.
    forgetOpeningDevice();
    // A deferred task would never report ready to the poll in pumpAudio(), so a real thread is
    // requested. The failure text it writes is read only after the future has delivered.
    openingDevice() = std::async(std::launch::async, [] {
        auto mixer = openMixerBackend(&openingFailure());
        FrameStats::instance().markStartup("audio");
        releaseSdlThreadState();
        return mixer;
    });
}

void pumpAudio() {
    auto& opening = openingDevice();
    // A zero wait only polls, so a slow device doesn't hold up the caller.
    if (opening.valid() && opening.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        auto mixer = opening.get();
        if (!mixer) {
            log::warn("playing without sound: " + openingFailure());
        } else {
            // What plays silently now plays aloud, from its start.
            std::vector<std::pair<const AudioSource*, std::string>> playing;
            if (auto* silent = dynamic_cast<SilentAudioBackend*>(&audioBackend()))
                playing = silent->playing();
            // The list above is copied first, because this call destroys the silent backend that
            // holds the voices.
            AudioBackend& device = setAudioBackend(std::move(mixer));
            for (auto& [source, clip] : playing) device.play(*source, clip);
        }
    }
    audioBackend().update();
}

void closeAudio() {
    // Waits for a pending open, so no device turns up after closing.
    forgetOpeningDevice();
    setAudioBackend(nullptr);
}

// --- silent and recording backends ---------------------------------------------

void SilentAudioBackend::play(const AudioSource& source, const std::string& clip) {
    const ClipRecipe* recipe = audioClips().recipe(clip);
    // The lower bound also keeps the division below away from zero.
    float pitch = std::clamp(source.pitch(), 0.25f, 4.0f);
    // Nothing is rendered; the voice is only a start time and a length. A 3 second recipe at pitch
    // 1.5 counts as playing for 2 seconds, and one without a recipe for none unless it loops.
    // Playing again on the same source replaces its voice.
    voices_[&source] = {clip, gameTime().realtimeSinceStartup, recipe ? recipe->seconds() / pitch : 0,
                        source.loop()};
}

const std::string* SilentAudioBackend::playingClip(const AudioSource& source) const {
    auto it = voices_.find(&source);
    if (it == voices_.end()) return nullptr;
    const Voice& v = it->second;
    // A finished one-shot stays in the map, so the clock decides whether it still plays. A loop
    // plays until it is stopped or replaced.
    if (!v.loop && gameTime().realtimeSinceStartup >= v.startedAt + v.seconds) return nullptr;
    return &v.clip;
}

std::vector<std::pair<const AudioSource*, std::string>> SilentAudioBackend::playing() const {
    std::vector<std::pair<const AudioSource*, std::string>> out;
    for (auto& [source, voice] : voices_)
        if (const std::string* clip = playingClip(*source)) out.emplace_back(source, *clip);
    return out;
}

bool SilentAudioBackend::isPlaying(const AudioSource& source) const {
    return playingClip(source) != nullptr;
}

AudioEvent RecordingAudioBackend::record(AudioEvent::Kind kind, const AudioSource& source,
                                         const std::string& clip, float scale) {
    AudioEvent e;
    e.kind = kind;
    e.source = &source;
    // The name is copied, so the event can be read after the object is gone.
    e.object = source.gameObject() ? source.gameObject()->name : "";
    e.clip = clip;
    // Clamped after scaling: volume 0.8 at scale 2 records 1. Muting is recorded separately and
    // doesn't lower this value.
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
    // One-shots are recorded but take no voice, so isPlaying() and currentClip() don't report
    // them.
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
    // Judged by the source's present volume and mute, not by those recorded when it started.
    return isPlaying(source) && source.effectiveVolume() > 0;
}

// --- AudioSource ---------------------------------------------------------------

void AudioSource::describe(ComponentFields& f) {
    // These bind the members themselves rather than the setters, so a value set this way skips the
    // clamp in setVolume(); effectiveVolume() therefore clamps again.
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
    // The field is stored first, so the backend reads the new value from the source.
    audioBackend().sourceChanged(*this);
}

void AudioSource::setMute(bool mute) {
    mute_ = mute;
    audioBackend().sourceChanged(*this);
}

void AudioSource::play() {
    // Asking for the recipe parses it on first use, so a broken clip is logged here and never
    // reaches the backend.
    if (!isLive() || clip_.empty() || !audioClips().recipe(clip_)) return;
    audioBackend().play(*this, clip_);
}

void AudioSource::playOneShot(const std::string& clip, float volumeScale) {
    if (!isLive() || clip.empty() || !audioClips().recipe(clip)) return;
    // A negative scale becomes silence; values above 1 are passed on.
    audioBackend().playOneShot(*this, clip, std::max(0.0f, volumeScale));
}

void AudioSource::stop() {
    audioBackend().stop(*this);
}

bool AudioSource::isPlaying() const {
    return audioBackend().isPlaying(*this);
}

void AudioSource::onEnable() {
    // Runs on each enable, so a source that was disabled starts its clip again from the beginning.
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    audioBackend().stop(*this);
}

void AudioSource::onDestroy() {
    // The silent backend keys its voices by the source's address, so the source must be let go
    // before that memory is reused.
    audioBackend().release(*this);
}

void registerAudioComponents() {
    ComponentRegistry::instance().add<AudioSource>("AudioSource");
}

}  // namespace ink
