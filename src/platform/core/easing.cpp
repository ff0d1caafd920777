/*
 * Evaluates each easing curve in closed form and supplies the names used to author them. An
 * enumerator and its name are tied only by position, so the table and the enum must keep the same
 * order and length.
 */
#include "platform/core/easing.h"

#include <cmath>
#include <numbers>

#include "platform/core/math.h"

namespace ink {

std::span<const char* const> enumNames(Ease) {
    static const char* const names[] = {"linear",        "stepped",     "easeInQuad",    "easeOutQuad",
                                        "easeInOutQuad", "easeInCubic", "easeOutCubic",  "easeInOutCubic",
                                        "easeInSine",    "easeOutSine", "easeInOutSine", "easeOutBack"};
    return names;
}

float ease(Ease curve, float t) {
    t = clamp01(t);
    constexpr float pi = std::numbers::pi_v<float>;
    switch (curve) {
        case Ease::Linear:
            return t;
        case Ease::Stepped:
            // Holds 0 for the whole segment and jumps to 1 only at its very end.
            return t < 1 ? 0.0f : 1.0f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // Two mirrored parabolas that meet at t = 0.5, where both give 0.5.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
        case Ease::InSine:
            return 1 - std::cos(t * pi / 2);
        case Ease::OutSine:
            return std::sin(t * pi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(t * pi)) / 2;
        case Ease::OutBack: {
            // The usual overshoot constant: peaks about 10% past the target.
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            // u runs from -1 to 0, so the curve starts at 1 - c3 + c1 = 0 and ends at 1; t = 0.5
            // already gives about 1.09.
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

}  // namespace ink
