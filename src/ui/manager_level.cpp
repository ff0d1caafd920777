/*
 * Fills a scrolling level grid and records which level the player picks. On start the screen
 * publishes itself in selectLv, becomes the list's data source, builds one entry per level and
 * scrolls towards the furthest one. The list then asks for rows; each row gets the whole entry
 * list plus a starting index and hands single entries to its tiles. Tiles read progress and store
 * the choice through the data controller found via selectLv.
 */
#include "ui/manager_level.h"

#include <cmath>

#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/menu_controller.h"
#include "platform/core/log.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

void clickSound() {
    if (MusicController* music = MusicController::instance) music->SoundClickButton();
}

// The controller wired to the screen wins over the global one. The result can be null, so callers
// check it.
Datacontroller* dataOf(const ManagerLevel* select) {
    if (select && select->dataController) return select->dataController.get();
    return Datacontroller::instance;
}

}  // namespace

void LevelGridEntry::describe(FieldList<LevelGridEntry>& f) {
    f.field("someText", &LevelGridEntry::someText);
}

// --- SlotLevel -----------------------------------------------------------------

void SlotLevel::describe(ComponentFields& f) {
    f.field("container", &SlotLevel::container)
        .field("text", &SlotLevel::text)
        .field("lockLevel", &SlotLevel::lockLevel)
        .field("indexLevel", &SlotLevel::indexLevel)
        .method("BtnSelectLevel", &SlotLevel::BtnSelectLevel);
}

// Rows are recycled, so a tile must be shown again as well as hidden, and its lock set both ways.
void SlotLevel::SetData(const LevelGridEntry* data, const std::vector<std::string>& sps) {
    if (container) container->gameObject()->setActive(data != nullptr);
    if (!data) return;
    // The stored index is 0-based and the label 1-based: entry "4" gives indexLevel 4 and shows 5.
    indexLevel = std::atoi(data->someText.c_str());
    if (Text* t = text.get()) t->text = std::to_string(indexLevel + 1);
    Datacontroller* dc = dataOf(ManagerLevel::selectLv);
    const int h = dc ? dc->saveData.hightestLevel : 0;
    if (lockLevel) lockLevel->setActive(indexLevel > h);
    // With h = 4, level 3 picks sprite 2, level 4 picks 1 and level 5 picks 0. If the list is too
    // short, the tile keeps its previous sprite.
    const size_t look = indexLevel == h ? 1 : indexLevel < h ? 2 : 0;
    if (Image* c = container.get(); c && look < sps.size()) c->sprite = sps[look];
}

void SlotLevel::BtnSelectLevel() {
    clickSound();
    // The visible lock object is what blocks the tap; a tile without one counts as open.
    if (lockLevel && lockLevel->activeSelf()) return;
    MenuController* menu = MenuController::instance;
    // A second tap while the level is already loading changes nothing.
    if (menu && menu->loadingPanel && menu->loadingPanel->activeInHierarchy()) return;
    // The choice is stored before the loading panel is switched on.
    if (Datacontroller* dc = dataOf(ManagerLevel::selectLv)) dc->saveData.currentLevel = indexLevel;
    if (menu && menu->loadingPanel) {
        menu->loadingPanel->setActive(true);
        menu->loadingPanel->setAsLastSibling();
    }
}

// --- ManagerSlotLevel ----------------------------------------------------------

void ManagerSlotLevel::describe(ComponentFields& f) {
    f.field("slotLevelView", &ManagerSlotLevel::slotLevelView)
        .field("currentLevel", &ManagerSlotLevel::currentLevel);
}

void ManagerSlotLevel::SetData(const std::vector<LevelGridEntry>& data, int startingIndex,
                               const std::vector<std::string>& sps) {
    for (size_t i = 0; i < slotLevelView.size(); ++i) {
        // With 10 entries and startingIndex 9, the first tile gets entry 9 and the others get
        // null, which hides them.
        const size_t at = static_cast<size_t>(startingIndex) + i;
        if (SlotLevel* slot = slotLevelView[i].get())
            slot->SetData(at < data.size() ? &data[at] : nullptr, sps);
    }
}

