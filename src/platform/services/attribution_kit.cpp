/*
 * Records attribution events in the shared journal and answers the conversion question locally.
 * init() stores the listener that start() then calls, so it has to come first for the listener to
 * hear anything.
 */
#include "platform/services/attribution_kit.h"

#include "platform/core/log.h"

namespace ink {

void AttributionKit::openJournal(const std::string& dataDir) {
    journalPath_ = dataDir + "/" + AnalyticsKit::kJournalFile;
    reportedWriteError_ = false;
}

void AttributionKit::init(const std::string& /*devKey*/, const std::string& appId,
                          AttributionListener* listener) {
    listener_ = listener;
    if (debugLogging_) log::debug("attribution: init for app \"" + appId + "\"");
}

void AttributionKit::start() {
    running_ = true;
    if (debugLogging_) log::debug("attribution: started");
    // Called before start() returns, with running() already true.
    if (listener_) listener_->conversionDataReceived(kOrganicConversion);
}

void AttributionKit::sendEvent(const std::string& name, const EventParams& values) {
    if (journalPath_.empty()) openJournal();
    KitEvent event{"attribution", name, values};
    // Recorded before the write, so a recorder sees the event even when the journal cannot be
    // written.
    if (recorder_) recorder_->events.push_back(event);
    if (!appendEventLine(journalPath_, event) && !reportedWriteError_) {
        reportedWriteError_ = true;
        log::problem("attribution: cannot append to " + journalPath_);
    }
}

AttributionKit& attributionKit() {
    static AttributionKit kit;
    return kit;
}

}  // namespace ink
