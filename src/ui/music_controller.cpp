#include "ui/music_controller.h"

namespace ink {

void MusicController::describe(ComponentFields&) {}
void MusicController::awake() {}
void MusicController::start() {}
void MusicController::onDestroy() {}
void MusicController::ChangeSettingSound() {}
void MusicController::ChangeSettingMusic() {}
void MusicController::MuteAllSound() {}
void MusicController::MuteAllMusic() {}
void MusicController::StopAllSound() {}
void MusicController::StopAllMusic() {}
void MusicController::PlaySoundBG(bool, int) {}
void MusicController::PlaySoundFinishToLose(bool, int) {}
void MusicController::PlaySoundFinishToWin(bool, int) {}
void MusicController::PlaySoundWinPopUp(bool) {}
void MusicController::SoundWinLoseObj(bool) {}
void MusicController::SoundCountTime() {}
void MusicController::SoundJumpPortal() {}
void MusicController::SoundRock() {}
void MusicController::SoundSaw() {}
void MusicController::SoundClickButton() {}

}  // namespace ink
