#include <CLI/CLI.hpp>
#include <iostream>

#include "app/tools.h"

namespace ink {

ToolRunner addPlayTool(CLI::App& app) {
    app.add_subcommand("play", "Play one level headless with recorded strokes and print the result");
    return [] {
        std::cerr << "play: not available yet\n";
        return 1;
    };
}

}  // namespace ink
