/*
 * Scrolls a content rectangle inside a viewport by changing the content's anchoredPosition.
 * beginDrag, drag and endDrag follow the pointer while lateUpdate leaves the position alone; once
 * the drag has ended, lateUpdate glides on velocity_ or pulls the content back to an end. Both
 * paths ask overscroll how far the content is past its ends and write through moveContentTo, which
 * tells the listeners. The velocity measured in drag is what the fling and the settle start from.
 */
#include "platform/ui/scroll_view.h"

#include <cmath>

#include "platform/core/engine.h"

namespace ink {

namespace {

// Below these a glide or a settle is over (canvas units, per second for speed).
constexpr float kStopSpeed = 5;
constexpr float kSnapDistance = 0.5f;

float realDelta() {
    return Engine::exists() ? Engine::current().time.unscaledDeltaTime : 0;
}

// A critically damped spring towards `target` (velocity carried between calls).
float smoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // Both comparisons agree when the step went past the target, from either side; the spring then
    // stops there instead of swinging back.
    if ((target - current > 0) == (out > target)) {  // never overshoot
        out = target;
        velocity = 0;
    }
    return out;
}

// How far content pulled `over` past an end appears to move: less and less the further it goes.
float rubberBand(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // The result stays below viewSize: with a view of 500, a pull of 100 shows as about 49.5.
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

float& axis(Vec2& v, int i) {
    return i == 0 ? v.x : v.y;
}

}  // namespace

void ScrollRect::describe(ComponentFields& f) {
    f.field("content", &ScrollRect::content);
    f.field("viewport", &ScrollRect::viewport);
    f.field("horizontal", &ScrollRect::horizontal);
    f.field("vertical", &ScrollRect::vertical);
    f.field("elastic", &ScrollRect::elastic);
    f.field("elasticity", &ScrollRect::elasticity);
    f.field("inertia", &ScrollRect::inertia);
    f.field("decelerationRate", &ScrollRect::decelerationRate);
}

RectTransform* ScrollRect::viewRect() const {
    if (auto* v = viewport.get()) return v;
    return getComponent<RectTransform>();
}

UiRect ScrollRect::viewBounds() const {
    RectTransform* v = viewRect();
    return v ? v->rect() : UiRect{};
}

UiRect ScrollRect::contentBounds() const {
    RectTransform* v = viewRect();
    RectTransform* c = content.get();
    return v && c ? c->rectIn(*v) : UiRect{};
}

// The result has the sign of the move back: content spanning y 20 to 320 in a view of 0 to 200
// gives y = -20. `shift` tests a move before it is made.
Vec2 ScrollRect::overscroll(Vec2 shift) const {
    UiRect c = contentBounds(), v = viewBounds();
    c.min += shift;
    c.max += shift;
    Vec2 off;
    if (horizontal) {
        if (c.size().x <= v.size().x || c.min.x > v.min.x)
            off.x = v.min.x - c.min.x;  // short content rests at the left
        else if (c.max.x < v.max.x)
            off.x = v.max.x - c.max.x;
    }
    if (vertical) {
        if (c.size().y <= v.size().y || c.max.y < v.max.y)
            off.y = v.max.y - c.max.y;  // short content rests at the top
        else if (c.min.y > v.min.y)
            off.y = v.min.y - c.min.y;
    }
    return off;
}

Vec2 ScrollRect::normalizedPosition() const {
    UiRect c = contentBounds(), v = viewBounds();
    Vec2 hidden = c.size() - v.size();
    // A view of 0 to 100 over content from -50 to 250 hides 200 units and gives 50 / 200 = 0.25.
    return {hidden.x > 0 ? (v.min.x - c.min.x) / hidden.x : 0.0f,
            hidden.y > 0 ? (v.min.y - c.min.y) / hidden.y : 1.0f};
}

void ScrollRect::setNormalizedPosition(Vec2 p) {
    RectTransform* c = content.get();
    if (!c) return;
    UiRect cb = contentBounds(), vb = viewBounds();
    Vec2 hidden = cb.size() - vb.size();
    Vec2 pos = c->anchoredPosition;
    for (int i = 0; i < 2; ++i) {
        // An axis whose content fits has nowhere to scroll and keeps its position.
        if (axis(hidden, i) <= 0) continue;
        float wantMin = axis(vb.min, i) - clamp01(axis(p, i)) * axis(hidden, i);
        axis(pos, i) += wantMin - axis(cb.min, i);
    }
    velocity_ = {};
    moveContentTo(pos);
}

void ScrollRect::setHorizontalNormalizedPosition(float x) {
    setNormalizedPosition({x, normalizedPosition().y});
}
void ScrollRect::setVerticalNormalizedPosition(float y) {
    setNormalizedPosition({normalizedPosition().x, y});
}

Vec2 ScrollRect::toViewLocal(Vec2 canvasPos) const {
    RectTransform* v = viewRect();
    return v ? v->placement().toCanvas.inverse().apply(canvasPos) : canvasPos;
}

void ScrollRect::beginDrag(Vec2 canvasPos) {
    if (!content) return;
    dragging_ = true;
    dragStartPointer_ = toViewLocal(canvasPos);
    dragStartContent_ = content->anchoredPosition;
    lastContentPos_ = dragStartContent_;
    velocity_ = {};
}

void ScrollRect::drag(Vec2 canvasPos) {
    RectTransform* c = content.get();
    if (!dragging_ || !c) return;
    // Measuring from the start of the drag, not from the last call, keeps the softening below from
    // adding up over frames.
    Vec2 delta = toViewLocal(canvasPos) - dragStartPointer_;
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    Vec2 target = dragStartContent_ + delta;
    Vec2 off = overscroll(target - c->anchoredPosition);
    Vec2 view = viewBounds().size();
    for (int i = 0; i < 2; ++i) {
        if (axis(off, i) == 0) continue;
        // off leads back to the end, so -off is the pull past it: the target lands on the end plus
        // the softened pull.
        axis(target, i) += axis(off, i) + (elastic ? rubberBand(-axis(off, i), axis(view, i)) : 0.0f);
    }
    moveContentTo(target);
    float dt = realDelta();
    if (dt > 0) {
        Vec2 now = c->anchoredPosition;
        // At 60 frames a second a new sample weighs about 17%, so one jerky frame does not set the
        // fling, and a finger held still lets the speed fade.
        velocity_ = lerp(velocity_, (now - lastContentPos_) / dt, std::min(1.0f, dt * 10));
        lastContentPos_ = now;
    }
}

void ScrollRect::endDrag() {
    dragging_ = false;
    if (!inertia) velocity_ = {};
}

void ScrollRect::lateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    Vec2 viewSize = viewBounds().size();
    bool resized = !(viewSize == lastViewSize_);
    lastViewSize_ = viewSize;
    float dt = realDelta();
    if (dragging_ || dt <= 0) {
        if (resized) notify();
        return;
    }
    Vec2 off = overscroll();
    Vec2 pos = c->anchoredPosition;
    for (int i = 0; i < 2; ++i) {
        // The fling and the settle share this speed, so a glide that crosses an end runs into the
        // spring without a jolt.
        float& v = axis(velocity_, i);
        float o = axis(off, i);
        if (o != 0 && elastic && std::fabs(o) > kSnapDistance) {
            float& p = axis(pos, i);
            p = smoothDamp(p, p + o, v, elasticity, dt);
        } else if (o != 0) {
            axis(pos, i) += o;
            v = 0;
        } else if (inertia && v != 0) {
            // Raising the rate to the power dt makes the slowdown independent of the frame rate:
            // 1000 falls to 135 after one second, however many frames that took.
            v *= std::pow(decelerationRate, dt);
            if (std::fabs(v) < kStopSpeed) v = 0;
            axis(pos, i) += v * dt;
        } else {
            v = 0;
        }
    }
    if (!(pos == c->anchoredPosition))
        moveContentTo(pos);
    else if (resized)
        notify();
}

void ScrollRect::moveContentTo(Vec2 anchored) {
    RectTransform* c = content.get();
    if (!c || c->anchoredPosition == anchored) return;
    c->anchoredPosition = anchored;
    notify();
}

void ScrollRect::notify() {
    // The copy lets a listener add another one during the call without breaking the loop; the new
    // one is first called next time.
    auto listeners = listeners_;
    for (auto& l : listeners) l();
}

}  // namespace ink
