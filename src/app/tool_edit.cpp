#include <CLI/CLI.hpp>

#include "app/tools.h"

namespace ink {

ToolRunner addEditTool(CLI::App& app) {
    app.add_subcommand("edit", "Open a level in the level editor");
    return [] { return 1; };
}

}  // namespace ink
