// The interface's root: a Canvas draws its UI subtree over the world in
// hierarchy order (children after parents), scaled to the screen by its
// CanvasScaler. CanvasGroup fades and locks a subtree, RectMask clips one, and
// UiGraphic is the base of everything a canvas draws (images, texts, and any
// other module's interface graphics).
#pragma once

#include <functional>
#include <vector>

#include "platform/core/scene.h"
#include "platform/render/draw_list.h"
#include "platform/ui/rect_transform.h"

namespace ink {

// Scales the interface with the screen: 2 ^ ((1 - m) log2(w / R.w) + m log2(h / R.h)).
class CanvasScaler : public Component {
  public:
    Vec2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;  // 0 matches width, 1 height

    float scaleFactor(Vec2 screenPx) const;
    static void describe(ComponentFields& f);
};

// Multiplies the alpha of a subtree and can make it ignore touches.
class CanvasGroup : public Component, public ColorTarget {
  public:
    float alpha = 1;
    bool interactable = true;    // controls below can be pressed
    bool blocksRaycasts = true;  // anything below can be hit at all

    Color color() const override { return {1, 1, 1, alpha}; }
    void setColor(Color c) override { alpha = c.a; }
    static void describe(ComponentFields& f);
};

// Clips its children to its rectangle (drawing and touches).
class RectMask : public Component {};

// Draws the object's graphics once more underneath, offset and in one colour.
class Shadow : public Component {
  public:
    Color effectColor{0, 0, 0, 0.35f};
    Vec2 effectDistance{0, -6};  // canvas units, y up

    static void describe(ComponentFields& f);
};

// What a graphic needs to draw itself this frame.
struct UiDrawContext {
    Affine toPixels;              // local canvas units to screen pixels (y down)
    UiRect rect;                  // the graphic's rectangle, local units
    Color tint{1, 1, 1, 1};       // inherited from groups and control looks
    float saturation = 1;         // 0 draws in greys (dimmed controls)
    float pixelsPerUnit = 1;      // local units to pixels, for text sizes and hairlines
    const Color* flat = nullptr;  // set for shadows: draw the shape in this colour only

    // The colour a vertex of colour `c` gets.
    Color shade(Color c) const;
};

class UiGraphic : public Component, public ColorTarget {
  public:
    bool raycastTarget = true;

    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }
    virtual void drawUi(DrawList& out, const UiDrawContext& ctx) = 0;
    static void describe(ComponentFields& f);

  protected:
    Color color_{1, 1, 1, 1};
};

// One object of a canvas as the walk reaches it.
struct UiNode {
    GameObject* object = nullptr;
    UiPlacement placement;
    Color tint{1, 1, 1, 1};
    float saturation = 1;
    UiRect clip;  // canvas units; what may show of this object
    bool interactable = true;
    bool blocksRaycasts = true;
};

class UiVisitor {
  public:
    virtual ~UiVisitor() = default;
    virtual void visit(const UiNode& node) = 0;
    virtual void beginClip(const UiRect& /*canvasClip*/) {}
    virtual void endClip() {}
};

class Canvas;

// The scene's canvases, listed as they are enabled. The event system reads them
// from here, so the canvas never needs to know about it.
class CanvasList : public SceneSystem {
  public:
    explicit CanvasList(Scene& scene) : scene_(scene) {}
    static CanvasList& of(Scene& scene) { return scene.system<CanvasList>(); }

    // Told of each scene that gets its first canvas: the event system starts there
    // (set where the interface's components are registered).
    static inline std::function<void(Scene&)> onFirstCanvas;

    void add(Canvas* canvas);
    // Live canvases, bottom-most first: the renderer's order.
    std::vector<Canvas*> live() const;

  private:
    Scene& scene_;
    std::vector<Ref<Canvas>> canvases_;
};

class Canvas : public Drawable {
  public:
    Canvas() { sortingLayer = "UI"; }

    int sortingOrder() const { return orderInLayer; }
    bool screenSpace() const override { return true; }
    void draw(DrawList& out, const RenderView& view) override;

    // Screen pixels per canvas unit.
    float scaleFactor(Vec2 screenPx) const;
    Vec2 size(Vec2 screenPx) const { return screenPx / scaleFactor(screenPx); }
    // Touch positions (pixels, origin bottom left) to canvas units and back.
    Vec2 screenToCanvas(Vec2 screenPx) const { return screenPx / scaleFactor(currentScreenSize()); }
    Vec2 canvasToScreen(Vec2 canvas) const { return canvas * scaleFactor(currentScreenSize()); }

    // Walks the active objects below the canvas in draw order (a canvas inside
    // it draws its own subtree). `looks` includes
    // the press and dim looks of controls in the placements.
    void traverse(Vec2 screenPx, UiVisitor& visitor, bool looks = true) const;

    // The running engine's screen, or the default screen without one.
    static Vec2 currentScreenSize();

    void onEnable() override;
    static void describe(ComponentFields& f);
};

}  // namespace ink
