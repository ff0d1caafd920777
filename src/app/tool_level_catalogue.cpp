/*
 * Tops up the JSON level list in the resource folder until it holds the requested number of
 * entries. The runner parses the stored list into a CreateLevel, appends the lacking entries in
 * memory and then writes the whole list back, so a read or parse failure returns before the file
 * is touched.
 */
#include "app/tool_level_catalogue.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

#include "app/tools.h"
#include "data/create_level.h"
#include "platform/core/json.h"
#include "platform/core/resource_folder.h"

namespace ink {

int runLevelCatalogueTool(int maxCount, const std::string& resourcesDir) {
    const std::string path = resourcesDir + "/TextAsset/Level.json";
    CreateLevel catalogue;
    if (std::filesystem::exists(path)) {
        auto text = readTextFile(path);
        if (!text) {
            std::cerr << "level-catalogue: " << path << ": cannot read file\n";
            return 1;
        }
        if (!text->empty() && *text != "[]") {
            // A broken list is reported and left alone: appending to it would lose what it held.
            JsonError jsonError;
            auto tree = parseJson(*text, path, &jsonError);
            std::string why;
            auto read = tree ? CreateLevel::fromJson(*tree, &why) : std::nullopt;
            if (!read) {
                std::cerr << "level-catalogue: " << (tree ? path + ": " + why : jsonError.message) << "\n";
                return 1;
            }
            catalogue = std::move(*read);
        }
    }
    const int before = catalogue.count();
    // Appended entries take their own one-based position for both fields: with 3 stored entries
    // and a maximum of 5, {4, 4} and {5, 5} are added. A list already at or beyond the maximum is
    // not shortened, though it is still rewritten below.
    for (int k = before + 1; k <= maxCount; ++k) catalogue.info.push_back({k, k});
    const std::string out = prettyJson(FieldCodec<CreateLevel>::write(catalogue, {}));
    if (!writeTextFile(path, out)) {
        std::cerr << "level-catalogue: " << path << ": cannot write file\n";
        return 1;
    }
    std::cout << "level-catalogue: " << path << ": " << catalogue.count() << " entries, "
              << catalogue.count() - before << " added\n";
    return 0;
}

ToolRunner addLevelCatalogueTool(CLI::App& app) {
    auto* cmd =
        app.add_subcommand("level-catalogue", "Fill the shipped level list up to a number of entries");
    // Shared ownership keeps the number alive after this function returns, since CLI11 writes into
    // it while parsing and the runner reads it later.
    auto maxCount = std::make_shared<int>(0);
    cmd->add_option("--max-count", *maxCount, "Number of entries the list should reach")
        ->required()
        ->check(CLI::Range(1, 100000));
    return [maxCount] { return runLevelCatalogueTool(*maxCount, resourceFolder()); };
}

}  // namespace ink
