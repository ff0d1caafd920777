/*
 * Checks what the gameplay buttons do to the save, the run's counters, the panels, the reported
 * events and the next scene. CommandsTest calls the controller directly in a small hand-built
 * scene, with the controller disabled, so a result depends on the command and the fields a test
 * has set. CommandsInSceneTest runs the real gameplay scene, where frames, touches, the countdown
 * and reloads take part. Both work on static state such as DataParam and the reachability
 * override, so tests set the values they compare before a command and lift their overrides
 * afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "analytics/event_controller.h"
#include "build_paths.h"
#include "data/data_param.h"
#include "data/datacontroller.h"
#include "game/game_components.h"
#include "game/game_controller.h"
#include "game/gameplay_fixture.h"
#include "game/menu_controller.h"
#include "level/level_controller.h"
#include "platform/animation/skeleton_animation.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/analytics_kit.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "ui/hand_tut.h"
#include "ui/result_panel.h"

namespace ink {
namespace {

using STATE = GameController::STATE;

// A game controller in the middle of an attempt at one of three levels, with the
// scene objects the commands touch; it never starts, so no level is loaded.
class CommandsTest : public ::testing::Test {
  protected:
    // Owns the scene that the raw pointers below point into. The test framework builds a new
    // fixture for each test, so none of them is carried over.
    Engine engine;
    std::filesystem::path dir;
    // The analytics kit is given this member's address, so it has to be detached before the
    // fixture is destroyed.
    EventRecorder recorder;
    Datacontroller* data = nullptr;
    GameController* game = nullptr;
    LevelController* level = nullptr;
    HandTut* hand = nullptr;
    GameObject *loading = nullptr, *hintPanel = nullptr, *hintHand = nullptr, *allHint = nullptr;

    void SetUp() override {
        ASSERT_TRUE(bootGameTypes(INKGUARD_RESOURCES_DIR));
        // Named after the process, so parallel runs do not share a save. The folder is emptied
        // first in case an earlier process with the same id left one behind.
        dir = std::filesystem::temp_directory_path() / ("inkguard-commands-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        // Set before the Datacontroller is created, so that the test's data goes to the temporary
        // folder.
        setDataFolder(dir.string());
        Device::setReachabilityOverride(true);
        EventController::morvantaInitDone = true;
        analyticsKit().setRecorder(&recorder);
        DataParam::ResetForNewRun();
        // Three levels, so the indices run from 0 to 2 and a highest level of 3 means that
        // everything is won.
        DataParam::createLevel.info = {{1, 1}, {2, 2}, {3, 3}};
        MenuController::showSelectLevel = false;

        Scene& s = engine.scene();
        data = s.createObject("Datacontroller")->addComponent<Datacontroller>();
        GameObject* canvas = s.createObject("Canvas");
        loading = s.createObject("LoadingPanel", canvas);
        hintPanel = s.createObject("HintPanel", canvas);
        hintHand = s.createObject("HintHand", canvas);
        s.createObject("Bar", canvas);  // a sibling the loading panel must come in front of
        GameObject* levelObject = s.createObject("Level1");
        level = levelObject->addComponent<LevelController>();
        allHint = s.createObject("AllHint", levelObject);
        level->allHint = allHint;
        hand = s.createObject("HandTut")->addComponent<HandTut>();
        // All start hidden, so one found active later was shown by a command or by the test
        // itself.
        for (GameObject* o : {loading, hintPanel, hintHand, allHint, hand->gameObject()}) o->setActive(false);

        game = s.createObject("GameController")->addComponent<GameController>();
        game->setEnabled(false);  // commands only: no level load, no frame work
        game->levelController = level;
        game->loadingPanel = loading;
        game->hintPanel = hintPanel;
        game->hintHand = hintHand;
        game->handTut = hand;
        game->parentPopUp = canvas;
        // The usual state for the commands; tests about the result or the opening set their own.
        game->state = STATE::PLAY;
        // Forgets whatever the set-up itself reported, so the lists the tests compare hold the
        // command's events alone.
        recorder.events.clear();
    }

    void TearDown() override {
        // Detached first, while the recorder still exists.
        analyticsKit().setRecorder(nullptr);
        EventController::morvantaInitDone = false;
        Device::setReachabilityOverride(std::nullopt);
        // The default folder is back in use before the temporary one is deleted, so nothing is
        // pointed at a folder that is gone.
        setDataFolder(defaultDataDir());
        std::filesystem::remove_all(dir);
    }

    SaveData& save() { return data->saveData; }

    // Flattens the parameter values of the game_play events into one list and drops the keys. A
    // press of replay shows up as "replaylevel_click", and an empty list means that no button was
    // reported.
    std::vector<std::string> buttonEvents() const {
        std::vector<std::string> out;
        for (const auto& e : recorder.events)
            if (e.event == "game_play")
                for (const auto& [k, v] : e.params) out.push_back(v);
        return out;
    }

    // The scene a command asked for, switched in at the end of a frame.
    std::string sceneAfterAFrame() {
        // A scene change takes effect during a frame, so one is run before the name is read. If no
        // command asked for a scene the name stays "Empty", which the tests use as proof that
        // nothing was loaded.
        engine.frame(1.0f / 60.0f);
        return engine.scene().name();
    }
};

struct Command {
    const char* name;
    std::function<void(GameController&)> run;
    // Whether the command should run in each state with a level present; withoutLevel is the
    // answer while playing with no level controller.
    bool inBegin, inPlay, inResult, withoutLevel;
};

// None of the commands runs in BEGIN, three also run in RESULT, and SelectLvFunc alone works
// without a level. A new command needs its row here to be covered by the guard test.
const Command kCommands[] = {
    {"BtnReplay", [](GameController& g) { g.BtnReplay(); }, false, true, true, false},
    {"BtnNext", [](GameController& g) { g.BtnNext(); }, false, true, true, false},
    {"BtnHint", [](GameController& g) { g.BtnHint(); }, false, true, false, false},
    {"BtnSkip", [](GameController& g) { g.BtnSkip("skip_level"); }, false, true, false, false},
    {"SelectLvFunc", [](GameController& g) { g.SelectLvFunc(); }, false, true, true, true},
    {"BtnBackSelectLV", [](GameController& g) { g.BtnBackSelectLV(); }, false, true, false, false},
    {"BtnHome", [](GameController& g) { g.BtnHome(); }, false, true, false, false},
    {"BtnHelp", [](GameController& g) { g.BtnHelp(); }, false, true, false, false},
    {"BtnRemoveAds", [](GameController& g) { g.BtnRemoveAds(); }, false, true, false, false},
};

// A command that runs marks the touch as a button press; an ignored one changes nothing.
TEST_F(CommandsTest, EachCommandRunsOnlyWhereItsGuardsAllow) {
    struct Situation {
        const char* what;
        STATE state;
        bool loadingShown, levelPresent;
    };
    const Situation situations[] = {
        {"BEGIN", STATE::BEGIN, false, true},          {"PLAY", STATE::PLAY, false, true},
        {"RESULT", STATE::RESULT, false, true},        {"PLAY, loading panel shown", STATE::PLAY, true, true},
        {"PLAY, no level", STATE::PLAY, false, false},
    };
    for (const Command& c : kCommands) {
        for (const Situation& s : situations) {
            // The order of the tests matters: a visible loading panel blocks everything, then a
            // missing level decides, and only then the state. SelectLvFunc in PLAY without a level
            // is therefore expected to run, but not with the loading panel shown.
            bool expected = s.loadingShown            ? false
                            : !s.levelPresent         ? c.withoutLevel
                            : s.state == STATE::BEGIN ? c.inBegin
                            : s.state == STATE::PLAY  ? c.inPlay
                                                      : c.inResult;
            game->state = s.state;
            loading->setActive(s.loadingShown);
            game->levelController = s.levelPresent ? level : nullptr;
            // The previous command may have moved the level, so the save starts afresh for each
            // pair. Level 1 is the middle of three, so a step in either direction would show.
            save() = SaveData{};
            save().currentLevel = 1;
            save().hightestLevel = 1;
            // Cleared because it is the probe: a command that passes its guards sets it, and
            // reading it afterwards tells whether the command ran.
            DataParam::canNotDraw = false;
            DataParam::IQ = 150;
            recorder.events.clear();

            c.run(*game);

            const bool ran = DataParam::canNotDraw;
            EXPECT_EQ(ran, expected) << c.name << " in " << s.what;
            // Only ignored commands are examined further here, for traces they must not leave;
            // what a running command does is checked in the tests below.
            if (!ran) {
                EXPECT_TRUE(recorder.events.empty()) << c.name << " in " << s.what;
                EXPECT_EQ(DataParam::IQ, 150) << c.name << " in " << s.what;
                EXPECT_EQ(save().currentLevel, 1) << c.name << " in " << s.what;
                EXPECT_EQ(loading->activeSelf(), s.loadingShown) << c.name << " in " << s.what;
            }
        }
    }
}

TEST_F(CommandsTest, NextMovesOnAndWrapsPastTheLastLevel) {
    struct Case {
        int current, expected;
    };
    // From index 2 the next would be 3, which equals the level count, so it wraps to 0.
    for (Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}}) {
        game->state = STATE::RESULT;
        save().currentLevel = c.current;
        // Held at 1 for all three cases, so the case that starts from level 1 stands right at the
        // frontier, where an unlock by mistake would raise it to 2.
        save().hightestLevel = 1;
        DataParam::IQ = 120;
        recorder.events.clear();
        game->BtnNext();
        EXPECT_EQ(save().currentLevel, c.expected) << "from " << c.current;
        EXPECT_EQ(save().hightestLevel, 1) << "the win unlocked already; next never does";
        EXPECT_EQ(DataParam::IQ, 200);
        EXPECT_EQ(buttonEvents(), std::vector<std::string>{"nextlevel_click"});
    }
    // One frame after the three presses is enough to see that gameplay was asked for again.
    EXPECT_EQ(sceneAfterAFrame(), "GamePlay");
}

// The network decides about the move and the button event, but not about the IQ: 120 becomes 200
// while the level stays 1 and no scene is loaded.
TEST_F(CommandsTest, NextWithoutNetworkStaysAndStillResetsTheIq) {
    Device::setReachabilityOverride(false);
    game->state = STATE::RESULT;
    save().currentLevel = 1;
    DataParam::IQ = 120;
    game->BtnNext();
    EXPECT_EQ(save().currentLevel, 1);
    EXPECT_EQ(DataParam::IQ, 200);
    EXPECT_TRUE(buttonEvents().empty());
    EXPECT_EQ(sceneAfterAFrame(), "Empty");
}

TEST_F(CommandsTest, GrantedSkipUnlocksOnlyAtTheFrontierAndWraps) {
    data->anAds = true;  // grants at once
    struct Case {
        int current, highest;
        int expectedCurrent, expectedHighest;
    };
    const Case cases[] = {
        {1, 1, 2, 2},  // at the frontier: unlocks the next level
        {0, 2, 1, 2},  // an earlier level: no unlock
        {2, 2, 0, 3},  // the last level at the frontier: everything won, back to the first
        {2, 3, 0, 3},  // all won already: never above the level count
    };
    // The unlock compares the level being skipped with the highest one. From 1/1 both become 2;
    // from 0/2 only the current level moves, to 1; from 2/2 the highest becomes 3 while the
    // current level wraps to 0.
    for (const Case& c : cases) {
        game->state = STATE::PLAY;
        save() = SaveData{};
        save().currentLevel = c.current;
        save().hightestLevel = c.highest;
        // Set to values other than the expected 0 and 200, so that the resets can be seen.
        DataParam::countLoseLevel = 4;
        DataParam::IQ = 90;
        recorder.events.clear();
        game->BtnSkip("skip_level");
        EXPECT_EQ(save().currentLevel, c.expectedCurrent) << "from " << c.current << "/" << c.highest;
        EXPECT_EQ(save().hightestLevel, c.expectedHighest) << "from " << c.current << "/" << c.highest;
        // Stored counting from 1 and for the level that was left: skipping index 2 records 3,
        // although the current level is 0 by then.
        EXPECT_EQ(DataParam::levelHintOrSkip, c.current + 1);
        EXPECT_EQ(DataParam::countLoseLevel, 0);
        EXPECT_EQ(DataParam::IQ, 200);
        EXPECT_FALSE(save().tut1 || save().tut2 || save().tut3)
            << "skipping does not count as a tutorial win";
        EXPECT_TRUE(buttonEvents().empty()) << "no button event with ads switched off";
    }
    EXPECT_EQ(sceneAfterAFrame(), "GamePlay");
}

// Ads are not switched off here and no video can be shown, so online and offline must end alike:
// the level and its unlock stay as they were.
TEST_F(CommandsTest, SkipWithoutAVideoGrantsNothing) {
    for (bool online : {true, false}) {
        Device::setReachabilityOverride(online);
        save().currentLevel = 1;
        save().hightestLevel = 1;
        recorder.events.clear();
        game->BtnSkip("skip_level");
        EXPECT_EQ(save().currentLevel, 1) << (online ? "online" : "offline");
        EXPECT_EQ(save().hightestLevel, 1);
        // The press is reported even though nothing is granted. The text is the argument
        // "skip_level" followed by "level_click", hence the doubled "level".
        EXPECT_EQ(buttonEvents(), std::vector<std::string>{"skip_levellevel_click"});
    }
    EXPECT_EQ(sceneAfterAFrame(), "Empty");
}

TEST_F(CommandsTest, HintShowsThePathAndHandWhenGranted) {
    struct Case {
        const char* what;
        bool tutorialOverlay, anAds, granted;
        std::vector<std::string> events;
    };
    // The hint is granted either because the tutorial overlay is showing or because ads are
    // switched off. The latter reports no button event, while a press that fails for want of a
    // video still does.
    const Case cases[] = {
        {"third tutorial: free", true, false, true, {"hintlevel_click"}},
        {"ads switched off: at once", false, true, true, {}},
        {"no video ready", false, false, false, {"hintlevel_click"}},
    };
    for (const Case& c : cases) {
        hintPanel->setActive(c.tutorialOverlay);
        hintHand->setActive(c.tutorialOverlay);
        // The previous case may have shown the hand and the path, so both are hidden again before
        // the command.
        hand->gameObject()->setActive(false);
        allHint->setActive(false);
        data->anAds = c.anAds;
        save().currentLevel = 2;
        DataParam::countHint = 0;
        DataParam::levelHintOrSkip = 0;
        recorder.events.clear();
        game->BtnHint();
        EXPECT_EQ(hand->gameObject()->activeSelf(), c.granted) << c.what;
        EXPECT_EQ(allHint->activeSelf(), c.granted) << c.what;
        EXPECT_EQ(DataParam::countHint, c.granted ? 1 : 0) << c.what;
        // Counted from 1, so index 2 is recorded as 3; without a grant it keeps the 0 set above.
        EXPECT_EQ(DataParam::levelHintOrSkip, c.granted ? 3 : 0) << c.what;
        // Only the tutorial case had the overlay showing, so that is the one where the command has
        // to close it; in the others it must stay closed.
        EXPECT_FALSE(hintPanel->activeSelf()) << c.what;
        EXPECT_FALSE(hintHand->activeSelf()) << c.what;
        EXPECT_EQ(buttonEvents(), c.events) << c.what;
    }
}

TEST_F(CommandsTest, LeavingForTheMenuShowsTheLoadingPanelAndResetsTheIq) {
    struct Case {
        const char* what;
        std::function<void(GameController&)> run;
        bool selectLevel;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"home", [](GameController& g) { g.BtnHome(); }, false, {}},
        {"level select", [](GameController& g) { g.BtnBackSelectLV(); }, true, {"selectlevellevel_click"}},
    };
    for (const Case& c : cases) {
        loading->setActive(false);
        // Put at the back first, so the check of its position below proves that the command moved
        // it. Among the canvas's four children it goes from index 0 to 3, in front of the rest.
        loading->setAsFirstSibling();
        // Starts as the opposite of what is expected, so a command that leaves the flag untouched
        // fails.
        MenuController::showSelectLevel = !c.selectLevel;
        DataParam::IQ = 130;
        recorder.events.clear();
        c.run(*game);
        EXPECT_TRUE(loading->activeSelf()) << c.what;
        EXPECT_EQ(loading->siblingIndex(), static_cast<int>(loading->parent()->childCount()) - 1) << c.what;
        EXPECT_EQ(MenuController::showSelectLevel, c.selectLevel) << c.what;
        EXPECT_EQ(DataParam::IQ, 200) << c.what;
        EXPECT_EQ(buttonEvents(), c.events) << c.what;
    }
    // The menu scene may be absent from the resources, and the expected scene is then GamePlay.
    const bool menuShips = engine.resources.exists(std::string("scenes/") + MenuController::kSceneName);
    EXPECT_EQ(sceneAfterAFrame(), menuShips ? MenuController::kSceneName : "GamePlay");
}

// Unlike next or a granted skip, a replay leaves the IQ at 130, so what earlier attempts took off
// is carried into the new one.
TEST_F(CommandsTest, ReplayKeepsTheLoweredIq) {
    DataParam::IQ = 130;
    save().currentLevel = 1;
    game->BtnReplay();
    EXPECT_EQ(DataParam::IQ, 130);
    EXPECT_EQ(save().currentLevel, 1);
    EXPECT_EQ(buttonEvents(), std::vector<std::string>{"replaylevel_click"});
    EXPECT_EQ(sceneAfterAFrame(), "GamePlay");
}

TEST_F(CommandsTest, HelpOpensTheHelpPopUpWithItsAnimation) {
    game->BtnHelp();
    // The fixture leaves helpPanel unset, so the command has to supply the pop-up itself.
    ASSERT_TRUE(game->helpPanel);
    EXPECT_TRUE(game->helpPanel->gameObject()->activeInHierarchy());
    ASSERT_TRUE(game->helpPanel->sa);
    EXPECT_EQ(game->helpPanel->sa->currentAnimationName(), "animation");
    EXPECT_EQ(buttonEvents(), std::vector<std::string>{"btn_helplevel_click"});
    EXPECT_TRUE(game->CheckPanelActive()) << "drawing and the countdown wait while help is shown";
    game->helpPanel->CloseMe();
    EXPECT_FALSE(game->CheckPanelActive());
}

// The commands in the shipped gameplay scene on the shipped levels.
class CommandsInSceneTest : public gametest::GameplayTest {
  protected:
    // Calls the button's listeners directly, without any touch handling. The check for an empty
    // list is needed because the loop would otherwise pass without pressing anything. A failed
    // assertion here leaves this helper, not the calling test.
    void press(const Ref<Button>& button) {
        ASSERT_TRUE(button);
        ASSERT_FALSE(button->onClick.empty());
        for (const auto& call : button->onClick) EXPECT_TRUE(call.invoke());
    }
    // A finger on the button, through the interface's own touch handling.
    void tap(const Ref<Button>& button) {
        ASSERT_TRUE(button);
        auto* rect = button->getComponent<RectTransform>();
        ASSERT_TRUE(rect);
        Vec2 at = rect->screenRect().center();
        // Press and release get a frame each, so the interface sees a finger go down and later
        // lift, as it would on a device.
        engine().input.push({InputEvent::Kind::PointerDown, at});
        frame();
        engine().input.push({InputEvent::Kind::PointerUp, at});
        frame();
    }
};

TEST_F(CommandsInSceneTest, ThirdTutorialHintIsFreeAndShowsTheTravellingHand) {
    DataParam::LoadInfoLevel();
    // With tut3 unset the third level opens with its hint overlay, which is what makes this hint
    // free.
    ASSERT_TRUE(startLevel(2, [](SaveData& s) { s.tut3 = false; }));
    ASSERT_TRUE(runUntilPlay());
    ASSERT_TRUE(game().CheckPanelActive()) << "the overlay holds the game until hint is pressed";
    // A real touch and not a direct call, because the test also has to show that the finger on the
    // button does not begin a stroke.
    tap(game().btnHint);
    frames(2);
    EXPECT_FALSE(game().acitveAll) << "the finger on the button draws nothing and starts nothing";
    EXPECT_FALSE(game().hintPanel->activeSelf());
    EXPECT_FALSE(game().hintHand->activeSelf());
    EXPECT_FALSE(game().CheckPanelActive());
    EXPECT_TRUE(game().levelController->allHint->activeSelf());
    ASSERT_TRUE(game().handTut->gameObject()->activeInHierarchy());
    EXPECT_EQ(save().currentLevel, 2) << "the hint keeps the attempt";
    EXPECT_EQ(eventsNamed("game_play").size(), 1u);

    // The hand walks the level's hint path from its first point on.
    const auto& route = game().handTut->posHand;
    ASSERT_GE(route.size(), 3u);
    // Positions are copied before time passes, so they can be compared with where the hand is
    // later.
    Vec2 first = route.front()->position().xy();
    Vec2 before = game().handTut->gameObject()->position().xy();
    frames(30);
    Vec2 now = game().handTut->gameObject()->position().xy();
    // The hand must have moved since the first look and also be away from the start of its path;
    // the second check rules out a hand that has returned to the first point.
    EXPECT_GT(distance(before, now), 0.5f);
    EXPECT_GT(distance(first, now), 0.5f);
    EXPECT_GE(game().handTut->currentpoint, 1);
}

// Next from the result panel and the skip button of the screen carry on through
// the catalogue, wrapping after its last level.
TEST_F(CommandsInSceneTest, ResultNextAndScreenSkipCarryOnAndWrap) {
    addLevel(1, gametest::levelTemplate());
    // Three entries that use the same simple level, so index 2 is the last one and only the
    // wrapping is under test.
    useCatalogue({1, 1, 1});
    ASSERT_TRUE(startLevel(2, [](SaveData& s) { s.hightestLevel = 2; }));
    ASSERT_TRUE(runUntilPlay());
    // Ends the stroke without drawing one, which starts the countdown; the win and its panel then
    // have to follow within the limit of 8.
    game().EndDrawFunc();
    ASSERT_TRUE(runUntil([this] { return game().resultPanel->gameObject()->activeInHierarchy(); }, 8));
    EXPECT_TRUE(game().win);
    press(game().resultPanel->btnNext->getComponent<Button>());
    ASSERT_TRUE(runUntilReloaded());
    EXPECT_EQ(save().currentLevel, 0);
    // Winning index 2 with the highest level at 2 raises it to 3, the level count; pressing next
    // adds nothing to that.
    EXPECT_EQ(save().hightestLevel, 3) << "the win of the last level at the frontier";

    ASSERT_TRUE(runUntilPlay());
    // With ads switched off the skip is granted at once. It goes from index 0 to 1, and the
    // highest level stays 3 because index 0 lies before the frontier.
    Datacontroller::instance->anAds = true;
    press(game().btnSkip);
    ASSERT_TRUE(runUntilReloaded());
    EXPECT_EQ(save().currentLevel, 1);
    EXPECT_EQ(save().hightestLevel, 3);
}

// Pressed while playing, each command clicks once and reports its own button; home
// reports none.
TEST_F(CommandsInSceneTest, EachCommandClicksOnceAndReportsItsButton) {
    struct Case {
        const char* what;
        std::function<void(GameController&)> run;
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"replay", [](GameController& g) { g.BtnReplay(); }, {"replaylevel_click"}},
        {"next", [](GameController& g) { g.BtnNext(); }, {"nextlevel_click"}},
        {"hint", [](GameController& g) { g.BtnHint(); }, {"hintlevel_click"}},
        {"skip", [](GameController& g) { g.BtnSkip("skip_level"); }, {"skip_levellevel_click"}},
        {"level select", [](GameController& g) { g.BtnBackSelectLV(); }, {"selectlevellevel_click"}},
        {"home", [](GameController& g) { g.BtnHome(); }, {}},
        {"help", [](GameController& g) { g.BtnHelp(); }, {"btn_helplevel_click"}},
        {"remove ads", [](GameController& g) { g.BtnRemoveAds(); }, {"gameplay_removeads_clicklevel_click"}},
    };
    DataParam::LoadInfoLevel();
    // Counts the click sounds among the clips played so far. The list may hold earlier ones, so
    // the tests compare the count before and after a command.
    auto clicks = [this] {
        const auto clips = clipsPlayed();
        return std::count(clips.begin(), clips.end(), "Audio/click");
    };
    for (const Case& c : cases) {
        // Several commands leave the level or open a panel, so each case starts the level anew.
        ASSERT_TRUE(startLevel(3)) << c.what;
        ASSERT_TRUE(runUntilPlay()) << c.what;
        const auto clicksBefore = clicks();
        // Cleared after the level has started, so events from loading it are not taken for the
        // button's.
        events.events.clear();
        c.run(game());
        EXPECT_EQ(clicks(), clicksBefore + 1) << c.what;
        std::vector<std::string> reported;
        for (const auto& e : eventsNamed("game_play"))
            for (const auto& [k, v] : e.params) reported.push_back(v);
        EXPECT_EQ(reported, c.reported) << c.what;
    }
}

// Offline, the commands that need a video or the next level open the no-internet
// warning, say so in the log and leave the attempt where it is.
TEST_F(CommandsInSceneTest, OfflineHintSkipAndNextOpenTheNoInternetWarning) {
    struct Case {
        const char* what;
        std::function<void(GameController&)> run;
        GameController::STATE state;
    };
    const Case cases[] = {
        {"hint", [](GameController& g) { g.BtnHint(); }, STATE::PLAY},
        {"skip", [](GameController& g) { g.BtnSkip("skip_level"); }, STATE::PLAY},
        {"next", [](GameController& g) { g.BtnNext(); }, STATE::RESULT},
    };
    DataParam::LoadInfoLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startLevel(3));
        ASSERT_TRUE(runUntilPlay());
        // The state is assigned directly, so next can be tried as from the result without playing
        // the level to its end.
        game().state = c.state;
        // Offline only while the command runs. The override is lifted before the assertions,
        // because one that fails returns at once and would leave later tests offline.
        Device::setReachabilityOverride(false);
        log::setEnabled(true);
        // Lines caught in the previous case are dropped, so the count of exactly one warning below
        // belongs to this command.
        log::clearCaptured();
        log::setCapture(true);
        c.run(game());
        log::setCapture(false);
        log::setEnabled(false);
        Device::setReachabilityOverride(std::nullopt);
        ASSERT_TRUE(game().warningInternetPanel);
        EXPECT_TRUE(game().warningInternetPanel->gameObject()->activeInHierarchy());
        const auto& lines = log::captured();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.find("show warning internet popup") != std::string::npos;
                                }),
                  1);
        EXPECT_EQ(save().currentLevel, 3);
        EXPECT_FALSE(game().levelController->allHint->activeSelf()) << "no hint without its video";
        // Taken after the command: a scene load it had asked for would raise the count during the
        // three frames that follow.
        const int loads = sceneLoads();
        frames(3);
        EXPECT_EQ(sceneLoads(), loads) << "the level stays";
    }
}

// The stroke is finished already, so nothing hides the hint again before the next scene.
TEST_F(CommandsInSceneTest, HintDuringTheCountdownStaysUntilTheSceneChanges) {
    addLevel(1, gametest::levelTemplate());
    useCatalogue({1, 1});
    ASSERT_TRUE(startLevel(0));
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    // Lets the countdown get under way, so the hint is asked for after the stroke and before the
    // result.
    frames(10);
    Datacontroller::instance->anAds = true;
    game().BtnHint();
    // These pointers belong to the current scene and must not be used once another is loaded; the
    // loop below checks the load count before it touches them.
    GameObject* hand = game().handTut->gameObject();
    GameObject* hint = game().levelController->allHint.get();
    const int loads = sceneLoads();
    ASSERT_TRUE(runUntil([&] { return game().state == GameController::STATE::RESULT; }, 8));
    // Watches the result for up to 3 seconds and stops as soon as the scene changes. Checking at
    // each frame also catches a hint that vanishes for a moment and returns.
    for (double t = 0; t < 3 && sceneLoads() == loads; t += kFrame) {
        ASSERT_TRUE(hand->activeInHierarchy()) << "after " << t << " s of the result";
        ASSERT_TRUE(hint->activeInHierarchy()) << "after " << t << " s of the result";
        frame();
    }
}

TEST_F(CommandsInSceneTest, WatchingHelpOfflineOpensTheWarningAndClicks) {
    DataParam::LoadInfoLevel();
    ASSERT_TRUE(startLevel(3));
    ASSERT_TRUE(runUntilPlay());
    game().BtnHelp();
    ASSERT_TRUE(game().helpPanel);
    // Help is opened first and the network dropped afterwards, so the warning can only come from
    // the watch button.
    Device::setReachabilityOverride(false);
    auto clicks = [this] {
        const auto clips = clipsPlayed();
        return std::count(clips.begin(), clips.end(), "Audio/click");
    };
    // Counted after help was opened, since that press clicks too; the one click expected below is
    // the watch button's own.
    const auto clicksBefore = clicks();
    game().helpPanel->BtnWatch();
    Device::setReachabilityOverride(std::nullopt);
    ASSERT_TRUE(game().warningInternetPanel);
    EXPECT_TRUE(game().warningInternetPanel->gameObject()->activeInHierarchy());
    EXPECT_TRUE(game().helpPanel->gameObject()->activeInHierarchy()) << "help stays open beneath the warning";
    EXPECT_EQ(clicks(), clicksBefore + 1);
}

}  // namespace
}  // namespace ink
