/*
 * Turns anchors, pivots and offsets into rectangles. placeIn resolves one object inside a parent
 * rectangle, and placementOf recurses up to the canvas, then multiplies the maps together on the
 * way back. canvasRect, screenRect and rectIn build on that result and return bounding boxes, so a
 * rotated object reports more than its own area. Nothing is cached, so each query walks the
 * parents again.
 */
#include "platform/ui/rect_transform.h"

#include "platform/ui/canvas.h"

namespace ink {

UiRect UiRect::intersect(const UiRect& o) const {
    UiRect r{{std::max(min.x, o.min.x), std::max(min.y, o.min.y)},
             {std::min(max.x, o.max.x), std::min(max.y, o.max.y)}};
    // Rectangles that do not meet give zero size, not a negative one: 0 to 10 against 20 to 30
    // becomes 20 to 20.
    r.max = {std::max(r.max.x, r.min.x), std::max(r.max.y, r.min.y)};
    return r;
}

UiRect UiRect::transformed(const Affine& m) const {
    // Rotation or a negative scale can make any corner the extreme one, so all four are mapped.
    Vec2 corners[4] = {m.apply(min), m.apply(Vec2{max.x, min.y}), m.apply(max), m.apply(Vec2{min.x, max.y})};
    UiRect r{corners[0], corners[0]};
    for (Vec2 c : corners) {
        r.min = {std::min(r.min.x, c.x), std::min(r.min.y, c.y)};
        r.max = {std::max(r.max.x, c.x), std::max(r.max.y, c.y)};
    }
    return r;
}

void RectTransform::describe(ComponentFields& f) {
    f.field("anchorMin", &RectTransform::anchorMin);
    f.field("anchorMax", &RectTransform::anchorMax);
    f.field("pivot", &RectTransform::pivot);
    f.field("anchoredPosition", &RectTransform::anchoredPosition);
    f.field("sizeDelta", &RectTransform::sizeDelta);
}

// With size delta 100, pivot 0.5 and anchored position 10, the offsets are -40 and 60.
Vec2 RectTransform::offsetMin() const {
    return anchoredPosition - scaled(sizeDelta, pivot);
}
Vec2 RectTransform::offsetMax() const {
    return anchoredPosition + scaled(sizeDelta, Vec2{1, 1} - pivot);
}

void RectTransform::setOffsetMin(Vec2 v) {
    // Read before sizeDelta changes, because the opposite edge is computed from it. Moving the
    // lower edge from -40 to -20 with the upper at 60 gives size delta 80 and position 20.
    Vec2 keep = offsetMax();
    sizeDelta = keep - v;
    anchoredPosition = v + scaled(sizeDelta, pivot);
}

void RectTransform::setOffsetMax(Vec2 v) {
    Vec2 keep = offsetMin();
    sizeDelta = v - keep;
    anchoredPosition = keep + scaled(sizeDelta, pivot);
}

void RectTransform::stretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    setOffsetMin({0, 0});
    setOffsetMax({0, 0});
}

UiPlacement RectTransform::placeIn(const UiRect& parentRect, float extraScale) const {
    Vec2 span = parentRect.size();
    Vec2 aMin = parentRect.min + scaled(anchorMin, span);
    Vec2 aMax = parentRect.min + scaled(anchorMax, span);
    // A parent 400 wide with anchors 0 and 1 and a size delta of -20 gives 380.
    Vec2 size = (aMax - aMin) + sizeDelta;
    // The pivot's place in the parent: its fraction of the anchor span, then the anchored
    // position.
    Vec2 pos = aMin + scaled(aMax - aMin, pivot) + anchoredPosition;
    Vec3 euler, scale{1, 1, 1};
    if (GameObject* o = gameObject()) {
        pos += o->localPosition().xy();
        euler = o->localEulerAngles();
        scale = o->localScale();
    }
    UiPlacement p;
    p.rect = {-scaled(pivot, size), scaled(Vec2{1, 1} - pivot, size)};
    // z scale stays 1 so the map can always be inverted for touches.
    p.toCanvas = Affine::fromTRS(Vec3(pos), euler, {scale.x * extraScale, scale.y * extraScale, 1});
    return p;
}

namespace {

UiPlacement placementOf(const GameObject* o) {
    // The recursion ends at a canvas or above the root; without a canvas the raw screen size is
    // used.
    if (!o || o->getComponent<Canvas>()) {
        Vec2 screen = Canvas::currentScreenSize();
        const Canvas* c = o ? o->getComponent<Canvas>() : nullptr;
        return {{{0, 0}, c ? c->size(screen) : screen}, Affine{}};
    }
    UiPlacement parent = placementOf(o->parent());
    auto* rt = o->getComponent<RectTransform>();
    // An object without a RectTransform passes on its parent's placement, so its own position and
    // scale have no effect.
    if (!rt) return parent;
    UiPlacement p = rt->placeIn(parent.rect);
    // The right-hand map applies first: local to parent, then parent to canvas.
    p.toCanvas = parent.toCanvas * p.toCanvas;
    return p;
}

}  // namespace

UiPlacement RectTransform::placement() const {
    return placementOf(gameObject());
}

UiRect RectTransform::canvasRect() const {
    UiPlacement p = placement();
    return p.rect.transformed(p.toCanvas);
}

UiRect RectTransform::screenRect() const {
    UiRect r = canvasRect();
    const Canvas* c = gameObject() ? gameObject()->getComponentInParent<Canvas>() : nullptr;
    float s = c ? c->scaleFactor(Canvas::currentScreenSize()) : 1;
    return {r.min * s, r.max * s};
}

bool RectTransform::containsScreenPoint(Vec2 screenPx) const {
    return screenRect().contains(screenPx);
}

UiRect RectTransform::rectIn(const RectTransform& space) const {
    UiPlacement mine = placement();
    // Goes from this object's local space to canvas units, then back down into the other's local
    // space.
    Affine toSpace = space.placement().toCanvas.inverse() * mine.toCanvas;
    return mine.rect.transformed(toSpace);
}

}  // namespace ink
