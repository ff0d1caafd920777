/*
 * Checks how canvas units follow from the screen size and how rectangles and drawing follow from
 * those units. The first test feeds plain numbers to a scaler; the others build objects with the
 * UiTest fixture, then either write RectTransform fields and read the rectangles back, or draw the
 * canvas into a DrawList and inspect its vertices. No frame is run here, so each result has to
 * reflect the fields as they stand when it is asked for.
 */
#include "ui_test_fixture.h"

namespace ink::uitest {
namespace {

// A blend in log space is geometric: halfway between 1 and 1.25 it gives sqrt(1 x 1.25) = 1.118,
// where a linear blend would give 1.125. In the last case both ratios are 0.5, so the match value
// must not matter.
TEST(CanvasScalerTest, ScaleFactorBlendsWidthAndHeightInLogSpace) {
    struct Case {
        Vec2 screen;
        float match;
        float expected;
    };
    // Reference 1080 x 1920: a 1080 x 2400 phone is as wide and 1.25 times as tall;
    // a 1536 x 2048 tablet is 1.422 times as wide and 1.067 times as tall.
    const Case cases[] = {
        {{1080, 2400}, 0.0f, 1.0f},      {{1080, 2400}, 0.5f, 1.118034f}, {{1080, 2400}, 1.0f, 1.25f},
        {{1536, 2048}, 0.0f, 1.422222f}, {{1536, 2048}, 0.5f, 1.231681f}, {{1536, 2048}, 1.0f, 1.066667f},
        {{540, 960}, 0.2f, 0.5f},
    };
    CanvasScaler scaler;
    scaler.referenceResolution = {1080, 1920};
    for (const Case& c : cases) {
        scaler.matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler.scaleFactor(c.screen), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

class RectTransformTest : public UiTest {};

TEST_F(RectTransformTest, AnchorsPivotAndOffsetsPlaceTheRectangleInCanvasUnits) {
    engine.screen = {1080, 2400, 160};  // match 1: scale 1.25, canvas 864 x 1920
    GameObject* canvas = makeCanvas();
    canvas->getComponent<CanvasScaler>()->matchWidthOrHeight = 1;
    GameObject* panel = scene().createObject("Panel", canvas);
    auto* rt = panel->addComponent<RectTransform>();

    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
        UiRect expected;
    };
    // The size is the anchor span plus sizeDelta, and the pivot point lies at the anchor plus the
    // anchored position. Top right corner: the pivot is the rectangle's own top right, at (864 -
    // 10, 1920 - 20) = (854, 1900), and 100 x 50 extends left and down from it. Stretched: 864 -
    // 80 = 784 wide, centred, so x runs from 40 to 824.
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {{332, 910}, {532, 1010}}},
        {"top right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {{754, 1850}, {854, 1900}}},
        {"stretched with a 40 margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-80, -80},
         {{40, 40}, {824, 1880}}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 160}, {{0, 30}, {864, 190}}},
    };
    // One transform serves all the cases, so each must write all five fields or it would inherit
    // values from the case before.
    for (const Case& c : cases) {
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchored;
        rt->sizeDelta = c.sizeDelta;
        UiRect r = rt->canvasRect();
        EXPECT_NEAR(r.min.x, c.expected.min.x, 1e-3f) << c.what;
        EXPECT_NEAR(r.min.y, c.expected.min.y, 1e-3f) << c.what;
        EXPECT_NEAR(r.max.x, c.expected.max.x, 1e-3f) << c.what;
        EXPECT_NEAR(r.max.y, c.expected.max.y, 1e-3f) << c.what;
    }

    // Offsets keep the opposite edge; a full stretch covers the whole screen in pixels.
    rt->stretchToParent();
    rt->setOffsetMin({10, 0});
    EXPECT_NEAR(rt->canvasRect().min.x, 10, 1e-3f);
    EXPECT_NEAR(rt->canvasRect().max.x, 864, 1e-3f);
    // The left edge has to go back to 0 first, or the rectangle would not span the full 864 x 1.25
    // = 1080 pixels.
    rt->setOffsetMin({0, 0});
    UiRect px = rt->screenRect();
    EXPECT_NEAR(px.max.x, 1080, 1e-2f);
    EXPECT_NEAR(px.max.y, 2400, 1e-2f);

    // Local scale shrinks about the pivot and carries to the children.
    GameObject* child = makeRect(panel, "Child", {432, 960}, {100, 100});
    // The panel fills the canvas, so its middle is (432, 960), exactly where the child is centred:
    // halving the scale takes the child from 100 to 50 units without moving its centre.
    rt->pivot = {0.5f, 0.5f};
    panel->setLocalScale({0.5f, 0.5f, 0});
    UiRect cr = child->getComponent<RectTransform>()->canvasRect();
    EXPECT_NEAR(cr.size().x, 50, 1e-3f);
    EXPECT_NEAR(cr.center().x, 432, 1e-3f);
    EXPECT_NEAR(cr.center().y, 960, 1e-3f);
}

TEST_F(RectTransformTest, CanvasDrawsInHierarchyOrderAndSkipsHiddenObjects) {
    GameObject* canvas = makeCanvas();
    GameObject* back = makeRect(canvas, "Back", {540, 960}, {1080, 1920});
    back->addComponent<Image>()->setColor({0, 0, 1, 1});
    GameObject* front = makeRect(back, "Front", {540, 960}, {200, 200});
    front->addComponent<Image>()->setColor({1, 0, 0, 1});
    GameObject* hidden = makeRect(canvas, "Hidden", {540, 960}, {200, 200});
    hidden->addComponent<Image>()->setColor({0, 1, 0, 1});
    hidden->setActive(false);

    DrawList list;
    RenderView view;
    view.width = 1080;
    view.height = 1920;
    canvas->getComponent<Canvas>()->draw(list, view);
    // Takes the first vertex of each triangle and records a run of one colour once. Only opaque
    // vertices count, so translucent ones cannot add entries; a drawn hidden object would show up
    // as green.
    std::vector<Color> order;
    for (auto& item : list.items())
        for (size_t i = 0; i < item.vertices.size(); i += 3)
            if (item.vertices[i].color.a == 1 && (order.empty() || !(order.back() == item.vertices[i].color)))
                order.push_back(item.vertices[i].color);
    EXPECT_EQ(order, (std::vector<Color>{{0, 0, 1, 1}, {1, 0, 0, 1}}));
    // Canvas y runs up, the screen's down: the solid blue back fills the screen exactly.
    UiRect bounds{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    // The bounds start inside out, so the first blue vertex sets both corners. Other colours are
    // skipped because one item may hold more than the back image.
    for (auto& v : list.items().front().vertices) {
        if (!(v.color == Color{0, 0, 1, 1})) continue;
        bounds.min = {std::min(bounds.min.x, v.position.x), std::min(bounds.min.y, v.position.y)};
        bounds.max = {std::max(bounds.max.x, v.position.x), std::max(bounds.max.y, v.position.y)};
    }
    EXPECT_NEAR(bounds.min.x, 0, 0.01f);
    EXPECT_NEAR(bounds.min.y, 0, 0.01f);
    EXPECT_NEAR(bounds.max.x, 1080, 0.01f);
    EXPECT_NEAR(bounds.max.y, 1920, 0.01f);
}

}  // namespace
}  // namespace ink::uitest
