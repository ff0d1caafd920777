// MusicController: the one audio controller. Three sources (music, effects and
// jingles, clicks), the player's sound and music settings, the scenes' music and
// the jingles each level picks by index.
#pragma once

#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/registry.h"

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
    // Clips by resource path.
    std::vector<std::string> bgsCl;
    std::vector<std::string> finishToLoseCl;
    std::vector<std::string> finishToWinCl;
    std::vector<std::string> popupWinCl;
    std::string soundBtn;
    std::string soundWinObj, soundLoseObj;
    std::string soundcountTime;
    std::string soundJumpPortal;
    std::string soundRock;
    std::string soundSaw;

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
};

}  // namespace ink
