#include <CLI/CLI.hpp>
#include <iostream>

#include "app/tools.h"

namespace ink {

ToolRunner addValidateLevelsTool(CLI::App& app) {
    app.add_subcommand("validate-levels", "Check that every level's solution wins and a useless stroke loses");
    return [] {
        std::cerr << "validate-levels: not available yet\n";
        return 1;
    };
}

}  // namespace ink
