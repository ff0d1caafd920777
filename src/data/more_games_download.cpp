// The data controller's more-games operations: the list download with its icons,
// the display lists, and the stored clicks.
#include <algorithm>

#include "data/datacontroller.h"
#include "platform/core/log.h"
#include "platform/render/texture.h"
#include "platform/services/data_folder.h"
#include "platform/services/device.h"

namespace ink {

// Waits for the list request and replaces getMoreGame only when the body parses, then starts one
// icon download per entry. The parameter and the lambda both share ownership of the request, so it
// stays alive while this routine is suspended.
Routine Datacontroller::WaitForRequest(std::shared_ptr<HttpRequest> request) {
    auto done = [request] { return request->isDone(); };
    co_await waitUntil(done);
    const HttpResponse& r = request->response();
    if (r.ok()) {
        std::string why;
        if (auto list = GetMoreGame::fromJson(r.body, &why))
            getMoreGame = std::move(*list);
        else
            log::warn("more games list left out: " + why);
    } else {
        log::warn("more games list not downloaded: " +
                  (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error));
    }
    // This also runs after a failed download or parse: the list held before then stays, and its
    // icons are fetched. The position i, not the entry's index field, tells a download where its
    // texture goes.
    for (size_t i = 0; i < getMoreGame.infoMoreGame.size(); ++i)
        SetImage(getMoreGame.infoMoreGame[i].linkIcon, static_cast<int>(i));
}

void Datacontroller::SetImage(const std::string& url, int i) {
    startRoutine(DownloadImage(url, i));
}

// The url is taken by value because the routine outlives the call: SetImage's reference points
// into a list entry that may be replaced during the wait.
Routine Datacontroller::DownloadImage(std::string url, int i) {
    HttpOptions options;
    options.maxBodyBytes = kMaxMoreGamesIconBytes;
    auto request = httpGet(url, options);
    auto done = [request] { return request->isDone(); };
    co_await waitUntil(done);
    const HttpResponse& r = request->response();
    if (!r.ok()) {
        log::error("======" + (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error));
        co_return;
    }
    TextureId icon = loadTexturePng(r.body);
    if (!icon) {
        log::warn("more games icon " + std::to_string(i) + " left out: not a PNG image");
        co_return;
    }
    // The list may have been replaced while the icon came.
    if (i < 0 || static_cast<size_t>(i) >= getMoreGame.infoMoreGame.size()) {
        // No entry takes this texture, so it is released here instead of being left without an
        // owner.
        releaseTexture(icon);
        co_return;
    }
    texture = icon;
    getMoreGame.infoMoreGame[static_cast<size_t>(i)].myTexture = icon;
    log::error("======texture ok");
}

// Fills both lists on the first call only; the calculate flag turns later calls into no-ops. An
// icon that arrives after that first call therefore adds no entry, so call this once the icons are
// in.
void Datacontroller::CalculateListMoreGameBegin() {
    if (calculate) return;
    const std::string self = Device::packageId();
    const auto& clicked = saveMoreGame.indexClicked;
    for (const auto& entry : getMoreGame.infoMoreGame) {
        bool offered = entry.packageName != self && entry.myTexture != 0;
        if (!offered) continue;
        // Clicks are matched by the entry's index field. With offered entries 0, 1, 2 and a stored
        // click on 1, moreGameLst gets 0 and 2 while moreGameLstToComingSoon gets all three.
        if (std::find(clicked.begin(), clicked.end(), entry.index) == clicked.end())
            moreGameLst.infoMoreGame.push_back(entry);
        moreGameLstToComingSoon.infoMoreGame.push_back(entry);
    }
    calculate = true;
}

void Datacontroller::CreateTestMoreGame() {
    getMoreGame.infoMoreGame.clear();
    for (int i = 0; i < 3; ++i) {
        GetMoreGame::InfoMoreGame entry;
        entry.index = i;
        entry.nameGame = "Game" + std::to_string(i + 1);
        getMoreGame.infoMoreGame.push_back(entry);
    }
    log::error(getMoreGame.toJson());
}

// The reset comes first, so a missing, empty or unreadable value ends with no clicks, not with
// those of an earlier read.
void Datacontroller::ReadSaveMoreGame(const std::optional<std::string>& value) {
    saveMoreGame = {};
    if (!value || value->empty()) return;
    std::string why;
    if (auto record = SaveMoreGame::fromJson(*value, &why))
        saveMoreGame = std::move(*record);
    else {
        // Kept aside, so the next save does not wipe what the player had.
        log::problem(std::string("stored more-games clicks unreadable, starting fresh (kept under \"") +
                     kMoreGamesKey + ".unreadable\"): " + why);
        playerStore().set(std::string(kMoreGamesKey) + ".unreadable", *value);
    }
}

}  // namespace ink
