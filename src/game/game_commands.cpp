// The player's commands on the gameplay screen and the result panel.
#include <string>
#include <typeindex>
#include <typeinfo>

#include "ads/ads_controller.h"
#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_controller.h"
#include "game/level_progress.h"
#include "game/menu_controller.h"
#include "level/level_controller.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "ui/hand_tut.h"
#include "ui/music_controller.h"

namespace ink {

namespace {

using namespace level_progress;

MusicController* music() {
    return MusicController::instance;
}

void clickSound() {
    if (auto* m = music()) m->SoundClickButton();
}

void stopMusicAndSounds() {
    if (auto* m = music()) {
        m->StopAllMusic();
        m->StopAllSound();
    }
}

// Prefers the controller's own reference and falls back on the singleton. Either may be null, so
// callers test the result before they use it.
Datacontroller* data(const GameController& game) {
    return game.dataController ? game.dataController.get() : Datacontroller::instance;
}

bool shown(const Ref<GameObject>& object) {
    return object && object->activeSelf();
}

using Grant = void (GameController::*)();

// Hint and skip are paid with a rewarded video; the grant runs only once it was
// watched to its reward, and only while this attempt's controller still exists.
void rewardedCommand(GameController& game, Grant grant, const std::string& videoName) {
    Datacontroller* dc = data(game);
    // With anAds set the grant runs at once, without a connection check or a video, and the event
    // at the end is not sent.
    if (dc && dc->anAds) {
        (game.*grant)();
        return;
    }
    // True is the failing answer here: it brings up the warning, and no video is asked for.
    if (game.CheckInterNet()) {
        game.ShowWarningInternetPanel();
        log::error("show warning internet popup");
    } else if (AdsController* ads = AdsController::instance) {
        Ref<GameController> attempt(&game);
        ads->ShowVideo(
            [attempt, grant] {
                if (GameController* g = attempt.get()) (g->*grant)();
            },
            videoName);
    }
    // Sent after the warning as well as after a video request, so it counts presses rather than
    // grants.
    EventController::FOLLOW_BUTTON_GAMEPLAY(videoName);
}

// A loading panel with its own loader loads the menu once shown; a plain one
// leaves that to us.
bool carriesLoader(const GameObject* panel) {
    // Looked up by the name given in registerFlowComponents and compared by exact dynamic type, so
    // a class derived from LoadingPanel would not match.
    const ComponentType* loader = ComponentRegistry::instance().find("LoadingPanel");
    if (!loader || !panel) return false;
    for (const auto& c : panel->components())
        if (std::type_index(typeid(*c)) == loader->typeId) return true;
    return false;
}

// Shows the loading panel in front, leaves for the menu scene and starts its music.
void leaveToMenu(GameController& game) {
    if (game.loadingPanel) {
        game.loadingPanel->setActive(true);
        game.loadingPanel->setAsLastSibling();
    }
    if (!carriesLoader(game.loadingPanel.get())) Engine::current().loadSceneAsync(MenuController::kSceneName);
    if (auto* m = music()) {
        m->PlaySoundBG(true, 0);
        m->StopAllSound();
    }
}

}  // namespace

void GameController::BtnReplay() {
    if (shown(loadingPanel) || state == STATE::BEGIN || !levelController) return;
    // DrawingManager::EndDrawing checks this flag: with a stroke under way it takes the stroke
    // back instead of making a body, so a press on a button leaves no line behind.
    DataParam::canNotDraw = true;
    ReplayFunc();
    EventController::FOLLOW_BUTTON_GAMEPLAY("replay");
    clickSound();
}

void GameController::BtnNext() {
    if (shown(loadingPanel) || state == STATE::BEGIN || !levelController) return;
    clickSound();
    DataParam::canNotDraw = true;
    if (CheckInterNet()) {
        ShowWarningInternetPanel();
        log::error("show warning internet popup");
    } else {
        if (Datacontroller* dc = data(*this)) {
            // The load below names the same scene whatever the level, so currentLevel has to move
            // on before it.
            dc->saveData.currentLevel = nextLevel(dc->saveData.currentLevel);
            dc->SaveChanges();
        }
        stopMusicAndSounds();
        Engine::current().loadSceneAsync(kGamePlayScene);
        EventController::FOLLOW_BUTTON_GAMEPLAY("next");
    }
    DataParam::IQ = 200;
}

void GameController::BtnHint() {
    if (shown(loadingPanel) || state != STATE::PLAY || !levelController) return;
    DataParam::canNotDraw = true;
    clickSound();
    // EventHint hides hintPanel, so a second press no longer takes this branch and goes through
    // rewardedCommand.
    if (shown(hintPanel)) {
        // The third tutorial level gives its hint for free.
        EventHint();
        EventController::FOLLOW_BUTTON_GAMEPLAY("hint");
        return;
    }
    rewardedCommand(*this, &GameController::EventHint, "hint");
}

void GameController::EventHint() {
    Datacontroller* dc = data(*this);
    // Recorded one-based: level index 4 is stored as 5, and without a data controller the value is
    // 1.
    DataParam::levelHintOrSkip = (dc ? dc->saveData.currentLevel : 0) + 1;
    ++DataParam::countHint;
    EventController::AB_HINT(DataParam::countHint);
    if (handTut) handTut->AcitveMe();
    if (levelController && levelController->allHint) levelController->allHint->setActive(true);
    if (hintPanel) hintPanel->setActive(false);
    if (hintHand) hintHand->setActive(false);
}

void GameController::BtnSkip(std::string name) {
    if (shown(loadingPanel) || state != STATE::PLAY || !levelController) return;
    DataParam::canNotDraw = true;
    clickSound();
    rewardedCommand(*this, &GameController::EventSkipLevel, name);
}

// Runs from the reward callback or straight from rewardedCommand. The skipped level is recorded
// and unlockFrontier called while currentLevel still names that level; with index 4,
// levelHintOrSkip becomes 5 before nextLevel(4) is stored. Moving the index first would record the
// wrong level.
void GameController::EventSkipLevel() {
    stopMusicAndSounds();
    if (Datacontroller* dc = data(*this)) {
        SaveData& save = dc->saveData;
        DataParam::levelHintOrSkip = save.currentLevel + 1;
        unlockFrontier(save);
        save.currentLevel = nextLevel(save.currentLevel);
        dc->SaveChanges();
    }
    DataParam::countLoseLevel = 0;
    DataParam::IQ = 200;
    Engine::current().loadScene(kGamePlayScene);
}

void GameController::SelectLvFunc() {
    // Asks for neither PLAY nor a level controller, so the level list can be opened from any state
    // but BEGIN.
    if (shown(loadingPanel) || state == STATE::BEGIN) return;
    clickSound();
    // Set before leaving, since the flag is static and carries the choice across the scene change.
    MenuController::showSelectLevel = true;
    leaveToMenu(*this);
    EventController::FOLLOW_BUTTON_GAMEPLAY("selectlevel");
    DataParam::canNotDraw = true;
    DataParam::IQ = 200;
}

void GameController::BtnBackSelectLV() {
    if (state != STATE::PLAY || !levelController) return;
    SelectLvFunc();
}

void GameController::BtnHome() {
    if (shown(loadingPanel) || state != STATE::PLAY || !levelController) return;
    clickSound();
    MenuController::showSelectLevel = false;
    leaveToMenu(*this);
    DataParam::canNotDraw = true;
    DataParam::IQ = 200;
}

void GameController::BtnHelp() {
    if (shown(loadingPanel) || state != STATE::PLAY || !levelController) return;
    DataParam::canNotDraw = true;
    ShowHelpPanel();
    clickSound();
    EventController::FOLLOW_BUTTON_GAMEPLAY("btn_help");
}

void GameController::BtnRemoveAds() {
    if (shown(loadingPanel) || state != STATE::PLAY || !levelController) return;
    DataParam::canNotDraw = true;
    EventController::FOLLOW_BUTTON_GAMEPLAY("gameplay_removeads_click");
    ShowRemoveAdsPanel();
    clickSound();
}

// --- developer shortcuts ----------------------------------------------------------

// Off, the graphics get their authored colours back rather than white: whitening
// them would wipe out coloured icons and labels.
void GameController::AnUI() {
    // Images first, then texts: this order ties each target to its slot in shownColors_. Empty
    // references stay in the list so that the indexes keep matching.
    std::vector<ColorTarget*> targets;
    for (auto& i : imageAn) targets.push_back(i.get());
    for (auto& t : textAn) targets.push_back(t.get());
    // Authored colours are taken while the store is empty, before the first tint; taking them
    // later could store colorAn as the authored colour. Both lists must keep their length and
    // order afterwards, since the loop below indexes the store by target.
    if (shownColors_.empty())
        for (ColorTarget* t : targets) shownColors_.push_back(t ? t->color() : Color{1, 1, 1, 1});
    const bool hidden = data(*this) && data(*this)->anUI;
    for (size_t i = 0; i < targets.size(); ++i)
        if (targets[i]) targets[i]->setColor(hidden ? colorAn : shownColors_[i]);
    for (auto& s : skeAn)
        if (s) s->tint = hidden ? colorAn : Color{1, 1, 1, 1};
}

void GameController::BtnAnUI() {
    if (shown(loadingPanel) || state != STATE::PLAY || !levelController) return;
    DataParam::canNotDraw = true;
    // Counts presses without a time limit: those before the kTapsToHideUi-th only add to the
    // count, that one flips the setting and starts the count again.
    if (++countTabAnUI < kTapsToHideUi) return;
    if (Datacontroller* dc = data(*this)) dc->anUI = !dc->anUI;
    AnUI();
    countTabAnUI = 0;
}

void GameController::BtnNextHack() {
    if (shown(loadingPanel) || !levelController) return;
    clickSound();
    DataParam::canNotDraw = true;
    if (Datacontroller* dc = data(*this)) dc->saveData.currentLevel = nextLevel(dc->saveData.currentLevel);
    stopMusicAndSounds();
    Engine::current().loadSceneAsync(kGamePlayScene);
}

void GameController::BtnNhapLevel(bool bat) {
    if (shown(loadingPanel) || state != STATE::PLAY || !levelController) return;
    DataParam::canNotDraw = true;
    if (nhaplevelpanel) nhaplevelpanel->setActive(bat);
}

// Turns a typed one-based level number into a zero-based index: "12" gives 11. Rejected text, zero
// and negative numbers all give 0, the same as "1".
int GameController::LevelFromInput(const std::string& text) {
    // Decimal digits with an optional sign, nothing else; out of int range reads as not a number.
    size_t at = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (at >= text.size() || text.find_first_not_of("0123456789", at) != std::string::npos) return 0;
    long long v = 0;
    for (size_t i = at; i < text.size(); ++i) {
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v is at most 1'000'000'000 before the next multiplication
        // and cannot overflow. The cap lies below the int limit: "2000000000" gives 0 too.
        if (v > 1'000'000'000) return 0;
    }
    if (text[0] == '-') v = -v;
    return v - 1 > 0 ? static_cast<int>(v - 1) : 0;
}

void GameController::BtnOKInput() {
    if (!ipf || ipf->text().empty()) return;
    // Rejected text arrives here as 0, so currentLevel becomes the first index rather than staying
    // as it was.
    if (Datacontroller* dc = data(*this)) dc->saveData.currentLevel = LevelFromInput(ipf->text());
    DataParam::canNotDraw = true;
    ReplayFunc();
}

// One press closes one layer: a popup first, then the level input panel, and just with both closed
// does it leave for the menu. While the loading panel shows, the key does nothing.
void GameController::BackKey() {
    if (shown(loadingPanel)) return;
    if (CloseTopPopUp()) return;
    if (shown(nhaplevelpanel)) {
        nhaplevelpanel->setActive(false);
        return;
    }
    // Also from the result, where the home button is out of reach; but not out of a
    // tutorial that holds the home button back.
    if (state == STATE::BEGIN || (state == STATE::PLAY && btnHome && !btnHome->interactable)) return;
    clickSound();
    MenuController::showSelectLevel = false;
    leaveToMenu(*this);
    DataParam::canNotDraw = true;
    DataParam::IQ = 200;
}

}  // namespace ink
