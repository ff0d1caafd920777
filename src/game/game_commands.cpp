#include "game/game_controller.h"

namespace ink {

void GameController::BtnReplay() {}
void GameController::BtnNext() {}
void GameController::BtnHint() {}
void GameController::EventHint() {}
void GameController::BtnSkip(std::string) {}
void GameController::EventSkipLevel() {}
void GameController::SelectLvFunc() {}
void GameController::BtnBackSelectLV() {}
void GameController::BtnHome() {}
void GameController::BtnHelp() {}
void GameController::BtnRemoveAds() {}

}  // namespace ink
