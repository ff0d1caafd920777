/*
 * Hands raw input to one parser after another and traps when a value that was written out does not
 * read back equal; targets without such a check only have to return. Most inputs pass withJson
 * first, so text that is not JSON stops there, while settings and translations are read from disk
 * and go through a scratch folder. kTargets ties each function to its name, fuzzTargets lists them
 * for the corpus test, and findFuzzTarget picks the one a fuzzer was built for.
 */
#include "fuzz/fuzz_targets.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/stroke_file.h"
#include "app/tool_play.h"
#include "build_paths.h"
#include "data/create_level.h"
#include "data/more_games.h"
#include "data/save_data.h"
#include "game/game_components.h"
#include "platform/animation/skeleton.h"
#include "platform/audio/audio_synth.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/render/vector_art.h"
#include "platform/services/localization.h"
#include "platform/services/remote_config_kit.h"
#include "platform/services/settings.h"

namespace ink::fuzz {

namespace {

namespace fs = std::filesystem;

// A folder of this process for the parsers that read files, gone when it ends.
struct ScratchFolder {
    // The process id keeps fuzzers or test runs working side by side from overwriting each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("inkguard-fuzz-" + std::to_string(getpid()));
    ScratchFolder() { fs::create_directories(dir / "languages"); }
    ~ScratchFolder() {
        // The overload with an error code does not throw when the folder cannot be removed; an
        // exception leaving a destructor would end the process.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const fs::path& scratch() {
    // Created when a target first needs a file and kept for the following inputs, then removed at
    // normal exit.
    static const ScratchFolder folder;
    return folder.dir;
}

void writeFile(const fs::path& path, std::string_view input) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a parser opens the file. Truncating drops the tail of a longer earlier input.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(input.data(), static_cast<long>(input.size()));
}

// Authored documents go through the same reader as the game's files.
template <class Use>
void withJson(std::string_view input, Use use) {
    if (auto doc = parseJson(input, "fuzz")) use(*doc);
}

void json(std::string_view input) {
    withJson(input, [](const Json& doc) {
        // The parsed values are compared, not the texts, so spacing in the input makes no
        // difference.
        auto again = parseJson(doc.dump(), "fuzz");
        if (!again || *again != doc) __builtin_trap();  // what we write, we read back
    });
}

void savedata(std::string_view input) {
    // A second parse that yields nothing also differs from the record, so unreadable output traps
    // just as changed output does.
    if (auto record = SaveData::fromJson(std::string(input)))
        if (SaveData::fromJson(record->toJson()) != record) __builtin_trap();
}

void catalogue(std::string_view input) {
    withJson(input, [](const Json& doc) { CreateLevel::fromJson(doc); });
}

void moreGames(std::string_view input) {
    GetMoreGame::fromJson(std::string(input));
    if (auto clicks = SaveMoreGame::fromJson(std::string(input)))
        if (SaveMoreGame::fromJson(clicks->toJson()) != clicks) __builtin_trap();
}

void settings(std::string_view input) {
    const fs::path file = scratch() / "settings.json";
    writeFile(file, input);
    Settings::loadWithin(file.string(), {Settings::kMaxSettingsFileBytes, false});
    // Settings are shared by the whole process, so they are cleared before the next input.
    Settings::clear();
}

void remoteValues(std::string_view input) {
    std::string error;
    parseRemoteValues(input, "fuzz", &error);
}

void strokes(std::string_view input) {
    withJson(input, [](const Json& doc) {
        std::string error;
        parseStrokes(doc, "fuzz", &error);
    });
}

void inputScript(std::string_view input) {
    withJson(input, [](const Json& doc) {
        std::string error;
        ScriptedInput::fromJson(doc, &error);
    });
}

void levelTemplate(std::string_view input) {
    // Booting happens once per process, on the first input.
    static const bool booted = bootGameTypes(INKGUARD_RESOURCES_DIR);
    if (!booted) __builtin_trap();
    withJson(input, [](const Json& doc) {
        // A new store for each input, so nothing built from an earlier one can affect this result.
        Resources store;
        store.build(doc, "fuzz");
    });
}

void art(std::string_view input) {
    withJson(input, [](const Json& doc) {
        std::vector<std::string> errors;
        buildVectorArt(doc, "fuzz", errors);
    });
}

void skeleton(std::string_view input) {
    withJson(input, [](const Json& doc) {
        std::vector<std::string> errors;
        parseSkeletonData(doc, "fuzz", errors);
    });
}

void sound(std::string_view input) {
    withJson(input, [](const Json& doc) {
        std::vector<std::string> errors;
        ClipRecipe::parse(doc, "fuzz", errors);
    });
}

void translations(std::string_view input) {
    writeFile(scratch() / "languages" / "English.json", input);
    Localization languages(scratch().string(), (scratch() / "languages").string());
    languages.term("level xx");
}

// A new parser needs a row here and a corpus folder of the same name with at least one seed, or
// the corpus test fails.
constexpr FuzzTarget kTargets[] = {
    {"json", json},
    {"savedata", savedata},
    {"catalogue", catalogue},
    {"more_games", moreGames},
    {"settings", settings},
    {"remote_values", remoteValues},
    {"strokes", strokes},
    {"input_script", inputScript},
    {"template", levelTemplate},
    {"art", art},
    {"skeleton", skeleton},
    {"sound", sound},
    {"translations", translations},
};

}  // namespace

std::span<const FuzzTarget> fuzzTargets() {
    return kTargets;
}

// Returns null for an unknown name, on which the fuzzer's entry point aborts.
const FuzzTarget* findFuzzTarget(std::string_view name) {
    for (const FuzzTarget& t : kTargets)
        if (name == t.name) return &t;
    return nullptr;
}

}  // namespace ink::fuzz
