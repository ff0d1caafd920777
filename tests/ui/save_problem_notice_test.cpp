/*
 * Blocks the save store on disk and checks that the notice shows the reason once, hides by itself,
 * stays hidden for the same failure under a new canvas, and returns for a different one. The one
 * test runs as a single timeline, so its steps depend on their order. The data controller lives
 * through it while the notice is replaced.
 */
#include "ui/save_problem_notice.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "build_paths.h"
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/core/resources.h"
#include "platform/services/data_folder.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace ink {
namespace {

// The shipped notice under a canvas, with a data controller whose store is blocked
// by a folder in its place.
class SaveProblemNoticeTest : public ::testing::Test {
  protected:
    // The process id keeps test processes running side by side out of each other's folders.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("inkguard-notice-" + std::to_string(getpid()));
    Engine engine;
    Datacontroller* data = nullptr;

    void SetUp() override {
        ASSERT_TRUE(bootGameTypes(INKGUARD_RESOURCES_DIR));
        std::filesystem::remove_all(dir);
        // The child folder keeps the blocking folder from being empty, so a plain remove of that
        // path fails as well. It must be there before the data folder is set.
        std::filesystem::create_directories(dir / kStoreFile / "x");
        setDataFolder(dir.string());
        Datacontroller::instance = nullptr;
        data = engine.scene().createObject("Datacontroller")->addComponent<Datacontroller>();
    }
    void TearDown() override {
        setDataFolder(defaultDataDir());
        std::filesystem::remove_all(dir);
    }
    // Each call makes a canvas of its own and returns the notice's Panel, the part that is shown
    // and hidden, or null if the template cannot be made.
    GameObject* notice() {
        GameObject* canvas = engine.scene().createObject("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        const LoadResult& loaded = engine.resources.loadTemplate("Templates/UI/SaveProblemNotice");
        EXPECT_TRUE(loaded.root) << (loaded.errors.empty() ? "missing" : loaded.errors.front());
        GameObject* made = loaded.root ? instantiate(*loaded.root, engine.scene(), canvas) : nullptr;
        return made ? made->find("Panel") : nullptr;
    }
    // Runs in frames of 0.1 s, so run(0.2f) is two frames.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) engine.frame(0.1f);
    }
};

TEST_F(SaveProblemNoticeTest, ShowsTheReasonOnceForTheRunAndGoesAway) {
    GameObject* panel = notice();
    ASSERT_TRUE(panel);
    run(0.2f);
    ASSERT_TRUE(panel->activeSelf());
    auto* reason = panel->find("Reason")->getComponent<Text>();
    EXPECT_NE(reason->text.find("inkguard.sqlite"), std::string::npos) << reason->text;
    run(7);
    EXPECT_FALSE(panel->activeSelf());

    // The next level's notice does not repeat it; a new kind of failure is news again.
    engine.scene().destroyImmediate(panel->parent()->parent());  // as the scene's end would
    GameObject* next = notice();
    run(0.5f);
    EXPECT_FALSE(next->activeSelf());
    // Frees the store's path: a change of saved data after that must not bring the old notice
    // back.
    std::filesystem::remove_all(dir / kStoreFile);
    data->saveData.session = 2;
    run(0.2f);
    EXPECT_FALSE(next->activeSelf());
    setDataFolder(defaultDataDir());  // closes the store, so its journal can be blocked
    // SQLite names its write-ahead log after the database file with -wal added, so a folder of
    // that name blocks the journal while the store's own path stays free.
    const std::string wal = std::string(kStoreFile) + "-wal";
    std::filesystem::remove_all(dir / wal);
    std::filesystem::create_directories(dir / wal / "x");
    setDataFolder(dir.string());
    data->saveData.session = 3;
    run(0.2f);
    EXPECT_TRUE(next->activeSelf());
}

}  // namespace
}  // namespace ink
