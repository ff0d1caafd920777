// The desktop program: command-line parsing and the modes it runs
// (the window, the headless loop and the tools).
#pragma once

namespace ink {

// Returns the process exit code.
int runApp(int argc, char** argv);

}  // namespace ink
