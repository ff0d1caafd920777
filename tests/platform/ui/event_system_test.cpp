/*
 * Drives touches through the engine's input and checks which control gets them, when a button
 * fires and when a press turns into a scroll. The fixture's down, moveTo and up each push one
 * event and run one frame, so every check sees the state after the event system has handled that
 * event. Tests share one canvas with two buttons, and the listener on the first counts into the
 * fixture's clicks. Coordinates are both canvas units and screen pixels, since the canvas has the
 * screen's size.
 */
#include "platform/core/resources.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "ui_test_fixture.h"

namespace ink::uitest {
namespace {

class ClickCounter : public Component {
  public:
    int total = 0;
    void Add(int n) { total += n; }
    // Publishes the method under a string name, which is how the template's onClick entry refers
    // to it.
    static void describe(ComponentFields& f) { f.method("Add", &ClickCounter::Add); }
};

class EventSystemTest : public UiTest {
  protected:
    EventSystemTest() {
        canvas = makeCanvas();
        // With the default size of 300 x 150 this button covers x 390 to 690 and y 885 to 1035,
        // and the other one y 325 to 475; the touch points in the tests are chosen against these
        // ranges.
        button = makeButton(canvas, "Play", {540, 960});
        button->addListener([this] { ++clicks; });
        other = makeButton(canvas, "Settings", {540, 400});
        frame();
    }
    GameObject* canvas;
    Button* button;
    Button* other;
    int clicks = 0;
};

TEST_F(EventSystemTest, ButtonFiresOnReleaseOverItselfOnly) {
    struct Case {
        const char* what;
        Vec2 downAt, upAt;
        bool interactable;
        int clicks;
        bool owned;
    };
    // Ownership is settled by where the press lands, not by the release or by whether a click
    // results: a disabled button still owns its touch, while a press on empty space stays unowned
    // even if it ends on the button.
    const Case cases[] = {
        {"tap on the button", {540, 960}, {540, 960}, true, 1, true},
        {"slide within the button", {450, 930}, {620, 990}, true, 1, true},
        {"release off the button", {540, 960}, {540, 1500}, true, 0, true},
        {"press elsewhere, release on it", {540, 1500}, {540, 960}, true, 0, false},
        {"not interactable", {540, 960}, {540, 960}, false, 0, true},
        {"empty space", {100, 1700}, {100, 1700}, true, 0, false},
    };
    for (const Case& c : cases) {
        clicks = 0;
        button->interactable = c.interactable;
        down(c.downAt);
        EXPECT_EQ(events().touchOwnedByInterface(), c.owned) << c.what;
        // The game still sees the raw touch.
        EXPECT_EQ(engine.input.touchCount(), 1) << c.what;
        moveTo(c.upAt);
        EXPECT_EQ(clicks, 0) << c.what << ": fired before the release";
        up(c.upAt);
        EXPECT_EQ(clicks, c.clicks) << c.what;
        // Ownership lasts through the release frame, so code that reacts to the release can still
        // tell whose touch it was; the next frame clears it.
        EXPECT_EQ(events().touchOwnedByInterface(), c.owned) << c.what << ": in the release frame";
        frame();
        EXPECT_FALSE(events().touchOwnedByInterface()) << c.what << ": after the touch";
        EXPECT_FALSE(button->isPressed()) << c.what;
    }
}

TEST_F(EventSystemTest, SelectedControlIsTheLastPressedAndSurvivesTapsElsewhere) {
    EXPECT_EQ(events().currentSelected(), nullptr);
    tap({540, 960});
    EXPECT_EQ(events().currentSelected(), button->gameObject());
    tap({100, 1700});
    EXPECT_EQ(events().currentSelected(), button->gameObject());
    down({540, 400});
    EXPECT_EQ(events().currentSelected(), other->gameObject()) << "selected on press, before the release";
    // The release lands off the control, so it is no click, yet the selection made by the press
    // stays.
    up({540, 1500});
    EXPECT_EQ(events().currentSelected(), other->gameObject());
}

TEST_F(EventSystemTest, TopMostHitWinsAndGroupsAndLabelsDecide) {
    // An overlay drawn after the button takes the touch; a hidden one does not.
    GameObject* overlay = makeRect(canvas, "Overlay", {540, 960}, {1080, 1920});
    overlay->addComponent<Image>()->setColor({0, 0, 0, 0.6f});
    // The overlay is a later sibling of the button and so is drawn over it. The raycast is made
    // without a frame in between, so it must see added and hidden objects at once.
    EXPECT_EQ(events().raycast({540, 960}).object, overlay);
    overlay->setActive(false);
    EXPECT_EQ(events().raycast({540, 960}).object, button->gameObject());

    // A label on the button is not a target, so the button still gets the tap.
    GameObject* label = makeRect(button->gameObject(), "Label", {150, 75}, {300, 150});
    label->addComponent<Text>()->text = "Play";
    EXPECT_EQ(events().raycast({540, 960}).object, button->gameObject());

    // A group that forbids interaction keeps the hit but never fires.
    auto* group = button->gameObject()->addComponent<CanvasGroup>();
    group->interactable = false;
    tap({540, 960});
    EXPECT_EQ(clicks, 0);
    // The overlay is still hidden at this point, so once the group lets rays through there is
    // nothing left under the point to hit.
    group->blocksRaycasts = false;
    EXPECT_EQ(events().raycast({540, 960}).object, nullptr);
}

TEST_F(EventSystemTest, TemplateClickCallsTheNamedOperationWithItsArgument) {
    ComponentRegistry::instance().add<ClickCounter>("ClickCounter");
    // The counter sits on an object of its own, and the onClick entry gives only a component name,
    // so the click has to find it elsewhere in the scene.
    auto* counter = scene().createObject("Controller")->addComponent<ClickCounter>();
    Json entry = {{"name", "Hint"},
                  {"components",
                   {{{"type", "RectTransform"},
                     {"anchorMin", {0, 0}},
                     {"anchorMax", {0, 0}},
                     {"anchoredPosition", {200, 1700}},
                     {"sizeDelta", {200, 200}}},
                    {{"type", "Image"}},
                    {{"type", "Button"},
                     {"onClick", {{{"component", "ClickCounter"}, {"method", "Add"}, {"arg", 5}}}}}}}};
    LoadResult built = engine.resources.build(entry, "hint_button_test");
    // Stops the test here on failure, because the root is dereferenced below to place a copy under
    // the canvas.
    ASSERT_TRUE(built.root) << (built.errors.empty() ? "" : built.errors.front());
    instantiate(*built.root, scene(), canvas);
    frame();
    tap({200, 1700});
    EXPECT_EQ(counter->total, 5);
}

TEST_F(EventSystemTest, DragOnAListCancelsThePressAndScrollsInstead) {
    GameObject* view = makeRect(canvas, "List", {540, 1300}, {600, 400});
    auto* scroll = view->addComponent<ScrollRect>();
    view->addComponent<Image>();
    GameObject* content = scene().createObject("Content", view);
    auto* crt = content->addComponent<RectTransform>();
    // The content hangs from the view's top edge, y = 1500, and is 2000 tall, so its bottom is at
    // -500. A row centred 1900 above that lies at y = 1400, which is where the drag starts.
    crt->anchorMin = {0, 1};
    crt->anchorMax = {1, 1};
    crt->pivot = {0.5f, 1};
    crt->sizeDelta = {0, 2000};
    scroll->content = crt;
    // Without inertia the content stops at the release, so its final offset can be compared with
    // the finger's travel.
    scroll->inertia = false;
    // Anchored to the content's bottom left: the first row at its top.
    Button* row = makeButton(content, "Row", {300, 1900}, {600, 200});
    int rowClicks = 0;
    row->addListener([&] { ++rowClicks; });
    frame();

    Vec2 p{540, 1400};
    down(p);
    // Five moves of 20 units add up to 100, and the content must move by all of it, including the
    // part covered before the press counted as a drag.
    for (int i = 0; i < 5; ++i) moveTo(p + Vec2{0, 20.0f * static_cast<float>(i + 1)});
    up(p + Vec2{0, 100});
    EXPECT_EQ(rowClicks, 0);
    EXPECT_NEAR(crt->anchoredPosition.y, 100, 1e-3f) << "the content follows the finger";
    EXPECT_TRUE(events().currentSelected() == row->gameObject()) << "pressing selected it all the same";

    // A small wobble is still a tap.
    Vec2 q{540, 1450};
    down(q);
    // A move of (3, 4) is 5 units long, short enough to leave the press alive. The row has moved
    // up by 100 and now spans y 1400 to 1600, so the point is still on it.
    moveTo(q + Vec2{3, 4});
    up(q + Vec2{3, 4});
    EXPECT_EQ(rowClicks, 1);
}

}  // namespace
}  // namespace ink::uitest
