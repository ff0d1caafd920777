// ListView: a long list or grid in a ScrollRect that only keeps the cells in
// view (plus one row each side) alive, asking its data source for them and
// recycling the ones that scroll away. Cells are laid out in `columns` per row
// along the scroll direction; a row's size is the data source's size of its
// first cell.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/registry.h"

namespace ink {

class ListView;
class ScrollRect;

class ListDataSource {
  public:
    virtual ~ListDataSource() = default;
    virtual int numberOfCells(ListView& list) = 0;
    // Along the scroll direction, canvas units.
    virtual float cellSize(ListView& list, int index) = 0;
    // The filled cell for `index`, usually from list.dequeueCell(template).
    virtual GameObject* cellForIndex(ListView& list, int index) = 0;
    virtual void cellRecycled(ListView& /*list*/, GameObject* /*cell*/) {}
};

class ListView : public Component {
  public:
    int columns = 1;    // cells side by side across the scroll direction
    float spacing = 0;  // between rows and between columns
    float padding = 0;  // around the whole list

    static void describe(ComponentFields& f);

    // A component source is forgotten once it is removed.
    void setDataSource(ListDataSource* source);
    // Forgets every cell, lays the list out again and shows it from its start.
    void reloadData();
    // Refills the cells in view in place (after the data behind them changed).
    void refreshVisibleCells();

    // A recycled cell made from `cellTemplate`, or a new copy of it under the content.
    GameObject* dequeueCell(const GameObject& cellTemplate);

    ScrollRect* scroller() const;
    GameObject* cellAt(int index) const;  // nullptr when not in view
    // First and one-past-last index of the cells alive now.
    std::pair<int, int> visibleRange() const { return {first_, last_}; }
    int rowCount() const;
    // Start of row `row` from the content's leading edge.
    float rowOffset(int row) const;
    // Moves the view so that cell `index` sits at its leading edge (clamped at the end).
    void scrollToCell(int index);

    void awake() override;

  private:
    struct Cell {
        int index;
        Ref<GameObject> object;
        const GameObject* source;  // template it came from
    };
    ListDataSource* source() const;
    bool isVertical() const;
    void hookScroller();
    void layoutContent();
    void updateVisible();
    void place(GameObject& cell, int index);
    void recycle(Cell& cell);
    void recycleAll();

    ListDataSource* source_ = nullptr;
    std::weak_ptr<int> sourceAlive_;
    bool sourceIsComponent_ = false;
    std::vector<float> rowStarts_;  // from the content's leading edge, padding included
    std::vector<float> rowSizes_;
    float contentLength_ = 0;
    int count_ = 0;
    int first_ = 0, last_ = 0;
    std::vector<Cell> live_;
    std::multimap<const GameObject*, Ref<GameObject>> pool_;
    std::map<const GameObject*, const GameObject*> origins_;  // cell -> its template
    bool updating_ = false;
    Ref<ScrollRect> hooked_;
};

}  // namespace ink
