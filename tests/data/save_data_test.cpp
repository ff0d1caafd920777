#include <gtest/gtest.h>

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
        dir = std::filesystem::temp_directory_path() /
              ("inkguard-dc-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        setDataFolder(dir.string());
        Datacontroller::instance = nullptr;
    }
    void TearDown() override {
        setDataFolder(defaultDataDir());
        std::filesystem::remove_all(dir);
    }
    Datacontroller* spawn(Engine& engine) {
        return engine.scene().createObject("Datacontroller")->addComponent<Datacontroller>();
    }
    std::filesystem::path dir;
};

TEST_F(DatacontrollerTest, RecordIsWrittenWhenFocusIsLostAndReadNextRun) {
    {
        Engine engine;
        auto* dc = spawn(engine);
        dc->saveData.hightestLevel = 7;
        engine.frame(1.0f / 60);
        engine.setApplicationFocus(false);
        dc->saveData.hightestLevel = 9;  // never saved: lost with the run
    }
    Engine engine;
    auto* dc = spawn(engine);
    EXPECT_EQ(dc->saveData.hightestLevel, 7);
}

TEST_F(DatacontrollerTest, CorruptRecordStartsFreshAndKeepsTheText) {
    playerStore().set("savedata", "{\"tut1\":tru");
    playerStore().save();
    Engine engine;
    auto* dc = spawn(engine);
    EXPECT_EQ(dc->saveData, SaveData{});
    EXPECT_EQ(playerStore().get(Datacontroller::kUnreadableRecordKey), "{\"tut1\":tru");

    // The same text met again is not kept twice; a different one does not replace it.
    for (const char* text : {"{\"tut1\":tru", "{\"session\":\"x\"}"}) {
        engine.scene().destroyImmediate(Datacontroller::instance->gameObject());
        playerStore().set("savedata", text);
        spawn(engine);
    }
    EXPECT_EQ(playerStore().get(Datacontroller::kUnreadableRecordKey), "{\"tut1\":tru");
    EXPECT_EQ(playerStore().get(std::string(Datacontroller::kUnreadableRecordKey) + ".2"),
              "{\"session\":\"x\"}");
    EXPECT_EQ(playerStore().get(std::string(Datacontroller::kUnreadableRecordKey) + ".3"), std::nullopt);
}

// The frame rate, the log switch, single touch and the culture are the data
// controller's to set as it is created, whatever the run had before.
TEST_F(DatacontrollerTest, CreationSetsFrameRateLogSwitchTouchAndCulture) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "quiet");
        Engine engine;
        Device::setTargetFrameRate(60);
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
        Datacontroller::instance = nullptr;
    }
}

TEST_F(DatacontrollerTest, SecondControllerRemovesItselfAndFirstKeepsServing) {
    Engine engine;
    auto* first = spawn(engine);
    first->saveData.session = 3;
    Ref<GameObject> second = engine.scene().createObject("Datacontroller");
    second->addComponent<Datacontroller>();
    EXPECT_FALSE(second);
    EXPECT_EQ(Datacontroller::instance, first);
    EXPECT_EQ(Datacontroller::instance->saveData.session, 3);
}

}  // namespace
}  // namespace ink
