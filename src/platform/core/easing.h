// Easing curves shared by clip animations and skeleton timelines: each maps the
// fraction of a key segment that has passed (0..1) to the fraction of the value
// change to show. Authored by name ("easeOutBack" for pop-ups).
#pragma once

#include <algorithm>
#include <span>
#include <vector>

namespace ink {

enum class Ease {
    Linear,
    Stepped,  // holds the segment's first value until the next key
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack,  // overshoots a little and settles: pop-ups
};

std::span<const char* const> enumNames(Ease);

float ease(Ease curve, float t);

// Where `time` falls among keys sorted by time (each with a time and a curve):
// the key it follows and the eased fraction of the way to the next. Before the
// first key or past the last, `to` is null and `from` holds.
template <class Key>
struct KeySegment {
    const Key* from;
    const Key* to;
    float fraction;
};

template <class Key>
KeySegment<Key> segmentAt(const std::vector<Key>& keys, float time) {
    if (time <= keys.front().time) return {&keys.front(), nullptr, 0};
    if (time >= keys.back().time) return {&keys.back(), nullptr, 0};
    auto next =
        std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    const Key& a = *(next - 1);
    const Key& b = *next;
    float span = b.time - a.time;
    return {&a, &b, ease(a.curve, span > 0 ? (time - a.time) / span : 1.0f)};
}

}  // namespace ink
