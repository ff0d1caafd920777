/*
 * Runs the menu scene: awake binds the shared controllers, start settles the saved progress once
 * per run, and update polls the back key. Saved progress is reached through data(), and the label
 * is worked out from hightestLevel and levelCount(). The play, level select, settings and
 * remove-ads handlers return early while the loading panel is visible, so showing that panel also
 * locks those buttons. The static flags checkSession and showSelectLevel outlive the scene object
 * and carry state from one visit to the menu to the next.
 */
#include "game/menu_controller.h"

#include <algorithm>
#include <string>

#include "ads/ads_controller.h"
#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/level_progress.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"
#include "ui/manager_level.h"
#include "ui/more_game_panel.h"
#include "ui/music_controller.h"
#include "ui/setting_popup.h"

namespace ink {

namespace {

using level_progress::levelCount;

// Tests the whole hierarchy, so a panel under an inactive parent counts as hidden, and so does an
// empty reference.
bool shown(const Ref<GameObject>& o) {
    return o && o->activeInHierarchy();
}

void setShown(const Ref<GameObject>& o, bool value) {
    if (o) o->setActive(value);
}

}  // namespace

void MenuController::describe(ComponentFields& f) {
    UIProperties::describe(f);
    f.field("loadingPanel", &MenuController::loadingPanel)
        .field("_datacontrol", &MenuController::_datacontrol)
        .field("_musicControl", &MenuController::_musicControl)
        .field("btnRemoveAds", &MenuController::btnRemoveAds)
        .field("moreGameObj", &MenuController::moreGameObj)
        .field("levelText", &MenuController::levelText)
        .field("countHack", &MenuController::countHack)
        .field("btnHack", &MenuController::btnHack)
        .field("quitPanel", &MenuController::quitPanel)
        .method("BtnTaptoplay", &MenuController::BtnTaptoplay)
        .method("BtnSelectLevel", &MenuController::BtnSelectLevel)
        .method("BtnSetting", &MenuController::BtnSetting)
        .method("BtnRemoveAds", &MenuController::BtnRemoveAds)
        .method("BtnHack", &MenuController::BtnHack)
        .method("BtnQuit", &MenuController::BtnQuit);
}

// Prefers the scene's own reference and falls back to the global instance. The result can still be
// null, so callers test it before touching the save data.
Datacontroller* MenuController::data() const {
    return _datacontrol ? _datacontrol.get() : Datacontroller::instance;
}

void MenuController::awake() {
    // The first menu keeps the slot; a second one alive at the same time does not replace it.
    if (!instance) instance = this;
    // Opened straight onto this scene (desktop, tools): no first loading bar chose a catalogue yet.
    if (levelCount() == 0 && !DataParam::loadDoneLevel) DataParam::LoadInfoLevel();
    // References filled in by the scene win; only empty ones take the global instance. That may be
    // null too, hence the checks on _musicControl before each click sound.
    if (!_datacontrol) _datacontrol = Datacontroller::instance;
    if (!_musicControl) _musicControl = MusicController::instance;
    // The unlock is a tester's tool, hidden from players.
    Datacontroller* dc = data();
    setShown(btnHack, dc && dc->nutTest);
    SetLevelText();
}

void MenuController::onDestroy() {
    // Only the owner clears the pointer, so destroying a duplicate leaves the registered menu
    // reachable.
    if (instance == this) instance = nullptr;
}

void MenuController::SetLevelText() {
    Datacontroller* dc = data();
    if (!levelText || !dc) return;
    const int count = levelCount();
    // hightestLevel counts from zero and the label from one: 4 with a catalogue of 20 shows
    // "5/20", while 20 of 20 stays "20/20" and does not become 21.
    const int highest = dc->saveData.hightestLevel;
    // Never more than Count, also before a shrunken catalogue's progress is lowered.
    const int n = highest < count ? highest + 1 : count;
    // The term is set before the substitution because the loop below edits whatever text the label
    // holds at that moment.
    levelText->SetTerm("level xx");
    if (Text* t = levelText->text.get()) {
        const std::string value = std::to_string(n) + "/" + std::to_string(count);
        std::string& s = t->text;
        // Replaces each "xx" in place. The search resumes behind the inserted value, so the string
        // may grow or shrink without a placeholder being skipped or new text being scanned again.
        for (size_t at = s.find("xx"); at != std::string::npos; at = s.find("xx", at + value.size()))
            s.replace(at, 2, value);
    }
}

void MenuController::start() {
    SetCanvas();
    Datacontroller* dc = data();
    // Coming back to the menu in the same run skips this block, so the session is counted once.
    // Without save data the flag stays false and the next menu start tries again.
    if (!checkSession && dc) {
        DataParam::canshowopenadsafterchangeapp = true;
        SaveData& save = dc->saveData;
        ++save.session;
        checkSession = true;
        const int count = levelCount();
        // A catalogue with fewer levels than the saved progress pulls that progress down to "all
        // done".
        if (save.hightestLevel > count) save.hightestLevel = count;
        // hightestLevel may equal count, which is no valid level index, so a finished game points
        // at the last level: with 20 levels, 20 gives 19 and 7 gives 7. An empty catalogue would
        // give -1, which max lifts to 0.
        save.currentLevel =
            std::max(0, save.hightestLevel >= count ? save.hightestLevel - 1 : save.hightestLevel);
        SetLevelText();
    }
    ShowSelectLevel();
    ShowSelectLevelPanel();
    DisplayBtnRemoveAds();
}

void MenuController::update() {
    ActiveRunTimeWarningInternet();
    if (Engine::current().input.getKeyDown(keys::Escape)) BackKey();
}

// Works from the innermost layer outwards and handles one layer per press. While loading, the key
// is swallowed, so nothing can open over the loading panel.
void MenuController::BackKey() {
    if (shown(loadingPanel)) return;
    // The language list steps back to the settings page before the page itself closes.
    SettingPopUp* settings = settingPanel.get();
    if (settings && settings->gameObject()->activeInHierarchy() && shown(settings->multiLanguagePanel)) {
        settings->BtnCloseMultiLanguage();
        return;
    }
    if (CloseTopPopUp()) return;
    // A second press of the back key while asked takes the question away again.
    setShown(quitPanel, !shown(quitPanel));
}

// Confirming only raises the engine's quit flag and returns without a click sound; declining hides
// the question and leaves the menu running.
void MenuController::BtnQuit(bool confirm) {
    if (confirm) {
        Engine::current().quitRequested = true;
        return;
    }
    setShown(quitPanel, false);
    if (MusicController* music = _musicControl.get()) music->SoundClickButton();
}

// A one-shot request: the flag is cleared even when there is no level select to open, so it cannot
// fire on a later visit.
void MenuController::ShowSelectLevelPanel() {
    if (!showSelectLevel) return;
    if (ManagerLevel* select = selectLevel.get()) select->OpenMe();
    showSelectLevel = false;
}

// Missing save data is treated like "ads not removed", so the banner is shown. The purchase
// buttons are only ever hidden here, both on the menu and in the level select.
void MenuController::DisplayBtnRemoveAds() {
    Datacontroller* dc = data();
    AdsController* ads = AdsController::instance;
    if (!dc || !dc->saveData.removeAds) {
        if (ads) ads->ShowBanner();
        return;
    }
    if (ads) ads->HideBanner();
    setShown(btnRemoveAds, false);
    if (ManagerLevel* select = selectLevel.get()) setShown(select->btnRemoveAds, false);
}

// Once the panel is active, the guard on the first line makes a second tap do nothing. With no
// panel assigned, only the sound and the event remain.
void MenuController::BtnTaptoplay() {
    if (shown(loadingPanel)) return;
    if (MusicController* music = _musicControl.get()) music->SoundClickButton();
    if (loadingPanel) {
        loadingPanel->setActive(true);
        loadingPanel->setAsLastSibling();
    }
    EventController::FOLLOW_BUTTON_MAIN("taptoplay");
}

void MenuController::BtnSelectLevel() {
    if (shown(loadingPanel)) return;
    if (ManagerLevel* select = selectLevel.get()) select->OpenMe();
    if (MusicController* music = _musicControl.get()) music->SoundClickButton();
}

void MenuController::BtnSetting() {
    if (shown(loadingPanel)) return;
    ShowSettingPanel();
    if (MusicController* music = _musicControl.get()) music->SoundClickButton();
    EventController::FOLLOW_BUTTON_MAIN("setting");
}

void MenuController::BtnRemoveAds() {
    if (shown(loadingPanel)) return;
    EventController::FOLLOW_BUTTON_MAIN("main_removeads_click");
    ShowRemoveAdsPanel();
    if (MusicController* music = _musicControl.get()) music->SoundClickButton();
}

void MenuController::BtnHack() {
    Datacontroller* dc = data();
    if (!dc) return;
    SaveData& save = dc->saveData;
    const int count = levelCount();
    if (save.hightestLevel >= count) return;
    // The equality makes the unlock happen on one tap: with countHack starting at 0, nine taps
    // only count and the tenth sets hightestLevel to the level count. After that the check above
    // returns before counting.
    if (++countHack == kTapsToUnlock) {
        save.hightestLevel = count;
        log::error("======= unlock all levels: hightestLevel " + std::to_string(save.hightestLevel));
    }
}

}  // namespace ink
