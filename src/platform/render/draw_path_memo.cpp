/*
 * Stores what is known of the renderer in a small JSON file, and looks through the device folder
 * for a GPU. A memo that reads back well is only well formed: drawPathMemoHolds then decides
 * whether it fits the present driver, display and time. Writing stores savedAt as given, so the
 * caller sets it first.
 */
#include "platform/render/draw_path_memo.h"

#include <filesystem>
#include <initializer_list>
#include <string_view>

#include "platform/core/json.h"
#include "platform/services/data_folder.h"

namespace ink {

bool hasGpuDevice(const std::string& devices) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto anyStartingWith = [&](const fs::path& folder, std::initializer_list<std::string_view> prefixes) {
        // A missing or unreadable folder sets ec and ends the loop rather than throwing, so it
        // counts as no match. The iterator's constructor clears ec on success, so a failed look in
        // "dri" does not spoil the second search.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            for (std::string_view prefix : prefixes)
                if (name.starts_with(prefix)) return true;
        }
        return false;
    };
    return anyStartingWith(fs::path(devices) / "dri", {"card", "renderD"}) ||
           anyStartingWith(devices, {"nvidia"});
}

std::string drawPathMemoFile() {
    return dataFile("cache/draw-path.json");
}

std::optional<DrawPathMemo> readDrawPathMemo(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    auto json = readJsonFile(file, nullptr, dataFileLimits(4096));
    if (!json || !json->is_object()) return std::nullopt;
    DrawPathMemo memo;
    const auto text = [&](const char* key, std::string& out) {
        auto it = json->find(key);
        if (it == json->end() || !it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    auto at = json->find("savedAt");
    // All four fields must be there with the right type; a savedAt of 12.5 or "12" discards the
    // whole memo.
    if (!text("videoDriver", memo.videoDriver) || !text("display", memo.display) ||
        !text("renderer", memo.renderer) || at == json->end() || !at->is_number_integer())
        return std::nullopt;
    memo.savedAt = at->get<int64_t>();
    return memo;
}

bool writeDrawPathMemo(const std::string& file, const DrawPathMemo& memo) {
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!makeOwnerOnlyFolder(folder.string())) return false;
    const Json json = {{"videoDriver", memo.videoDriver},
                       {"display", memo.display},
                       {"renderer", memo.renderer},
                       {"savedAt", memo.savedAt}};
    return writeTextFile(file, prettyJson(json), true);
}

bool drawPathMemoHolds(const DrawPathMemo& memo, const std::string& videoDriver, const std::string& display,
                       int64_t now) {
    // A clock set back makes the age negative, and the memo is refused: saved at 1000 and read at
    // 900 gives -100. The upper bound is exclusive, so at exactly 604800 seconds it has lapsed.
    const int64_t age = now - memo.savedAt;
    return memo.videoDriver == videoDriver && memo.display == display && age >= 0 &&
           age < kDrawPathMemoSeconds;
}

}  // namespace ink
