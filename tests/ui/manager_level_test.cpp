/*
 * Opens the level grid from the menu and checks its rows, the look of its tiles, what pressing
 * them does and where the list first scrolls to. A menu test sets the catalogue size first, then
 * starts the menu with a chosen save, then opens the grid, because the tiles are judged against
 * both. The scroll position is checked by itself, as a plain function of two numbers.
 */
#include "ui/manager_level.h"

#include "../game/menu_fixture.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

namespace ink {
namespace {

using gametest::MenuTest;

class LevelSelectTest : public MenuTest {
  protected:
    // Only the number of levels matters to these tests, so each catalogue entry has the same
    // value.
    void useLevels(int count) {
        std::vector<int> prefabs(static_cast<size_t>(count), 1);
        useCatalogue(prefabs);
    }
    ManagerLevel& openGrid() {
        press(sceneObject("Canvas/MenuPanel/Center/Levels"));
        frame();
        return *menu().selectLevel;
    }
    // Tiles of the rows alive now, by level index.
    std::map<int, SlotLevel*> tiles() {
        // Keyed by level index, so a test can ask for a level without knowing its row. Inactive
        // tiles, such as the spare ones in a short last row, are left out.
        std::map<int, SlotLevel*> out;
        ListView& list = *menu().selectLevel->scroller;
        auto [first, last] = list.visibleRange();
        for (int r = first; r < last; ++r)
            for (auto& t : list.cellAt(r)->getComponent<ManagerSlotLevel>()->slotLevelView)
                if (t->gameObject()->activeSelf()) out[t->indexLevel] = t.get();
        return out;
    }
};

// Three tiles a row: 10 levels need 4 rows, and the last covers indexes 9 to 11, of which only 9
// exists. Labels count from 1, so that tile reads 10.
TEST_F(LevelSelectTest, TenLevelsMakeFourRowsAndTheLastShowsOneTile) {
    useLevels(10);
    ASSERT_TRUE(startMenu());
    ManagerLevel& grid = openGrid();
    EXPECT_EQ(grid.GetNumberOfCells(), 4);
    ListView& list = *grid.scroller;
    // Position 0 is the bottom of the list; the last row is asked for only after scrolling there.
    list.scroller()->setVerticalNormalizedPosition(0);
    GameObject* lastRow = list.cellAt(3);
    ASSERT_NE(lastRow, nullptr);
    EXPECT_EQ(lastRow->name, "Cell 9 to 11");
    auto& slots = lastRow->getComponent<ManagerSlotLevel>()->slotLevelView;
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_TRUE(slots[0]->gameObject()->activeSelf());
    EXPECT_EQ(slots[0]->text->text, "10");
    // Copied from the hidden row while the pop-up eases in, yet fully visible.
    EXPECT_EQ(slots[0]->container->color().a, 1);
    EXPECT_EQ(slots[0]->text->color().a, 1);
    EXPECT_FALSE(slots[1]->gameObject()->activeSelf());
    EXPECT_FALSE(slots[2]->gameObject()->activeSelf());
    // Rows are laid out inside the visible list, tiles side by side.
    UiRect view = list.scroller()->viewRect()->canvasRect();
    UiRect tile = slots[0]->getComponent<RectTransform>()->canvasRect();
    EXPECT_TRUE(view.overlaps(tile)) << tile.min.x << "," << tile.min.y << " in " << view.min.x << ","
                                     << view.min.y;
}

TEST_F(LevelSelectTest, TilesAreWonCurrentOrLockedByTheFurthestLevel) {
    struct Case {
        const char* name;
        int highest;
    };
    // With 4 as the furthest level, tiles 0 to 3 are won, 4 is current and 5 is locked. With 6,
    // one past the last index, the six tiles are won and none is current.
    for (const Case c : {Case{"fifth level reached", 4}, Case{"every level won", 6}}) {
        SCOPED_TRACE(c.name);
        useLevels(6);
        freshRun();
        ASSERT_TRUE(startMenu([&](SaveData& s) { s.hightestLevel = c.highest; }));
        ManagerLevel& grid = openGrid();
        const auto& sps = grid.sps;
        auto all = tiles();
        ASSERT_EQ(all.size(), 6u);
        for (auto [index, tile] : all) {
            SCOPED_TRACE(index);
            const std::string& expected = index < c.highest ? sps[2] : index == c.highest ? sps[1] : sps[0];
            EXPECT_EQ(tile->container->sprite, expected);
            EXPECT_EQ(tile->lockLevel->activeSelf(), index > c.highest);
        }
    }
}

TEST_F(LevelSelectTest, ChoosingAnOpenTileLoadsItAndALockedOneOnlyClicks) {
    useLevels(6);
    ASSERT_TRUE(startMenu([](SaveData& s) { s.hightestLevel = 2; }));
    openGrid();
    auto all = tiles();
    // Level 4 lies beyond the furthest level, 2, so it is locked. It goes first, while the save
    // still holds 2, to show that the press changes nothing; level 1 is open and does change it.
    press(all[4]->gameObject());
    EXPECT_FALSE(menu().loadingPanel->activeSelf());
    EXPECT_EQ(save().currentLevel, 2);  // the menu's choice, untouched
    press(all[1]->gameObject());
    EXPECT_EQ(save().currentLevel, 1);
    EXPECT_TRUE(menu().loadingPanel->activeSelf());
    EXPECT_TRUE(runUntil([&] { return engine().scene().name() == "GamePlay"; }, 2));
    ASSERT_TRUE(runUntilPlay());
    EXPECT_EQ(save().currentLevel, 1);
}

TEST(LevelSelectScroll, OpensWhereTheFurthestLevelIs) {
    struct Case {
        const char* name;
        int highest;
        float position;
    };
    // Position 1 is the top and 0 the bottom. A straight 1 - highest / 100 would give 0.98 for
    // level 2 and 0.04 for level 96, but the exact ends are expected there; level 50 gives 0.5.
    for (const Case c : {Case{"near the top", 2, 1.0f}, Case{"near the bottom", 96, 0.0f},
                         Case{"middle", 50, 0.5f}, Case{"first", 0, 1.0f}, Case{"all won", 100, 0.0f}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(ManagerLevel::ScrollPositionFor(c.highest, 100), c.position);
    }
}

}  // namespace
}  // namespace ink
