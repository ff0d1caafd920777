// The local remote configuration kit: installed defaults, a fetch over HTTP of a
// flat JSON object of key -> value, activation that makes fetched values visible
// to the next read, and the activated values kept in the data folder across runs.
// Asynchronous operations run on the kit's one worker thread and hand back a KitTask.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/data_folder.h"

namespace ink {

struct HttpResponse;
class HttpRequest;

enum class DependencyStatus { Available, UnavailableMissing, UnavailableDisabled };
const char* dependencyStatusName(DependencyStatus status);

enum class TaskState { Running, Completed, Faulted, Cancelled };

// An asynchronous result, polled from the main thread (a routine waits on isDone()).
class KitTask {
  public:
    TaskState state() const { return state_.load(std::memory_order_acquire); }
    bool isDone() const { return state() != TaskState::Running; }
    // Why it faulted or was cancelled; read only once done.
    const std::string& error() const { return error_; }

  private:
    friend class RemoteConfigKit;
    void finish(TaskState state, std::string error = {});
    std::atomic<TaskState> state_{TaskState::Running};
    std::string error_;
};

enum class FetchStatus { NoFetchYet, Pending, Success, Failure };
enum class FetchFailure { None, Error, Throttled };
enum class ValueSource { Static, Default, Remote };  // Static: no default, nothing fetched

struct RemoteValue {
    std::string text;
    ValueSource source = ValueSource::Static;

    const std::string& asString() const { return text; }
    // "1", "true", "yes", "on" (any case) are true; everything else is false.
    bool asBool() const;
    // The whole text as a finite decimal number ("2.5", "45", "1e3"); none for "", "abc", "nan".
    std::optional<double> asNumber() const;
    // A whole number ("45", "45.0"); none for "2.5" or out of range.
    std::optional<long long> asLong() const;
};

using RemoteValues = std::map<std::string, std::string, std::less<>>;

// Reads a flat JSON object whose members are text, numbers or booleans (numbers
// keep their authored text). Anything else is an error naming what and where.
std::optional<RemoteValues> parseRemoteValues(std::string_view text, std::string_view sourceName,
                                              std::string* error);

class RemoteConfigKit {
  public:
    static constexpr const char* kStoreFile = "remote_config.json";
    // A handful of short values; a bigger cache is not ours.
    static constexpr size_t kMaxStoreFileBytes = 1u << 20;
    static constexpr size_t kMaxDocumentBytes = 256u << 10;
    static constexpr double kDefaultCacheExpirySeconds = 12 * 3600;

    RemoteConfigKit();
    explicit RemoteConfigKit(const std::string& dataDir);
    // Cancels running fetches and waits for the worker.
    ~RemoteConfigKit();
    RemoteConfigKit(const RemoteConfigKit&) = delete;
    RemoteConfigKit& operator=(const RemoteConfigKit&) = delete;

    // Loads the values activated in earlier runs.
    void start(const std::string& dataDir = dataFolder());
    bool started() const;

    // What the dependency check reports, and after how long: Available at once unless a
    // setting says otherwise.
    void setDependencyStatus(DependencyStatus status) { dependencyStatus_ = status; }
    void setDependencyDelay(double seconds) { dependencyDelaySeconds_ = seconds; }
    // Calls `continuation` with the status on a worker thread; the task completes after it returns.
    std::shared_ptr<KitTask> checkAndFixDependencies(std::function<void(DependencyStatus)> continuation);

    // Replaces the defaults. Safe from any thread.
    void setDefaults(const RemoteValues& defaults);
    void setFetchAddress(const std::string& url);

    // Fetches unless values fetched less than `cacheExpirySeconds` ago are at hand (0: always fetch).
    // The task faults when the fetch fails; the previous values stay in every case.
    std::shared_ptr<KitTask> fetch(double cacheExpirySeconds);
    std::shared_ptr<KitTask> fetchAndActivate(double cacheExpirySeconds = kDefaultCacheExpirySeconds);
    // Makes the last fetched values the active ones and keeps them on disk; false when nothing new was
    // fetched.
    bool activate();

    FetchStatus lastFetchStatus() const;
    FetchFailure lastFailureReason() const;

    // Active value, else default, else empty text.
    RemoteValue value(const std::string& key) const;

  private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Clock::time_point due;
        std::function<void()> work;
    };
    struct RunningFetch {
        std::shared_ptr<KitTask> task;
        std::shared_ptr<HttpRequest> request;
        bool activateAfter = false;
    };

    std::shared_ptr<KitTask> startFetch(double cacheExpirySeconds, bool activateAfter);
    void finishFetch(KitTask& task, const std::string& url, const HttpResponse& response, bool activateAfter);
    bool activateLocked();
    void post(std::function<void()> work, double delaySeconds = 0);
    void serve();

    mutable std::mutex mutex_;
    std::string storePath_;
    std::string url_;
    RemoteValues defaults_;
    RemoteValues active_;
    RemoteValues fetched_;
    bool haveFetched_ = false;
    bool fetchedUnactivated_ = false;
    std::chrono::steady_clock::time_point fetchedAt_{};
    FetchStatus lastStatus_ = FetchStatus::NoFetchYet;
    FetchFailure lastFailure_ = FetchFailure::None;

    std::atomic<DependencyStatus> dependencyStatus_{DependencyStatus::Available};
    std::atomic<double> dependencyDelaySeconds_{0};

    // The worker: jobs by due time, and the fetches it watches until their answer is in.
    std::mutex workerMutex_;
    std::condition_variable workerWake_;
    std::vector<Job> jobs_;
    std::vector<RunningFetch> running_;
    bool stopping_ = false;
    std::thread worker_;
};

// The kit the game uses; started on the data folder at first use if nobody started it.
RemoteConfigKit& remoteConfig();

}  // namespace ink
