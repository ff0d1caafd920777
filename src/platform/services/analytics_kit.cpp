#include "platform/services/analytics_kit.h"

#include <cstdio>
#include <filesystem>

#include "platform/core/json.h"
#include "platform/core/log.h"

namespace ink {

std::string eventJournalLine(const KitEvent& event) {
    Json params = Json::object();
    for (auto& [name, value] : event.params) params[name] = value;
    Json line = Json::object();
    line["kit"] = event.kit;
    line["event"] = event.event;
    line["params"] = std::move(params);
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool appendEventLine(const std::string& path, const KitEvent& event) {
    std::string line = eventJournalLine(event) + "\n";
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // One write on an append-mode file: lines of the two kits never interleave.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

void AnalyticsKit::openJournal(const std::string& dataDir) {
    journalPath_ = dataDir + "/" + kJournalFile;
    reportedWriteError_ = false;
}

void AnalyticsKit::logEvent(const std::string& name, const EventParams& params) {
    if (journalPath_.empty()) openJournal();
    KitEvent event{"analytics", name, params};
    if (recorder_) recorder_->events.push_back(event);
    if (!appendEventLine(journalPath_, event) && !reportedWriteError_) {
        reportedWriteError_ = true;
        log::error("analytics: cannot append to " + journalPath_);
    }
}

AnalyticsKit& analyticsKit() {
    static AnalyticsKit kit;
    return kit;
}

}  // namespace ink
