// The gameplay scene running headless on one level, for tests of play.
//
//   class MyTest : public gametest::GameplayTest {};
//   TEST_F(MyTest, Something) {
//       addLevel(1, gametest::levelTemplate());   // optional: levels of the test's own
//       useCatalogue({1});
//       ASSERT_TRUE(startLevel(0));                // position 0, a returning player
//       ASSERT_TRUE(runUntilPlay());
//       game().EndDrawFunc();
//       ...
//   }
//
// Each test gets a fresh engine, a temporary data folder (store, journal), the
// recording audio backend and recorded analytics. Without addLevel the shipped
// levels and catalogue are used.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ads/app_open_ads.h"
#include "analytics/event_controller.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "game/game_controller.h"
#include "level/level_controller.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_backends.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/services/ad_kit.h"
#include "platform/services/analytics_kit.h"
#include "platform/services/attribution_kit.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/services/haptics.h"
#include "platform/services/settings.h"
#include "ui/result_panel.h"

namespace ink::gametest {

inline Json refTo(const std::string& path) {
    return {{"ref", path}};
}

// A level with nothing in it but what the flow needs: win and lose decorations and
// a hint path of two points. `controller` adds or replaces LevelController fields
// (e.g. {"typeTime", "ENDTIMEKILL"}, {"timeCountResult", 2}); `children` adds objects.
inline Json levelTemplate(Json controller = Json::object(), Json children = Json::array()) {
    Json c = {{"type", "LevelController"},
              {"timeCountResult", 3},
              {"typeTime", "ENDTIMEWIN"},
              {"allObject", refTo("AllObject")},
              {"allProtector", refTo("AllProtector")},
              {"allObjectFollowPath", refTo("AllObjectFollowPath")},
              {"allHint", refTo("AllHint")},
              {"winObj", refTo("Win")},
              {"loseObj", refTo("Lose")}};
    for (auto it = controller.begin(); it != controller.end(); ++it) c[it.key()] = it.value();
    Json kids = Json::array({
        {{"name", "AllObject"}},
        {{"name", "AllProtector"}},
        {{"name", "AllObjectFollowPath"}},
        {{"name", "AllHint"},
         {"children", Json::array({{{"name", "Path"},
                                    {"children", Json::array({{{"name", "P0"}, {"position", {-1, 0}}},
                                                              {{"name", "P1"}, {"position", {1, 0}}}})}}})}},
        {{"name", "Win"}},
        {{"name", "Lose"}},
    });
    for (auto& k : children) kids.push_back(k);
    return {{"name", "Level"}, {"components", Json::array({c})}, {"children", kids}};
}

// Counts physics steps; a test reads `steps` between frames.
class StepCounter : public Component {
  public:
    long steps = 0;
    void fixedUpdate() override { ++steps; }
};

class GameplayTest : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    GameplayTest() {
        static bool booted = [] {
            std::string error;
            bool ok = bootGameTypes(INKGUARD_RESOURCES_DIR, &error);
            EXPECT_TRUE(ok) << error;
            return ok;
        }();
        (void)booted;
        dataDir_ = makeTempDir("inkguard-test-data-");
        setDataFolder(dataDir_);
        Settings::clear();
        Device::setServiceMode(ServiceMode::Recorded);
        audio_ = &useAudioBackend<RecordingAudioBackend>();
        analyticsKit().setRecorder(&events);
        attributionKit().setRecorder(&events);
        // Started as the game starts it, before any level, so the first level's events go out.
        EventController::ForgetKitCheck();
        EXPECT_TRUE(EventController::StartKitBeforeFirstLevel(5));
        Haptics::resetPulseCount();
        DataParam::ResetForNewRun();
        GameController::skippedInARow = 0;
        // No ad fills unless a test asks for ads (useAdKit), as on a device without fill.
        AdKitBehaviour noFill;
        noFill.failLoads = true;
        useAdKit(noFill);
        engine_ = std::make_unique<Engine>();
        engine_->screen = {1080, 1920, 440};
        engine_->onSceneLoaded = [this](Scene&) { ++sceneLoads_; };
    }

    ~GameplayTest() override {
        engine_.reset();
        AdMediationKit::setInstance(nullptr);
        AppOpenAdKit::setInstance(nullptr);
        AppOpenAdManager::Reset();
        analyticsKit().setRecorder(nullptr);
        attributionKit().setRecorder(nullptr);
        EventController::ForgetKitCheck();
        useAudioBackend<SilentAudioBackend>();
        DataParam::ResetForNewRun();
        GameController::skippedInARow = 0;
        Settings::clear();
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
        if (!resourcesDir_.empty()) std::filesystem::remove_all(resourcesDir_, ec);
    }

    // Fresh local ad kits with this behaviour, for the rest of the test.
    void useAdKit(const AdKitBehaviour& behaviour) {
        AdMediationKit::setInstance(makeLocalAdMediationKit(behaviour));
        AppOpenAdKit::setInstance(makeLocalAppOpenAdKit(behaviour));
        AppOpenAdManager::Reset();
    }

