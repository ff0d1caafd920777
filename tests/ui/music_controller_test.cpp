/*
 * Runs the music controller against an audio backend that records what each source is told to
 * play, and checks mute settings, jingles, music volume, the single instance and the click event.
 * Tests change the saved data or the DataParam flags, call the controller, then read the recorder.
 * Much of the state involved is global (the instances, the flags, the data folder, the analytics
 * recorder), so SetUp and TearDown put it back around each test.
 */
#include "ui/music_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "analytics/event_controller.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backends.h"
#include "platform/core/engine.h"
#include "platform/platform_components.h"
#include "platform/services/analytics_kit.h"
#include "platform/services/data_folder.h"
#include "platform/ui/event_system.h"

namespace ink {
namespace {

class MusicControllerTest : public ::testing::Test {
  protected:
    // The recording backend is in place before SetUp creates a component, so what the controller
    // plays in a test reaches the recorder.
    MusicControllerTest() : recorder(useAudioBackend<RecordingAudioBackend>()) {}

    void SetUp() override {
        registerPlatformComponents();
        registerGameComponents();
        dir = std::filesystem::temp_directory_path() /
              ("inkguard-music-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The folder carries the test's name and may remain from a run that was cut short; old
        // saves in it would change the settings a test starts with.
        std::filesystem::remove_all(dir);
        setDataFolder(dir.string());
        DataParam::ResetForNewRun();
        // Both pointers are static and outlive a test. With an old value left in instance, a new
        // controller could take itself for a second copy and remove itself.
        Datacontroller::instance = nullptr;
        MusicController::instance = nullptr;
        data = engine.scene().createObject("Datacontroller")->addComponent<Datacontroller>();
    }
    void TearDown() override {
        closeAudio();
        EventController::morvantaInitDone = false;
        // A test's EventRecorder is a local of its body, so the global kit must not keep pointing
        // to it.
        analyticsKit().setRecorder(nullptr);
        // Leaves the test's folder before deleting it, so the store is not open in there.
        setDataFolder(defaultDataDir());
        std::filesystem::remove_all(dir);
    }

    MusicController* spawn(const std::string& objectName = "MusicController") {
        return engine.scene().createObject(objectName)->addComponent<MusicController>();
    }
    void frame() { engine.frame(1.0f / 60); }
    // Keeps the order of the events, so back() on the result is the latest one of that kind.
    std::vector<AudioEvent> played(const AudioSource& source, AudioEvent::Kind kind) const {
        std::vector<AudioEvent> out;
        for (const AudioEvent& e : recorder.eventsOf(source))
            if (e.kind == kind) out.push_back(e);
        return out;
    }

    Engine engine;
    RecordingAudioBackend& recorder;
    std::filesystem::path dir;
    Datacontroller* data = nullptr;
};

TEST_F(MusicControllerTest, SavedSettingsAreAppliedAtStartAndRestoredExactlyAfterAnAd) {
    data->saveData.offsound = true;
    data->saveData.offmusic = false;
    MusicController* mc = spawn();
    // The saved settings must be set before this point, as the controller applies them when it
    // starts.
    frame();
    mc->PlaySoundBG(true, 1);
    mc->SoundClickButton();
    mc->SoundRock();
    EXPECT_EQ(recorder.currentClip(*mc->music), "Audio/music_gameplay");
    EXPECT_TRUE(recorder.audible(*mc->music));
    // A muted effect is still sent to the backend and recorded, so the proof of muting is
    // audible(), not a missing event.
    for (const AudioSource* s : {mc->soundBtnClick.get(), mc->soundOther.get()}) {
        auto shots = played(*s, AudioEvent::Kind::OneShot);
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_FALSE(shots[0].audible()) << shots[0].clip;
    }

    // An ad mutes everything; afterwards the saved settings come back, not the state before.
    mc->MuteAllSound();
    mc->MuteAllMusic();
    EXPECT_FALSE(recorder.audible(*mc->music));
    // Both settings are swapped while everything is muted. Bringing back the state before the ad
    // would give music on and effects off; the saved values ask for the opposite.
    data->saveData.offmusic = true;
    data->saveData.offsound = false;
    mc->ChangeSettingSound();
    mc->ChangeSettingMusic();
    EXPECT_TRUE(mc->music->mute());
    EXPECT_FALSE(mc->soundOther->mute());
    EXPECT_FALSE(mc->soundBtnClick->mute());
}

TEST_F(MusicControllerTest, WinJingleOncePerLevelLoseJingleEveryTimeNegativeIndexNever) {
    MusicController* mc = spawn();
    frame();
    const AudioSource& other = *mc->soundOther;

    // The first call sets playSoundWin, and that flag keeps the second one silent until it is
    // cleared.
    mc->PlaySoundFinishToWin(true, 2);
    mc->PlaySoundFinishToWin(true, 2);
    auto plays = played(other, AudioEvent::Kind::Play);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].clip, "Audio/jingle_win_sparkle");
    EXPECT_TRUE(DataParam::playSoundWin);

