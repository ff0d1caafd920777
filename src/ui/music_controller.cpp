/*
 * Keeps one audio controller alive across scene loads and routes each kind of sound to its own
 * source: looping music, effects and jingles, button clicks, and the drawing loop. awake claims
 * the singleton and creates missing sources, then start applies the saved mute settings to them.
 * Jingles and one-shot effects share soundOther, so stopping one kind stops whatever that source
 * plays. Two DataParam flags record that a win or lose jingle has started, and the win flag also
 * blocks a second one.
 */
#include "ui/music_controller.h"

#include <random>

#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/ui/event_system.h"

namespace ink {

namespace {

// Seeded once, on the first call; later calls continue the same sequence.
std::mt19937& random() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

// The clip at `index`, or nullptr (logged) when the list has no such entry.
const std::string* clipAt(const std::vector<std::string>& list, int index, const char* listName) {
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return &list[static_cast<size_t>(index)];
    log::error(std::string("MusicController.") + listName + " has no clip " + std::to_string(index) + " (" +
               std::to_string(list.size()) + " authored)");
    return nullptr;
}

}  // namespace

void MusicController::describe(ComponentFields& f) {
    f.field("_datacontrol", &MusicController::_datacontrol)
        .field("music", &MusicController::music)
        .field("soundOther", &MusicController::soundOther)
        .field("soundBtnClick", &MusicController::soundBtnClick)
        .field("soundDraw", &MusicController::soundDraw)
        .field("bgsCl", &MusicController::bgsCl)
        .field("finishToLoseCl", &MusicController::finishToLoseCl)
        .field("finishToWinCl", &MusicController::finishToWinCl)
        .field("popupWinCl", &MusicController::popupWinCl)
        .field("soundBtn", &MusicController::soundBtn)
        .field("soundWinObj", &MusicController::soundWinObj)
        .field("soundLoseObj", &MusicController::soundLoseObj)
        .field("soundcountTime", &MusicController::soundcountTime)
        .field("soundJumpPortal", &MusicController::soundJumpPortal)
        .field("soundRock", &MusicController::soundRock)
        .field("soundSaw", &MusicController::soundSaw)
        .field("soundDrawing", &MusicController::soundDrawing)
        .method("SoundClickButton", &MusicController::SoundClickButton);
}

void MusicController::awake() {
    if (instance && instance != this) {
        // The scene that made the first one was loaded again: the first keeps playing.
        gameObject()->scene()->destroyImmediate(gameObject());
        // Nothing of this object may be touched after its destruction above. Its onDestroy leaves
        // instance alone, because instance still names the first controller.
        return;
    }
    instance = this;
    Engine::current().keepOnLoad(gameObject());
    // Sources not authored with the scene get their own objects under the controller.
    auto ensure = [this](Ref<AudioSource>& source, const char* objectName) {
        if (source) return;
        GameObject* o = gameObject()->scene()->createObject(objectName, gameObject());
        source = o->addComponent<AudioSource>();
    };
    ensure(music, "Music");
    ensure(soundOther, "SoundOther");
    ensure(soundBtnClick, "SoundBtnClick");
    ensure(soundDraw, "SoundDraw");
    // Used without a null check because ensure has just filled both sources; these lines must stay
    // below those calls.
    music->setLoop(true);
    soundDraw->setLoop(true);
}

void MusicController::start() {
    ChangeSettingSound();
    ChangeSettingMusic();
}

void MusicController::onDestroy() {
    if (instance == this) instance = nullptr;
}

namespace {

// The wired controller wins over the singleton. With neither, the result is null, which the
// setting methods treat as not muted and SoundClickButton as nothing to report.
const SaveData* settingsOf(const Ref<Datacontroller>& authored) {
    if (const Datacontroller* d = authored ? authored.get() : Datacontroller::instance) return &d->saveData;
    return nullptr;
}

}  // namespace

// Copies the saved choice onto all three non-music sources, in both directions, so it also undoes
// MuteAllSound when sound is switched on. A new effect source has to be added here and in
// MuteAllSound.
void MusicController::ChangeSettingSound() {
    const SaveData* save = settingsOf(_datacontrol);
    const bool off = save && save->offsound;
    if (soundOther) soundOther->setMute(off);
    if (soundBtnClick) soundBtnClick->setMute(off);
    if (soundDraw) soundDraw->setMute(off);
}

void MusicController::ChangeSettingMusic() {
    const SaveData* save = settingsOf(_datacontrol);
    if (music) music->setMute(save && save->offmusic);
}

// Mutes whatever the player's setting says and does not save anything; ChangeSettingSound brings
// the saved choice back.
void MusicController::MuteAllSound() {
    if (soundOther) soundOther->setMute(true);
    if (soundBtnClick) soundBtnClick->setMute(true);
    if (soundDraw) soundDraw->setMute(true);
}

void MusicController::MuteAllMusic() {
    if (music) music->setMute(true);
}

// Leaves soundBtnClick running, so a click already sounding is not cut off.
void MusicController::StopAllSound() {
    if (soundOther) soundOther->stop();
    if (soundDraw) soundDraw->stop();
}

void MusicController::StopAllMusic() {
    if (music) music->stop();
}

void MusicController::PlaySoundBG(bool play, int index) {
    if (!music) return;
    if (!play) {
        music->stop();
        return;
    }
    const std::string* clip = clipAt(bgsCl, index, "bgsCl");
    // A bad index returns before the source is touched, so the current music plays on.
    if (!clip) return;
    music->setClip(*clip);
    // Restores full volume after PlaySoundWinPopUp, which lowers it to 0.3 and does not raise it
    // again itself.
    music->setVolume(1);
    music->play();
}

void MusicController::PlaySoundFinishToLose(bool play, int index) {
    if (!soundOther) return;
    if (!play) {
        soundOther->stop();
        return;
    }
    // Tested ahead of clipAt so that a level without a jingle does not log an error.
    if (index < 0) return;  // this level has no lose jingle
    const std::string* clip = clipAt(finishToLoseCl, index, "finishToLoseCl");
    if (!clip) return;
    soundOther->setClip(*clip);
    soundOther->play();
    DataParam::playSoundLose = true;
}

void MusicController::PlaySoundFinishToWin(bool play, int index) {
    if (!soundOther) return;
    if (!play) {
        soundOther->stop();
        return;
    }
    // One win jingle per level: a goal reached early and the countdown's end share it.
    if (index < 0 || DataParam::playSoundWin) return;
    const std::string* clip = clipAt(finishToWinCl, index, "finishToWinCl");
    if (!clip) return;
    soundOther->setClip(*clip);
    soundOther->play();
    // Set only once a clip has really started, so a bad index does not use up the level's jingle.
    // Nothing in this class clears the flag; it must be reset elsewhere before another win jingle
    // can play.
    DataParam::playSoundWin = true;
}

void MusicController::PlaySoundWinPopUp(bool play) {
    if (!soundOther) return;
    if (!play) {
        soundOther->stop();
        return;
    }
    if (music) music->setVolume(0.3f);
    // An empty list must leave here: size() - 1 is unsigned and would wrap to a huge upper bound.
    // Both bounds are inclusive, so three clips give picks 0, 1 or 2.
    if (popupWinCl.empty()) return;
    std::uniform_int_distribution<size_t> pick(0, popupWinCl.size() - 1);
    soundOther->setClip(popupWinCl[pick(random())]);
    soundOther->play();
}

void MusicController::SoundWinLoseObj(bool win) {
    if (soundOther) soundOther->playOneShot(win ? soundWinObj : soundLoseObj);
}

void MusicController::SoundCountTime() {
    if (soundOther) soundOther->playOneShot(soundcountTime);
}

void MusicController::SoundJumpPortal() {
    if (soundOther) soundOther->playOneShot(soundJumpPortal);
}

void MusicController::SoundRock() {
    if (soundOther) soundOther->playOneShot(soundRock);
}

void MusicController::SoundSaw() {
    if (soundOther) soundOther->playOneShot(soundSaw);
}

// Plays the click, then reports the pressed control, but only while the saved session number is 1.
// A selected object named "Play" is sent as "click_button_Play"; with no scene, event system or
// selection, nothing is sent.
void MusicController::SoundClickButton() {
    if (soundBtnClick) soundBtnClick->playOneShot(soundBtn);
    const SaveData* save = settingsOf(_datacontrol);
    if (!save || save->session != 1) return;
    // The control just pressed is still the selected one while its click runs.
    Scene* scene = Engine::exists() ? &Engine::current().scene() : nullptr;
    const EventSystem* events = scene ? scene->findSystem<EventSystem>() : nullptr;
    if (const GameObject* selected = events ? events->currentSelected() : nullptr)
        EventController::FLOW_FIRST_OPEN("click_button_" + selected->name);
}

void MusicController::SoundDrawing(bool play) {
    if (!soundDraw) return;
    if (!play) {
        soundDraw->stop();
        return;
    }
    // Called for every sample: a loop already running carries on rather than restarting.
    if (soundDraw->isPlaying() && soundDraw->clip() == soundDrawing) return;
    soundDraw->setClip(soundDrawing);
    soundDraw->setLoop(true);
    soundDraw->play();
}

}  // namespace ink
