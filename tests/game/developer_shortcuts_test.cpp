// The tester's shortcuts on the gameplay screen and the back key there.
#include "game/game_controller.h"

#include "game/loading_panel.h"
#include "game/menu_controller.h"
#include "gameplay_fixture.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "ui/hand_tut.h"

namespace ink {
namespace {

class DeveloperShortcutsTest : public gametest::GameplayTest {
  protected:
    // Six levels make 6 the highest number that can be typed and index 5 the last level.
    DeveloperShortcutsTest() { useCatalogue({1, 2, 3, 4, 5, 6}); }
    void pressKey(int key) {
        // Both events are queued before the same frame, so the press and the release are handled
        // together.
        engine().input.push({InputEvent::Kind::KeyDown, {}, key});
        engine().input.push({InputEvent::Kind::KeyUp, {}, key});
        frame();
    }
};

// Each attempt begins at index 2, which no case expects, so a shortcut that left the level alone
// would fail here.
TEST_F(DeveloperShortcutsTest, ATypedLevelNumberPlaysThatLevelAndAnythingElseTheFirst) {
    struct Case {
        const char* name;
        const char* typed;
        int level;  // 0-based, as played
    };
    // Typed numbers count from 1, so "5" plays index 4. "0" and "7" lie just outside 1 to 6, and
    // the huge one does not fit a 32-bit int; all of them fall back to index 0.
    const Case cases[] = {
        {"five", "5", 4},
        {"one", "1", 0},
        {"zero", "0", 0},
        {"negative", "-3", 0},
        {"a sign alone", "-", 0},
        {"above the count", "7", 0},
        {"huge", "99999999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startLevel(2));
        ASSERT_TRUE(runUntilPlay());
        game().BtnNhapLevel(true);
        EXPECT_TRUE(game().nhaplevelpanel->activeSelf());
        game().ipf->setText(c.typed);
        game().BtnOKInput();
        ASSERT_TRUE(runUntilReloaded());
        ASSERT_TRUE(runUntilPlay());
        EXPECT_EQ(save().currentLevel, c.level);
        EXPECT_EQ(save().hightestLevel, 0) << "nothing is unlocked";
    }
}

// The whole text has to be a number: "4x" is not read as 4, nor " 5" as 5. A leading plus with
// digits is accepted, so "+3" gives index 2.
TEST(LevelNumberInput, TextThatIsNotANumberPlaysTheFirstLevel) {
    for (const char* typed : {"abc", "4x", " 5", "+"})
        EXPECT_EQ(GameController::LevelFromInput(typed), 0) << typed;
    EXPECT_EQ(GameController::LevelFromInput("+3"), 2);
}

TEST_F(DeveloperShortcutsTest, AnEmptyLevelNumberDoesNothing) {
    ASSERT_TRUE(startLevel(2));
    ASSERT_TRUE(runUntilPlay());
    game().BtnNhapLevel(true);
    // Counted after the panel opens, so a load within the next five frames can only come from the
    // OK button.
    const int loads = sceneLoads();
    game().BtnOKInput();
    frames(5);
    EXPECT_EQ(sceneLoads(), loads);
    EXPECT_TRUE(game().nhaplevelpanel->activeSelf());
}

TEST_F(DeveloperShortcutsTest, ThreeTapsHideTheInterfaceForTheRestOfTheRunAndThreeMoreBringItBack) {
    ASSERT_TRUE(startLevel(0));
    ASSERT_TRUE(runUntilPlay());
    Image* home = game().imageAn.front().get();
    // Copied by value, because the taps change the image's colour and the reload below replaces
    // the image itself.
    const Color authored = home->color();
    game().BtnAnUI();
    game().BtnAnUI();
    EXPECT_EQ(home->color().a, authored.a) << "two taps change nothing";
    game().BtnAnUI();
    EXPECT_EQ(home->color().a, 0);

    game().ReplayFunc();
    ASSERT_TRUE(runUntilReloaded());
    ASSERT_TRUE(runUntilPlay());
    // The reload built a new scene, so the image has to be fetched again; the old pointer must not
    // be used.
    home = game().imageAn.front().get();
    EXPECT_EQ(home->color().a, 0) << "the next attempt starts hidden";
    for (int tap = 0; tap < 3; ++tap) game().BtnAnUI();
    // This image was hidden from the start of its attempt, so the authored colour has to come back
    // although it was never shown here.
    EXPECT_EQ(home->color().r, authored.r);
    EXPECT_EQ(home->color().a, authored.a);
}

TEST_F(DeveloperShortcutsTest, TheNextShortcutMovesOnWithoutUnlocking) {
    // Index 5 is the last of the six levels, so moving on has to wrap to 0.
    ASSERT_TRUE(startLevel(5));
    ASSERT_TRUE(runUntilPlay());
    game().BtnNextHack();
    ASSERT_TRUE(runUntilReloaded());
    EXPECT_EQ(save().currentLevel, 0) << "past the last level comes the first";
    EXPECT_EQ(save().hightestLevel, 0);
}

TEST_F(DeveloperShortcutsTest, TheBackKeyClosesAPopUpFirstThenGoesToTheMenu) {
    ASSERT_TRUE(startLevel(0));
    ASSERT_TRUE(runUntilPlay());
    game().BtnHelp();
    frame();
    ASSERT_TRUE(game().helpPanel->gameObject()->activeSelf());
    pressKey(keys::Escape);
    EXPECT_FALSE(game().helpPanel->gameObject()->activeSelf());
    EXPECT_FALSE(game().loadingPanel->activeSelf());
    LoadingPanel::firstTime = true;  // as after the first bar of the run
    pressKey(keys::Escape);
    EXPECT_TRUE(game().loadingPanel->activeSelf());
    EXPECT_FALSE(MenuController::showSelectLevel);
    EXPECT_TRUE(runUntil([&] { return engine().scene().name() == MenuController::kSceneName; }, 1.5));
    // The flag is static and outlives this test, so it is put back for the next one.
    LoadingPanel::firstTime = false;
}

TEST_F(DeveloperShortcutsTest, TheBackKeyRespectsATutorialThatHoldsTheHomeButton) {
    // With tut1 unset the first level runs as a tutorial, and the back key must not get round the
    // home button it holds.
    ASSERT_TRUE(startLevel(0, [](SaveData& s) { s.tut1 = false; }));
    ASSERT_TRUE(runUntilPlay());
    pressKey(keys::Escape);
    EXPECT_FALSE(game().loadingPanel->activeSelf());
}

}  // namespace
}  // namespace ink
