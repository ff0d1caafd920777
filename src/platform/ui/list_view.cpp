/*
 * Lays out rows of varying size and keeps cell objects only for those near the viewport.
 * layoutContent asks the data source for the count and sizes and fills rowStarts_, rowSizes_ and
 * contentLength_. updateVisible, also run by the scroller's listener, compares these with the
 * viewport, recycles cells that left and requests missing ones. Recycled cells wait inactive in
 * pool_, keyed by template, until dequeueCell hands them out. Layout has to come before
 * updateVisible, so reloadData or refreshVisibleCells must run before any cell appears.
 */
#include "platform/ui/list_view.h"

#include <algorithm>
#include <cmath>

#include "platform/core/resources.h"
#include "platform/core/scene.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_view.h"

namespace ink {

void ListView::describe(ComponentFields& f) {
    f.field("columns", &ListView::columns);
    f.field("spacing", &ListView::spacing);
    f.field("padding", &ListView::padding);
}

void ListView::awake() {
    hookScroller();
}

// Only a source that is also a Component can be watched through its life token; any other must
// stay valid for as long as it is set. Setting a source does not load it.
void ListView::setDataSource(ListDataSource* source) {
    source_ = source;
    auto* c = dynamic_cast<Component*>(source);
    sourceIsComponent_ = c != nullptr;
    sourceAlive_ = c ? std::weak_ptr<int>(c->lifeToken()) : std::weak_ptr<int>();
    hookScroller();
}

ListDataSource* ListView::source() const {
    return source_ && (!sourceIsComponent_ || !sourceAlive_.expired()) ? source_ : nullptr;
}

ScrollRect* ListView::scroller() const {
    return getComponent<ScrollRect>();
}

// Horizontal only when the scroller scrolls horizontally and not vertically; both axes, neither,
// or no scroller count as vertical.
bool ListView::isVertical() const {
    ScrollRect* s = scroller();
    return !s || s->vertical || !s->horizontal;
}

// Called from several places because the scroller may be added late; hooked_ keeps the same one
// from being given two listeners.
void ListView::hookScroller() {
    ScrollRect* s = scroller();
    if (!s || hooked_ == s) return;
    hooked_ = s;
    // The listener may outlive this list, so it checks the token before using this.
    std::weak_ptr<int> alive = lifeToken();
    s->addListener([this, alive] {
        if (!alive.expired()) updateVisible();
    });
}

int ListView::rowCount() const {
    return static_cast<int>(rowSizes_.size());
}

float ListView::rowOffset(int row) const {
    if (rowStarts_.empty()) return 0;
    return rowStarts_[static_cast<size_t>(std::clamp(row, 0, rowCount() - 1))];
}

void ListView::layoutContent() {
    ListDataSource* src = source();
    int perRow = std::max(1, columns);
    count_ = src ? std::max(0, src->numberOfCells(*this)) : 0;
    // Rounds up so a partly filled row counts: 7 cells at 3 per row give (7 + 2) / 3 = 3 rows.
    // Without a source there are 0 rows, so the loop below never uses a null src.
    int rows = (count_ + perRow - 1) / perRow;
    rowStarts_.assign(static_cast<size_t>(rows), 0);
    rowSizes_.assign(static_cast<size_t>(rows), 0);
    float at = padding;
    for (int r = 0; r < rows; ++r) {
        float size = std::max(0.0f, src->cellSize(*this, r * perRow));
        rowStarts_[static_cast<size_t>(r)] = at;
        rowSizes_[static_cast<size_t>(r)] = size;
        // No spacing follows the last row. Two rows of 40 with padding 10 and spacing 5 start at
        // 10 and 55, and the content is 105 long.
        at += size + (r + 1 < rows ? spacing : 0);
    }
    contentLength_ = at + padding;

    ScrollRect* s = scroller();
    RectTransform* content = s ? s->content.get() : nullptr;
    if (!content) return;
    // The content hangs from the leading edge and spans the viewport across.
    if (isVertical()) {
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {0, contentLength_};
    } else {
        content->anchorMin = {0, 0};
        content->anchorMax = {0, 1};
        content->pivot = {0, 0.5f};
        content->sizeDelta = {contentLength_, 0};
    }
}

void ListView::place(GameObject& cell, int index) {
    ScrollRect* s = scroller();
    RectTransform* content = s ? s->content.get() : nullptr;
    if (!content) return;
    if (cell.parent() != content->gameObject()) cell.setParent(content->gameObject(), false);
    auto* rt = cell.getComponent<RectTransform>();
    if (!rt) rt = cell.addComponent<RectTransform>();
    int perRow = std::max(1, columns);
    auto row = static_cast<size_t>(index / perRow);
    int col = index % perRow;
    bool vertical = isVertical();
    UiRect view = s->viewBounds();
    float across = vertical ? view.size().x : view.size().y;
    // Columns share what padding and gaps leave: 330 across with padding 10, spacing 5 and 3
    // columns gives 100 each, and column 1 starts at 115.
    float cellAcross =
        (across - 2 * padding - static_cast<float>(perRow - 1) * spacing) / static_cast<float>(perRow);
    float side = padding + static_cast<float>(col) * (cellAcross + spacing);
    // Cells hang from the content's top left corner with y up, so offsets downwards are negative.
    rt->anchorMin = rt->anchorMax = {0, 1};
    rt->pivot = {0, 1};
    if (vertical) {
        rt->anchoredPosition = {side, -rowStarts_[row]};
        rt->sizeDelta = {cellAcross, rowSizes_[row]};
    } else {
        rt->anchoredPosition = {rowStarts_[row], -side};
        rt->sizeDelta = {rowSizes_[row], cellAcross};
    }
}

GameObject* ListView::dequeueCell(const GameObject& cellTemplate) {
    auto range = pool_.equal_range(&cellTemplate);
    for (auto it = range.first; it != range.second;) {
        GameObject* cell = it->second.get();
        // The entry leaves the pool whether its cell is reused or already dead; erase returns the
        // next iterator, which keeps the loop valid.
        it = pool_.erase(it);
        if (!cell || cell->pendingDestroy()) continue;
        cell->setActive(true);
        return cell;
    }
    ScrollRect* s = scroller();
    GameObject* parent = s && s->content ? s->content->gameObject() : gameObject();
    Scene* scene = gameObject()->scene();
    if (!scene) return nullptr;
    GameObject* cell = instantiate(cellTemplate, *scene, parent);
    cell->setActive(true);
    // Remembered so that recycle can return the cell to the pool of its own template.
    origins_[cell] = &cellTemplate;
    return cell;
}

void ListView::recycle(Cell& cell) {
    GameObject* o = cell.object.get();
    if (!o) return;
    // The source is told first, while the cell is still active and not yet destroyed or pooled.
    if (ListDataSource* src = source()) src->cellRecycled(*this, o);
    if (!cell.source) {
        // Not made by dequeueCell: nothing to reuse it for.
        if (o->scene()) o->scene()->destroy(o);
        return;
    }
    o->setActive(false);
    pool_.emplace(cell.source, o);
}

void ListView::recycleAll() {
    // live_ is emptied before the source hears of any cell, so cellAt finds nothing during those
    // calls.
    auto cells = std::move(live_);
    live_.clear();
    for (auto& c : cells) recycle(c);
    first_ = last_ = 0;
}

void ListView::updateVisible() {
    ScrollRect* s = scroller();
    ListDataSource* src = source();
    // The updating_ check stops a scroll notification raised by the work below from re-entering
    // and changing live_ in mid-loop.
    if (updating_ || !s || !s->content || !src) return;
    updating_ = true;
    int perRow = std::max(1, columns);
    int rows = rowCount();
    UiRect view = s->viewBounds(), content = s->contentBounds();
    // The span of the content in view, measured from its leading edge.
    float lo = isVertical() ? content.max.y - view.max.y : view.min.x - content.min.x;
    float hi = lo + (isVertical() ? view.size().y : view.size().x);
    // Last row starting at or before the offset, or -1 if there is none: with starts 10 and 55,
    // offset 60 gives 1 and offset 5 gives -1.
    auto rowAt = [&](float offset) {
        auto it = std::upper_bound(rowStarts_.begin(), rowStarts_.end(), offset);
        return static_cast<int>(it - rowStarts_.begin()) - 1;
    };
    int firstRow = std::max(0, rowAt(lo) - 1);
    // A row starting exactly at the far edge is not in view.
    int lastRow = std::min(rows - 1, rowAt(std::nextafter(hi, lo)) + 1);
    int first = rows > 0 ? firstRow * perRow : 0;
    // The last row may be partly filled, so the end is capped at the cell count.
    int last = rows > 0 ? std::min(count_, (lastRow + 1) * perRow) : 0;

    std::vector<Cell> kept;
    // Cells out of range are recycled before new ones are requested, so they can be reused in this
    // same pass.
    for (auto& c : live_) {
        if (c.index >= first && c.index < last && c.object)
            kept.push_back(c);
        else
            recycle(c);
    }
    live_ = std::move(kept);
    for (int i = first; i < last; ++i) {
        if (cellAt(i)) continue;
        GameObject* cell = src->cellForIndex(*this, i);
        // A null cell leaves a gap, which is asked for again on the next update.
        if (!cell) continue;
        place(*cell, i);
        auto origin = origins_.find(cell);
        live_.push_back({i, cell, origin == origins_.end() ? nullptr : origin->second});
    }
    first_ = first;
    last_ = last;
    updating_ = false;
}

GameObject* ListView::cellAt(int index) const {
    for (auto& c : live_)
        if (c.index == index) return c.object.get();
    return nullptr;
}

void ListView::reloadData() {
    hookScroller();
    recycleAll();
    layoutContent();
    if (ScrollRect* s = scroller()) {
        s->stopMovement();
        if (RectTransform* content = s->content.get()) content->anchoredPosition = {};
    }
    updateVisible();
}

// Unlike reloadData, this leaves the content's position alone, so the list stays scrolled where it
// was.
void ListView::refreshVisibleCells() {
    recycleAll();
    layoutContent();
    updateVisible();
}

void ListView::scrollToCell(int index) {
    ScrollRect* s = scroller();
    if (!s || rowCount() == 0) return;
    // Taking off the padding makes row 0 map to offset 0, so its padding shows too.
    float offset = rowOffset(index / std::max(1, columns)) - padding;
    UiRect view = s->viewBounds();
    float hidden = contentLength_ - (isVertical() ? view.size().y : view.size().x);
    if (hidden <= 0) return;
    // With 1000 of content and 400 in view, 600 is hidden, so offset 300 gives 0.5; rows too near
    // the end clamp to 1.
    float n = clamp01(offset / hidden);
    // The vertical position runs the other way: 1 is the top, where the list starts.
    if (isVertical())
        s->setVerticalNormalizedPosition(1 - n);
    else
        s->setHorizontalNormalizedPosition(n);
}

}  // namespace ink