    // Writes a level template as "Level/Level<prefab>". The first call switches the
    // engine to a resource folder of the test's own that shows every shipped
    // resource except the shipped levels.
    void addLevel(int prefab, const Json& levelJson) {
        if (resourcesDir_.empty()) {
            resourcesDir_ = makeTempDir("inkguard-test-resources-");
            namespace fs = std::filesystem;
            for (auto& entry : fs::directory_iterator(INKGUARD_RESOURCES_DIR))
                if (entry.path().filename() != "Level")
                    fs::create_symlink(entry.path(), fs::path(resourcesDir_) / entry.path().filename());
            fs::create_directory(fs::path(resourcesDir_) / "Level");
        }
        writeFile(resourcesDir_ + "/Level/Level" + std::to_string(prefab) + ".json", levelJson.dump(1));
        engine().resources.setRoot(resourcesDir_);
    }
    // A broken file as a level (not JSON, unknown component, ...).
    void addBrokenLevel(int prefab, const std::string& text) {
        addLevel(prefab, Json::object());
        writeFile(resourcesDir_ + "/Level/Level" + std::to_string(prefab) + ".json", text);
        engine().resources.clearCache();
    }

    // The catalogue as a list of template numbers, position by position.
    void useCatalogue(const std::vector<int>& prefabs) {
        CreateLevel catalogue;
        for (size_t i = 0; i < prefabs.size(); ++i)
            catalogue.info.push_back({static_cast<int>(i) + 1, prefabs[i]});
        DataParam::createLevel = catalogue;
        DataParam::loadDoneLevel = true;
    }

    // Loads the gameplay scene on catalogue position `position`, as a returning player
    // (tutorials done, rating offered, second session) unless `tweak` says otherwise.
    // The record is set up after the scene is created and before its first frame.
    bool startLevel(int position, const std::function<void(SaveData&)>& tweak = {}) {
        if (!engine().loadSceneNow("GamePlay")) return false;
        Datacontroller* dc = Datacontroller::instance;
        if (!dc) return false;
        if (!seeded_) {
            SaveData& s = dc->saveData;
            s.tut1 = s.tut2 = s.tut3 = true;
            s.rated = true;
            s.session = 2;
            seeded_ = true;
        }
        dc->saveData.currentLevel = position;
        if (tweak) tweak(dc->saveData);
        if (!counter_) {
            GameObject* o = engine().scene().createObject("StepCounter");
            counter_ = o->addComponent<StepCounter>();
            engine().keepOnLoad(o);
        }
        return true;
    }

    void frame() { engine().frame(kFrame); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void runSeconds(double seconds) { engine().runFor(seconds, kFrame); }
    // Frames until the condition holds; false after `maxSeconds` of frames.
    bool runUntil(const std::function<bool()>& done, double maxSeconds = 10) {
        for (double t = 0; t <= maxSeconds; t += kFrame) {
            if (done()) return true;
            frame();
        }
        return done();
    }
    bool runUntilPlay(double maxSeconds = 5) {
        return runUntil(
            [] {
                return GameController::instance &&
                       GameController::instance->state == GameController::STATE::PLAY;
            },
            maxSeconds);
    }
    // Frames until the gameplay scene has been loaded anew (replay, next, skip).
    bool runUntilReloaded(double maxSeconds = 10) {
        const int before = sceneLoads_;
        return runUntil([&] { return sceneLoads_ > before && GameController::instance; }, maxSeconds);
    }
    // Scenes switched in so far.
    int sceneLoads() const { return sceneLoads_; }

    // Physics steps since the first startLevel (the counter is kept across scene loads).
    long steps() const { return counter_ ? counter_->steps : 0; }

    Engine& engine() { return *engine_; }
    GameController& game() { return *GameController::instance; }
    SaveData& save() { return Datacontroller::instance->saveData; }
    RecordingAudioBackend& audio() { return *audio_; }

    // Events one kit sent so far, by name.
    std::vector<KitEvent> eventsNamed(const std::string& name) const {
        std::vector<KitEvent> out;
        for (auto& e : events.events)
            if (e.event == name) out.push_back(e);
        return out;
    }
    // Clips started (own sound or one-shot) so far, in order.
    std::vector<std::string> clipsPlayed() const {
        std::vector<std::string> out;
        for (auto& e : audio_->events())
            if (e.kind != AudioEvent::Kind::Stop) out.push_back(e.clip);
        return out;
    }

    EventRecorder events;

  private:
    static std::string makeTempDir(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        return pattern;
    }
    static void writeFile(const std::string& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::string dataDir_;
    std::string resourcesDir_;
    RecordingAudioBackend* audio_ = nullptr;
    std::unique_ptr<Engine> engine_;
    Ref<StepCounter> counter_;
    bool seeded_ = false;
    int sceneLoads_ = 0;
};

}  // namespace ink::gametest
