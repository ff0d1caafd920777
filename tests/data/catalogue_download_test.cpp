/*
 * Checks which level catalogue a run ends up playing, the one a local server sends or the copy in
 * the resources. Typically a test starts the data controller through startRun, lets waitForAnswer
 * step the frame that reads the reply, and then calls DataParam::LoadInfoLevel, where the choice
 * is made. That order matters: a reply read after LoadInfoLevel no longer changes the catalogue in
 * use. DataParam, Settings, the data folder and Datacontroller::instance are process-wide, so the
 * fixture resets them between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/platform_components.h"
#include "platform/services/data_folder.h"
#include "platform/services/settings.h"
#include "support/local_http_server.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

// Three levels, each with a prefab equal to its number, so {1, 2, 3} cannot be mistaken for a
// served list. The version written here is not what a run reports: the tests expect
// kShippedVersion whenever this copy is used.
constexpr const char* kShipped =
    R"({"version":"authored","info":[{"level":1,"prefab":1},{"level":2,"prefab":2},{"level":3,"prefab":3}]})";

// A run of the app up to the first loading screen: the data controller starts the
// download, and the catalogue is chosen when the screen completes.
class CatalogueDownloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerPlatformComponents();
        registerGameComponents();
        dir = fs::temp_directory_path() /
              ("inkguard-catalogue-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted earlier run may have left under the same test name.
        fs::remove_all(dir);
        fs::create_directories(dir / "res" / "TextAsset");
        writeTextFile((dir / "res" / "TextAsset" / "Level.json").string(), kShipped);
        // The data folder is moved before any controller exists, so what the tests store lands in
        // the temporary folder instead of the default one.
        setDataFolder((dir / "data").string());
        Settings::clear();
        DataParam::ResetForNewRun();
        // A leftover instance would make the next controller a second one, and a second controller
        // removes itself.
        Datacontroller::instance = nullptr;
    }
    void TearDown() override {
        Settings::clear();
        DataParam::ResetForNewRun();
        // The data folder goes back to the default first, so it does not point into the directory
        // deleted on the next line.
        setDataFolder(defaultDataDir());
        fs::remove_all(dir);
    }

    // Starts the data controller against `url`; returns it once its request has been answered.
    Datacontroller* startRun(Engine& engine, const std::string& url) {
        engine.resources.setRoot((dir / "res").string());
        // Set before the component is created, so the address is in place whenever the controller
        // reads it.
        Settings::set("Datacontroller.urlLevelAndroid", url);
        auto* data = engine.scene().createObject("Datacontroller")->addComponent<Datacontroller>();
        // One frame is enough for the request to exist; waitForAnswer dereferences wwwLevel
        // straight away.
        engine.frame(1.0f / 60);
        return data;
    }
    // Polls at 2 ms steps for up to 2000 rounds, so at least 4 s pass before it gives up. No frame
    // runs during the polling, so the reply reaches DataParam only in the single frame stepped at
    // the end.
    static void waitForAnswer(Engine& engine, Datacontroller* data) {
        // Guards against a hang only.
        for (int i = 0; i < 2000 && !data->wwwLevel->isDone(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        engine.frame(1.0f / 60);  // the waiting routine reads the answer
    }

    fs::path dir;
};

const std::string kShippedVersion = std::string("ver") + INKGUARD_VERSION;

// Every case is a run of its own with one canned reply. A reply is used when its status is 200 and
// it is an object with a non-empty info list of numeric entries; a missing version alone does not
// refuse it and reads as 0.1. The two server error cases differ: the 500 reply carries a
// well-formed list, so only its status can rule it out. The deep nesting case would exhaust the
// stack of a parser that recurses without a limit.
TEST_F(CatalogueDownloadTest, DownloadIsUsedOnlyWhenItIsARealCatalogue) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        bool used;  // otherwise the shipped copy
        std::string version;
        std::vector<int> prefabs;
    };
    const std::vector<int> shipped = {1, 2, 3};
    const std::vector<Case> cases = {
        {"catalogue",
         200,
         R"({"version":"srv7","info":[{"level":1,"prefab":4},{"level":2,"prefab":4}]})",
         true,
         "srv7",
         {4, 4}},
        {"no version", 200, R"({"info":[{"level":1,"prefab":9}]})", true, "0.1", {9}},
        {"HTTP error", 500, R"({"version":"srv","info":[{"level":1,"prefab":4}]})", false, kShippedVersion,
         shipped},
        {"not found", 404, "missing", false, kShippedVersion, shipped},
        {"empty", 200, "", false, kShippedVersion, shipped},
        {"empty list", 200, "[]", false, kShippedVersion, shipped},
        {"not JSON", 200, R"({"version":"srv","info":[)", false, kShippedVersion, shipped},
        {"info not a list", 200, R"({"version":"srv","info":"all"})", false, kShippedVersion, shipped},
        {"numbers as text", 200, R"({"info":[{"level":"1","prefab":"2"}]})", false, kShippedVersion, shipped},
        {"no entries", 200, R"({"version":"srv","info":[]})", false, kShippedVersion, shipped},
        {"a list", 200, R"([{"level":1,"prefab":2}])", false, kShippedVersion, shipped},
        {"deep nesting", 200, std::string(100000, '[') + std::string(100000, ']'), false, kShippedVersion,
         shipped},
    };
    LocalHttpServer server("/level.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the catalogue and download text of the previous case, which could otherwise
        // satisfy this one.
        DataParam::ResetForNewRun();
        server.serve(c.body, c.status);
        Engine engine;
        Datacontroller* data = startRun(engine, server.url());
        waitForAnswer(engine, data);
        DataParam::LoadInfoLevel();
        // Holds for both outcomes: falling back to the shipped copy also counts as loaded.
        EXPECT_EQ(DataParam::loadDoneLevel, true);
        EXPECT_EQ(DataParam::createLevel.version, c.version);
        std::vector<int> prefabs;
        for (const auto& entry : DataParam::createLevel.info) prefabs.push_back(entry.prefab);
        EXPECT_EQ(prefabs, c.prefabs);
    }
}

// The trace notes the download; what the server sent, and the keys an address may
// carry in its query, stay out of the log.
TEST_F(CatalogueDownloadTest, TheLogNotesTheDownloadWithoutItsContentOrTheAddressQuery) {
    LocalHttpServer server("/level.json");
    // A success and a failure take different trace messages, so both are checked for leaks.
    for (int status : {200, 500}) {
        SCOPED_TRACE(status);
        DataParam::ResetForNewRun();
        server.serve(R"({"version":"srv7","info":[{"level":1,"prefab":4}],"note":"campaign-x"})", status);
        // The controller copies this setting to the log switch when it is created, so it must be
        // set before startRun.
        Settings::set("Datacontroller.debug", true);
        log::clearCaptured();
        log::setCapture(true);
        Engine engine;
        Datacontroller* data = startRun(engine, server.url() + "?token=SECRET");
        waitForAnswer(engine, data);
        log::setCapture(false);
        // The controller switched the log on because of the debug setting; this keeps it from
        // staying on for later tests.
        log::setEnabled(false);
        bool traced = false;
        for (const std::string& line : log::captured()) {
            traced = traced || line.find(status == 200 ? "=====WWW Level!: " : "======WWW Error Level: ") !=
                                   std::string::npos;
            EXPECT_EQ(line.find("campaign-x"), std::string::npos) << line;
            EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
        }
        // Without this check the two searches above would also pass on an empty log.
        EXPECT_TRUE(traced);
    }
}

TEST_F(CatalogueDownloadTest, OfflineRunPlaysTheShippedCopy) {
    Engine engine;
    Datacontroller* data = startRun(engine, "http://127.0.0.1:1/level.json");  // nothing listens there
    waitForAnswer(engine, data);
    // A failed request leaves no text behind, which is what sends LoadInfoLevel to the shipped
    // copy.
    EXPECT_FALSE(DataParam::wwwLevel);
    DataParam::LoadInfoLevel();
    EXPECT_EQ(DataParam::createLevel.version, kShippedVersion);
    EXPECT_EQ(DataParam::createLevel.count(), 3);
}

TEST_F(CatalogueDownloadTest, ListArrivingAfterTheLoadingScreenWaitsForTheNextRun) {
    LocalHttpServer server("/level.json");
    server.serve(R"({"version":"late","info":[{"level":1,"prefab":5}]})");
    server.hold();
    Engine engine;
    Datacontroller* data = startRun(engine, server.url());
    for (int i = 0; i < 10; ++i) engine.frame(1.0f / 60);
    // Proves the reply is still outstanding after ten frames, so the choice below is really made
    // without it.
    ASSERT_FALSE(data->wwwLevel->isDone());
    DataParam::LoadInfoLevel();  // the loading screen completes first
    EXPECT_EQ(DataParam::createLevel.version, kShippedVersion);

    server.release();
    waitForAnswer(engine, data);
    // The late text is stored in DataParam, yet the catalogue already chosen keeps its version and
    // its three levels.
    ASSERT_TRUE(DataParam::wwwLevel);
    EXPECT_NE(DataParam::wwwLevel->find("late"), std::string::npos);
    EXPECT_EQ(DataParam::createLevel.version, kShippedVersion);
    EXPECT_EQ(DataParam::createLevel.count(), 3);
}

// No controller runs here, so LoadInfoLevel has only the resources to go by. With no file it
// leaves version 0.1, no levels and loadDoneLevel false; an empty list is still a readable copy,
// so it counts as loaded and gets the shipped version.
TEST_F(CatalogueDownloadTest, MissingOrEmptyShippedCopy) {
    fs::remove(dir / "res" / "TextAsset" / "Level.json");
    Engine engine;
    engine.resources.setRoot((dir / "res").string());
    DataParam::LoadInfoLevel();
    EXPECT_EQ(DataParam::createLevel.version, "0.1");
    EXPECT_EQ(DataParam::createLevel.count(), 0);
    EXPECT_FALSE(DataParam::loadDoneLevel);

    writeTextFile((dir / "res" / "TextAsset" / "Level.json").string(), "[]");
    engine.resources.setRoot((dir / "res").string());
    DataParam::LoadInfoLevel();
    EXPECT_EQ(DataParam::createLevel.version, kShippedVersion);
    EXPECT_EQ(DataParam::createLevel.count(), 0);
    EXPECT_TRUE(DataParam::loadDoneLevel);
}

}  // namespace
}  // namespace ink
