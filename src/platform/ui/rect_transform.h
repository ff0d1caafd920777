// RectTransform: where a UI object sits, as anchors and offsets inside its
// parent's rectangle. Canvas units are scaled pixels with the origin at the
// canvas's bottom left and y up; the object's local position adds to the
// anchored position (animations move UI by it) and its local scale scales
// the rectangle about the pivot.
#pragma once

#include "platform/core/math.h"
#include "platform/core/registry.h"

namespace ink {

// An axis-aligned rectangle by its corners.
// Component-wise product, for sizes times fractions.
constexpr Vec2 scaled(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}

struct UiRect {
    Vec2 min, max;
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool overlaps(const UiRect& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    UiRect intersect(const UiRect& o) const;
    // The bounding box of this rectangle's corners under `m`.
    UiRect transformed(const Affine& m) const;
};

// A UI object's frame: its rectangle around its pivot, and the map from that
// local space to canvas units.
struct UiPlacement {
    UiRect rect;      // local, relative to the pivot
    Affine toCanvas;  // local units to canvas units
};

class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;     // pivot relative to the anchors' reference point
    Vec2 sizeDelta{100, 100};  // size minus the anchors' span

    static void describe(ComponentFields& f);

    // Edges as offsets from the anchors; setting them keeps the other edge in place.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void setOffsetMin(Vec2 v);
    void setOffsetMax(Vec2 v);
    // Anchors (0,0)-(1,1), zero offsets: covers the parent.
    void stretchToParent();

    // Placement inside a parent rectangle given in the parent's local space.
    UiPlacement placeIn(const UiRect& parentRect, float extraScale = 1) const;

    // Computed through the parents up to the canvas (O(depth)).
    UiPlacement placement() const;
    UiRect rect() const { return placement().rect; }
    UiRect canvasRect() const;  // bounding box in canvas units
    // Bounding box in screen pixels, origin bottom left like touches.
    UiRect screenRect() const;
    bool containsScreenPoint(Vec2 screenPx) const;
    // This rectangle in another RectTransform's local space (for scroll bounds).
    UiRect rectIn(const RectTransform& space) const;
};

}  // namespace ink
