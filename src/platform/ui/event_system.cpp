/*
 * Turns the first touch of a frame into presses, drags and clicks on the scene's controls.
 * beginFrame reads the touch's phase and calls press, move or release; what was hit and pressed is
 * kept between frames in Refs, which are looked up again before use. Hits are found by walking the
 * canvases with visitors, and the pressed control is compared with a fresh hit while the finger
 * moves and when it lifts. Once a scroll view takes the drag, the control is let go and can't
 * click.
 */
#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace ink {

namespace {

// A graphic that isn't a raycast target doesn't end the search: a control on the same object still
// counts, even a dimmed one, which therefore covers what lies beneath.
bool hittable(const GameObject& o) {
    for (auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* g = dynamic_cast<UiGraphic*>(c.get())) {
            if (g->raycastTarget) return true;
        } else if (dynamic_cast<Selectable*>(c.get()) || dynamic_cast<ScrollRect*>(c.get())) {
            return true;
        }
    }
    return false;
}

// Undoes the node's transform and tests in its own axes, so rotated rectangles are hit exactly.
// With scale 2 and offset (100, 50), the point (120, 60) gives d = (20, 10), det = 4 and local
// (10, 5). A determinant near zero can't be inverted, so an object scaled to nothing isn't hit.
bool insideLocal(const UiPlacement& p, Vec2 canvasPos) {
    const Affine& m = p.toCanvas;
    float det = m.det2();
    if (std::fabs(det) < 1e-12f) return false;
    Vec2 d = canvasPos - m.t.xy();
    Vec2 local{(m.m[1][1] * d.x - m.m[0][1] * d.y) / det, (-m.m[1][0] * d.x + m.m[0][0] * d.y) / det};
    return p.rect.contains(local);
}

class HitVisitor : public UiVisitor {
  public:
    explicit HitVisitor(Vec2 p) : pos_(p) {}
    void visit(const UiNode& node) override {
        if (!node.blocksRaycasts || !node.clip.contains(pos_)) return;
        if (!insideLocal(node.placement, pos_) || !hittable(*node.object)) return;
        // Later in draw order is on top.
        hit = node.object;
        interactable = node.interactable;
    }
    GameObject* hit = nullptr;
    bool interactable = true;

  private:
    Vec2 pos_;
};

// Any graphic of a control's subtree under the point, raycast target or not: a
// label under an icon belongs to its button as much as the icon does.
class ControlPartVisitor : public UiVisitor {
  public:
    explicit ControlPartVisitor(Vec2 p) : pos_(p) {}
    void visit(const UiNode& node) override {
        if (found || !node.blocksRaycasts || !node.clip.contains(pos_)) return;
        if (!node.object->getEnabledComponent<UiGraphic>() && !node.object->getEnabledComponent<Selectable>())
            return;
        if (!insideLocal(node.placement, pos_)) return;
        for (const GameObject* o = node.object; o && !found; o = o->parent())
            found = o->getEnabledComponent<Selectable>() != nullptr;
    }
    bool found = false;

  private:
    Vec2 pos_;
};

}  // namespace

UiHit EventSystem::raycast(Vec2 screenPx) const {
    Vec2 screen = Canvas::currentScreenSize();
    auto list = CanvasList::of(scene_).live();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Vec2 pos = screenPx / (*it)->scaleFactor(screen);
        HitVisitor v(pos);
        (*it)->traverse(screen, v, false);
        if (v.hit) return {v.hit, *it, pos, v.interactable};
    }
    return {};
}

bool EventSystem::onControlPart(Vec2 screenPx) const {
    Vec2 screen = Canvas::currentScreenSize();
    for (Canvas* c : CanvasList::of(scene_).live()) {
        ControlPartVisitor v(screenPx / c->scaleFactor(screen));
        c->traverse(screen, v, false);
        if (v.found) return true;
    }
    return false;
}

bool EventSystem::isPointerOverInteractive() const {
    if (!Engine::exists()) return false;
    const Engine& e = Engine::current();
    // One raycast per frame number: later calls in a frame get the first answer, even if the
    // interface has moved since.
    if (overFrame_ != e.time.frameCount) {
        overFrame_ = e.time.frameCount;
        Vec2 p = e.input.touchCount() > 0 ? e.input.getTouch(0).position : e.input.mousePosition();
        over_ = raycast(p).object != nullptr;
    }
    return over_;
}

float EventSystem::dragThresholdPx() const {
    float dpi = Engine::exists() ? Engine::current().screen.dpi : Screen{}.dpi;
    // 160 dpi gives 10 pixels; below 64 dpi the floor of 4 holds.
    return std::max(4.0f, dpi / 16.0f);
}

Selectable* EventSystem::pressableAt(const UiHit& hit) const {
    if (!hit.interactable) return nullptr;
    for (GameObject* o = hit.object; o; o = o->parent()) {
        // The nearest enabled control decides: a dimmed one gives null rather than pass the press
        // to a control above it.
        if (auto* s = o->getEnabledComponent<Selectable>()) return s->interactable ? s : nullptr;
        if (o == (hit.canvas ? hit.canvas->gameObject() : nullptr)) break;
    }
    return nullptr;
}

