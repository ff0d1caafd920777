// The audio backends: silent (headless runs), recording (tests read what played
// where), and real sound on SDL2_mixer. Install one with useAudioBackend<B>() or openAudio().
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace ink {

// Plays nothing but keeps time: a source's own sound counts as playing until it
// is stopped or, unless it loops, until its length has passed in real time.
class SilentAudioBackend : public AudioBackend {
  public:
    void play(const AudioSource& source, const std::string& clip) override;
    void playOneShot(const AudioSource&, const std::string&, float) override {}
    void stop(const AudioSource& source) override { voices_.erase(&source); }
    void sourceChanged(const AudioSource&) override {}
    bool isPlaying(const AudioSource& source) const override;
    void release(const AudioSource& source) override { voices_.erase(&source); }
    // The sources whose own sound plays now, with its clip.
    std::vector<std::pair<const AudioSource*, std::string>> playing() const;

  protected:
    // The clip of the source's own sound while it plays, else nullptr.
    const std::string* playingClip(const AudioSource& source) const;

  private:
    struct Voice {
        std::string clip;
        double startedAt = 0;  // real seconds since start-up
        double seconds = 0;
        bool loop = false;
    };
    std::map<const AudioSource*, Voice> voices_;
};

struct AudioEvent {
    enum class Kind { Play, OneShot, Stop };
    Kind kind = Kind::Play;
    const AudioSource* source = nullptr;
    std::string object;  // name of the source's object
    std::string clip;    // empty for Stop
    float volume = 0;    // the source's volume times the one-shot's scale; muting leaves it as it is
    bool muted = false;
    bool loop = false;
    float pitch = 1;
    bool audible() const { return !muted && volume > 0; }
};

// Silent, and keeps a log of every play, one-shot and stop for tests to read.
class RecordingAudioBackend : public SilentAudioBackend {
  public:
    void play(const AudioSource& source, const std::string& clip) override;
    void playOneShot(const AudioSource& source, const std::string& clip, float volumeScale) override;
    void stop(const AudioSource& source) override;

    const std::vector<AudioEvent>& events() const { return events_; }
    std::vector<AudioEvent> eventsOf(const AudioSource& source) const;
    void clear() { events_.clear(); }
    // The clip the source's own sound plays now, "" when none.
    std::string currentClip(const AudioSource& source) const;
    // Playing, not muted and not at volume 0.
    bool audible(const AudioSource& source) const;

  private:
    AudioEvent record(AudioEvent::Kind kind, const AudioSource& source, const std::string& clip, float scale);
    std::vector<AudioEvent> events_;
};

// Opens the default device through SDL2_mixer; nullptr with the reason when it cannot.
std::unique_ptr<AudioBackend> openMixerBackend(std::string* why = nullptr);

}  // namespace ink
