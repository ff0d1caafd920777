// EventSystem: the interface's share of each frame's touch, taken before the
// game runs. It finds the top-most thing hit (raycast-target graphics,
// controls and scroll views, top canvas first), presses and releases controls
// (a button fires on a release over itself), hands drags to the scroll view
// under the finger and keeps the selected control. The game still reads every
// raw touch from Input; it asks here whether the interface owns it.
#pragma once

#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/canvas.h"

namespace ink {

class Selectable;
class ScrollRect;

struct UiHit {
    GameObject* object = nullptr;  // the top-most object hit; nullptr for none
    Canvas* canvas = nullptr;
    Vec2 canvasPos;            // in that canvas's units
    bool interactable = true;  // no canvas group above it forbids pressing
};

class EventSystem : public SceneSystem {
  public:
    explicit EventSystem(Scene& scene) : scene_(scene) {}

    // The scene's event system, made on first use.
    static EventSystem& of(Scene& scene) { return scene.system<EventSystem>(); }

    void beginFrame() override;

    // The touch of this frame (from its press to its release frame) began on the
    // interface: on something it hits, or on any part of a control, dimmed or not.
    bool touchOwnedByInterface() const { return owned_; }
    // The pointer (the touch, or the mouse without one) is over something the interface would take.
    bool isPointerOverInteractive() const;

    // The control pressed last; it stays selected until another control is pressed.
    GameObject* currentSelected() const { return selected_.get(); }
    void setSelected(GameObject* object);

    // The top-most thing under a screen point (pixels, origin bottom left).
    UiHit raycast(Vec2 screenPx) const;
    // Some graphic of a control's subtree (its icon, its label) lies under the point.
    bool onControlPart(Vec2 screenPx) const;

    // Pixels the finger must travel before a press becomes a drag.
    float dragThresholdPx() const;

    void addCanvas(Canvas* canvas);
    // Live canvases, bottom-most first.
    std::vector<Canvas*> canvases() const;

  private:
    void press(Vec2 screenPx);
    void move(Vec2 screenPx);
    void release(Vec2 screenPx, bool canceled);
    Selectable* pressableAt(const UiHit& hit) const;
    ScrollRect* scrollFor(Vec2 dragDelta) const;
    Vec2 toPressCanvas(Vec2 screenPx) const;

    Scene& scene_;
    std::vector<Ref<Canvas>> canvases_;
    Ref<GameObject> selected_;
    Ref<Selectable> pressed_;
    Ref<GameObject> pressHit_;
    Ref<ScrollRect> dragging_;
    Ref<Canvas> pressCanvas_;
    Vec2 pressPos_;
    bool touchDown_ = false;
    bool owned_ = false;
    mutable long long overFrame_ = -1;  // frame of the cached answer below
    mutable bool over_ = false;
};

}  // namespace ink
