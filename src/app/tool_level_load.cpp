#include <CLI/CLI.hpp>
#include <iostream>

#include "app/tools.h"

namespace ink {

ToolRunner addLevelLoadTool(CLI::App& app) {
    auto* cmd = app.add_subcommand("level-load", "Write a level template's stored lists and counters back into it");
    auto files = std::make_shared<std::vector<std::string>>();
    cmd->add_option("templates", *files, "Level template files")->required();
    return [] {
        std::cerr << "level-load: not available yet\n";
        return 1;
    };
}

}  // namespace ink
