/*
 * Drives UIProperties in a small scene built by hand, and checks how it fits camera and canvas to
 * the screen and how it creates, reuses, stacks and gives up on pop-ups. Tests call it directly,
 * then read the results from the objects hung under the pop-up parent. Easing takes time, so tests
 * that depend on it step the engine a sixtieth of a second per frame. The run data and the network
 * override are static and outlive each test's engine, so the fixture resets them both before and
 * after. One last test covers labels that carry a number.
 */
#include "ui/ui_properties.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "data/data_param.h"
#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/method_call.h"
#include "platform/platform_components.h"
#include "platform/render/camera.h"
#include "platform/services/device.h"
#include "platform/services/localization.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/rating_manager.h"

namespace ink {
namespace {

// A scene as the controllers have it: a camera, a canvas with the pop-up parent, and the base.
class PanelFrameworkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerPlatformComponents();
        registerGameComponents();
        DataParam::ResetForNewRun();
        // Pretends to be online, so no test depends on the network of the machine it runs on.
        Device::setReachabilityOverride(true);
        Scene& scene = engine.scene();
        camera = scene.createObject("Main Camera")->addComponent<Camera>();
        GameObject* canvas = scene.createObject("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        popUps = scene.createObject("PopUps", canvas);
        // Pop-ups are stretched over this object, so it must itself fill the canvas for them to
        // cover the screen.
        popUps->addComponent<RectTransform>()->stretchToParent();
        scaler = popUps->addComponent<CanvasScaler>();
        ui = scene.createObject("Controller")->addComponent<UIProperties>();
        // Only the parent is handed over. The camera and the scaler are left for SetCanvas to
        // find, which the screen shape test checks.
        ui->parentPopUp = popUps;
        engine.frame(1.0f / 60);
    }
    void TearDown() override {
        Device::setReachabilityOverride(std::nullopt);
        DataParam::ResetForNewRun();
    }

    template <class T>
    size_t countUnderParent() const {
        size_t n = 0;
        // Counts direct children only, and skips objects already marked for destruction, which can
        // still be in the list.
        for (auto& child : popUps->children())
            if (!child->pendingDestroy() && child->getComponent<T>()) ++n;
        return n;
    }

    // Owns the scene that the pointers below refer into; each test gets a new one.
    Engine engine;
    Camera* camera = nullptr;
    CanvasScaler* scaler = nullptr;
    GameObject* popUps = nullptr;
    UIProperties* ui = nullptr;
};

TEST_F(PanelFrameworkTest, ScreenShapeChoosesCameraSizeAndCanvasMatch) {
    // The ratio of width to height decides the class, which rises as the screen gets relatively
    // wider: the third case is 0.5625 and the fourth 0.75. Camera size and match do not change
    // together: size drops after 0.5, while match rises at both 0.5625 and 0.75.
    struct Case {
        int width, height;
        int screenClass;
        float orthographicSize, match;
    };
    const Case cases[] = {
        {1080, 2400, -1, 7.7f, 0.2f},  // exactly 0.45 still counts as the tallest class
        {1080, 2160, 0, 7.7f, 0.2f},   // exactly 0.5
        {1080, 1920, 1, 6.4f, 0.5f},
        {1536, 2048, 2, 6.4f, 1.0f},
    };
    for (const Case& c : cases) {
        // The same controller serves all cases, so each call must overwrite what the previous
        // shape left behind.
        engine.screen = {c.width, c.height, 160};
        ui->SetCanvas();
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(ui->typeScreen, c.screenClass);
        EXPECT_EQ(ui->cam.get(), camera);
        EXPECT_EQ(ui->canvasScaler.get(), scaler);
        EXPECT_FLOAT_EQ(camera->orthographicSize, c.orthographicSize);
        EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, c.match);
    }
}

TEST_F(PanelFrameworkTest, PopUpIsCreatedOnceStretchedOverItsParentAndReused) {
    ui->ShowRatePanel();
    RatingManager* first = ui->ratePanel.get();
    ASSERT_NE(first, nullptr);
    GameObject* o = first->gameObject();
    EXPECT_EQ(o->parent(), popUps);
    EXPECT_TRUE(o->activeInHierarchy());
    // Slightly larger than the parent: a panel 1080 wide is drawn 1085.4 wide.
    EXPECT_EQ(o->localScale(), Vec3(1.005f, 1.005f, 0));
    auto* rect = o->getComponent<RectTransform>();
    // Anchors in the parent's corners with zero offsets make the panel follow the parent at any
    // size, where a fixed size would fit one screen only.
    EXPECT_EQ(rect->anchorMin, Vec2(0, 0));
    EXPECT_EQ(rect->anchorMax, Vec2(1, 1));
    EXPECT_EQ(rect->offsetMin(), Vec2(0, 0));
    EXPECT_EQ(rect->offsetMax(), Vec2(0, 0));

    // Closing hides the object without destroying it, which is what lets the next call reuse it.
    first->CloseMe();
    EXPECT_FALSE(o->activeSelf());
    // The stars are picked while the panel is hidden, so the reopening below has to leave them
    // alone.
    first->BtnSlectStar(3);
    ui->ShowRatePanel();
    EXPECT_EQ(ui->ratePanel.get(), first);
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(countUnderParent<RatingManager>(), 1u);
    // The stars chosen before closing are still shown.
    int shown = 0;
    for (auto& star : first->lstStar) shown += star->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 3);
}

