// Ground for level object tests: the project's layers and tags, every component
// type registered, and an engine whose scene the test fills.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "build_paths.h"
#include "game/game_components.h"
#include "platform/core/engine.h"

namespace ink {

class LevelObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(bootGameTypes(INKGUARD_RESOURCES_DIR, &error)) << error;
    }

    Engine engine;
};

}  // namespace ink
