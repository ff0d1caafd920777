// One attempt at one level: load, BEGIN -> PLAY -> RESULT, and the win and loss
// sequences. The player's commands live in game_commands.cpp.
#include "game/game_controller.h"

#include <random>
#include <span>
#include <string>

#include "ads/ads_controller.h"
#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "drawing/draw_obj.h"
#include "drawing/drawing_manager.h"
#include "game/level_progress.h"
#include "level/level_controller.h"
#include "platform/animation/clip_animation.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/services/haptics.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/hand_tut.h"
#include "ui/music_controller.h"
#include "ui/rating_manager.h"
#include "ui/result_panel.h"

namespace ink {

namespace {

using namespace level_progress;

constexpr int kDevEndDrawKey = 'd';

// Null counts as hidden, so callers can pass references the scene left unset.
bool shown(const GameObject* o) {
    return o && o->activeInHierarchy();
}
bool shown(const Ref<GameObject>& o) {
    return shown(o.get());
}
// Asks about the object that owns the component, so a component on a switched-off object counts as
// hidden.
template <class C>
bool shownComponent(const Ref<C>& c) {
    return c && shown(c->gameObject());
}

void setShown(const Ref<GameObject>& o, bool value) {
    if (o) o->setActive(value);
}

void setInteractable(const Ref<Button>& b, bool value) {
    if (b) b->interactable = value;
}

// Draws from 10 to 49, both ends included. The generator is static and seeded on the first call,
// so later losses carry on one sequence.
int iqDrop() {
    static std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<int>(10, 49)(rng);
}

// Level indexes are 0-based, and each flag counts only on its own level. WinFunc() sets the flags
// and LoseFunc() leaves them, so a lost tutorial level is taught again.
bool firstTwoTutorials(const SaveData& s) {
    return (!s.tut1 && s.currentLevel == 0) || (!s.tut2 && s.currentLevel == 1);
}
bool thirdTutorial(const SaveData& s) {
    return !s.tut3 && s.currentLevel == 2;
}

// Only the first session reports its flow; names carry the zero-padded level number.
void flowFirstOpen(GameController& game, const std::string& moment) {
    // Index 4 becomes number 5 and gets the prefix "00", so "play" is sent as "play_level_005";
    // index 11 gives "play_level_012".
    if (!game.dataController || game.dataController->saveData.session != 1) return;
    int number = game.dataController->saveData.currentLevel + 1;
    game.nameTempFlowFirstOpen = GameController::ZeroPrefix(number);
    EventController::FLOW_FIRST_OPEN(moment + "_level_" + game.nameTempFlowFirstOpen +
                                     std::to_string(number));
}

}  // namespace

// The names stand in the order of STATE's values 0, 1 and 2, so a new state needs its name at the
// matching place. The array is static because the returned span only points at it.
std::span<const char* const> enumNames(GameController::STATE) {
    static const char* const names[] = {"BEGIN", "PLAY", "RESULT"};
    return names;
}

// The base class adds its fields first, then this class adds its own. `level` is left out because
// Loadlevel() sets it at run time.
void GameController::describe(ComponentFields& f) {
    UIProperties::describe(f);
    f.field("state", &GameController::state)
        .field("dataController", &GameController::dataController)
        .field("levelController", &GameController::levelController)
        .field("musicController", &GameController::musicController)
        .field("drawingManager", &GameController::drawingManager)
        .field("loadingPanel", &GameController::loadingPanel)
        .field("hintPanel", &GameController::hintPanel)
        .field("hintHand", &GameController::hintHand)
        .field("maskBtn", &GameController::maskBtn)
        .field("btnHint", &GameController::btnHint)
        .field("btnSkip", &GameController::btnSkip)
        .field("btnHome", &GameController::btnHome)
        .field("btnSelectLevel", &GameController::btnSelectLevel)
        .field("btnReset", &GameController::btnReset)
        .field("levelText", &GameController::levelText)
        .field("desText", &GameController::desText)
        .field("resultPanel", &GameController::resultPanel)
        .field("imageAn", &GameController::imageAn)
        .field("textAn", &GameController::textAn)
        .field("skeAn", &GameController::skeAn)
        .field("countTimeResult", &GameController::countTimeResult)
        .field("GamePlayPanel", &GameController::GamePlayPanel)
        .field("win", &GameController::win)
        .field("handTut", &GameController::handTut)
        .field("btnAnUI", &GameController::btnAnUI)
        .field("btnLeft", &GameController::btnLeft)
        .field("btnRight", &GameController::btnRight)
        .field("colorAn", &GameController::colorAn)
        .field("maskPos", &GameController::maskPos)
        .field("countTabAnUI", &GameController::countTabAnUI)
        .field("nhaplevelpanel", &GameController::nhaplevelpanel)
        .field("ipf", &GameController::ipf)
        .field("nameTempFlowFirstOpen", &GameController::nameTempFlowFirstOpen)
        .field("acitveAll", &GameController::acitveAll)
        .field("lockDrawBecauseSpecialLevel", &GameController::lockDrawBecauseSpecialLevel)
        .field("timeTemp", &GameController::timeTemp);
    // These strings are separate from the C++ names: renaming a method does not change the name it
    // is registered under.
    f.method("BtnReplay", &GameController::BtnReplay)
        .method("BtnNext", &GameController::BtnNext)
        .method("BtnHint", &GameController::BtnHint)
        .method("BtnSkip", &GameController::BtnSkip)
        .method("SelectLvFunc", &GameController::SelectLvFunc)
        .method("BtnBackSelectLV", &GameController::BtnBackSelectLV)
        .method("BtnHome", &GameController::BtnHome)
        .method("BtnHelp", &GameController::BtnHelp)
        .method("BtnRemoveAds", &GameController::BtnRemoveAds)
        .method("EndDrawFunc", &GameController::EndDrawFunc)
        .method("ReplayFunc", &GameController::ReplayFunc)
        .method("Vibrate", &GameController::Vibrate)
        .method("BtnAnUI", &GameController::BtnAnUI)
        .method("BtnNextHack", &GameController::BtnNextHack)
        .method("BtnNhapLevel", &GameController::BtnNhapLevel)
        .method("BtnOKInput", &GameController::BtnOKInput);
}

// Makes this controller the current one and picks up the persistent controllers if they are
// already awake; start() asks again for those still missing. State that must be fresh for each
// attempt is reset here.
void GameController::awake() {
    instance = this;
    dataController = Datacontroller::instance;
    musicController = MusicController::instance;

    // Without a data controller the developer buttons are hidden.
    bool devButtons = dataController && dataController->nutTest;
    setShown(btnAnUI, devButtons);
    setShown(btnRight, devButtons);
    setShown(btnLeft, devButtons);

    // The hide-UI shortcut holds for the whole run, so every attempt starts with it applied.
    AnUI();

    // A touch already under way when the scene appeared must not finish a stroke.
    DataParam::canNotDraw = true;
    // These flags are static and outlive the scene, so without the reset the last attempt's sounds
    // would affect this one.
    DataParam::playSoundEmojiForLose = false;
    DataParam::playSoundWin = false;
    DataParam::playSoundLose = false;
}

// Loads the level, then sets up all that depends on it: countdown, hand route, reports, tutorial
// locks and banner. If no level or no save is at hand, it stops right after the music.
void GameController::start() {
    // A scene that lists this controller before the persistent ones finds them here.
    if (!dataController) dataController = Datacontroller::instance;
    if (!musicController) musicController = MusicController::instance;
    if (GamePlayPanel) GamePlayPanel->play("PanelGamePlayOn");
    if (handTut) handTut->DisableMe();

    // Must come before the code below: it fills levelController and may change save.currentLevel,
    // and both are read from here on.
    Loadlevel();
    if (musicController) musicController->PlaySoundBG(true, 1);
    if (!levelController || !dataController) return;

    SaveData& save = dataController->saveData;
    int seconds = levelController->timeCountResult;
    if (seconds < 1) {
        // The countdown ends only on reaching 0: started at 0 or below it would never end.
        log::error(DataParam::createLevel.templatePath(save.currentLevel) + ": timeCountResult " +
                   std::to_string(seconds) + " is below 1; the countdown runs 1 s");
        seconds = 1;
    }
    // The starting value that fixedUpdate() counts down once the drawing has ended.
    DataParam::countTimeResult = seconds;
    SetCanvas();

    // The hint path's points, in order, are the hand's route.
    if (handTut && levelController->allHint && levelController->allHint->childCount() > 0) {
        // Only the first child of allHint is used. If it has a DrawObj, that object's drawPoint
        // list is the route; otherwise its own children are, in child order.
        GameObject* hintPath = levelController->allHint->child(0);
        if (auto* drawObj = hintPath->getComponent<DrawObj>()) {
            handTut->SetPosHand(drawObj->drawPoint);
        } else {
            std::vector<Ref<GameObject>> points;
            for (auto& p : hintPath->children()) points.emplace_back(p.get());
            handTut->SetPosHand(points);
        }
    }

    // Reports count levels from 1, the save from 0: index 0 goes out as level 1.
    EventController::PLAY_LEVEL_EVENT(save.currentLevel + 1);
    flowFirstOpen(*this, "play");

    // Index 5 is the sixth level. SaveChanges() further down stores the flag along with the other
    // changes.
    if (!save.rated && save.currentLevel == 5) {
        ShowRatePanel();
        save.rated = true;  // offered once, whatever the answer
    }

    // The first two tutorials lock all five buttons and hide the hint objects. The third leaves
    // only the hint button usable, because ChangeStageBegin() puts its overlay at that button's
    // place.
    if (firstTwoTutorials(save)) {
        for (auto* b : {&btnReset, &btnSelectLevel, &btnHome, &btnSkip, &btnHint}) setInteractable(*b, false);
        setShown(hintHand, false);
        setShown(hintPanel, false);
    } else if (thirdTutorial(save)) {
        for (auto* b : {&btnReset, &btnSelectLevel, &btnHome, &btnSkip}) setInteractable(*b, false);
        setInteractable(btnHint, true);
    } else {
        for (auto* b : {&btnReset, &btnSelectLevel, &btnHome, &btnSkip, &btnHint}) setInteractable(*b, true);
        // LoseFunc() adds 1 to this count and WinFunc() sets it back to 0, so three losses in a
        // row reach the limit. showHintHand then keeps the hand from being brought up this way
        // again.
        if (!save.showHintHand && DataParam::countLoseLevel >= 3) {
            setShown(hintHand, true);
            save.showHintHand = true;
        }
    }
    // Stores what may have changed on the way here: the level numbers Loadlevel() put back in
    // range, rated and showHintHand.
    dataController->SaveChanges();
    if (AdsController* ads = AdsController::instance) {
        if (save.removeAds)
            ads->HideBanner();
        else
            ads->ShowBanner();
    }
}

// Puts the saved index in range, loads that level's template and places a live copy in the scene.
// A template that cannot be used moves the save on by one level and reloads the scene, so the next
// controller's start() tries the following level.
void GameController::Loadlevel() {
    if (!dataController) {
        log::error("GamePlay: no data controller in the scene, no level to load");
        return;
    }
    SaveData& save = dataController->saveData;
    // Opened straight onto this scene (desktop, tools): no loading screen chose a catalogue yet.
    if (levelCount() == 0 && !DataParam::loadDoneLevel) DataParam::LoadInfoLevel();
    int count = levelCount();
    if (count <= 0) {
        log::error("GamePlay: the level catalogue is empty");
        return;
    }
    // With 50 levels the last index is 49, so a saved 50 starts over at 0.
    if (save.currentLevel > count - 1 || save.currentLevel < 0) save.currentLevel = 0;
    // Below the first level no win would ever unlock again. Above the catalogue is kept:
    // a longer downloaded list may come back.
    if (save.hightestLevel < 0) save.hightestLevel = 0;

    std::string path = DataParam::createLevel.templatePath(save.currentLevel);
    const LoadResult& loaded = Engine::current().resources.loadTemplate(path);
    const LevelController* found = loaded.root ? loaded.root->getComponent<LevelController>() : nullptr;
    if (loaded.root && !found) log::error(path + ": the template's root has no LevelController");
    // Points at the template itself, while levelController, set below, is the copy living in the
    // scene. It is null when the template cannot be used.
    level = found;

    GameObject* instanceRoot = found ? instantiate(*loaded.root, *gameObject()->scene()) : nullptr;
    LevelController* live = instanceRoot ? instanceRoot->getComponent<LevelController>() : nullptr;
    if (!live) {
        // Unusable template: pass over it as if it were won.
        if (++skippedInARow >= count) {
            // With 3 levels, the third failure in a row ends here, before the save moves on or the
            // scene reloads again.
            log::error("GamePlay: no level of the catalogue can be loaded");
            return;
        }
        // Must run before currentLevel changes, since it only unlocks when currentLevel equals
        // hightestLevel. With both at 4 and more levels to come, hightestLevel becomes 5 first and
        // currentLevel follows.
        unlockFrontier(save);
        save.currentLevel = nextLevel(save.currentLevel);
        dataController->SaveChanges();
        Engine::current().loadScene(kGamePlayScene);
        log::error("ko co lv do :D");
        return;
    }
    // A level that loads ends the row of failures. The counter is static, so it lasts through the
    // scene reloads between skips.
    skippedInARow = 0;
    levelController = live;

    if (levelText) levelText->SetTermWithNumber("level xx", save.currentLevel + 1);
    if (desText) {
        // A level without a description switches the label's whole object off, so no old or
        // authored text stays on screen.
        bool has = !live->desText.empty();
        if (has) desText->SetTerm("des " + live->desText);
        desText->gameObject()->setActive(has);
    }
    // Called last, when levelController and the labels are already set.
    live->OnStart();
}

// Moves the attempt to PLAY, the state update() needs for drawing and fixedUpdate() for counting.
// This happens even without a data controller; only the tutorial help below needs the save.
void GameController::ChangeStageBegin() {
    state = STATE::PLAY;
    if (!dataController) return;
    const SaveData& save = dataController->saveData;
    if (thirdTutorial(save)) {
        // While this panel is shown CheckPanelActive() is true, so neither drawing nor the
        // countdown moves on.
        setShown(hintPanel, true);
        setShown(hintHand, true);
        GameObject* slot = btnHint ? btnHint->gameObject()->parent() : nullptr;
        auto* slotRect = slot ? slot->getComponent<RectTransform>() : nullptr;
        auto* maskRect = maskBtn ? maskBtn->getComponent<RectTransform>() : nullptr;
        if (slotRect && maskRect) {
            // Interface objects sit by canvas units; the overlay spans the canvas from its bottom left.
            maskPos = slotRect->canvasRect().center();
            maskRect->anchorMin = maskRect->anchorMax = {0, 0};
            maskRect->anchoredPosition = maskPos;
            maskBtn->setLocalPosition({0, 0, 0});
        } else if (slot) {
            // Taken when the slot or the overlay has no RectTransform: the overlay gets the slot's
            // x and y, with z set to 0.
            Vec3 p = slot->position();
            maskPos = {p.x, p.y};
            if (maskBtn) maskBtn->setPosition({p.x, p.y, 0});
        }
        return;
    }
    if (firstTwoTutorials(save)) {
        if (handTut) handTut->AcitveMe();
        // Stays visible until EndDrawFunc() hides it together with the hand.
        if (levelController && levelController->allHint) levelController->allHint->setActive(true);
    }
}

// Closes the drawing part and opens the countdown. acitveAll lets this happen once per attempt:
// nothing in this file clears it, and a reloaded scene brings a new controller where it starts
// false.
void GameController::EndDrawFunc() {
    if (acitveAll) return;
    acitveAll = true;
    if (!levelController) return;
    CountTimeResultFunc();
    if (handTut) handTut->DisableMe();
    if (levelController->allHint) levelController->allHint->setActive(false);
    // Such a level is won if the countdown runs out: fixedUpdate() reads typeTime at 0. The lock
    // keeps update() from running the drawing manager in the meantime.
    if (levelController->specialLevel == 1) {
        lockDrawBecauseSpecialLevel = true;
        levelController->typeTime = LevelController::TYPETIME::ENDTIMEWIN;
    }
}

// Wakes the level's objects before the counter opens. The seconds only run while the counter's
// object is shown, so without countTimeResult the attempt never reaches a result by time.
void GameController::CountTimeResultFunc() {
    if (levelController) levelController->ActiveAllObject();
    if (countTimeResult) countTimeResult->OpenMe();
}

void GameController::update() {
    FollowScreenSize();
    Input& input = Engine::current().input;
    // Both keys are read before the panel check, so they also work while a pop-up holds the game.
    if (input.getKeyDown(keys::Space)) ReplayFunc();
    if (input.getKeyDown(keys::Escape)) BackKey();
    // Ends the attempt's drawing by hand while the scene has no drawing mechanic.
    if (!drawingManager && state == STATE::PLAY && input.getKeyDown(kDevEndDrawKey)) EndDrawFunc();

    ActiveRunTimeWarningInternet();
    if (!CheckPanelActive() && state == STATE::PLAY && !lockDrawBecauseSpecialLevel && drawingManager)
        drawingManager->OnUpdate();
}

// True while a pop-up holds the game. update() then skips the drawing manager, and fixedUpdate()
// leaves timeTemp untouched, so the countdown later goes on from the same fraction of a second.
bool GameController::CheckPanelActive() {
    // Settings and level select do not hold the game. The remove-ads pop-up comes
    // with the ad controller, which this build does not have.
    if (shownComponent(warningInternetPanel) || shownComponent(ratePanel) || shownComponent(helpPanel) ||
        shown(loadingPanel) || shown(hintPanel))
        return true;
    return shown(nhaplevelpanel);
}

// Takes one off the countdown per second and settles the attempt at 0. Starting from 3, the first
// two seconds leave 2 and 1, each with a tick sound; the third leaves 0 and calls WinFunc() or
// LoseFunc().
void GameController::fixedUpdate() {
    if (CheckPanelActive() || state != STATE::PLAY || !countTimeResult ||
        !shown(countTimeResult->gameObject()))
        return;
    timeTemp -= Engine::current().time.deltaTime;
    // Fifty 0.02 s steps leave a float crumb above 0; without the margin every
    // second would last one step longer.
    if (timeTemp > 1e-4f) return;
    // Set to 1 rather than raised by 1, so the small remainders do not add up over the seconds.
    timeTemp = 1;
    DataParam::countTimeResult -= 1;
    countTimeResult->PlayMe();
    if (DataParam::countTimeResult != 0) {
        if (musicController) musicController->SoundCountTime();
        return;
    }
    // The level's typeTime at this moment decides the outcome. EndDrawFunc() may have changed it
    // when the countdown began.
    if (levelController && levelController->typeTime == LevelController::TYPETIME::ENDTIMEWIN)
        WinFunc();
    else
        LoseFunc(false);
}

// Entering RESULT first stops both drawing and countdown, since they need PLAY. The method then
// unlocks progress, lets the level show its win, plays the sounds and marks a finished tutorial.
void GameController::WinFunc() {
    state = STATE::RESULT;
    win = true;
    if (countTimeResult) countTimeResult->CloseMe();
    if (GamePlayPanel) GamePlayPanel->play("PanelGamePlayOff");

    SaveData* save = dataController ? &dataController->saveData : nullptr;
    // Only hightestLevel can move here; currentLevel stays on the level just won. Winning level 3
    // again while hightestLevel is 7 changes nothing.
    if (save) unlockFrontier(*save);
    if (levelController) {
        levelController->OnWaitResult(true, false);
        setShown(levelController->winObj, true);
    }
    if (musicController) {
        musicController->SoundWinLoseObj(true);
        // Without a level, -1 is passed in place of its sound index.
        musicController->PlaySoundFinishToWin(true,
                                              levelController ? levelController->indexSoundFinishToWin : -1);
    }
    DataParam::countLoseLevel = 0;
    if (save) {
        // Each flag is tied to its own level index, so one win sets at most one. From then on
        // start() no longer locks the buttons on that level.
        if (!save->tut3 && save->currentLevel == 2)
            save->tut3 = true;
        else if (!save->tut1 && save->currentLevel == 0)
            save->tut1 = true;
        else if (!save->tut2 && save->currentLevel == 1)
            save->tut2 = true;
        // One save covers both the unlocked level and the tutorial flag.
        dataController->SaveChanges();
    }
}

// The counterpart of WinFunc(). It writes nothing to the save itself, so unlocked levels and
// tutorial flags stay as they were; loseByDraw is handed on to the level.
void GameController::LoseFunc(bool loseByDraw) {
    state = STATE::RESULT;
    win = false;
    if (countTimeResult) countTimeResult->CloseMe();
    if (GamePlayPanel) GamePlayPanel->play("PanelGamePlayOff");

    if (levelController) {
        levelController->OnWaitResult(false, loseByDraw);
        setShown(levelController->loseObj, true);
    }
    if (musicController) musicController->SoundWinLoseObj(false);
    if (levelController) setShown(levelController->effectLose, true);
    // awake() clears playSoundEmojiForLose, so the second sound is chosen only if the flag was set
    // during this attempt.
    if (musicController && levelController)
        musicController->PlaySoundFinishToLose(true, DataParam::playSoundEmojiForLose
                                                         ? levelController->indexSoundFinishToLose2
                                                         : levelController->indexSoundFinishToLose);
    // start() reads this count to decide whether to show the hint hand.
    DataParam::countLoseLevel += 1;
    // The value is static and carries over between attempts: one loss takes 100 down to somewhere
    // from 51 to 90.
    DataParam::IQ -= iqDrop();
    log::debug("IQ " + std::to_string(DataParam::IQ));
    EventController::LOSE_LEVEL_EVENT((dataController ? dataController->saveData.currentLevel : 0) + 1);
    FirstOpenLose();
}

void GameController::FirstOpenWin() {
    flowFirstOpen(*this, "win");
}

void GameController::FirstOpenLose() {
    flowFirstOpen(*this, "lose");
}

// Restarts by loading the scene again, which brings a new controller in BEGIN and the level the
// save names. The music controller outlives the scene, so its music and sounds have to be stopped
// here.
void GameController::ReplayFunc() {
    if (musicController) {
        musicController->StopAllMusic();
        musicController->StopAllSound();
    }
    Engine::current().loadSceneAsync(kGamePlayScene);
}

// Does nothing without a data controller or when offvibra is set in the save.
void GameController::Vibrate() {
    if (dataController && !dataController->saveData.offvibra) Haptics::pulseMedium();
}

void GameController::onDestroy() {
    // On a reload the new controller may already have put itself here in awake(); the check keeps
    // the old one from clearing it.
    if (instance == this) instance = nullptr;
}

std::string GameController::ZeroPrefix(int levelNumber) {
    return EventController::ZeroFill(levelNumber);
}

}  // namespace ink
