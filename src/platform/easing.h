// Easing curves shared by clip animations and skeleton timelines: each maps the
// fraction of a key segment that has passed (0..1) to the fraction of the value
// change to show. Authored by name ("easeOutBack" for pop-ups).
#pragma once

#include <span>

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

}  // namespace ink
