/*
 * Covers the player's record from its JSON text up to its life in the store. The first tests check
 * SaveData's writer and reader alone; the rest create a Datacontroller, which reads the record as
 * it is created and writes it on SaveChanges, at the end of a frame and on a loss of focus. A test
 * therefore fills the store before calling spawn. The controllers share the static instance and
 * the player store, so the fixture gives each test a folder of its own and clears the instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"

namespace ink {
namespace {

// The comparison is exact, so a reordered, renamed or added member fails here. Reading the text
// back must give an equal record.
TEST(SaveDataTest, StoredTextIsCompactInFieldOrder) {
    SaveData d;
    d.offsound = true;
    d.tut2 = true;
    d.currentLevel = 4;
    d.session = 2;
    d.hightestLevel = 5;
    d.countVideoForRemoveAds = 29;
    EXPECT_EQ(
        d.toJson(),
        "{\"offmusic\":false,\"offsound\":true,\"offvibra\":false,\"removeAds\":false,\"rated\":false,"
        "\"tut1\":false,\"tut2\":true,\"tut3\":false,\"showHintHand\":false,\"currentLevel\":4,\"session\":2,"
        "\"hightestLevel\":5,\"countVideoForRemoveAds\":29}");
    EXPECT_EQ(SaveData::fromJson(d.toJson()), d);
}

TEST(SaveDataTest, ReadingKeepsDefaultsForMissingAndIgnoresUnknownMembers) {
    auto d = SaveData::fromJson(R"({"tut1":true,"futureField":[1,2],"hightestLevel":3})");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->tut1);
    EXPECT_EQ(d->hightestLevel, 3);
    EXPECT_FALSE(d->offmusic);
}

// The cases are a cut-off object, a list, text where a number belongs, a number where a boolean
// belongs, a bare string, and 1e999, which is beyond the range of a double. One wrong member
// refuses the whole record instead of falling back to that member's default.
TEST(SaveDataTest, UnreadableTextsAreRefusedWithAReason) {
    for (const char* text : {"{\"tut1\":", "[1,2]", "{\"currentLevel\":\"3\"}", "{\"tut1\":1}", "\"x\"",
                             "{\"currentLevel\":1e999}"}) {
        std::string why;
        EXPECT_FALSE(SaveData::fromJson(text, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

class DatacontrollerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerGameComponents();
        // The process id and the test name together keep parallel test processes out of each
        // other's store.
        dir = std::filesystem::temp_directory_path() /
              ("inkguard-dc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        setDataFolder(dir.string());
        // With an old instance still set, the controller a test spawns would take itself for a
        // second one and go away.
        Datacontroller::instance = nullptr;
    }
    void TearDown() override {
        // Moves the store away from the folder before the folder is deleted.
        setDataFolder(defaultDataDir());
        std::filesystem::remove_all(dir);
    }
    // The record is already loaded when this returns, with no frame needed. If an instance exists,
    // the new object destroys itself, so the returned pointer must not be used then.
    Datacontroller* spawn(Engine& engine) {
        return engine.scene().createObject("Datacontroller")->addComponent<Datacontroller>();
    }
    std::filesystem::path dir;
};

// The inner block ends the first run by destroying its engine. That must not write anything: the 9
// set after the loss of focus is gone, and the second run reads 7.
TEST_F(DatacontrollerTest, RecordIsWrittenWhenFocusIsLostAndReadNextRun) {
    {
        Engine engine;
        auto* dc = spawn(engine);
        dc->saveData.hightestLevel = 7;
        engine.frame(1.0f / 60);
        engine.setApplicationFocus(false);
        dc->saveData.hightestLevel = 9;  // the run ends before a frame or a save could write it
    }
    Engine engine;
    auto* dc = spawn(engine);
    EXPECT_EQ(dc->saveData.hightestLevel, 7);
}

// An unreadable record gives a default SaveData, while its text is kept under a separate key so
// that later saves cannot destroy it.
TEST_F(DatacontrollerTest, CorruptRecordStartsFreshAndKeepsTheText) {
    playerStore().set("savedata", "{\"tut1\":tru");
    playerStore().save();
    Engine engine;
    auto* dc = spawn(engine);
    EXPECT_EQ(dc->saveData, SaveData{});
    EXPECT_EQ(playerStore().get(Datacontroller::kUnreadableRecordKey), "{\"tut1\":tru");

    // The same text met again is not kept twice; a different one does not replace it.
    for (const char* text : {"{\"tut1\":tru", "{\"session\":\"x\"}"}) {
        // The old controller has to go at once, or the one spawned below would remove itself
        // without reading the new text. The first pass meets the text already kept and adds
        // nothing; the second brings a different one, which goes to the key ending in .2, so .3
        // stays absent.
        engine.scene().destroyImmediate(Datacontroller::instance->gameObject());
        playerStore().set("savedata", text);
        spawn(engine);
    }
    EXPECT_EQ(playerStore().get(Datacontroller::kUnreadableRecordKey), "{\"tut1\":tru");
    EXPECT_EQ(playerStore().get(std::string(Datacontroller::kUnreadableRecordKey) + ".2"),
              "{\"session\":\"x\"}");
    EXPECT_EQ(playerStore().get(std::string(Datacontroller::kUnreadableRecordKey) + ".3"), std::nullopt);
}

TEST_F(DatacontrollerTest, ChangesAreWrittenAtOnceWithoutWaitingForAFocusLoss) {
    Engine engine;
    auto* dc = spawn(engine);
    engine.frame(1.0f / 60);
    // Read as the next run would after a kill: through a connection of its own.
    auto stored = [&] {
        // A second connection sees only what has reached the file, not values still held by the
        // controller's store. A missing or unreadable record reads as defaults, so the checks
        // below fail cleanly on it.
        auto text = KeyValueStore(dataFile(kStoreFile)).get("savedata");
        return text ? SaveData::fromJson(*text).value_or(SaveData{}) : SaveData{};
    };
    dc->saveData.hightestLevel = 4;
    // No frame runs between this call and the check, so the write has to happen inside the call.
    dc->SaveChanges();
    EXPECT_EQ(stored().hightestLevel, 4);
    // A change made without asking is written by the end of its frame.
    dc->saveData.offsound = true;
    engine.frame(1.0f / 60);
    EXPECT_TRUE(stored().offsound);
    // The more-games clicks are part of the record.
    dc->saveMoreGame.indexClicked.push_back(3);
    engine.frame(1.0f / 60);
    EXPECT_EQ(KeyValueStore(dataFile(kStoreFile)).get(Datacontroller::kMoreGamesKey),
              dc->saveMoreGame.toJson());
}

TEST_F(DatacontrollerTest, AHostileRecordIsSetAsideInsteadOfStoppingEveryStart) {
    // A valid start followed by 100000 nested lists. The reader has to stop at its depth limit,
    // since unbounded recursion could crash the program on every start for as long as the text is
    // stored.
    const std::string deep =
        "{\"hightestLevel\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    playerStore().set("savedata", deep);
    playerStore().save();
    log::setCapture(true);
    log::clearCaptured();
    Engine engine;
    auto* dc = spawn(engine);
    log::setCapture(false);
    EXPECT_EQ(dc->saveData, SaveData{});
    EXPECT_EQ(playerStore().get(Datacontroller::kUnreadableRecordKey), deep);
    ASSERT_FALSE(log::captured().empty());
    const std::string line = log::captured().front();
    EXPECT_NE(line.find("nested deeper than 128"), std::string::npos) << line;
    // The record is over 200000 characters long, so a line under 300 shows that its text was not
    // copied into the log.
    EXPECT_LT(line.size(), 300u);
}

TEST_F(DatacontrollerTest, AStoreThatCannotBeWrittenIsReportedOnceAndTriedAgain) {
    // Root writes through file permissions, so the blocked store is a folder in its place.
    for (const std::string& blocked : {std::string(kStoreFile), std::string(kStoreFile) + "-wal"}) {
        SCOPED_TRACE(blocked);
        std::filesystem::remove_all(dir);
        // Leaving the folder and coming back sets it anew after its deletion, so the second pass
        // does not go on with the store of the first.
        setDataFolder(defaultDataDir());
        setDataFolder(dir.string());
        // The inner folder keeps the blocked path from being empty, so a plain delete of that one
        // name cannot clear the obstacle.
        std::filesystem::create_directories(dir / blocked / "x");
        log::setCapture(true);
        log::clearCaptured();
        Engine engine;
        auto* dc = spawn(engine);
        // Three changed records mean three failed writes, yet the count below allows one message:
        // the problem is reported when it starts, not at each attempt.
        for (int level = 1; level <= 3; ++level) {
            dc->saveData.hightestLevel = level;
            dc->SaveChanges();
        }
        EXPECT_FALSE(dc->saveProblem().empty());
        auto said = [](const char* what) {
            const std::vector<std::string> lines = log::captured();
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(what) != std::string::npos; });
        };
        EXPECT_EQ(said("progress cannot be"), 1);

        // With the obstacle gone, the next SaveChanges must succeed within the same run, clear
        // saveProblem and announce the recovery once.
        std::filesystem::remove_all(dir / blocked);
        dc->saveData.hightestLevel = 4;
        dc->SaveChanges();
        log::setCapture(false);
        EXPECT_EQ(dc->saveProblem(), "");
        EXPECT_EQ(said("progress is saved again"), 1);
        // Read through a separate connection to show that the record is in the file and not just
        // in memory.
        auto text = KeyValueStore(dataFile(kStoreFile)).get("savedata");
        ASSERT_TRUE(text);
        EXPECT_EQ(SaveData::fromJson(*text)->hightestLevel, 4);
    }
}

// The frame rate, the log switch, single touch and the culture are the data
// controller's to set as it is created, whatever the run had before.
TEST_F(DatacontrollerTest, CreationSetsFrameRateLogSwitchTouchAndCulture) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "quiet");
        Engine engine;
        Device::setTargetFrameRate(60);
        // Starts as the opposite of the expected value, so the check passes only if the controller
        // sets the switch. The frame rate, touch and culture likewise start from values other than
        // the expected ones.
        log::setEnabled(!debug);
        engine.input.multiTouchEnabled = true;
        Device::setCulture("fr-fr");
        Settings::set("Datacontroller.debug", debug);
        spawn(engine);
        EXPECT_EQ(Device::targetFrameRate(), 300);
        EXPECT_EQ(log::enabled(), debug);
        EXPECT_FALSE(Device::multiTouchEnabled());
        EXPECT_EQ(Device::culture(), "en-us");
        Settings::clear();
        log::setEnabled(false);
        // Lets the controller of the next pass become the instance instead of removing itself.
        Datacontroller::instance = nullptr;
    }
}

TEST_F(DatacontrollerTest, SecondControllerRemovesItselfAndFirstKeepsServing) {
    Engine engine;
    auto* first = spawn(engine);
    first->saveData.session = 3;
    Ref<GameObject> second = engine.scene().createObject("Datacontroller");
    second->addComponent<Datacontroller>();
    // The Ref turns false once its object is destroyed, which has already happened when
    // addComponent returns. The session of 3 shows that the first controller's record was not
    // reloaded.
    EXPECT_FALSE(second);
    EXPECT_EQ(Datacontroller::instance, first);
    EXPECT_EQ(Datacontroller::instance->saveData.session, 3);
}

}  // namespace
}  // namespace ink