// For a sideways carousel inside a vertical list, a drag of (3, 20) skips the carousel and returns
// the list. If no view scrolls that way, the innermost takes the drag.
ScrollRect* EventSystem::scrollFor(Vec2 dragDelta) const {
    bool sideways = std::fabs(dragDelta.x) > std::fabs(dragDelta.y);
    ScrollRect* first = nullptr;
    for (GameObject* o = pressHit_.get(); o; o = o->parent()) {
        auto* s = o->getEnabledComponent<ScrollRect>();
        if (!s) continue;
        if (sideways ? s->horizontal : s->vertical) return s;  // nested views: the one that scrolls this way
        if (!first) first = s;
    }
    return first;
}

// A drag keeps the units of the canvas it was pressed on, even when the finger moves over another.
Vec2 EventSystem::toPressCanvas(Vec2 screenPx) const {
    return pressCanvas_ ? screenPx / pressCanvas_->scaleFactor(Canvas::currentScreenSize()) : screenPx;
}

void EventSystem::setSelected(GameObject* object) {
    if (selected_.get() == object) return;
    GameObject* old = selected_.get();
    // Stored before the callbacks, so a handler that asks for the selection sees the new one.
    selected_ = object;
    if (old)
        if (auto* s = old->getComponent<Selectable>()) s->onDeselect();
    if (object)
        if (auto* s = object->getComponent<Selectable>()) s->onSelect();
}

void EventSystem::press(Vec2 screenPx) {
    if (auto* p = pressed_.get()) p->setPressed(false);
    touchDown_ = true;
    pressPos_ = screenPx;
    dragging_ = nullptr;
    UiHit hit = raycast(screenPx);
    owned_ = hit.object != nullptr || onControlPart(screenPx);
    pressHit_ = hit.object;
    pressCanvas_ = hit.canvas;
    // A finger on a flinging list stops it.
    for (GameObject* o = hit.object; o; o = o->parent())
        if (auto* s = o->getEnabledComponent<ScrollRect>()) s->stopMovement();
    Selectable* s = pressableAt(hit);
    pressed_ = s;
    if (s) {
        setSelected(s->gameObject());
        s->setPressed(true, true);
        s->onPointerDown();
    }
}

void EventSystem::move(Vec2 screenPx) {
    if (!dragging_ && pressHit_ && distance(screenPx, pressPos_) > dragThresholdPx()) {
        if (ScrollRect* s = scrollFor(screenPx - pressPos_)) {
            // The list takes the finger; the control under it no longer fires.
            if (auto* p = pressed_.get()) p->setPressed(false);
            pressed_ = nullptr;
            dragging_ = s;
            // Begins at the press point, so the drag call below also hands on the distance covered
            // before the threshold.
            s->beginDrag(toPressCanvas(pressPos_));
        }
    }
    if (auto* s = dragging_.get()) {
        s->drag(toPressCanvas(screenPx));
    } else if (auto* p = pressed_.get()) {
        // Sliding off only shows the control released; pressed_ stays set, so sliding back presses
        // it again.
        p->setPressed(true, pressableAt(raycast(screenPx)) == p);
    }
}

void EventSystem::release(Vec2 screenPx, bool canceled) {
    touchDown_ = false;
    pressHit_ = nullptr;
    if (auto* s = dragging_.get()) s->endDrag();
    dragging_ = nullptr;
    Selectable* p = pressed_.get();
    // Cleared before click runs, so a handler finds no press in progress.
    pressed_ = nullptr;
    if (!p) return;
    p->setPressed(false);
    if (canceled || pressableAt(raycast(screenPx)) != p) return;
    if (auto* b = dynamic_cast<Button*>(p)) b->click();
}

void EventSystem::beginFrame() {
    if (!Engine::exists()) return;
    const Input& in = Engine::current().input;
    // Cleared a frame late, so the interface still owns the touch in the frame it lifts.
    if (!touchDown_) owned_ = false;
    if (in.touchCount() > 0) {
        Touch t = in.getTouch(0);
        switch (t.phase) {
            case TouchPhase::Began:
                press(t.position);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                // A touch that began before this scene is not ours to press with.
                if (touchDown_) move(t.position);
                break;
            case TouchPhase::Ended:
                if (touchDown_) {
                    // A last jump past the threshold has to become a drag first, or a quick swipe
                    // could click.
                    move(t.position);
                    release(t.position, false);
                }
                break;
            case TouchPhase::Canceled:
                if (touchDown_) release(t.position, true);
                break;
        }
    } else if (touchDown_) {
        // The touch vanished without an end phase, so it counts as canceled and clicks nothing.
        release(pressPos_, true);
    }
    if (GameObject* o = selected_.get())
        if (auto* s = o->getComponent<Selectable>(); s && s->isLive()) s->whileSelected();
}

}  // namespace ink