    DataParam::playSoundWin = false;  // the next level starts
    recorder.clear();
    // An index without a clip must leave the flags unset as well as play nothing; a set win flag
    // would use up the level's one jingle.
    mc->PlaySoundFinishToWin(true, -1);
    mc->PlaySoundFinishToLose(true, -1);
    mc->PlaySoundFinishToWin(true, 7);  // beyond the authored list: logged, silent
    EXPECT_TRUE(played(other, AudioEvent::Kind::Play).empty());
    EXPECT_FALSE(DataParam::playSoundWin);
    EXPECT_FALSE(DataParam::playSoundLose);

    mc->PlaySoundFinishToLose(true, 1);
    mc->PlaySoundFinishToLose(true, 1);
    plays = played(other, AudioEvent::Kind::Play);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].clip, "Audio/jingle_lose_hazard");
    EXPECT_TRUE(DataParam::playSoundLose);

    // Effects overlap the jingle without replacing it; stopping ends it.
    mc->SoundJumpPortal();
    EXPECT_EQ(recorder.currentClip(other), "Audio/jingle_lose_hazard");
    EXPECT_EQ(played(other, AudioEvent::Kind::OneShot).back().clip, "Audio/portal");
    // Win and lose jingles share soundOther, so stopping through the win method ends the lose
    // jingle too.
    mc->PlaySoundFinishToWin(false, 0);
    EXPECT_EQ(recorder.currentClip(other), "");
}

TEST_F(MusicControllerTest, WinPopUpLowersTheMusicUntilTheNextBackgroundTrack) {
    MusicController* mc = spawn();
    frame();
    mc->PlaySoundBG(true, 0);
    mc->PlaySoundWinPopUp(true);
    EXPECT_FLOAT_EQ(mc->music->volume(), 0.3f);
    const std::string clip = recorder.currentClip(*mc->soundOther);
    // Any clip of the pop-up list will do, so the test does not depend on which one is picked.
    EXPECT_NE(std::find(mc->popupWinCl.begin(), mc->popupWinCl.end(), clip), mc->popupWinCl.end()) << clip;
    mc->PlaySoundBG(true, 0);
    EXPECT_FLOAT_EQ(mc->music->volume(), 1.0f);
    EXPECT_TRUE(mc->music->loop());
}

TEST_F(MusicControllerTest, SecondCopyRemovesItselfAndTheFirstOutlivesSceneLoads) {
    MusicController* first = spawn();
    // No frame runs before the checks, so the copy has to remove itself while it is being added.
    // The returned pointer must therefore not be used.
    MusicController* second = spawn("Copy");
    (void)second;
    EXPECT_EQ(MusicController::instance, first);
    EXPECT_EQ(engine.scene().find("Copy", true), nullptr);
    ASSERT_TRUE(engine.loadSceneNow("Empty"));
    EXPECT_EQ(MusicController::instance, first);
    EXPECT_NE(engine.scene().find("MusicController", true), nullptr);
}

TEST_F(MusicControllerTest, ClickOnTheFirstRunNamesTheSelectedControl) {
    EventRecorder events;
    analyticsKit().setRecorder(&events);
    EventController::morvantaInitDone = true;
    MusicController* mc = spawn();
    frame();
    GameObject* button = engine.scene().createObject("BtnPlay");

    data->saveData.session = 1;
    // Three clicks sound but one event is sent: the first has no selected control, the second has
    // one in session 1, and the third comes in session 2.
    mc->SoundClickButton();  // nothing selected: the click plays, no event
    EventSystem::of(engine.scene()).setSelected(button);
    mc->SoundClickButton();
    data->saveData.session = 2;
    mc->SoundClickButton();

    EXPECT_EQ(played(*mc->soundBtnClick, AudioEvent::Kind::OneShot).size(), 3u);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].event, "flow_first_open");
    EXPECT_EQ(events.events[0].params, (EventParams{{"flow_first_open_para", "flow_click_button_BtnPlay"}}));
}

}  // namespace
}  // namespace ink
