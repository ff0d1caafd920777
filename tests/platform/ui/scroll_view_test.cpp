#include "platform/ui/scroll_view.h"
#include "ui_test_fixture.h"

namespace ink::uitest {
namespace {

// A 600 x 400 view around the screen's centre with 1000 units of content.
class ScrollViewTest : public UiTest {
  protected:
    ScrollViewTest() {
        GameObject* canvas = makeCanvas();
        GameObject* view = makeRect(canvas, "View", {540, 960}, {600, 400});
        view->addComponent<Image>();
        scroll = view->addComponent<ScrollRect>();
        content = scene().createObject("Content", view)->addComponent<RectTransform>();
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, 1000};
        scroll->content = content;
        frame();
    }
    // How far the content's top sits above the view's top.
    float scrolled() const { return scroll->contentBounds().max.y - scroll->viewBounds().max.y; }
    void dragBy(Vec2 from, float dy, int steps) {
        down(from);
        for (int i = 1; i <= steps; ++i)
            moveTo(from + Vec2{0, dy * static_cast<float>(i) / static_cast<float>(steps)});
        up(from + Vec2{0, dy});
    }

    ScrollRect* scroll;
    RectTransform* content;
};

TEST_F(ScrollViewTest, NormalizedPositionMapsTopToOneAndBottomToZero) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1) << "content starts at the top";
    struct Case {
        float set, scrolled;
    };
    // 600 units of content are hidden at any time.
    for (Case c : {Case{0, 600}, Case{0.25f, 450}, Case{0.98f, 12}, Case{1, 0}, Case{-3, 600}, Case{7, 0}}) {
        scroll->setVerticalNormalizedPosition(c.set);
        EXPECT_NEAR(scrolled(), c.scrolled, 1e-3f) << "set " << c.set;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), clamp01(c.set), 1e-5f) << "set " << c.set;
    }
    // Content shorter than the view rests at the top whatever is asked.
    content->sizeDelta = {0, 300};
    scroll->setVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);
    EXPECT_NEAR(scrolled(), 0, 1e-3f);
}

TEST_F(ScrollViewTest, FlingGlidesToAStopAndOverscrollSettlesBack) {
    // A quick upward flick: the content keeps moving after the finger lifts, then stops.
    dragBy({540, 900}, 150, 5);
    float atRelease = scrolled();
    EXPECT_GE(atRelease, 150 - 1e-3f);
    EXPECT_GT(scroll->velocity().y, 0);
    engine.runFor(3);
    EXPECT_GT(scrolled(), atRelease + 50);
    EXPECT_EQ(scroll->velocity().y, 0);
    EXPECT_LE(scrolled(), 600 + 1e-3f);

    // Pulled down past the top: the content lags the finger, then springs back to the top.
    scroll->setVerticalNormalizedPosition(1);
    down({540, 900});
    moveTo({540, 850});
    moveTo({540, 700});
    float pulled = -scrolled();
    EXPECT_GT(pulled, 0);
    EXPECT_LT(pulled, 200) << "resists past the end";
    up({540, 700});
    engine.runFor(1);
    EXPECT_NEAR(scrolled(), 0, 1e-3f);

    // Clamped views never go past an end.
    scroll->elastic = false;
    dragBy({540, 900}, -200, 4);
    EXPECT_NEAR(scrolled(), 0, 1e-3f);
}

}  // namespace
}  // namespace ink::uitest
