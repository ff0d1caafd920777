/*
 * Shows other games from two separate lists that the Datacontroller singleton holds. The panel's
 * cells read moreGameLstToComingSoon by their index and leave it unchanged, while the single badge
 * shows the front of moreGameLst and uses that entry up when clicked. Load collects the cells and
 * numbers them, then Open takes the controller and fills them. A missing controller or entry leads
 * to an early return or a hidden object, not an error.
 */
#include "ui/more_game_panel.h"

#include "analytics/event_controller.h"
#include "data/datacontroller.h"
#include "platform/services/device.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

void clickSound() {
    if (MusicController* m = MusicController::instance) m->SoundClickButton();
}

// Negative values are ruled out before the cast, since -1 as size_t would become a huge index. The
// pointer refers into the list itself, so it must not be kept across an erase such as the one in
// BtnMoreGame.
const GetMoreGame::InfoMoreGame* entryAt(const GetMoreGame& list, int i) {
    if (i < 0 || static_cast<size_t>(i) >= list.infoMoreGame.size()) return nullptr;
    return &list.infoMoreGame[static_cast<size_t>(i)];
}

void show(BouderMoreGame& cell, const GetMoreGame::InfoMoreGame& entry) {
    if (RawImage* icon = cell.icon.get()) icon->texture = entry.myTexture;
    if (Text* label = cell.nameGameText.get()) label->setText(entry.nameGame);
}

}  // namespace

void BouderMoreGame::describe(ComponentFields& f) {
    f.field("index", &BouderMoreGame::index)
        .field("nameGameText", &BouderMoreGame::nameGameText)
        .field("icon", &BouderMoreGame::icon)
        .method("BtnClick", &BouderMoreGame::BtnClick)
        .method("BtnMoreGame", &BouderMoreGame::BtnMoreGame);
}

void BouderMoreGame::Display() {
    Datacontroller* dc = Datacontroller::instance;
    if (!dc) return;
    if (const auto* entry = entryAt(dc->moreGameLstToComingSoon, index)) show(*this, *entry);
}

// The list keeps its entry, so the same cell can be clicked again, unlike the badge in
// BtnMoreGame.
void BouderMoreGame::BtnClick() {
    Datacontroller* dc = Datacontroller::instance;
    if (!dc) return;
    if (const auto* entry = entryAt(dc->moreGameLstToComingSoon, index)) Device::openUrl(entry->link);
    clickSound();
    EventController::MORE_GAME();
}

// Uses up the front entry. With entries of index 4 and 7, a click opens 4's link, records 4 as
// clicked, erases it and leaves the badge showing 7; the next click empties the list and ShowBadge
// hides the badge.
void BouderMoreGame::BtnMoreGame() {
    Datacontroller* dc = Datacontroller::instance;
    if (!dc || dc->moreGameLst.infoMoreGame.empty()) return;
    // Must be a reference: the erase below has to change the controller's own list. Link and index
    // are read before it, because afterwards front() is the next game.
    auto& offered = dc->moreGameLst.infoMoreGame;
    Device::openUrl(offered.front().link);
    dc->saveMoreGame.indexClicked.push_back(offered.front().index);
    offered.erase(offered.begin());
    dc->SaveData();  // a click is the player's record too: kept at once
    clickSound();
    ShowBadge();
    EventController::MORE_GAME();
}

void BouderMoreGame::ShowBadge() {
    Datacontroller* dc = Datacontroller::instance;
    const auto* first = dc ? entryAt(dc->moreGameLst, 0) : nullptr;
    if (first) show(*this, *first);
    gameObject()->setActive(first != nullptr);
}

void MoreGamePanel::describe(ComponentFields& f) {
    f.field("bouderMoreGame", &MoreGamePanel::bouderMoreGame)
        .field("sc", &MoreGamePanel::sc)
        .field("dataController", &MoreGamePanel::dataController);
}

void MoreGamePanel::Open() {
    dataController = Datacontroller::instance;
    SetEnablePopupEnd();
}

void MoreGamePanel::Close() {
    gameObject()->setActive(false);
}

// Works from the dataController that Open sets and has no fallback to the singleton. With no games
// to show it returns before activating anything, so a closed panel stays closed.
void MoreGamePanel::SetEnablePopupEnd() {
    Datacontroller* dc = dataController.get();
    if (!dc || dc->moreGameLstToComingSoon.infoMoreGame.empty()) return;
    gameObject()->setActive(true);
    if (ScrollRect* s = sc.get()) s->setHorizontalNormalizedPosition(0);
    const size_t games = dc->moreGameLstToComingSoon.infoMoreGame.size();
    for (size_t i = 0; i < bouderMoreGame.size(); ++i) {
        BouderMoreGame* cell = bouderMoreGame[i].get();
        if (!cell) continue;
        // With 6 cells and 4 games, cells 0 to 3 are shown and 4 and 5 hidden. Games beyond the
        // number of cells are not displayed.
        cell->gameObject()->setActive(i < games);
        if (i < games) cell->Display();
    }
}

// Rebuilds the cell list from the children of the scroll view's first child. Clearing first keeps
// a repeated call from adding cells twice, and leaves the list empty when there is no content
// object.
void MoreGamePanel::Load() {
    bouderMoreGame.clear();
    ScrollRect* s = sc.get();
    GameObject* content =
        s && !s->gameObject()->children().empty() ? s->gameObject()->children().front().get() : nullptr;
    if (!content) return;
    int i = 0;
    for (const auto& child : content->children()) {
        if (auto* cell = child->getComponent<BouderMoreGame>()) {
            cell->index = i;
            bouderMoreGame.emplace_back(cell);
        }
        ++i;
    }
}

}  // namespace ink
