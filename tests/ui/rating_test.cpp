/*
 * Opens the rating panel through UIProperties, presses its stars and its confirm button, and
 * checks the stars lit and the store address opened. Presses go through the template's own onClick
 * calls, so a broken link between button and method fails here too. Opened addresses and settings
 * are global, so they are cleared before and after each test.
 */
#include "ui/rating_manager.h"

#include <gtest/gtest.h>

#include "game/game_components.h"
#include "platform/core/engine.h"
#include "platform/core/method_call.h"
#include "platform/platform_components.h"
#include "platform/services/device.h"
#include "platform/services/settings.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/music_controller.h"

namespace ink {
namespace {

class RatingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerPlatformComponents();
        registerGameComponents();
        Device::clearOpenedUrls();
        Settings::clear();
        MusicController::instance = nullptr;
        engine.scene().createObject("MusicController")->addComponent<MusicController>();  // the buttons click
        GameObject* canvas = engine.scene().createObject("Canvas");
        canvas->addComponent<RectTransform>();
        canvas->addComponent<Canvas>();
        canvas->addComponent<CanvasScaler>();
        ui = engine.scene().createObject("Controller")->addComponent<UIProperties>();
        // The parent must be set before ShowRatePanel, which makes the panel that rating then
        // points to.
        ui->parentPopUp = canvas;
        ui->ShowRatePanel();
        ASSERT_TRUE(ui->ratePanel);
        rating = ui->ratePanel.get();
    }
    void TearDown() override {
        Settings::clear();
        Device::clearOpenedUrls();
    }

    // Presses a control of the shipped template the way its button would.
    void press(const std::string& path) {
        // Paths start at the panel's root. A failed ASSERT leaves only this helper, so the calling
        // test goes on to its own checks.
        GameObject* o = rating->gameObject()->find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* button = o->getComponent<Button>();
        ASSERT_NE(button, nullptr) << path;
        for (const MethodCall& call : button->onClick) EXPECT_TRUE(call.invoke()) << path;
    }
    int starsShown() const {
        int n = 0;
        // An empty entry in the list counts as an unlit star.
        for (auto& star : rating->lstStar) n += star && star->activeSelf() ? 1 : 0;
        return n;
    }

    Engine engine;
    UIProperties* ui = nullptr;
    RatingManager* rating = nullptr;
};

TEST_F(RatingTest, StarsLightUpToTheOnePressed) {
    ASSERT_EQ(rating->lstStar.size(), 5u);
    EXPECT_EQ(starsShown(), 0);
    // Going from 4 to 2 shows that stars 3 and 4 go out again, and from 2 to 5 that more can light
    // up.
    for (int star : {4, 2, 5}) {
        press("Panel/Body/Stars/Star" + std::to_string(star));
        EXPECT_EQ(rating->starSlect, star);
        EXPECT_EQ(starsShown(), star);
    }
}

TEST_F(RatingTest, OnlyFiveStarsOpenTheStorePageAndConfirmAlwaysCloses) {
    struct Case {
        int stars;  // 0: confirmed without choosing
        bool opensStore;
    };
    // The case without a choice has to come first, while no star has been pressed on this panel.
    // Confirming closes the panel, so each case shows it again.
    for (const Case c : {Case{0, false}, Case{4, false}, Case{5, true}}) {
        SCOPED_TRACE(c.stars);
        Device::clearOpenedUrls();
        ui->ShowRatePanel();
        if (c.stars) press("Panel/Body/Stars/Star" + std::to_string(c.stars));
        press("Panel/Rate");
        EXPECT_FALSE(rating->gameObject()->activeSelf());
        if (c.opensStore) {
            ASSERT_EQ(Device::openedUrls().size(), 1u);
            EXPECT_EQ(Device::openedUrls()[0],
                      "https://play.google.com/store/apps/details?id=" + Device::packageId());
        } else {
            EXPECT_TRUE(Device::openedUrls().empty());
        }
    }
}

TEST_F(RatingTest, StoreHostComesFromSettings) {
    // The setting replaces only the scheme and host; the path stays and the id comes from
    // packageId. Both must be set before confirming, when the address is put together.
    Settings::set(RatingManager::kStoreAddressSetting, "https://store.example.org");
    Settings::set("packageId", "org.example.inkguard");
    rating->BtnSlectStar(5);
    rating->BtnConfirmRate();
    ASSERT_EQ(Device::openedUrls().size(), 1u);
    EXPECT_EQ(Device::openedUrls()[0],
              "https://store.example.org/store/apps/details?id=org.example.inkguard");
}

}  // namespace
}  // namespace ink
