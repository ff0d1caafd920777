// ScrollRect: a viewport that the finger drags its content through, with a
// fling that slows down and a soft pull back when dragged past an end. The
// content must be a child of the viewport; the canvas clips the scroll view's
// children to the viewport. Runs on real time, so it scrolls while the game is
// paused.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/registry.h"
#include "platform/ui/rect_transform.h"

namespace ink {

class ScrollRect : public Component {
  public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;  // empty: the scroll view's own rectangle
    bool horizontal = false;
    bool vertical = true;
    bool elastic = true;      // false: clamped at the ends
    float elasticity = 0.1f;  // seconds to settle back after an overscroll
    bool inertia = true;
    float decelerationRate = 0.135f;  // share of the fling speed left after one second

    static void describe(ComponentFields& f);

    // 0 = left / bottom, 1 = right / top. Content that fits rests at the left / top.
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setHorizontalNormalizedPosition(float x);
    void setVerticalNormalizedPosition(float y);

    Vec2 velocity() const { return velocity_; }  // canvas units per second
    void stopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    // Called whenever the content moves (drag, fling, settle or a set position).
    void addListener(std::function<void()> onMoved) { listeners_.push_back(std::move(onMoved)); }

    RectTransform* viewRect() const;
    // The content's rectangle in the viewport's local space, and the viewport's own.
    UiRect contentBounds() const;
    UiRect viewBounds() const;

    // --- called by the event system, with canvas positions
    void beginDrag(Vec2 canvasPos);
    void drag(Vec2 canvasPos);  // every frame the finger is down, also when it holds still
    void endDrag();

    void lateUpdate() override;

  private:
    Vec2 toViewLocal(Vec2 canvasPos) const;
    // How far the content must move to be back within the ends (per enabled axis).
    Vec2 overscroll(Vec2 contentShift = {}) const;
    void moveContentTo(Vec2 anchored);
    void notify();

    bool dragging_ = false;
    Vec2 dragStartPointer_;
    Vec2 dragStartContent_;
    Vec2 lastContentPos_;
    Vec2 velocity_;
    Vec2 settleVelocity_;
    Vec2 lastViewSize_;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace ink
