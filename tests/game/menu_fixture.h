// The menu scene (and the first scene before it) running headless on the
// gameplay fixture's engine, data folder and recorded kits.
#pragma once

#include "game/loading_panel.h"
#include "game/menu_controller.h"
#include "gameplay_fixture.h"
#include "platform/core/method_call.h"
#include "platform/ui/button.h"

namespace ink::gametest {

class MenuTest : public GameplayTest {
  protected:
    MenuTest() { freshRun(); }
    ~MenuTest() override { freshRun(); }

    static void freshRun() {
        MenuController::checkSession = false;
        MenuController::showSelectLevel = false;
        LoadingPanel::firstTime = false;
    }

    // Loads the menu as after the first loading bar (the catalogue chosen), with the
    // record as `tweak` leaves it before the menu's first frame.
    bool startMenu(const std::function<void(SaveData&)>& tweak = {}) {
        if (!DataParam::loadDoneLevel) DataParam::LoadInfoLevel();
        LoadingPanel::firstTime = true;
        if (!engine().loadSceneNow(MenuController::kSceneName) || !Datacontroller::instance) return false;
        if (tweak) tweak(save());
        frame();
        return MenuController::instance != nullptr;
    }
    MenuController& menu() { return *MenuController::instance; }

    // Runs a control's authored calls, as its button does on release.
    static void press(GameObject* o) {
        ASSERT_NE(o, nullptr);
        auto* button = o->getComponent<Button>();
        ASSERT_NE(button, nullptr) << o->name;
        for (const MethodCall& call : button->onClick) EXPECT_TRUE(call.invoke()) << o->name;
    }
    GameObject* sceneObject(const std::string& path) { return find(engine().scene(), path); }
    static GameObject* find(const Scene& scene, const std::string& path) {
        const size_t slash = path.find('/');
        for (auto& r : scene.roots())
            if (r->name == path.substr(0, slash))
                return slash == std::string::npos ? r.get() : r->find(path.substr(slash + 1));
        return nullptr;
    }
};

}  // namespace ink::gametest
