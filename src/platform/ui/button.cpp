/*
 * Gives controls their pressed and dimmed looks and runs a button's handlers. setPressed records
 * the finger's state and, when the look changes, the scale and time the easing starts from;
 * lookScale works out the current scale from these when asked, so nothing has to tick each frame.
 * click runs the onClick calls first and the code listeners second.
 */
#include "platform/ui/button.h"

#include "platform/core/engine.h"

namespace ink {

namespace {
constexpr float kPressSeconds = 0.07f;
constexpr float kReleaseSeconds = 0.14f;

double realNow() {
    return Engine::exists() ? Engine::current().time.realtimeSinceStartup : 0;
}
}  // namespace

void Selectable::describe(ComponentFields& f) {
    f.field("interactable", &Selectable::interactable);
    f.field("pressedTint", &Selectable::pressedTint);
    f.field("pressedScale", &Selectable::pressedScale);
    f.field("disabledTint", &Selectable::disabledTint);
    f.field("disabledSaturation", &Selectable::disabledSaturation);
}

Color Selectable::lookTint(bool groupInteractable) const {
    if (!interactable || !groupInteractable) return disabledTint;
    return pressed_ && over_ ? pressedTint : Color{1, 1, 1, 1};
}

float Selectable::visualScaleAt(double now) const {
    float target = pressed_ && over_ ? pressedScale : 1.0f;
    // Negative until the first change, so a fresh control has nothing to ease from.
    if (changedAt_ < 0) return target;
    float duration = target < 1 ? kPressSeconds : kReleaseSeconds;
    float t = clamp01(static_cast<float>(now - changedAt_) / duration);
    // Ease out: quick to react, soft to settle.
    float eased = 1 - (1 - t) * (1 - t);
    return fromScale_ + (target - fromScale_) * eased;
}

float Selectable::lookScale() const {
    return visualScaleAt(realNow());
}

void Selectable::setPressed(bool pressed, bool over) {
    bool wasDown = pressed_ && over_;
    bool isDown = pressed && over;
    if (wasDown != isDown) {
        double now = realNow();
        // Taken before the flags below change, so the old target still applies and the scale
        // doesn't jump. Let go 0.035 s into a press to 0.94: t is 0.5, eased 0.75, and the release
        // starts from 0.955.
        fromScale_ = visualScaleAt(now);
        changedAt_ = now;
    }
    pressed_ = pressed;
    over_ = over;
}

void Button::describe(ComponentFields& f) {
    Selectable::describe(f);
    f.field("onClick", &Button::onClick);
}

void Button::click() {
    if (!interactable) return;
    // A handler may load a scene or remove this button; stop once it is gone.
    std::weak_ptr<int> alive = lifeToken();
    auto calls = onClick;
    for (auto& call : calls) {
        call.invoke();
        if (alive.expired()) return;
    }
    // Copied only now, so a listener added by an onClick call already runs in this click.
    auto listeners = listeners_;
    for (auto& l : listeners) {
        l();
        if (alive.expired()) return;
    }
}

}  // namespace ink
