/*
 * Runs the first loading bar and the menu headless and compares labels, panels and the saved
 * record with what a player should find. Most tests call startMenu, which loads the scene, lets
 * the test edit the record and then runs the frame in which the menu reads it. Static flags for
 * the run outlive a scene, so freshRun separates one run from the next, while a second startMenu
 * without it stands for coming home again. Buttons are pressed through their authored calls, and
 * time moves only when a test runs frames.
 */
#include "game/menu_controller.h"

#include <thread>

#include "menu_fixture.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "support/local_http_server.h"
#include "ui/manager_level.h"
#include "ui/setting_popup.h"

namespace ink {
namespace {

using gametest::MenuTest;

std::string levelLabel(MenuController& menu) {
    return menu.levelText->text->text;
}

// The record counts levels won, while currentLevel is a position from zero, so the two differ once
// everything is won. With six levels and a stored 9, the highest is cut to 6, the current position
// becomes 5 and the label reads "Level 6/6".
TEST_F(MenuTest, TheFirstMenuOfARunCountsItAndPutsThePlayerOnTheFurthestLevel) {
    struct Case {
        const char* name;
        int storedHighest;
        int highest, current;
        const char* label;
    };
    const int count = 6;
    useCatalogue({1, 2, 3, 4, 5, 6});
    const Case cases[] = {
        {"new player", 0, 0, 0, "Level 1/6"},
        {"half way", 3, 3, 3, "Level 4/6"},
        {"every level won", count, count, count - 1, "Level 6/6"},
        {"catalogue shrank", 9, count, count - 1, "Level 6/6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the second case would be a later menu of the same run and nothing would be
        // counted.
        freshRun();
        ASSERT_TRUE(startMenu([&](SaveData& s) {
            // A blank record keeps the session at 1 in each case, whatever the case before left.
            s = {};
            s.hightestLevel = c.storedHighest;
            // A position that no case expects, so a menu that left it alone would fail.
            s.currentLevel = 4;
        }));
        // useCatalogue marks the catalogue as chosen, so startMenu does not replace it with the
        // shipped one.
        ASSERT_EQ(DataParam::createLevel.count(), count);
        EXPECT_EQ(save().session, 1);
        EXPECT_EQ(save().hightestLevel, c.highest);
        EXPECT_EQ(save().currentLevel, c.current);
        EXPECT_EQ(levelLabel(menu()), c.label);
    }
}

// The first menu moves the player to position 2. Position 0 is then set by hand, and it would jump
// back to 2 if the second menu took itself for the first.
TEST_F(MenuTest, ALaterMenuOfTheSameRunCountsNothingAndKeepsTheLevel) {
    ASSERT_TRUE(startMenu([](SaveData& s) { s.hightestLevel = 2; }));
    save().currentLevel = 0;  // chosen in the level select
    ASSERT_TRUE(startMenu());
    EXPECT_EQ(save().session, 1);
    EXPECT_EQ(save().currentLevel, 0);
    EXPECT_FALSE(menu().selectLevel->gameObject()->activeSelf()) << "home does not open the level select";

    MenuController::showSelectLevel = true;  // back through the gameplay level-select command
    ASSERT_TRUE(startMenu());
    frame();
    EXPECT_TRUE(menu().selectLevel->gameObject()->activeSelf());
    // The request is used up by the menu that honours it, so the next one opens normally.
    EXPECT_FALSE(MenuController::showSelectLevel);
}

TEST_F(MenuTest, TheFirstBarRunsItsFullTimeThenSettlesTheCatalogueAndOpensTheMenu) {
    ASSERT_TRUE(engine().loadSceneNow("Loading"));
    auto* panel = sceneObject("Canvas/LoadingPanel")->getComponent<LoadingPanel>();
    ASSERT_NE(panel, nullptr);
    // Half of the first bar's 3.5 s. The next run stops at 3.45 s, just short of full, and the
    // switch must then come within another 0.1 s.
    runSeconds(1.75);
    EXPECT_NEAR(panel->fillImage->fillAmount, 0.5f, 0.01f);
    EXPECT_EQ(panel->countText->text, "50%");
    // The menu is ready long before, but waits for the bar.
    runSeconds(1.7);
    EXPECT_EQ(engine().scene().name(), "Loading");
    EXPECT_FALSE(DataParam::loadDoneLevel) << "the catalogue is chosen when the bar is full";
    // Kept over the switch, so its last label can be read.
    GameObject* kept = panel->gameObject();
    // Detached from the canvas first, so that the panel alone is carried over and the pointers
    // into it stay valid.
    kept->setParent(nullptr);
    engine().keepOnLoad(kept);
    ASSERT_TRUE(runUntil([&] { return engine().scene().name() == MenuController::kSceneName; }, 0.1));
    EXPECT_EQ(panel->countText->text, "100%");
    EXPECT_FLOAT_EQ(panel->fillImage->fillAmount, 1);
    // A kept object survives scene loads, so it has to be removed by hand before the menu is
    // loaded again.
    engine().scene().destroy(kept);
    frame();
    EXPECT_TRUE(LoadingPanel::firstTime);
    EXPECT_TRUE(DataParam::loadDoneLevel);
    EXPECT_GT(DataParam::createLevel.count(), 0);
    EXPECT_EQ(save().session, 1);

    // Later bars take 1.1 s.
    ASSERT_TRUE(startMenu());
    press(sceneObject("Canvas/MenuPanel/Center/Play"));
    // Still short of the full bar; the 0.2 s that follow take it past the end.
    runSeconds(1.0);
    EXPECT_EQ(engine().scene().name(), MenuController::kSceneName);
    EXPECT_TRUE(runUntil([&] { return engine().scene().name() == "GamePlay"; }, 0.2));
}

TEST_F(MenuTest, ALevelListServedBeforeTheFirstBarIsFullIsTheOneTheMenuShows) {
    LocalHttpServer server("/level.json");
    server.serve(R"({"version":"srv","info":[{"level":1,"prefab":1},{"level":2,"prefab":2}]})");
    // Set before the scene loads, so that the address is in place when the request goes out.
    Settings::set("Datacontroller.urlLevelAndroid", server.url());
    ASSERT_TRUE(engine().loadSceneNow("Loading"));
    runSeconds(1);
    Datacontroller* data = Datacontroller::instance;
    ASSERT_TRUE(data && data->wwwLevel);
    // The answer comes on the network's time, not the game's.
    for (int i = 0; i < 2000 && !data->wwwLevel->isDone(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // No frame runs during the wait, so the bar still stands at 1 s of 3.5 s. Three more seconds
    // cover the rest and the scene switch.
    ASSERT_TRUE(runUntil([&] { return MenuController::instance != nullptr; }, 3));
    frame();
    EXPECT_EQ(DataParam::createLevel.version, "srv");
    EXPECT_EQ(levelLabel(menu()), "Level 1/2");
}

TEST_F(MenuTest, WithAdsRemovedTheMenuAndTheLevelSelectHideTheirRemoveAdsButtons) {
    ASSERT_TRUE(startMenu([](SaveData& s) { s.removeAds = true; }));
    EXPECT_FALSE(menu().btnRemoveAds->activeSelf());
    // The level select is closed here, so only activeSelf tells whether the button itself was
    // hidden.
    EXPECT_FALSE(menu().selectLevel->btnRemoveAds->activeSelf());
}

// Both ties are exact in binary: 0.125 gives 12.5 and goes down to 12, 0.375 gives 37.5 and goes
// up to 38. A nearly full bar of 0.999 already reads 100%.
TEST(LoadingPanelText, RoundsHalvesToTheEvenNeighbour) {
    struct Case {
        float fill;
        const char* text;
    };
    for (const Case c :
         {Case{0, "0%"}, Case{0.125f, "12%"}, Case{0.375f, "38%"}, Case{0.999f, "100%"}, Case{1, "100%"}}) {
        SCOPED_TRACE(c.fill);
        EXPECT_EQ(LoadingPanel::PercentText(c.fill), c.text);
    }
}

// The view is 2 x 6.4 = 12.8 high and, at half that, 6.4 wide. Against art of 4 x 8 both ratios
// are 1.6, and the 0.5 given in info narrows the width alone, to 0.8.
TEST_F(MenuTest, BackgroundArtIsStretchedOverTheVisibleArea) {
    // A screen twice as tall as wide, an orthographic size of 6.4 and art of world size 4 x 8.
    engine().screen = {540, 1080, 160};
    Scene& s = engine().scene();
    s.createObject("Main Camera")->addComponent<Camera>()->orthographicSize = 6.4f;
    GameObject* art = s.createObject("Paper");
    auto* sprite = art->addComponent<SpriteRenderer>();
    sprite->sprite = "Art/PaperTile";
    ASSERT_NE(sprite->art(), nullptr);
    const Vec2 artSize = sprite->art()->max - sprite->art()->min;
    // Divides out the sprite's own size, so the numbers hold whatever the art measures.
    art->setLocalScale({4 / artSize.x, 8 / artSize.y, 1});
    auto* bg = s.createObject("Bg")->addComponent<Bg>();
    bg->info = {{sprite, 0.5f}};
    frame();
    const Vec3 scale = art->localScale();
    EXPECT_NEAR(scale.x, 1.6f * 0.5f, 1e-4f);
    EXPECT_NEAR(scale.y, 1.6f, 1e-4f);
    EXPECT_FLOAT_EQ(scale.z, 1);
}

TEST_F(MenuTest, TenTapsOnTheHiddenUnlockOpenEveryLevel) {
    useCatalogue({1, 2, 3, 4, 5, 6});
    Settings::set("Datacontroller.nutTest", true);
    ASSERT_TRUE(startMenu());
    GameObject* hack = sceneObject("Canvas/MenuPanel/Center/Logo/Hack");
    ASSERT_TRUE(hack->activeInHierarchy()) << "shown with the test switch";
    for (int tap = 1; tap <= 9; ++tap) press(hack);
    // Nine taps must leave the record untouched; the tenth raises it to the catalogue's count.
    EXPECT_EQ(save().hightestLevel, 0);
    press(hack);
    EXPECT_EQ(save().hightestLevel, 6);
    EXPECT_EQ(menu().countHack, 10);
    press(hack);
    EXPECT_EQ(menu().countHack, 10) << "nothing left to unlock";
}

// Each test starts with cleared settings, so the test switch is off here.
TEST_F(MenuTest, TheUnlockIsHiddenFromPlayers) {
    ASSERT_TRUE(startMenu());
    EXPECT_FALSE(sceneObject("Canvas/MenuPanel/Center/Logo/Hack")->activeInHierarchy());
}

TEST_F(MenuTest, TheBackKeyClosesThePopUpInFrontThenAsksBeforeQuitting) {
    ASSERT_TRUE(startMenu());
    press(sceneObject("Canvas/MenuPanel/TopBar/Settings"));
    press(sceneObject("Canvas/MenuPanel/Center/Levels"));
    frame();
    // Press and release go into the same frame, and each call must step back by exactly one panel.
    auto escape = [&] {
        engine().input.push({InputEvent::Kind::KeyDown, {}, keys::Escape});
        engine().input.push({InputEvent::Kind::KeyUp, {}, keys::Escape});
        frame();
    };
    ManagerLevel* grid = menu().selectLevel.get();
    press(menu().settingPanel->gameObject()->find("Panel/Body/Language"));
    escape();
    EXPECT_FALSE(menu().settingPanel->multiLanguagePanel->activeSelf())
        << "the language list steps back first";
    ASSERT_TRUE(menu().settingPanel->gameObject()->activeSelf());
    ASSERT_TRUE(grid->gameObject()->activeSelf());
    // The level select was created first, so the settings stand in front of it.
    escape();
    EXPECT_FALSE(menu().settingPanel->gameObject()->activeSelf());
    EXPECT_TRUE(grid->gameObject()->activeSelf());
    escape();
    EXPECT_FALSE(grid->gameObject()->activeSelf());
    EXPECT_FALSE(menu().quitPanel->activeSelf());
    escape();
    EXPECT_TRUE(menu().quitPanel->activeSelf());
    EXPECT_FALSE(engine().quitRequested);
    press(sceneObject("Canvas/QuitPanel/Panel/Stay"));
    EXPECT_FALSE(menu().quitPanel->activeSelf());
    // Asks again after Stay, since only the Quit button may set quitRequested.
    escape();
    press(sceneObject("Canvas/QuitPanel/Panel/Quit"));
    EXPECT_TRUE(engine().quitRequested);
}

}  // namespace
}  // namespace ink