TEST_F(PanelFrameworkTest, RunTimeWarningFollowsTheRemoteSwitchAndStaysOnTop) {
    Device::setReachabilityOverride(false);
    // Mind the sense of the result: true here goes with an unreachable network.
    EXPECT_TRUE(ui->CheckInterNet());

    // Being offline is not enough; with the switch off the panel is not even created.
    DataParam::warningInternetRunTime = false;
    ui->ActiveRunTimeWarningInternet();
    EXPECT_FALSE(ui->warningInternetPanel);  // only a command asking for it shows it

    DataParam::warningInternetRunTime = true;
    ui->ActiveRunTimeWarningInternet();
    ASSERT_TRUE(ui->warningInternetPanel);
    GameObject* warning = ui->warningInternetPanel->gameObject();
    // It eases in once; being asked again every frame while shown does not restart it.
    GameObject* panel = warning->find("Panel");
    // One frame into the easing the panel must still be below full size, or the check after the
    // loop would prove nothing.
    engine.frame(1.0f / 60);
    EXPECT_LT(panel->localScale().x, 1.0f);
    // Thirty frames are half a second. If each request restarted the easing, the scale would still
    // be below 1 at the end.
    for (int i = 0; i < 30; ++i) {
        engine.frame(1.0f / 60);
        ui->ActiveRunTimeWarningInternet();
    }
    EXPECT_FLOAT_EQ(panel->localScale().x, 1.0f);
    ui->ShowRatePanel();  // opened later, but the warning keeps the top
    GameObject* ok = warning->find("Panel/Ok");
    ASSERT_TRUE(ok && ok->getComponent<Button>());
    // Runs the button's handlers directly, without a simulated click. With no handlers the loop
    // does nothing, and the check that the warning is hidden fails.
    for (const MethodCall& call : ok->getComponent<Button>()->onClick) EXPECT_TRUE(call.invoke());
    EXPECT_FALSE(warning->activeSelf());
    // Ok dismisses the warning only until the next request made offline. It then moves behind the
    // rating panel in the child list, from index 0 to 1, because later siblings are drawn on top.
    ui->ActiveRunTimeWarningInternet();
    EXPECT_TRUE(warning->activeSelf());
    EXPECT_EQ(warning->siblingIndex(), static_cast<int>(popUps->childCount()) - 1);
    EXPECT_EQ(countUnderParent<WarningInterNetPanel>(), 1u);

    // The switch is still on, so only the restored connection can keep the warning away. It is
    // hidden by hand first, so that a visible panel could only come from this request.
    Device::setReachabilityOverride(true);
    warning->setActive(false);
    ui->ActiveRunTimeWarningInternet();
    EXPECT_FALSE(warning->activeSelf());
}

TEST_F(PanelFrameworkTest, BrokenOrMissingTemplateIsReportedOnceAndLeavesNothingBehind) {
    // The process id keeps test programs running at the same time out of each other's folders.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("inkguard-popups-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "PopUps");
    // A rating template without its rating component.
    writeTextFile((root / "PopUps" / "Ratingpanel_0.json").string(),
                  R"({"name": "Ratingpanel_0", "components": [{"type": "RectTransform"}]})");
    // Must come before the first request, so that both templates are looked for in the temporary
    // folder.
    engine.resources.setRoot(root.string());
    log::setEnabled(true);
    // Drops lines captured earlier, which would otherwise be counted below.
    log::clearCaptured();
    log::setCapture(true);
    // Three rounds of two failing requests make six attempts but may log only two lines, one per
    // template. The frame in each round gives objects marked for destruction a chance to go.
    for (int i = 0; i < 3; ++i) {
        ui->ShowRatePanel();
        ui->ShowWarningInternetPanel();  // no such file in this root
        engine.frame(1.0f / 60);
    }
    log::setCapture(false);
    log::setEnabled(false);
    size_t reports = 0;
    for (const std::string& line : log::captured())
        reports += line.find("pop-up \"PopUps/") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 2u);
    EXPECT_FALSE(ui->ratePanel);
    EXPECT_FALSE(ui->warningInternetPanel);
    // Counts children of any kind, so even a half-built pop-up lacking its component would show
    // up.
    EXPECT_EQ(popUps->childCount(), 0u);
    // The checks above are all EXPECT, so a failed one still reaches this clean-up.
    std::filesystem::remove_all(root);
}

TEST_F(PanelFrameworkTest, NumberedLabelReplacesEveryPlaceholderOfTheTranslation) {
    // The language is shared between tests, so the one the expected texts rely on is set here.
    ASSERT_TRUE(localization().setCurrentLanguage("English"));
    GameObject* label = engine.scene().createObject("Level", popUps);
    auto* holder = label->addComponent<TextNeedTranslate>();
    holder->text = label->addComponent<Text>();
    holder->localize = label->addComponent<Localize>();
    holder->SetTermWithNumber("level xx", 12);
    EXPECT_EQ(holder->text->text, "Level 12");
    // The second call must start from the new term's translation: the text on show, "Level 12",
    // has no placeholder left to fill.
    holder->SetTermWithNumber("iq", 187);
    EXPECT_EQ(holder->text->text, "IQ: 187");
}

}  // namespace
}  // namespace ink
