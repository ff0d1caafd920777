// The suite never writes to the developer's own data folder: the default one (store,
// journal, problem log) lives in a temporary folder for every test run.
#include <cstdlib>
#include <filesystem>

namespace {
const bool kDataHomeRedirected = [] {
    const auto home = std::filesystem::temp_directory_path() / "inkguard-tests-data-home";
    return setenv("XDG_DATA_HOME", home.c_str(), 1) == 0;
}();
}  // namespace
