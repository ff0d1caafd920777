/*
 * Draws each canvas and provides the tree walk that drawing and hit testing share. draw picks the
 * scale for the screen; traverse builds a root node covering it and goes down the tree, parents
 * first, each child's node starting from its parent's tint, clip, placement and locks. The visitor
 * decides what to do with a node, and the one here draws its graphics. Positions stay in canvas
 * units until the last step to pixels. CanvasList remembers the canvases a scene has enabled and
 * sorts them when asked.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/project_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_view.h"

namespace ink {

namespace {

// Canvas units (origin bottom left, y up) to screen pixels (origin top left, y down).
Affine canvasToPixels(float scale, float screenHeight) {
    Affine m;
    m.m[0][0] = scale;
    m.m[1][1] = -scale;
    // With the flip, y = 0 is the bottom of the screen: at scale 2 and height 1000, y = 100 lands
    // on pixel row 800.
    m.t = {0, screenHeight, 0};
    return m;
}

// Expects a finished node, visits it, then builds each child's node and recurses. beginClip and
// endClip pair up around the children, so a visitor can treat clips as a stack.
void visitTree(const GameObject& o, const UiNode& node, UiVisitor& v, bool looks) {
    v.visit(node);
    bool clips = o.getEnabledComponent<RectMask>() || o.getEnabledComponent<ScrollRect>();
    // A mask cuts the children only; the object itself keeps its parent's clip. Intersecting means
    // a nested mask can't show more than the outer one.
    UiRect childClip = node.clip;
    if (clips) {
        childClip = childClip.intersect(node.placement.rect.transformed(node.placement.toCanvas));
        v.beginClip(childClip);
    }
    for (auto& child : o.children()) {
        if (!child->activeSelf() || child->getComponent<Canvas>()) continue;
        UiNode c;
        c.object = child.get();
        c.tint = node.tint;
        c.saturation = node.saturation;
        c.clip = childClip;
        c.interactable = node.interactable;
        c.blocksRaycasts = node.blocksRaycasts;
        if (auto* group = child->getEnabledComponent<CanvasGroup>()) {
            c.tint.a *= group->alpha;
            c.interactable = c.interactable && group->interactable;
            c.blocksRaycasts = c.blocksRaycasts && group->blocksRaycasts;
        }
        float lookScale = 1;
        // Comes after the group, so a control in a locked group gets its dimmed look. Without
        // looks the placement keeps its full size, so a button that shrinks when pressed doesn't
        // lose touch area.
        if (auto* sel = looks ? child->getEnabledComponent<Selectable>() : nullptr) {
            c.tint = c.tint * sel->lookTint(c.interactable);
            if (!sel->interactable || !c.interactable) c.saturation *= sel->disabledSaturation;
            lookScale = sel->lookScale();
        }
        if (auto* rt = child->getComponent<RectTransform>()) {
            c.placement = rt->placeIn(node.placement.rect, lookScale);
            c.placement.toCanvas = node.placement.toCanvas * c.placement.toCanvas;
        } else {
            c.placement = node.placement;
        }
        visitTree(*child, c, v, looks);
    }
    if (clips) v.endClip();
}

class DrawVisitor : public UiVisitor {
  public:
    DrawVisitor(DrawList& out, float scale, float screenHeight)
        : out_(out), toPixels_(canvasToPixels(scale, screenHeight)), scale_(scale), height_(screenHeight) {}

    void visit(const UiNode& node) override {
        if (node.tint.a <= 0) return;
        UiRect bounds = node.placement.rect.transformed(node.placement.toCanvas);
        // Skips this object alone; its children are still walked, as they may reach into the clip.
        if (!bounds.overlaps(node.clip)) return;
        UiDrawContext ctx;
        ctx.toPixels = toPixels_ * node.placement.toCanvas;
        ctx.rect = node.placement.rect;
        ctx.tint = node.tint;
        ctx.saturation = node.saturation;
        // The square root of the area scale, which evens out different x and y scales. The y flip
        // makes the determinant negative, hence fabs: at scale 2 it is -4, which gives 2.
        ctx.pixelsPerUnit = std::sqrt(std::fabs(ctx.toPixels.det2()));
        const Shadow* shadow = node.object->getEnabledComponent<Shadow>();
        for (auto& comp : node.object->components()) {
            auto* g = comp->as<UiGraphic>();
            if (!g || !g->enabled()) continue;
            if (shadow) {
                UiDrawContext s = ctx;
                Affine shift;
                shift.t = Vec3(shadow->effectDistance);
                // The offset is in canvas units, independent of the graphic's own scale.
                s.toPixels = toPixels_ * shift * node.placement.toCanvas;
                s.flat = &shadow->effectColor;
                // Drawn right before its own graphic, so with two graphics on one object the
                // second's shadow falls over the first.
                g->drawUi(out_, s);
            }
            g->drawUi(out_, ctx);
        }
    }
    void beginClip(const UiRect& r) override {
        out_.pushClip(
            {r.min.x * scale_, height_ - r.max.y * scale_, r.size().x * scale_, r.size().y * scale_});
    }
    void endClip() override { out_.popClip(); }

  private:
    DrawList& out_;
    Affine toPixels_;
    float scale_, height_;
};

}  // namespace

// A shadow takes only the tint's alpha, so a press tint doesn't change its colour. Its alphas
// multiply: a flat alpha of 0.35, a vertex alpha of 0.5 and a tint alpha of 0.5 give 0.0875.
Color UiDrawContext::shade(Color c) const {
    Color base = flat ? flat->withAlpha(flat->a * c.a) : c;
    if (saturation < 1) {
        float grey = 0.3f * base.r + 0.59f * base.g + 0.11f * base.b;
        base = lerp(Color{grey, grey, grey, base.a}, base, std::max(0.0f, saturation));
    }
    return flat ? base.withAlpha(base.a * tint.a) : base * tint;
}

// Averages in log space, so doubling one side and halving the other cancel out: 2160 x 960 against
// 1080 x 1920 has logs 1 and -1, which at m = 0.5 give 2^0 = 1. Sizes of zero or less return 1, as
// they have no usable log.
float CanvasScaler::scaleFactor(Vec2 screenPx) const {
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenPx.x <= 0 || screenPx.y <= 0)
        return 1;
    float m = clamp01(matchWidthOrHeight);
    float logW = std::log2(screenPx.x / referenceResolution.x);
    float logH = std::log2(screenPx.y / referenceResolution.y);
    return std::exp2((1 - m) * logW + m * logH);
}

void CanvasScaler::describe(ComponentFields& f) {
    f.field("referenceResolution", &CanvasScaler::referenceResolution);
    f.field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
}

void CanvasGroup::describe(ComponentFields& f) {
    f.field("alpha", &CanvasGroup::alpha);
    f.field("interactable", &CanvasGroup::interactable);
    f.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

void Shadow::describe(ComponentFields& f) {
    f.field("effectColor", &Shadow::effectColor);
    f.field("effectDistance", &Shadow::effectDistance);
}

void UiGraphic::describe(ComponentFields& f) {
    f.field("color", &UiGraphic::color_);
    f.field("raycastTarget", &UiGraphic::raycastTarget);
}

float Canvas::scaleFactor(Vec2 screenPx) const {
    const CanvasScaler* scaler = gameObject() ? gameObject()->getEnabledComponent<CanvasScaler>() : nullptr;
    return scaler ? scaler->scaleFactor(screenPx) : 1.0f;
}

Vec2 Canvas::currentScreenSize() {
    Screen s = Engine::exists() ? Engine::current().screen : Screen{};
    return {static_cast<float>(s.width), static_cast<float>(s.height)};
}

void Canvas::traverse(Vec2 screenPx, UiVisitor& visitor, bool looks) const {
    const GameObject* o = gameObject();
    if (!o || !o->activeInHierarchy()) return;
    UiNode root;
    root.object = const_cast<GameObject*>(o);
    // The canvas fills the screen; a RectTransform on its own object isn't read.
    root.placement.rect = {{0, 0}, size(screenPx)};
    root.clip = root.placement.rect;
    if (auto* group = o->getEnabledComponent<CanvasGroup>()) {
        root.tint.a = group->alpha;
        root.interactable = group->interactable;
        root.blocksRaycasts = group->blocksRaycasts;
    }
    visitTree(*o, root, visitor, looks);
}

void Canvas::draw(DrawList& out, const RenderView& view) {
    Vec2 screen{static_cast<float>(view.width), static_cast<float>(view.height)};
    if (screen.x <= 0 || screen.y <= 0) screen = currentScreenSize();
    DrawVisitor v(out, scaleFactor(screen), screen.y);
    traverse(screen, v);
}

void Canvas::onEnable() {
    Drawable::onEnable();
    if (Scene* s = gameObject()->scene()) CanvasList::of(*s).add(this);
}

void Canvas::describe(ComponentFields& f) {
    f.field("sortingLayer", &Drawable::sortingLayer);
    f.field("sortingOrder", &Drawable::orderInLayer);
}

// A canvas enabled again is already listed and is skipped. Entries are never taken out, so
// onFirstCanvas runs at most once per list, and live has to filter.
void CanvasList::add(Canvas* canvas) {
    for (auto& c : canvases_)
        if (c == canvas) return;
    canvases_.emplace_back(canvas);
    if (canvases_.size() == 1 && onFirstCanvas) onFirstCanvas(scene_);
}

std::vector<Canvas*> CanvasList::live() const {
    std::vector<Canvas*> live;
    for (auto& c : canvases_)
        if (c && c->isLive()) live.push_back(c.get());
    // The renderer's order: sorting layer, order in it, then place in the hierarchy.
    auto key = [](Canvas* c) {
        auto& settings = ProjectSettings::instance();
        int layer = settings.sortingLayer(c->sortingLayer);
        std::vector<int> k{layer >= 0 ? layer : std::max(0, settings.sortingLayer("Default")),
                           c->sortingOrder()};
        // Sibling indexes, turned round below to run from the root down. Vectors compare element
        // by element and a prefix is smaller, so a canvas at {2, 0, 0, 3} sorts before, and so
        // beneath, one nested in it at {2, 0, 0, 3, 1}.
        std::vector<int> path;
        for (const GameObject* o = c->gameObject(); o; o = o->parent()) path.push_back(o->siblingIndex());
        k.insert(k.end(), path.rbegin(), path.rend());
        return k;
    };
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
    for (Canvas* c : live) keyed.emplace_back(key(c), c);
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) live[i] = keyed[i].second;
    return live;
}

}  // namespace ink
