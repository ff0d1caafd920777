// The countdown display, the gameplay panel's animation end events, and the
// result panel shown after a win.
#include "ui/result_panel.h"

#include <algorithm>
#include <string>

#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "platform/animation/clip_animation.h"
#include "platform/core/log.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "ui/more_game_panel.h"
#include "ui/music_controller.h"

namespace ink {

namespace {
constexpr const char* kPulse = "CountTimeResult";
}

void CountTimeResult::describe(ComponentFields& f) {
    f.field("anim", &CountTimeResult::anim)
        .field("timeText", &CountTimeResult::timeText)
        .field("fill", &CountTimeResult::fill);
}

void CountTimeResult::update() {
    const GameController* game = GameController::instance;
    if (!fill || !game || total_ <= 0) return;
    // The seconds still to tick plus what is left of the current one.
    float left = static_cast<float>(DataParam::countTimeResult - 1) + std::clamp(game->timeTemp, 0.0f, 1.0f);
    fill->fillAmount = std::clamp(left / static_cast<float>(total_), 0.0f, 1.0f);
}

void CountTimeResult::OpenMe() {
    total_ = DataParam::countTimeResult;
    if (fill) fill->fillAmount = 1;
    if (timeText) timeText->text = std::to_string(DataParam::countTimeResult);
    // Shown first: an inactive animator does not run its state.
    gameObject()->setActive(true);
    if (anim) anim->play(kPulse, 0);
    if (MusicController::instance) MusicController::instance->SoundCountTime();
}

void CountTimeResult::PlayMe() {
    if (timeText) timeText->text = std::to_string(DataParam::countTimeResult);
    if (anim) anim->play(kPulse, 0);
}

void CountTimeResult::CloseMe() {
    gameObject()->setActive(false);
}

void GamePlayPanel::describe(ComponentFields& f) {
    f.field("gameController", &GamePlayPanel::gameController);
    f.method("EventEndOn", &GamePlayPanel::EventEndOn).method("EventEndOff", &GamePlayPanel::EventEndOff);
}

void GamePlayPanel::start() {
    if (!gameController) gameController = GameController::instance;
}

void GamePlayPanel::EventEndOn() {
    if (!gameController) gameController = GameController::instance;
    if (!gameController || !gameController->levelController) return;
    // A level with an intro hands over when the intro completes.
    if (!gameController->levelController->animBegin) gameController->ChangeStageBegin();
}

void GamePlayPanel::EventEndOff() {
    if (!gameController) gameController = GameController::instance;
    if (!gameController) return;
    startRoutine(gameController->win ? delayShowWin() : delayShowLose());
}

// Both waits offer an interstitial by the pacing rule and go on without waiting for it.
Routine GamePlayPanel::delayShowWin() {
    co_await waitSeconds(0.8);
    if (!gameController) co_return;
    if (Datacontroller* dc = Datacontroller::instance) dc->ShowInter();
    if (gameController->resultPanel) gameController->resultPanel->OpenMe();
    if (gameController->levelController && gameController->levelController->effectWin)
        gameController->levelController->effectWin->setActive(true);
}

Routine GamePlayPanel::delayShowLose() {
    co_await waitSeconds(0.8);
    if (Datacontroller* dc = Datacontroller::instance) dc->ShowInter();
    if (gameController) gameController->ReplayFunc();
}

void ResultPanel::describe(ComponentFields& f) {
    PopUpProperties::describe(f);
    f.field("gameController", &ResultPanel::gameController)
        .field("btnNext", &ResultPanel::btnNext)
        .field("btnSkip", &ResultPanel::btnSkip)
        .field("moreGamePanel", &ResultPanel::moreGamePanel)
        .field("moreGameObj", &ResultPanel::moreGameObj)
        .field("iqText", &ResultPanel::iqText);
    f.method("BtnNext", &ResultPanel::BtnNext)
        .method("BtnReplay", &ResultPanel::BtnReplay)
        .method("BtnSelectLevel", &ResultPanel::BtnSelectLevel)
        .method("BtnSkip", &ResultPanel::BtnSkip)
        .method("LoadMoreGame", &ResultPanel::LoadMoreGame);
}

void ResultPanel::OpenMe() {
    if (moreGameObj) moreGameObj->gameObject()->setActive(false);
    if (moreGamePanel) moreGamePanel->Close();
    PopUpProperties::OpenMe();
    // A panel authored in the scene is wired to its game controller but was never
    // created as a pop-up, so the persistent controllers are taken here.
    if (!gameController) gameController = GameController::instance;
    if (!dataController) dataController = Datacontroller::instance;
    if (!musicController) musicController = MusicController::instance;
    if (btnNext) btnNext->setActive(true);
    if (btnSkip) btnSkip->setActive(false);
    if (musicController) musicController->PlaySoundWinPopUp(true);

    Datacontroller* dc = dataController ? dataController.get() : Datacontroller::instance;
    int current = dc ? dc->saveData.currentLevel : 0;
    // After the last level the strip of our other games opens (it stays shut when empty).
    if (moreGamePanel && current == DataParam::createLevel.count() - 1) moreGamePanel->Open();
    EventController::WIN_LEVEL_EVENT(current + 1);
    if (gameController) gameController->FirstOpenWin();

    log::debug("IQ " + std::to_string(DataParam::IQ));
    if (iqText) iqText->SetTermWithNumber("iq", DataParam::IQ);
}

void ResultPanel::BtnNext() {
    if (gameController) gameController->BtnNext();
}

void ResultPanel::BtnReplay() {
    if (gameController) gameController->BtnReplay();
}

void ResultPanel::BtnSelectLevel() {
    if (gameController) gameController->SelectLvFunc();
}

void ResultPanel::BtnSkip(std::string name) {
    if (gameController) gameController->BtnSkip(std::move(name));
}

void ResultPanel::LoadMoreGame() {
    if (moreGameObj) moreGameObj->ShowBadge();
}

}  // namespace ink