// --- ManagerLevel --------------------------------------------------------------

void ManagerLevel::describe(ComponentFields& f) {
    PopUpProperties::describe(f);
    f.field("scroller", &ManagerLevel::scroller)
        .field("cellViewPrefab", &ManagerLevel::cellViewPrefab)
        .field("numberOfCellsPerRow", &ManagerLevel::numberOfCellsPerRow)
        .field("sizeSlots", &ManagerLevel::sizeSlots)
        .field("btnRemoveAds", &ManagerLevel::btnRemoveAds)
        .field("sps", &ManagerLevel::sps)
        .method("BtnBack", &ManagerLevel::BtnBack)
        .method("BtnRemoveAds", &ManagerLevel::BtnRemoveAds);
}

void ManagerLevel::start() {
    selectLv = this;
    if (sps.size() < 3) log::error(name() + ": needs three tile sprites (locked, current, won)");
    if (cellViewPrefab) cellViewPrefab->setActive(false);
    // The data source must be set before LoadData, whose reload makes the list ask for rows.
    if (ListView* list = scroller.get()) list->setDataSource(this);
    LoadData();
}

void ManagerLevel::onDestroy() {
    // Clears the pointer only if it is still ours, so a screen that started later keeps its place.
    if (selectLv == this) selectLv = nullptr;
}

void ManagerLevel::LoadData() {
    _data.clear();
    const int count = DataParam::createLevel.count();
    for (int i = 0; i < count; ++i) _data.push_back({std::to_string(i)});
    if (ListView* list = scroller.get()) list->reloadData();
    // Scrolling comes after the reload because the position is a fraction of the content's height.
    InitScroll();
}

// Works on levels, not rows. With 100 levels, furthest level 50 gives 0.5, level 5 gives 0.95 and
// snaps to 1, and level 96 gives 0.04 and snaps to 0.
float ManagerLevel::ScrollPositionFor(int hightestLevel, int levelCount) {
    if (levelCount <= 0) return 1;
    const float p = 1.0f - static_cast<float>(hightestLevel) / static_cast<float>(levelCount);
    if (p >= kSnapTop) return 1;
    if (p < kSnapBottom) return 0;
    return p;
}

void ManagerLevel::InitScroll() {
    ListView* list = scroller.get();
    ScrollRect* rect = list ? list->scroller() : nullptr;
    Datacontroller* dc = dataOf(this);
    if (!rect || !dc) return;
    rect->setVerticalNormalizedPosition(
        ScrollPositionFor(dc->saveData.hightestLevel, static_cast<int>(_data.size())));
}

// Rounds up so a partly filled last row still counts: 10 levels at 3 per row make 4 rows. The
// early return avoids dividing by zero.
int ManagerLevel::GetNumberOfCells() {
    if (numberOfCellsPerRow <= 0) return 0;
    return static_cast<int>(
        std::ceil(static_cast<float>(_data.size()) / static_cast<float>(numberOfCellsPerRow)));
}

float ManagerLevel::GetCellViewSize(int) {
    return sizeSlots;
}

GameObject* ManagerLevel::GetCellView(int dataIndex) {
    ListView* list = scroller.get();
    if (!list || !cellViewPrefab) return nullptr;
    GameObject* row = list->dequeueCell(*cellViewPrefab);
    if (!row) return nullptr;
    // Row 2 at 3 per row starts at entry 6 and is named "Cell 6 to 8". The name is not cut to the
    // level count.
    const int s = dataIndex * numberOfCellsPerRow;
    row->name = "Cell " + std::to_string(s) + " to " + std::to_string(s + numberOfCellsPerRow - 1);
    if (auto* slots = row->getComponent<ManagerSlotLevel>()) slots->SetData(_data, s, sps);
    return row;
}

void ManagerLevel::BtnBack() {
    clickSound();
    CloseMe();
}

void ManagerLevel::BtnRemoveAds() {
    if (MenuController* menu = MenuController::instance) menu->BtnRemoveAds();
}

}  // namespace ink
