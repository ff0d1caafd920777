#include <set>

#include "platform/ui/list_view.h"
#include "platform/ui/scroll_view.h"
#include "ui_test_fixture.h"

namespace ink::uitest {
namespace {

class Rows : public ListDataSource {
  public:
    int count = 100;
    float size = 100;
    const GameObject* cellTemplate = nullptr;
    std::vector<int> asked;
    std::set<GameObject*> made;

    int numberOfCells(ListView&) override { return count; }
    float cellSize(ListView&, int) override { return size; }
    GameObject* cellForIndex(ListView& list, int index) override {
        asked.push_back(index);
        GameObject* cell = list.dequeueCell(*cellTemplate);
        cell->name = "Cell " + std::to_string(index);
        made.insert(cell);
        return cell;
    }
};

// A 600 x 1000 list in the middle of the screen.
class ListViewTest : public UiTest {
  protected:
    ListViewTest() {
        GameObject* canvas = makeCanvas();
        GameObject* view = makeRect(canvas, "Scroller", {540, 960}, {600, 1000});
        view->addComponent<Image>();
        scroll = view->addComponent<ScrollRect>();
        scroll->inertia = false;
        scroll->content = scene().createObject("Content", view)->addComponent<RectTransform>();
        list = view->addComponent<ListView>();
        // The cell template is a hidden object of the scene, as in a pop-up template.
        GameObject* cellTemplate = scene().createObject("CellTemplate", canvas);
        cellTemplate->addComponent<RectTransform>();
        cellTemplate->setActive(false);
        rows.cellTemplate = cellTemplate;
        list->setDataSource(&rows);
    }
    std::set<int> askedSet() const { return {rows.asked.begin(), rows.asked.end()}; }
    std::set<int> range(int from, int to) const {
        std::set<int> s;
        for (int i = from; i <= to; ++i) s.insert(i);
        return s;
    }

    ScrollRect* scroll;
    ListView* list;
    Rows rows;
};

TEST_F(ListViewTest, AsksOnlyForCellsInViewAndRecyclesThemWhenScrolled) {
    list->reloadData();
    // Ten rows fill the view; one more waits below it.
    EXPECT_EQ(askedSet(), range(0, 10));
    EXPECT_EQ(rows.asked.size(), 11u);

    rows.asked.clear();
    scroll->setVerticalNormalizedPosition(0.5f);  // 4500 of 9000 hidden units: rows 45 to 54 in view
    EXPECT_EQ(askedSet(), range(44, 55));
    EXPECT_EQ(list->cellAt(10), nullptr);
    EXPECT_EQ(list->cellAt(50)->name, "Cell 50");

    // Row 50 starts 5000 units below the content's top, which is 4500 above the view's top
    // (canvas 1460): the cell's top edge is 500 units into the view.
    UiRect cell = list->cellAt(50)->getComponent<RectTransform>()->canvasRect();
    EXPECT_NEAR(cell.max.y, 1460 - 500, 1e-2f);
    EXPECT_NEAR(cell.size().x, 600, 1e-2f);

    // Scrolling to the end and back reuses the same few objects.
    for (float p = 0.5f; p >= 0; p -= 0.01f) scroll->setVerticalNormalizedPosition(p);
    scroll->setVerticalNormalizedPosition(1);
    EXPECT_LE(rows.made.size(), 13u);
    EXPECT_EQ(list->visibleRange(), std::make_pair(0, 11));
}

TEST_F(ListViewTest, GridFillsRowsLeftToRightAndLastRowMayBeShort) {
    rows.count = 10;
    rows.size = 200;
    list->columns = 3;
    list->spacing = 30;
    list->padding = 20;
    list->reloadData();
    EXPECT_EQ(list->rowCount(), 4);
    EXPECT_EQ(askedSet(), range(0, 9));
    // Cells are (600 - 2 x 20 - 2 x 30) / 3 wide; cell 4 is the middle of the second row.
    UiRect cell = list->cellAt(4)->getComponent<RectTransform>()->rectIn(*scroll->content);
    EXPECT_NEAR(cell.size().x, 500.0f / 3, 1e-2f);
    EXPECT_NEAR(cell.min.x - scroll->content->rect().min.x, 20 + 500.0f / 3 + 30, 1e-2f);
    EXPECT_NEAR(scroll->content->rect().max.y - cell.max.y, 20 + 200 + 30, 1e-2f);
    // Content: padding, four rows with three gaps, padding.
    EXPECT_NEAR(scroll->content->rect().size().y, 20 + 4 * 200 + 3 * 30 + 20, 1e-2f);
}

}  // namespace
}  // namespace ink::uitest
