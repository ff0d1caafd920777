/*
 * Moves numbered tracks of skeleton animations forward in time and turns their play heads into a
 * pose. setAnimation and addAnimation build an entry that start() makes current or the track's
 * queue holds. update() advances play heads and fades, notifies listeners and hands over to queued
 * entries; apply() then only reads that state, so a pose shows the times the last update left.
 * Listeners may change tracks during an update, so updateTrack asks after each callback whether
 * its entry is still current.
 */
#include "platform/animation/skeleton_state.h"

#include <cmath>

#include "platform/core/log.h"

namespace ink {

float TrackEntry::animationTime() const {
    float d = duration();
    // A zero duration would make fmod return NaN. With a duration of 2 and a track time of 5, a
    // loop gives 1 and a one-shot holds at 2.
    if (d <= 0) return 0;
    return loop ? std::fmod(trackTime, d) : std::min(trackTime, d);
}

std::shared_ptr<TrackEntry> AnimationState::makeEntry(int track, std::string_view name, bool loop) {
    const SkeletonAnimationData* animation = data_->findAnimation(name);
    if (!animation) {
        log::error("skeleton " + data_->source + ": no animation \"" + std::string(name) + "\"");
        return nullptr;
    }
    if (track < 0) {
        log::error("skeleton " + data_->source + ": no track " + std::to_string(track));
        return nullptr;
    }
    auto entry = std::make_shared<TrackEntry>();
    entry->trackIndex = track;
    entry->animation = animation;
    entry->loop = loop;
    return entry;
}

void AnimationState::start(int track, std::shared_ptr<TrackEntry> entry) {
    // Starting track 3 on an empty state creates tracks 0 to 2 without an entry. Growing the
    // vector can move its elements, so references into tracks_ don't survive this call.
    if (static_cast<int>(tracks_.size()) <= track) tracks_.resize(track + 1);
    auto& old = tracks_[track].current;
    if (old && defaultMix > 0) {
        // The outgoing entry drops its own fade, so the chain of entries kept alive never grows
        // past one link.
        old->mixingFrom.reset();  // one crossfade at a time is plenty
        entry->mixingFrom = old;
        entry->mixDuration = defaultMix;
    }
    old = std::move(entry);
    ++revision_;
}

TrackEntry* AnimationState::setAnimation(int track, std::string_view name, bool loop) {
    auto entry = makeEntry(track, name, loop);
    if (!entry) return nullptr;
    // Taken before the move empties the local pointer. The state keeps ownership, so callers must
    // not hold the result after the entry has been replaced and faded out.
    TrackEntry* raw = entry.get();
    start(track, std::move(entry));
    tracks_[track].queue.clear();
    return raw;
}

TrackEntry* AnimationState::addAnimation(int track, std::string_view name, bool loop) {
    auto entry = makeEntry(track, name, loop);
    if (!entry) return nullptr;
    TrackEntry* raw = entry.get();
    if (!current(track))
        start(track, std::move(entry));
    else
        tracks_[track].queue.push_back(std::move(entry));
    return raw;
}

void AnimationState::clearTrack(int track) {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return;
    // Drops the entry, its fade and its queue without a completion; the slot itself stays, so
    // other tracks keep their indices.
    tracks_[track] = {};
    ++revision_;
}

void AnimationState::clearTracks() {
    tracks_.clear();
    ++revision_;
}

TrackEntry* AnimationState::current(int track) const {
    if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
    return tracks_[track].current.get();
}

std::string AnimationState::currentAnimationName() const {
    TrackEntry* e = current(0);
    return e ? e->animationName() : std::string();
}

bool AnimationState::isCurrent(int track, const TrackEntry* entry) const {
    return track < static_cast<int>(tracks_.size()) && tracks_[track].current.get() == entry;
}

void AnimationState::update(float deltaSeconds) {
    float delta = deltaSeconds * timeScale;
    // The size is read again on each pass because listeners may add or clear tracks meanwhile.
    for (size_t t = 0; t < tracks_.size(); ++t) updateTrack(static_cast<int>(t), delta);
    ++revision_;
}

void AnimationState::updateTrack(int track, float delta) {
    std::shared_ptr<TrackEntry> entry = tracks_[track].current;  // alive through the callbacks
    if (!entry) return;
    if (auto& from = entry->mixingFrom) {
        // The outgoing entry keeps moving at its own speed but fires no events. The fade ignores
        // the new entry's timeScale: a mix of 0.2 lasts 0.2 seconds of state time even at double
        // speed.
        from->trackTime += delta * from->timeScale;
        entry->mixTime += delta;
        if (entry->mixTime >= entry->mixDuration) from.reset();
    }
    const float prev = entry->trackTime;
    const float now = prev + delta * entry->timeScale;
    const bool fresh = entry->fresh;
    // Stored before any callback, so listeners see the new time.
    entry->trackTime = now;
    entry->fresh = false;
    const float d = entry->duration();

    // Returns false once a listener has replaced this entry.
    auto completed = [&](float at) {
        complete.notify(*entry);
        if (!isCurrent(track, entry.get())) return false;
        // Looked up only after the listeners have run, since they may have resized tracks_.
        auto& queue = tracks_[track].queue;
        if (queue.empty()) return true;
        auto next = queue.front();
        queue.erase(queue.begin());
        start(track, std::move(next));
        // Converts the play head's overshoot back to track time for the next entry. At timeScale
        // 2, with the end at 1.0 and the head at 1.3, 0.15 seconds carry over.
        float leftover = entry->timeScale > 0 ? (now - at) / entry->timeScale : 0;
        updateTrack(track, leftover);
        return false;
    };
    auto fire = [&](const SkeletonEventKey& e) {
        event.notify(*entry, e);
        return isCurrent(track, entry.get());
    };

    if (d <= 0) {  // an instant pose: completes on its first update, and on every one when looping
        if (fresh)
            for (auto& e : entry->animation->events)
                if (!fire(e)) return;
        // Passing now as the end leaves no time to carry over.
        if (fresh || entry->loop) completed(now);
        return;
    }
    // Walk the loops the play head crosses so that events and completions come in time order.
    constexpr int kMaxLoopsPerUpdate = 64;
    const int loops = entry->loop ? kMaxLoopsPerUpdate : 1;
    // With a duration of 1 and a previous time of 2.5, the walk begins at 2.
    float loopStart = entry->loop ? std::floor(prev / d) * d : 0;
    for (int n = 0; n < loops && loopStart <= now; ++n, loopStart += d) {
        for (auto& e : entry->animation->events) {
            if (e.time > d) break;
            float at = loopStart + e.time;
            // The span excludes its start and includes its end, so an event exactly on an update
            // boundary fires once. A fresh entry includes its start too, for events at time 0.
            bool passed = (fresh ? at >= prev : at > prev) && at <= now;
            if (passed && !fire(e)) return;
        }
        float end = loopStart + d;
        if (end > prev && end <= now && !completed(end)) return;
    }
}

void AnimationState::apply(Skeleton& skeleton) const {
    // Keys are relative to the setup pose, so the last frame's result must not remain underneath.
    skeleton.setToSetupPose();
    const SkeletonPose& setup = skeleton.setupPose();
    for (auto& track : tracks_) {
        const TrackEntry* entry = track.current.get();
        if (!entry) continue;
        if (entry->mixingFrom && entry->mixDuration > 0) {
            // Both sides of the fade start from what lower tracks have posed. At a mixTime of 0.05
            // in a mix of 0.2, the blend weight is 0.25.
            SkeletonPose from = skeleton.pose();
            applyAnimation(*entry->mixingFrom->animation, entry->mixingFrom->animationTime(), setup, from);
            applyAnimation(*entry->animation, entry->animationTime(), setup, skeleton.pose());
            blendPoses(from, skeleton.pose(), clamp01(entry->mixTime / entry->mixDuration));
        } else {
            applyAnimation(*entry->animation, entry->animationTime(), setup, skeleton.pose());
        }
    }
}

}  // namespace ink
