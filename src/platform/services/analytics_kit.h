// The local analytics kit: events with named text parameters, appended as one
// JSON line each to analytics.jsonl in the data folder (the attribution kit
// writes to the same journal). Tests can also record events in memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/services/data_folder.h"

namespace ink {

// Parameter name -> value, in the order given.
using EventParams = std::vector<std::pair<std::string, std::string>>;

struct KitEvent {
    std::string kit;  // "analytics" or "attribution"
    std::string event;
    EventParams params;
    bool operator==(const KitEvent&) const = default;
};

// Keeps every event a kit sends, for tests.
struct EventRecorder {
    std::vector<KitEvent> events;
};

// {"kit": ..., "event": ..., "params": {...}} on one line, no newline. A repeated
// parameter name keeps its first place and its last value; bad UTF-8 becomes U+FFFD.
std::string eventJournalLine(const KitEvent& event);

// Appends one line to the journal file and closes it, so nothing waits in a buffer.
bool appendEventLine(const std::string& path, const KitEvent& event);

class AnalyticsKit {
  public:
    static constexpr const char* kJournalFile = "analytics.jsonl";

    AnalyticsKit() = default;
    explicit AnalyticsKit(const std::string& dataDir) { openJournal(dataDir); }

    // Where events go; the data folder at first use if nobody chose.
    void openJournal(const std::string& dataDir = dataFolder());
    const std::string& journalPath() const { return journalPath_; }

    void logEvent(const std::string& name, const EventParams& params = {});
    void logEvent(const std::string& name, const std::string& param, const std::string& value) {
        logEvent(name, EventParams{{param, value}});
    }

    void setRecorder(EventRecorder* recorder) { recorder_ = recorder; }

  private:
    std::string journalPath_;
    EventRecorder* recorder_ = nullptr;
    bool reportedWriteError_ = false;
};

// The kit the game uses.
AnalyticsKit& analyticsKit();

}  // namespace ink
