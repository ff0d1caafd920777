// Which touches of the gameplay scene draw: a touch that begins on any part of a
// button, dimmed or not, belongs to the interface and neither draws nor starts
// the level; one on the open paper does.
#include "drawing/drawing_manager.h"
#include "game/gameplay_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

namespace ink {
namespace {

class TouchRoutingTest : public gametest::GameplayTest {};

struct RoutingCase {
    const char* what;
    const char* object;  // under Canvas/GamePlayPanel; nullptr: the open paper
    // Horizontal travel in pixels. The y offset is minus half of it, so 40 ends at (+40, -20) from
    // the start, -40 goes the opposite way, and 0 is a tap that never moves.
    float slidePx;
    bool dimmed;
};

TEST_F(TouchRoutingTest, OnlyTouchesOnTheOpenPaperDraw) {
    const RoutingCase cases[] = {
        {"Hint pressed and slid off", "BottomBar/HintSlot/Hint", 40, false},
        {"Skip pressed and slid off", "BottomBar/Skip", 40, false},
        {"Help pressed and slid off", "TopBar/Help", 40, false},
        {"Replay pressed and slid off", "TopBar/Reset", 40, false},
        {"Replay pressed and slid along", "TopBar/Reset", -40, false},
        {"a tap on Home's label under its icon", "TopBar/Home/Label", 0, false},
        {"a slide from a dimmed Help", "TopBar/Help", 40, true},
        {"a stroke on the open paper", nullptr, 80, false},
    };
    DataParam::LoadInfoLevel();
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startLevel(0));
        ASSERT_TRUE(runUntilPlay());
        Vec2 at{engine().screen.width * 0.5f, engine().screen.height * 0.6f};
        if (c.object) {
            GameObject* o = engine().scene().find(std::string("Canvas/GamePlayPanel/") + c.object, true);
            ASSERT_TRUE(o);
            // The button stays where it is and only stops being interactable, so this case checks
            // that a button that cannot be pressed still keeps the touch from the paper.
            if (c.dimmed) o->getComponent<Selectable>()->interactable = false;
            at = o->getComponent<RectTransform>()->screenRect().center();
        }
        engine().input.push({InputEvent::Kind::PointerDown, at});
        frame();
        // Four equal steps with a frame after each, so the drawing code meets separate positions
        // and not one jump: a slide of 40 passes (10, -5), (20, -10), (30, -15) and (40, -20).
        for (int i = 1; i <= 4; ++i) {
            engine().input.push(
                {InputEvent::Kind::PointerMove, at + Vec2{c.slidePx * i / 4, -c.slidePx * i / 8}});
            frame();
        }
        // The release repeats the position of the last move, so it adds no travel of its own.
        engine().input.push({InputEvent::Kind::PointerUp, at + Vec2{c.slidePx, -c.slidePx / 2}});
        frames(3);

        DrawingManager* drawing = GameController::instance->drawingManager.get();
        ASSERT_TRUE(drawing);
        // One flag is the expected answer of all four checks below: a stroke on the paper starts
        // the level, makes one line named Drawing0 and spends ink, and a touch on a button does
        // none of these.
        const bool paper = c.object == nullptr;
        EXPECT_EQ(GameController::instance->acitveAll, paper);
        EXPECT_EQ(DrawingManager::cloneNumber, paper ? 1 : 0);
        EXPECT_EQ(engine().scene().find("Drawing0", true) != nullptr, paper);
        EXPECT_EQ(drawing->lineLength > 0, paper) << "ink spent";
    }
}

}  // namespace
}  // namespace ink
