// render-icon: the desktop icons, drawn from the game's own icon art.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/tools.h"
#include "platform/core/json.h"
#include "platform/core/resources.h"
#include "platform/render/app_icon.h"
#include "platform/render/vector_art.h"
#include "platform/render/vector_art_svg.h"

namespace ink {

namespace {

// Ascending order matters: renderIcons takes the last entry, 256, as the size of the SVG. The
// subcommand's help text spells out the PNG names, so a new size has to be added there too.
constexpr int kIconSizes[] = {64, 128, 256};

int renderIcons(const std::string& outDir) {
    std::error_code ec;
    // The result in ec is not looked at; a folder that could not be made shows up as a failed save
    // below.
    std::filesystem::create_directories(outDir, ec);
    std::string error;
    for (int size : kIconSizes) {
        auto icon = renderAppIcon(size, &error);
        std::string file = outDir + "/icon-" + std::to_string(size) + ".png";
        if (!icon || !saveIconPng(*icon, file, &error)) {
            std::cerr << "render-icon: " << error << "\n";
            return 1;
        }
    }
    const std::string artFile = resources().filePath(kAppIconArt);
    JsonError jsonError;
    // The SVG writer needs both the raw JSON and the loaded art, so the same file is read in two
    // ways.
    auto doc = readJsonFile(artFile, &jsonError);
    const VectorArt* art = loadVectorArt(kAppIconArt);
    if (!doc || !art) {
        std::cerr << "render-icon: " << (doc ? artFile + ": not valid art" : jsonError.message) << "\n";
        return 1;
    }
    std::ofstream svg(outDir + "/icon.svg");
    svg << vectorArtToSvg(*doc, *art, kIconSizes[std::size(kIconSizes) - 1]);
    // A stream that failed to open stays failed, so this one test after flushing covers opening
    // and writing.
    if (!svg.flush()) {
        std::cerr << "render-icon: cannot write " << outDir << "/icon.svg\n";
        return 1;
    }
    return 0;
}

}  // namespace

ToolRunner addRenderIconTool(CLI::App& app) {
    auto* cmd = app.add_subcommand(
        "render-icon",
        "Draw the game's icon from its art as icon-64.png, icon-128.png, icon-256.png and icon.svg");
    auto outDir = std::make_shared<std::string>();
    cmd->add_option("--out", *outDir, "Folder to write the icons into")->required();
    return [outDir] { return renderIcons(*outDir); };
}

}  // namespace ink
