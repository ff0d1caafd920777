// What a skeleton is playing: tracks of animations (higher tracks override the
// properties they key), each with a loop flag, an optional queue and a short
// crossfade. Listeners hear completions (the end of a one-shot, the end of
// every loop) and events as the play head passes them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/animation_listeners.h"
#include "platform/animation/skeleton.h"

namespace ink {

struct TrackEntry {
    int trackIndex = 0;
    const SkeletonAnimationData* animation = nullptr;
    bool loop = false;
    float timeScale = 1;
    float trackTime = 0;  // seconds since the entry started (keeps counting past the end)

    const std::string& animationName() const { return animation->name; }
    float duration() const { return animation->duration; }
    // Seconds into the animation: wrapped when looping, held at the end otherwise.
    float animationTime() const;

  private:
    friend class AnimationState;
    std::shared_ptr<TrackEntry> mixingFrom;  // the entry fading out under this one
    float mixDuration = 0;
    float mixTime = 0;
    bool fresh = true;  // nothing passed yet: events at time 0 still fire
};

class AnimationState {
  public:
    explicit AnimationState(const SkeletonData& data) : data_(&data) {}

    // Replaces the track's animation (also when it is the same one, which restarts it)
    // and drops what was queued. An unknown name logs an error and changes nothing.
    TrackEntry* setAnimation(int track, std::string_view name, bool loop);
    // Plays after the current entry's next completion; at once on an empty track.
    TrackEntry* addAnimation(int track, std::string_view name, bool loop);
    void clearTrack(int track);
    void clearTracks();

    TrackEntry* current(int track) const;
    // The animation on track 0, "" when it is empty.
    std::string currentAnimationName() const;

    // Seconds a new animation fades in over the one it replaces; 0 cuts.
    float defaultMix = 0;
    float timeScale = 1;

    // Advances every track, firing events and completions in time order.
    void update(float deltaSeconds);
    // Poses the skeleton from its setup pose and every track.
    void apply(Skeleton& skeleton) const;
    // Bumps with every change of what the skeleton shows.
    unsigned revision() const { return revision_; }

    Listeners<TrackEntry&> complete;
    Listeners<TrackEntry&, const SkeletonEventKey&> event;

  private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::vector<std::shared_ptr<TrackEntry>> queue;
    };
    std::shared_ptr<TrackEntry> makeEntry(int track, std::string_view name, bool loop);
    void start(int track, std::shared_ptr<TrackEntry> entry);
    void updateTrack(int track, float delta);
    bool isCurrent(int track, const TrackEntry* entry) const;

    const SkeletonData* data_;
    std::vector<Track> tracks_;
    unsigned revision_ = 0;
};

}  // namespace ink
