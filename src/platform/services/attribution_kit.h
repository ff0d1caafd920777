// The local attribution kit: events with a dictionary of texts, written to the
// same journal as the analytics kit, and the conversion callbacks, which the
// local kit answers with an organic install when it starts.
#pragma once

#include <string>

#include "platform/services/analytics_kit.h"

namespace ink {

// Told how this install was acquired. Data arrives as a JSON object text.
class AttributionListener {
  public:
    virtual ~AttributionListener() = default;
    virtual void conversionDataReceived(const std::string& data) = 0;
    virtual void conversionDataFailed(const std::string& error) = 0;
    virtual void appOpenAttributionReceived(const std::string& data) = 0;
    virtual void appOpenAttributionFailed(const std::string& error) = 0;
};

class AttributionKit {
  public:
    // What the local kit reports for every install: nobody referred it.
    static constexpr const char* kOrganicConversion = R"({"status":"organic"})";

    AttributionKit() = default;
    explicit AttributionKit(const std::string& dataDir) { openJournal(dataDir); }

    // Where events go; the data folder at first use if nobody chose.
    void openJournal(const std::string& dataDir = dataFolder());
    const std::string& journalPath() const { return journalPath_; }

    void setDebugLogging(bool on) { debugLogging_ = on; }
    // The local kit talks to no server, so the developer key is not kept (nor ever logged).
    void init(const std::string& devKey, const std::string& appId, AttributionListener* listener);
    // Answers the listener given to init (if any) with kOrganicConversion.
    void start();
    bool running() const { return running_; }

    // Accepted at any time, also before init and start.
    void sendEvent(const std::string& name, const EventParams& values);

    void setRecorder(EventRecorder* recorder) { recorder_ = recorder; }

  private:
    std::string journalPath_;
    AttributionListener* listener_ = nullptr;
    EventRecorder* recorder_ = nullptr;
    bool debugLogging_ = false;
    bool running_ = false;
    bool reportedWriteError_ = false;
};

AttributionKit& attributionKit();

}  // namespace ink
