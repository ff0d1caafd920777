// Ground for level object tests: the project's layers and tags, every component
// type registered, and an engine whose scene the test fills.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/game_components.h"
#include "platform/engine.h"
#include "platform/platform_components.h"
#include "platform/project_settings.h"

namespace ink {

class LevelObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ProjectSettings::instance().load(
            std::string(INKGUARD_RESOURCES_DIR) + "/ProjectSettings.json", &error))
            << error;
        registerPlatformComponents();
        registerGameComponents();
    }

    Engine engine;
};

}  // namespace ink
