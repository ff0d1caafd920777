/*
 * Plays level attempts through the engine and checks what a win, a loss or a skipped level leaves
 * in the save, events, sounds and panels. A typical test puts a template in a catalogue, calls
 * startLevel with a lambda that edits the save, runs until PLAY, calls EndDrawFunc in place of a
 * finished stroke and steps on to RESULT. The order matters, because EndDrawFunc starts the
 * countdown. Positions in the catalogue count from zero, while labels and events count from one.
 * DataParam holds static values that carry over from one startLevel to the next, so tests that
 * depend on them set them first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analytics/event_controller.h"
#include "game/gameplay_fixture.h"
#include "level/protector.h"
#include "platform/core/log.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/hand_tut.h"
#include "ui/music_controller.h"
#include "ui/rating_manager.h"
#include "ui/result_panel.h"

namespace ink {
namespace {

using gametest::GameplayTest;
using gametest::levelTemplate;
using STATE = GameController::STATE;

// Adds the set-up and readings that the flow tests share. The helpers ask game() or the scene
// afresh on each call, since a replay loads the scene again and a pointer kept from before would
// belong to the old one.
class GameFlowTest : public GameplayTest {
  protected:
    // A catalogue of `count` entries, all the test's one level (template 1).
    void oneLevelEverywhere(int count, Json controller = Json::object()) {
        // Calling this again with other controller fields redefines template 1, which is how the
        // loops below give each pass its own level settings.
        addLevel(1, levelTemplate(std::move(controller)));
        // Valid positions run from 0 to count - 1. The count must not be negative, as the cast to
        // size_t would turn it into a huge size.
        useCatalogue(std::vector<int>(static_cast<size_t>(count), 1));
    }
    // A path that finds nothing reads as not shown, and so does an object that is itself active
    // under an inactive parent.
    bool shown(const char* path) {
        GameObject* o = engine().scene().find(path, true);
        return o && o->activeInHierarchy();
    }
    std::string countdownText() { return game().countTimeResult->timeText->text; }
    // A missing panel counts as not shown, so this can be polled at any point of an attempt.
    bool resultPanelShown() {
        return game().resultPanel && game().resultPanel->gameObject()->activeInHierarchy();
    }
    // Steps until the attempt has a result; -1 if none within `maxSteps`.
    long stepsToResult(long maxSteps = 1000) {
        // Counts physics steps rather than frames, so the result can be compared with the
        // countdown's length. If the state is RESULT already, no frame runs and the answer is 0.
        // The step limit turns a countdown that never ends into -1 instead of a hang.
        long from = steps();
        while (game().state != STATE::RESULT) {
            if (steps() - from > maxSteps) return -1;
            frame();
        }
        return steps() - from;
    }
};

// ZeroPrefix returns the padding alone, and the number is appended here: 7 gets "00", 10 gets "0",
// and 100 or 1234 get nothing, so a longer number is not cut.
TEST(ZeroPrefix, PadsLevelNumbersToThreeDigits) {
    struct Case {
        int level;
        const char* name;
    } cases[] = {{1, "play_level_001"},    {7, "play_level_007"},  {9, "play_level_009"},
                 {10, "play_level_010"},   {99, "play_level_099"}, {100, "play_level_100"},
                 {1234, "play_level_1234"}};
    for (auto& c : cases)
        EXPECT_EQ("play_level_" + GameController::ZeroPrefix(c.level) + std::to_string(c.level), c.name)
            << c.level;
}

TEST_F(GameFlowTest, FirstRunSendsZeroPrefixedFlowNames) {
    oneLevelEverywhere(12);
    // Position 6 is the player's level 7, hence the 007 in the names below. Session 1 marks the
    // first run; a later session sends no such flow events.
    ASSERT_TRUE(startLevel(6, [](SaveData& s) { s.session = 1; }));
    frame();
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    ASSERT_NE(stepsToResult(), -1);
    ASSERT_TRUE(runUntil([&] { return resultPanelShown(); }));

    std::vector<std::string> names;
    // Gathers the values of the parameters whatever their keys are, because this test is about the
    // names sent and not about the shape of the event.
    for (auto& e : eventsNamed("flow_first_open"))
        for (auto& [key, value] : e.params) names.push_back(value);
    EXPECT_NE(std::find(names.begin(), names.end(), "flow_play_level_007"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "flow_win_level_007"), names.end());
}

TEST_F(GameFlowTest, CountdownRunsThreeSecondsOfPhysicsAfterTheStroke) {
    oneLevelEverywhere(3);
    ASSERT_TRUE(startLevel(0));
    frame();
    EXPECT_EQ(game().state, STATE::BEGIN);
    ASSERT_TRUE(runUntilPlay());

    game().EndDrawFunc();
    // No frame has run since the stroke ended, so EndDrawFunc itself has to show the countdown and
    // write its first number.
    ASSERT_TRUE(shown("Canvas/GamePlayPanel/Countdown"));
    EXPECT_EQ(countdownText(), "3");
    std::vector<std::string> seen{countdownText()};
    long from = steps();
    // The bound of 400 steps is well past the expected 150, so a countdown that stalls fails the
    // checks below instead of looping forever.
    while (game().state == STATE::PLAY && steps() - from < 400) {
        frame();
        // The state is tested again because the frame just run may have ended the attempt, and a
        // text left after that is not part of the countdown. Only changes are stored, so repeated
        // readings of "3" give one entry.
        if (game().state == STATE::PLAY && countdownText() != seen.back()) seen.push_back(countdownText());
        if (steps() - from == 75) game().EndDrawFunc();  // a second stroke changes nothing
    }
    // 150 steps for 3 seconds makes one step 0.02 s, the scale behind the other step counts here.
    // Had the second stroke at step 75 restarted the countdown, this would be 225.
    EXPECT_EQ(steps() - from, 150);
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(game().state, STATE::RESULT);
    EXPECT_TRUE(game().win);
    EXPECT_FALSE(shown("Canvas/GamePlayPanel/Countdown"));
}

// A stored time of 0 or -2 is raised to one second: the label starts at "1" and the result comes
// after 50 steps of 0.02 s. The level's first frame also has to log a line naming the level and
// the field.
TEST_F(GameFlowTest, CountdownBelowOneSecondStillEndsTheAttempt) {
    for (int seconds : {0, -2}) {
        SCOPED_TRACE(seconds);
        oneLevelEverywhere(3, {{"timeCountResult", seconds}});
        ASSERT_TRUE(startLevel(0));
        log::setEnabled(true);
        log::clearCaptured();
        log::setCapture(true);
        // Capture covers just this frame, so the line has to come from the start of the level. No
        // ASSERT stands between switching the log on and off, so a failed check cannot leave it on
        // for later tests.
        frame();
        log::setCapture(false);
        log::setEnabled(false);
        const auto& lines = log::captured();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("Level/Level1: timeCountResult") != std::string::npos;
        }));
        ASSERT_TRUE(runUntilPlay());
        game().EndDrawFunc();
        EXPECT_EQ(countdownText(), "1");
        EXPECT_EQ(stepsToResult(), 50);
    }
}

TEST_F(GameFlowTest, AnIntroHoldsTheLevelPastTheOpeningAnimation) {
    Json intro = {{"name", "Intro"},
                  {"components", Json::array({{{"type", "SkeletonAnimation"},
                                               {"skeleton", "Skeletons/IntroCloud"},
                                               {"animation", "intro"},
                                               {"loop", false}},
                                              {{"type", "AnimBegin"}, {"sa", gametest::refTo("Intro")}}})}};
    // The same object serves twice: the controller's animBegin points at it, and its AnimBegin
    // component points at its own skeleton through sa. The animation must not loop, since the
    // level waits for its end.
    addLevel(1, levelTemplate({{"animBegin", gametest::refTo("Intro")}}, Json::array({intro})));
    useCatalogue({1});
    ASSERT_TRUE(startLevel(0));
    runSeconds(1);  // the panel has opened; the 1.6 s intro still plays
    EXPECT_EQ(game().state, STATE::BEGIN);
    // One second has passed, so about 0.6 s of the intro is left, and the level has to become
    // playable within the limit given here.
    EXPECT_TRUE(runUntilPlay(2));
}

// Each case ends the stroke, runs 60 steps, shows a panel until step 100, hides it and runs to the
// result. A blocking panel adds its 40 steps to the countdown, 150 + 40 = 190; the result panel
// adds none.
TEST_F(GameFlowTest, BlockingPanelsFreezeTheCountdown) {
    auto sceneObject = [this](const char* path) {
        // Looks the object up at each call, not when the table is built. The scene is loaded again
        // between cases, so a pointer taken once would be stale by the second case.
        return [this, path](bool show) { engine().scene().find(path, true)->setActive(show); };
    };
    struct Case {
        const char* what;
        std::function<void(bool)> show;
        bool blocks;
    } cases[] = {
        {"tutorial overlay", sceneObject("Canvas/HintPanel"), true},
        {"loading panel", sceneObject("Canvas/LoadingPanel"), true},
        {"level number panel", sceneObject("Canvas/NhapLevelPanel"), true},
        {"help pop-up",
         [this](bool show) {
             if (show)
                 game().ShowHelpPanel();
             else
                 game().helpPanel->CloseMe();
         },
         true},
        {"result panel", sceneObject("Canvas/ResultPanel"), false},
    };
    oneLevelEverywhere(3);
    bool first = true;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case starts the level and later ones replay it. The comma expression drops the
        // result of ReplayFunc and checks that of runUntilReloaded.
        ASSERT_TRUE(first ? startLevel(0) : (game().ReplayFunc(), runUntilReloaded()));
        first = false;
        ASSERT_TRUE(runUntilPlay());
        game().EndDrawFunc();
        long start = steps();
        while (steps() - start < 60) frame();
        // By now 1.2 s of the 3 s have run. The text is read after the panel opens and compared 40
        // steps later; without a block the label would have moved on by then, so only blocking
        // cases compare it.
        c.show(true);
        std::string frozen = countdownText();
        while (steps() - start < 100) frame();
        EXPECT_EQ(game().state, STATE::PLAY);
        if (c.blocks) {
            EXPECT_EQ(countdownText(), frozen);
        }
        c.show(false);
        while (game().state == STATE::PLAY && steps() - start < 400) frame();
        EXPECT_EQ(steps() - start, c.blocks ? 190 : 150);
    }
}

// ENDTIMEKILL means that the end of the countdown is a loss, ENDTIMEWIN that it is a win. The type
// in force when the time runs out decides, not the one the level was loaded with.
TEST_F(GameFlowTest, GoalReachedDuringTheCountdownDecidesItsEnd) {
    struct Case {
        const char* stored;
        bool goalReached;
        bool win;
    } cases[] = {{"ENDTIMEKILL", true, true}, {"ENDTIMEKILL", false, false}, {"ENDTIMEWIN", false, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + (c.goalReached ? " goal" : " no goal"));
        oneLevelEverywhere(3, {{"typeTime", c.stored}});
        ASSERT_TRUE(startLevel(0));
        ASSERT_TRUE(runUntilPlay());
        game().EndDrawFunc();
        frames(30);
        // Stands in for a goal reached during play by switching the type 30 frames into the
        // countdown. The attempt does not end here; the countdown still runs out.
        if (c.goalReached) game().levelController->typeTime = LevelController::TYPETIME::ENDTIMEWIN;
        ASSERT_NE(stepsToResult(), -1);
        EXPECT_EQ(game().win, c.win);
    }
}

TEST_F(GameFlowTest, SpecialLevelLocksDrawingAndWinsAtTheEnd) {
    // ENDTIMEKILL alone would lose at the end of the time, so the win checked below can only come
    // from specialLevel.
    oneLevelEverywhere(3, {{"typeTime", "ENDTIMEKILL"}, {"specialLevel", 1}});
    ASSERT_TRUE(startLevel(0));
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    EXPECT_TRUE(game().lockDrawBecauseSpecialLevel);
    ASSERT_NE(stepsToResult(), -1);
    EXPECT_TRUE(game().win);
}

// A win raises hightestLevel by one only when the level played equals it: 3 with 3 gives 4, while
// 1 with 3 leaves 3. On the last of five levels it becomes 5, one past the last position, which
// stands for a finished catalogue. Winning position 0, 1 or 2 sets tut1, tut2 or tut3 and leaves
// the other two flags as they were.
TEST_F(GameFlowTest, WinUnlocksOnlyAtTheFrontierAndMarksTutorials) {
    struct Case {
        const char* what;
        int current, highest;
        bool tut1, tut2, tut3;
        int highestAfter;
        bool tut1After, tut2After, tut3After;
    } cases[] = {
        {"frontier", 3, 3, true, true, true, 4, true, true, true},
        {"replayed earlier level", 1, 3, true, true, true, 3, true, true, true},
        {"last level at the frontier", 4, 4, true, true, true, 5, true, true, true},
        {"every level won already", 4, 5, true, true, true, 5, true, true, true},
        {"first tutorial", 0, 0, false, false, false, 1, true, false, false},
        {"second tutorial, first not won", 1, 1, false, false, false, 2, false, true, false},
        {"third tutorial", 2, 2, false, false, false, 3, false, false, true},
    };
    oneLevelEverywhere(5);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a streak of two losses, so the zero checked after the win shows that a win
        // clears it.
        DataParam::countLoseLevel = 2;
        ASSERT_TRUE(startLevel(c.current, [&](SaveData& s) {
            s.hightestLevel = c.highest;
            s.tut1 = c.tut1, s.tut2 = c.tut2, s.tut3 = c.tut3;
        }));
        ASSERT_TRUE(runUntilPlay());
        // Without this the overlay would hold the countdown, and stepsToResult would come back
        // with -1.
        if (game().hintPanel->activeSelf()) game().BtnHint();  // the third tutorial waits for it
        game().EndDrawFunc();
        ASSERT_NE(stepsToResult(), -1);
        ASSERT_TRUE(game().win);
        EXPECT_EQ(save().hightestLevel, c.highestAfter);
        EXPECT_EQ(save().tut1, c.tut1After);
        EXPECT_EQ(save().tut2, c.tut2After);
        EXPECT_EQ(save().tut3, c.tut3After);
        EXPECT_EQ(DataParam::countLoseLevel, 0);
        EXPECT_TRUE(game().levelController->winObj->activeSelf());
    }
}

// A stored record from elsewhere (another catalogue, a broken save) may point anywhere.
TEST_F(GameFlowTest, StoredLevelsOutOfRangeStartTheFirstLevelAndStillUnlock) {
    struct Case {
        const char* what;
        int current, highest;
        int highestAfterWin;
    } cases[] = {
        {"both below the catalogue", -5, -3, 1},
        {"lowest numbers", INT_MIN, INT_MIN, 1},
        {"current beyond, highest beyond", 40, 50, 50},
        {"highest at the largest number", INT_MAX, INT_MAX, INT_MAX},
    };
    oneLevelEverywhere(3);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda has the last word on the save, so these values replace the position 0 passed
        // to startLevel.
        ASSERT_TRUE(startLevel(0, [&](SaveData& s) {
            s.currentLevel = c.current;
            s.hightestLevel = c.highest;
        }));
        ASSERT_TRUE(runUntilPlay());
        EXPECT_EQ(save().currentLevel, 0);
        game().EndDrawFunc();
        ASSERT_NE(stepsToResult(), -1);
        ASSERT_TRUE(game().win);
        EXPECT_EQ(save().hightestLevel, c.highestAfterWin);
    }
}

TEST_F(GameFlowTest, WinOpensTheResultPanelAfterTheClosingAnimation) {
    oneLevelEverywhere(3, {{"indexSoundFinishToWin", 0}});
    ASSERT_TRUE(startLevel(1));
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    ASSERT_NE(stepsToResult(), -1);
    double resultAt = engine().time.time;
    EXPECT_FALSE(resultPanelShown());
    ASSERT_TRUE(runUntil([&] { return resultPanelShown(); }, 5));
    // 0.3 s closing animation, then 0.8 s.
    EXPECT_NEAR(engine().time.time - resultAt, 1.1, 2.5 * kFrame);
    EXPECT_EQ(game().resultPanel->iqText->text->text, "IQ: 200");
    auto clips = clipsPlayed();
    EXPECT_TRUE(std::any_of(clips.begin(), clips.end(), [](auto& c) {
        return c.starts_with("Audio/popup_win");
    })) << "no win pop-up sound";
    EXPECT_FALSE(game().resultPanel->btnSkip->activeSelf());
    EXPECT_TRUE(game().resultPanel->btnNext->activeSelf());
    auto wins = eventsNamed(DataParam::createLevel.version + "_win_level_event");
    ASSERT_EQ(wins.size(), 1u);
    // Position 1 is reported as level 2, with the padding from ZeroFill in front of it, so the
    // parameter reads win_level_002.
    EXPECT_EQ(wins[0].params,
              (EventParams{{"win_level_para", "win_level_" + EventController::ZeroFill(2) + "2"}}));
    // The scene stays: a win waits for the player's next step.
    runSeconds(2);
    EXPECT_EQ(game().state, STATE::RESULT);
}

TEST_F(GameFlowTest, LossDropsIqCountsAndReplaysTheSameLevel) {
    oneLevelEverywhere(4, {{"typeTime", "ENDTIMEKILL"}});
    ASSERT_TRUE(startLevel(2, [](SaveData& s) { s.hightestLevel = 2; }));
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    ASSERT_NE(stepsToResult(), -1);
    EXPECT_FALSE(game().win);
    EXPECT_TRUE(game().levelController->loseObj->activeSelf());
    EXPECT_EQ(DataParam::countLoseLevel, 1);
    int iq = DataParam::IQ;
    // The figure stands at 200 before the loss, so a drop of 10 to 49 leaves between 151 and 190.
    EXPECT_GE(200 - iq, 10);
    EXPECT_LE(200 - iq, 49);

    ASSERT_TRUE(runUntilReloaded(5));
    EXPECT_EQ(save().currentLevel, 2);
    // A loss at the frontier must not unlock anything, although current and highest level are
    // equal here.
    EXPECT_EQ(save().hightestLevel, 2);
    EXPECT_EQ(DataParam::IQ, iq) << "a replay keeps the IQ figure";
    EXPECT_EQ(game().state, STATE::BEGIN);
    EXPECT_FALSE(resultPanelShown());
}

TEST_F(GameFlowTest, LossJingleFollowsWhetherTheDrawnBodyStruck) {
    struct Case {
        bool emoji;
        const char* jingle;
    } cases[] = {{false, "Audio/jingle_lose"}, {true, "Audio/jingle_lose_hazard"}};
    oneLevelEverywhere(3, {{"indexSoundFinishToLose", 0}, {"indexSoundFinishToLose2", 1}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.jingle);
        ASSERT_TRUE(startLevel(0));
        ASSERT_TRUE(runUntilPlay());
        game().EndDrawFunc();
        DataParam::playSoundEmojiForLose = c.emoji;  // as a protector struck by the stroke sets it
        // The list of clips grows over the whole test, so only those added after this point are
        // searched. Otherwise the jingle of the first case could satisfy the second.
        size_t before = clipsPlayed().size();
        game().LoseFunc(c.emoji);
        auto clips = clipsPlayed();
        std::vector<std::string> now(clips.begin() + static_cast<long>(before), clips.end());
        EXPECT_NE(std::find(now.begin(), now.end(), c.jingle), now.end());
        EXPECT_NE(std::find(now.begin(), now.end(), "Audio/effect_lose"), now.end());
    }
}

// Calls LoseFunc directly 200 times without running the countdown. Even at the smallest drop that
// takes off 2000 points, so the figure must end far below zero. More than 10 distinct drops out of
// 40 possible ones shows that the amount varies.
TEST_F(GameFlowTest, IqDropsByTenToFortyNineWithoutALowerBound) {
    oneLevelEverywhere(3);
    ASSERT_TRUE(startLevel(0));
    ASSERT_TRUE(runUntilPlay());
    std::set<int> drops;
    for (int i = 0; i < 200; ++i) {
        int before = DataParam::IQ;
        game().LoseFunc(false);
        int drop = before - DataParam::IQ;
        ASSERT_GE(drop, 10);
        ASSERT_LE(drop, 49);
        drops.insert(drop);
    }
    EXPECT_LT(DataParam::IQ, 0);
    EXPECT_GT(drops.size(), 10u);
}

// The first two tutorials lock the hint button with the other command buttons, the third leaves
// the hint alone usable, and after them all are open. The hand appears at three losses in a row,
// and showing it sets showHintHand in the save.
TEST_F(GameFlowTest, CommandButtonsFollowTheTutorialSituation) {
    struct Case {
        const char* what;
        int level;
        bool tut1, tut2, tut3;
        int losses;
        bool othersInteractable, hintInteractable, hintHand;
    } cases[] = {
        {"first tutorial", 0, false, false, false, 0, false, false, false},
        {"second tutorial", 1, true, false, false, 0, false, false, false},
        {"third tutorial", 2, true, true, false, 0, false, true, false},
        {"after the tutorials", 3, true, true, true, 0, true, true, false},
        {"three losses in a row", 3, true, true, true, 3, true, true, true},
    };
    oneLevelEverywhere(5);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataParam::countLoseLevel = c.losses;
        ASSERT_TRUE(startLevel(c.level, [&](SaveData& s) {
            s.tut1 = c.tut1, s.tut2 = c.tut2, s.tut3 = c.tut3;
            // Cleared for each case, so the flag checked afterwards was set by this start and not
            // by an earlier one.
            s.showHintHand = false;
        }));
        frame();
        for (auto* b : {&game().btnReset, &game().btnSelectLevel, &game().btnHome, &game().btnSkip})
            EXPECT_EQ((*b)->interactable, c.othersInteractable) << (*b)->gameObject()->name;
        EXPECT_EQ(game().btnHint->interactable, c.hintInteractable);
        EXPECT_EQ(game().hintHand->activeSelf(), c.hintHand);
        EXPECT_EQ(save().showHintHand, c.hintHand);
    }
    // Once per install: the next three-loss streak shows no hand.
    ASSERT_TRUE(startLevel(3));
    frame();
    EXPECT_FALSE(game().hintHand->activeSelf());
}

TEST_F(GameFlowTest, TutorialHintsShowWhenTheLevelBecomesDrawable) {
    oneLevelEverywhere(5);
    ASSERT_TRUE(startLevel(0, [](SaveData& s) { s.tut1 = s.tut2 = s.tut3 = false; }));
    ASSERT_TRUE(runUntilPlay());
    EXPECT_TRUE(game().handTut->gameObject()->activeSelf());
    EXPECT_TRUE(game().levelController->allHint->activeSelf());
    // Ending the stroke has to hide both hints at once, as no frame runs before the checks.
    game().EndDrawFunc();
    EXPECT_FALSE(game().handTut->gameObject()->activeSelf());
    EXPECT_FALSE(game().levelController->allHint->activeSelf());

    // The third tutorial dims the screen around the hint button; that overlay holds the game.
    ASSERT_TRUE(startLevel(2, [](SaveData& s) { s.tut1 = s.tut2 = true, s.tut3 = false; }));
    ASSERT_TRUE(runUntilPlay());
    EXPECT_TRUE(game().hintPanel->activeSelf());
    EXPECT_TRUE(game().CheckPanelActive());
    // The button's parent serves as the reference for the mask. Both centres are taken in canvas
    // space, because the two objects sit under different parents and their local positions cannot
    // be compared.
    auto* slot = game().btnHint->gameObject()->parent()->getComponent<RectTransform>();
    auto* mask = game().maskBtn->getComponent<RectTransform>();
    EXPECT_NEAR(distance(mask->canvasRect().center(), slot->canvasRect().center()), 0, 0.5f);
}

// With the setting on, each listed image and label must have the colour colorAn; with it off, none
// may have it. The lists must not be empty, or the loops would pass without checking anything.
TEST_F(GameFlowTest, HiddenInterfaceAppliesToEveryListedGraphicAndOtherwiseKeepsTheirColours) {
    oneLevelEverywhere(3);
    for (bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        Settings::set("Datacontroller.anUI", hidden);
        ASSERT_TRUE(startLevel(0));
        frame();
        ASSERT_FALSE(game().imageAn.empty());
        ASSERT_FALSE(game().textAn.empty());
        for (auto& g : game().imageAn)
            EXPECT_EQ(g->color() == game().colorAn, hidden) << g->gameObject()->name;
        for (auto& g : game().textAn)
            EXPECT_EQ(g->color() == game().colorAn, hidden) << g->gameObject()->name;
        Color white{1, 1, 1, 1};
        if (!hidden) {
            EXPECT_FALSE(game().textAn.front()->color() == white) << "authored label colour lost";
        }
        // Removes the controller at once, so that the instance from this pass, with the setting it
        // ran under, does not carry over into the next one or into later tests.
        Datacontroller::instance->gameObject()->scene()->destroyImmediate(
            Datacontroller::instance->gameObject());
    }
}

// Position 5 is the sixth level. The rated flag is saved as soon as the offer appears, whatever
// the player answers, and that is what makes it a single offer.
TEST_F(GameFlowTest, RatingIsOfferedOnceWhenTheSixthLevelStarts) {
    oneLevelEverywhere(8);
    ASSERT_TRUE(startLevel(5, [](SaveData& s) { s.rated = false; }));
    frame();
    EXPECT_TRUE(save().rated);
    ASSERT_TRUE(game().ratePanel);
    EXPECT_TRUE(game().ratePanel->gameObject()->activeSelf());
}

// Starting at position 1, the game passes over 77 and then 2, and lands on position 3. Each skip
// counts as a win: a highest level of 1 goes to 2 and then 3, while 3 stays, since neither skipped
// position is the frontier.
TEST_F(GameFlowTest, UnusableTemplatesArePassedOverAsIfWon) {
    struct Case {
        const char* what;
        int highest;
        int highestAfter;
    } cases[] = {{"at the frontier", 1, 3}, {"below the frontier", 3, 3}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        addLevel(1, levelTemplate());
        addBrokenLevel(2, "{ not json");
        useCatalogue({1, 77, 2, 1});  // 77 is missing
        ASSERT_TRUE(startLevel(1, [&](SaveData& s) { s.hightestLevel = c.highest; }));
        frame();  // missing 77: skipped, reload at once
        // The instance is tested before its level because the scene is being loaded again, and
        // there may be no controller at that moment.
        ASSERT_TRUE(runUntil(
            [&] { return GameController::instance && GameController::instance->levelController; }, 1));
        EXPECT_EQ(save().currentLevel, 3) << "the broken template 2 is passed over too";
        EXPECT_EQ(save().hightestLevel, c.highestAfter);
    }
}

// With nothing to load, the game has to settle in BEGIN with a controller but no level, instead of
// moving on to PLAY.
TEST_F(GameFlowTest, ACatalogueOfOnlyUnusableTemplatesStopsSkipping) {
    addBrokenLevel(2, "[]");
    useCatalogue({2, 77});
    ASSERT_TRUE(startLevel(0));
    runSeconds(1);
    ASSERT_NE(GameController::instance, nullptr);
    EXPECT_FALSE(game().levelController);
    EXPECT_EQ(game().state, STATE::BEGIN);
}

TEST_F(GameFlowTest, VibrationFollowsTheSwitch) {
    oneLevelEverywhere(3);
    for (bool off : {false, true}) {
        SCOPED_TRACE(off ? "off" : "on");
        ASSERT_TRUE(startLevel(0, [&](SaveData& s) { s.offvibra = off; }));
        frame();
        // Clears pulses counted earlier, so the figure below belongs to this one call to Vibrate.
        Haptics::resetPulseCount();
        game().Vibrate();
        EXPECT_EQ(Haptics::pulseCount(), off ? 0 : 1);
    }
}

TEST_F(GameFlowTest, WinJinglePlaysOncePerAttempt) {
    oneLevelEverywhere(3, {{"indexSoundFinishToWin", 0}});
    auto winJingles = [&] {
        auto clips = clipsPlayed();
        return std::count(clips.begin(), clips.end(), "Audio/jingle_win");
    };
    ASSERT_TRUE(startLevel(0));
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    frames(20);
    // A goal reached early plays the level's jingle; the win at the end does not repeat it.
    MusicController::instance->PlaySoundFinishToWin(true, 0);
    ASSERT_NE(stepsToResult(), -1);
    EXPECT_EQ(winJingles(), 1);

    game().ReplayFunc();
    ASSERT_TRUE(runUntilReloaded());
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    ASSERT_NE(stepsToResult(), -1);
    // The count covers both attempts: one jingle from the first and one from the second. A mark
    // that outlived the replay would leave it at 1.
    EXPECT_EQ(winJingles(), 2) << "the next attempt has its own jingle";
}

// Level numbers go out as the player counts them, by exact name and parameter; the
// first level of the run is reported like every later one.
TEST_F(GameFlowTest, LevelStartAndLossAreReportedWithThePlayersNumber) {
    struct Case {
        const char* what;
        int position;
        int session;
        const char* number;
        bool sampled;  // ab_play_level_ is sent for a few level numbers only
    } cases[] = {
        {"first level start of the run", 4, 1, "005", true},
        {"first position", 0, 2, "001", false},
        {"two digits", 9, 1, "010", false},
    };
    oneLevelEverywhere(12, {{"typeTime", "ENDTIMEKILL"}});
    const std::string version = DataParam::createLevel.version;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly one event of a name, so those of the previous case have to go
        // first.
        events.events.clear();
        ASSERT_TRUE(startLevel(c.position, [&](SaveData& s) { s.session = c.session; }));
        frame();
        const std::string n = c.number;
        auto plays = eventsNamed(version + "_play_level_event");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_EQ(plays[0].kit, "analytics");
        EXPECT_EQ(plays[0].params, (EventParams{{"play_level_para", "play_level_" + n}}));
        EXPECT_EQ(eventsNamed("ab_play_level_" + n).size(), c.sampled ? 1u : 0u);

        ASSERT_TRUE(runUntilPlay());
        game().EndDrawFunc();
        ASSERT_NE(stepsToResult(), -1);
        ASSERT_FALSE(game().win);
        auto losses = eventsNamed(version + "_lose_level_event");
        ASSERT_EQ(losses.size(), 1u);
        EXPECT_EQ(losses[0].params, (EventParams{{"lose_level_para", "lose_level_" + n}}));

        std::vector<EventParams> flows;
        for (auto& e : eventsNamed("flow_first_open")) flows.push_back(e.params);
        // Stays empty for any session other than 1, so the comparison also proves that later runs
        // send no flow events. In a first run the order counts too: the start comes before the
        // loss.
        std::vector<EventParams> expectedFlows;
        if (c.session == 1)
            expectedFlows = {{{"flow_first_open_para", "flow_play_level_" + n}},
                             {{"flow_first_open_para", "flow_lose_level_" + n}}};
        EXPECT_EQ(flows, expectedFlows) << "first-run flow of the start and the loss";
        // Lets the automatic replay after the loss happen inside this case, so that it is not
        // still pending when the next one starts.
        ASSERT_TRUE(runUntilReloaded());
    }
}

// Position 11 is the last of the twelve and reads "Level 12". The stored desText "4" is not shown
// as it stands but selects the sentence expected on the label.
TEST_F(GameFlowTest, LevelLabelCountsFromOneAndTheTaskShowsOnlyWhenTheLevelHasOne) {
    struct Case {
        const char* what;
        const char* desText;
        int position;
        const char* label;
        bool taskShown;
        const char* task;
    } cases[] = {
        {"with a task", "4", 11, "Level 12", true, "Bring the two inklings together!"},
        {"without a task", "", 0, "Level 1", false, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        oneLevelEverywhere(12, {{"desText", c.desText}});
        ASSERT_TRUE(startLevel(c.position));
        frame();
        EXPECT_EQ(game().levelText->text->text, c.label);
        EXPECT_EQ(game().desText->gameObject()->activeSelf(), c.taskShown);
        if (c.task) {
            EXPECT_EQ(game().desText->text->text, c.task);
        }
    }
}

// A loss shows its effect with the result; a win keeps its effect for the result panel.
TEST_F(GameFlowTest, EachOutcomeShowsItsOwnEffectAtItsMoment) {
    Json effects = Json::array({{{"name", "EffectWin"}}, {{"name", "EffectLose"}}});
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "loss");
        addLevel(1, levelTemplate({{"typeTime", win ? "ENDTIMEWIN" : "ENDTIMEKILL"},
                                   {"effectWin", gametest::refTo("EffectWin")},
                                   {"effectLose", gametest::refTo("EffectLose")}},
                                  effects));
        useCatalogue({1, 1});
        ASSERT_TRUE(startLevel(0));
        ASSERT_TRUE(runUntilPlay());
        // Holds until the scene is loaded again. The win branch may go on using it because a win
        // stays in the scene; the loss branch reloads only after its last use.
        LevelController& level = *game().levelController;
        EXPECT_FALSE(level.effectWin->activeSelf());
        EXPECT_FALSE(level.effectLose->activeSelf());
        game().EndDrawFunc();
        ASSERT_NE(stepsToResult(), -1);
        ASSERT_EQ(game().win, win);
        EXPECT_EQ(level.effectLose->activeSelf(), !win);
        EXPECT_FALSE(level.effectWin->activeSelf()) << "a win shows it with the panel, not before";
        if (win) {
            ASSERT_TRUE(runUntil([&] { return resultPanelShown(); }));
            EXPECT_TRUE(level.effectWin->activeSelf());
            EXPECT_FALSE(level.effectLose->activeSelf());
        } else {
            ASSERT_TRUE(runUntilReloaded());
        }
    }
}

// After a loss the level comes back by itself: the 0.3 s closing, then 0.8 s.
TEST_F(GameFlowTest, TheAutomaticReplayWaitsForTheClosingAndThenEightTenths) {
    oneLevelEverywhere(3, {{"typeTime", "ENDTIMEKILL"}});
    ASSERT_TRUE(startLevel(1));
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();
    ASSERT_NE(stepsToResult(), -1);
    const double lostAt = engine().time.time;
    const int loadsBefore = sceneLoads();
    // Stops two frames short of the 1.1 s, where no load may have happened yet. Together with the
    // check after the reload this bounds the wait from both sides.
    ASSERT_TRUE(runUntil([&] { return engine().time.time - lostAt >= 1.1 - 2 * kFrame; }));
    EXPECT_EQ(sceneLoads(), loadsBefore) << "replayed before the wait was over";
    ASSERT_TRUE(runUntilReloaded(2));
    EXPECT_NEAR(engine().time.time - lostAt, 1.1, 4 * kFrame);
    EXPECT_EQ(save().currentLevel, 1);
}

// The loss marks the inkling that fell on the spikes, not the one waiting across them.
TEST_F(GameFlowTest, LevelFourMarksTheInklingThatWasLost) {
    DataParam::LoadInfoLevel();
    ASSERT_TRUE(startLevel(3));
    ASSERT_TRUE(runUntilPlay());
    game().EndDrawFunc();  // no bridge: the walker heads into the trench
    // The limit is raised to 1500 steps, 30 s at 0.02 s each, because this attempt may take longer
    // than the made-up levels.
    ASSERT_NE(stepsToResult(1500), -1);
    ASSERT_FALSE(game().win);
    // Two frames let the mark take its place and are still far from the automatic replay, which
    // would replace these objects.
    frames(2);
    LevelController& level = *game().levelController;
    GameObject* cross = level.loseObj->child(0);
    ASSERT_TRUE(cross && cross->activeInHierarchy());
    const Vec3 walker = level.protectors.front()->gameObject()->position();
    const Vec3 safe = level.gameObject()->find("AllObject/CouplePartner")->position();
    const Vec3 mark = cross->position();
    // The cross has to be within 0.3 of the walker sideways, above it, and more than 1.0 from the
    // partner, so a mark placed between the two would fail.
    EXPECT_NEAR(mark.x, walker.x, 0.3f) << "the cross is not over the lost inkling";
    EXPECT_GT(mark.y, walker.y);
    EXPECT_GT(std::fabs(mark.x - safe.x), 1.0f) << "the cross sits on the safe inkling";
}

}  // namespace
}  // namespace ink
