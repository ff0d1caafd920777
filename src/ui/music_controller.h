// MusicController: the one audio controller. Three sources (music, effects and
// jingles, clicks), the player's sound and music settings, the scenes' music and
// the jingles each level picks by index.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/registry.h"

namespace ink {

class AudioSource;
class Datacontroller;

class MusicController : public Component {
  public:
    static inline MusicController* instance = nullptr;
    Ref<Datacontroller> _datacontrol;
    Ref<AudioSource> music;
    Ref<AudioSource> soundOther;
    Ref<AudioSource> soundBtnClick;
    Ref<AudioSource> soundDraw;  // the pen's loop while a stroke grows
    // Clips by resource path. The defaults are the shipped recipes, so a controller
    // placed without authored clips still sounds right; the level templates index
    // the jingle lists (0 plain, 1 hazard / couple, 2 oops / sparkle).
    std::vector<std::string> bgsCl{"Audio/music_menu", "Audio/music_gameplay"};
    std::vector<std::string> finishToLoseCl{"Audio/jingle_lose", "Audio/jingle_lose_hazard",
                                            "Audio/jingle_lose_oops"};
    std::vector<std::string> finishToWinCl{"Audio/jingle_win", "Audio/jingle_win_couple",
                                           "Audio/jingle_win_sparkle"};
    std::vector<std::string> popupWinCl{"Audio/popup_win1", "Audio/popup_win2", "Audio/popup_win3"};
    std::string soundBtn = "Audio/click";
    std::string soundWinObj = "Audio/effect_win", soundLoseObj = "Audio/effect_lose";
    std::string soundcountTime = "Audio/tick";
    std::string soundJumpPortal = "Audio/portal";
    std::string soundRock = "Audio/rock";
    std::string soundSaw = "Audio/saw";
    std::string soundDrawing = "Audio/pen_scratch";

    static void describe(ComponentFields& f);
    void awake() override;
    void start() override;
    void onDestroy() override;

    void ChangeSettingSound();
    void ChangeSettingMusic();
    void MuteAllSound();
    void MuteAllMusic();
    void StopAllSound();
    void StopAllMusic();
    void PlaySoundBG(bool play, int index);
    void PlaySoundFinishToLose(bool play, int index);
    void PlaySoundFinishToWin(bool play, int index);
    void PlaySoundWinPopUp(bool play);
    void SoundWinLoseObj(bool win);
    void SoundCountTime();
    void SoundJumpPortal();
    void SoundRock();
    void SoundSaw();
    void SoundClickButton();
    // Starts the pen's loop unless it already runs; false stops it.
    void SoundDrawing(bool play);
};

}  // namespace ink
