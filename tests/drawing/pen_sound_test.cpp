/*
 * Checks that the pen's scratching loop follows the growth of a stroke and obeys the sound
 * setting. Touches drive the drawing manager as in the other drawing tests, while a recording
 * backend notes what the music controller's soundDraw source is told to play. The backend must be
 * in place before the controller is created.
 */
#include <filesystem>

#include "data/datacontroller.h"
#include "drawing/drawing_fixture.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backends.h"
#include "platform/services/data_folder.h"
#include "platform/services/storage.h"
#include "ui/music_controller.h"

namespace ink::drawtest {
namespace {

// The drawing corner with the audio controller and a recording sound system.
class PenSoundTest : public DrawingTest {
  protected:
    PenSoundTest() : recorder(useAudioBackend<RecordingAudioBackend>()) {
        // A folder named after the running test keeps saved settings apart from the user's and
        // from other tests. It is emptied first in case an earlier run left something behind.
        dir =
            std::filesystem::temp_directory_path() /
            ("inkguard-pen-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        setDataFolder(dir.string());
        // These static pointers outlive a test, so they are cleared before new components are
        // made.
        Datacontroller::instance = nullptr;
        MusicController::instance = nullptr;
        data = scene().createObject("Datacontroller")->addComponent<Datacontroller>();
        music = scene().createObject("MusicController")->addComponent<MusicController>();
        frame();
    }
    ~PenSoundTest() override {
        // Sound is closed and the data folder switched back before the directory is deleted.
        closeAudio();
        setDataFolder(defaultDataDir());
        std::filesystem::remove_all(dir);
    }

    int count(AudioEvent::Kind kind) const {
        int n = 0;
        for (const AudioEvent& e : recorder.eventsOf(*music->soundDraw)) n += e.kind == kind;
        return n;
    }
    bool scratching() const { return recorder.currentClip(*music->soundDraw) == "Audio/pen_scratch"; }

    RecordingAudioBackend& recorder;
    std::filesystem::path dir;
    Datacontroller* data = nullptr;
    MusicController* music = nullptr;
};

TEST_F(PenSoundTest, ScratchesOnceWhileTheStrokeGrowsAndStopsWhenItRestsOrLifts) {
    down({0, 0});
    EXPECT_FALSE(scratching()) << "a touch alone draws no ink";
    for (float x : {0.3f, 0.6f, 0.9f, 1.2f}) move({x, 0});
    EXPECT_TRUE(scratching());
    EXPECT_EQ(count(AudioEvent::Kind::Play), 1) << "one loop for the whole run, not one per sample";
    EXPECT_TRUE(recorder.eventsOf(*music->soundDraw).front().loop);

    // Resting ends the loop without a lift, so moving on has to start it again, which makes the
    // second Play event.
    frame(15);  // the finger rests
    EXPECT_FALSE(scratching());
    move({1.5f, 0});
    EXPECT_TRUE(scratching()) << "moving on scratches again";
    EXPECT_EQ(count(AudioEvent::Kind::Play), 2);

    up({1.5f, 0});
    EXPECT_FALSE(scratching());
}

TEST_F(PenSoundTest, TheSoundSettingSilencesThePen) {
    data->saveData.offsound = true;
    music->ChangeSettingSound();
    down({0, 0});
    move({0.5f, 0});
    // The setting mutes the source and does not stop it: the loop keeps running unheard, so
    // switching sound back on is audible in the same stroke.
    EXPECT_TRUE(scratching());
    EXPECT_FALSE(recorder.audible(*music->soundDraw));

    data->saveData.offsound = false;
    music->ChangeSettingSound();
    EXPECT_TRUE(recorder.audible(*music->soundDraw));
}

}  // namespace
}  // namespace ink::drawtest
