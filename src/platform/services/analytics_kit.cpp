/*
 * Turns analytics events into JSON lines and appends them to a journal file. logEvent() picks the
 * default journal if none is open, copies the event to the recorder if one is set, then opens,
 * writes and closes the file for that one event.
 */
#include "platform/services/analytics_kit.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/services/data_folder.h"

namespace ink {

std::string eventJournalLine(const KitEvent& event) {
    Json params = Json::object();
    for (auto& [name, value] : event.params) params[name] = value;
    Json line = Json::object();
    line["kit"] = event.kit;
    line["event"] = event.event;
    line["params"] = std::move(params);
    // An indent of -1 keeps the object on one line. Without the replace handler, dump() would
    // throw on invalid UTF-8.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool appendEventLine(const std::string& path, const KitEvent& event) {
    std::string line = eventJournalLine(event) + "\n";
    auto parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent, so there is no folder to make.
    if (!parent.empty()) makeOwnerOnlyFolder(parent.string());
    // One write on an append-mode file: lines of the two kits never interleave. The
    // journal is the owner's alone and never written through a link in its place.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A partial write counts as failure.
    bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ok = ::close(fd) == 0 && ok;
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
    // Each event still tries the file after a failure; only the report is limited to one until
    // openJournal() resets it.
    if (!appendEventLine(journalPath_, event) && !reportedWriteError_) {
        reportedWriteError_ = true;
        log::problem("analytics: cannot append to " + journalPath_);
    }
}

AnalyticsKit& analyticsKit() {
    static AnalyticsKit kit;
    return kit;
}

}  // namespace ink
