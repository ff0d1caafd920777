// Command-line tools of the desktop program. Each tool adds its subcommand with
// its options and returns the runner called when that subcommand was chosen.
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace ink {

// Returns the process exit code: 0 done, 1 the work failed, 2 bad arguments or input.
using ToolRunner = std::function<int()>;

ToolRunner addLevelCatalogueTool(CLI::App& app);
ToolRunner addLevelLoadTool(CLI::App& app);
ToolRunner addLevelSheetTool(CLI::App& app);
ToolRunner addEditTool(CLI::App& app);
ToolRunner addPlayTool(CLI::App& app);
ToolRunner addRunTool(CLI::App& app);
ToolRunner addValidateLevelsTool(CLI::App& app);

}  // namespace ink
