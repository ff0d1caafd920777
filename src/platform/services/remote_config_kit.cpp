/*
 * Serves configuration values by key, from the activated set first and the defaults second, and
 * refreshes them over HTTP. A fetch moves from startFetch to the worker's watch list, then to
 * finishFetch, which parses the answer into fetched_; activation copies that to active_ and to the
 * store file that start() reads in the next run. One worker thread, started on first need, runs
 * delayed jobs and polls requests. mutex_ guards values and status, workerMutex_ guards the
 * worker's queues, and the two are never held together.
 */
#include "platform/services/remote_config_kit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/services/data_folder.h"
#include "platform/services/http.h"

namespace ink {

const char* dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

// The error text must be written before the state: the release store pairs with the acquire load
// in state(), so a thread that sees the task done also sees the complete text.
void KitTask::finish(TaskState state, std::string error) {
    error_ = std::move(error);
    state_.store(state, std::memory_order_release);
}

// --- values ------------------------------------------------------------------

bool RemoteValue::asBool() const {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower == "1" || lower == "true" || lower == "yes" || lower == "on";
}

// from_chars stops at the first character it cannot use, so the end check rejects "45px". It also
// reads "inf" and "nan", which the isfinite test turns away.
std::optional<double> RemoteValue::asNumber() const {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Tries a plain integer first, since large values would lose digits as a double: 9007199254740993
// would come back as 9007199254740992. Only then does it go through asNumber, which lets "45.0"
// give 45 and "1e3" give 1000.
std::optional<long long> RemoteValue::asLong() const {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) return v;
    auto d = asNumber();
    // 2^63 is exactly representable; anything from it up does not fit.
    if (!d || *d != std::trunc(*d) || *d < -9223372036854775808.0 || *d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<long long>(*d);
}

// --- documents -----------------------------------------------------------------

namespace {

// Accepts exactly one object of scalars and stops at the first thing that is not,
// so a hostile document (deep nesting, huge arrays) is never built in memory.
struct FlatObjectReader : nlohmann::json_sax<Json> {
    RemoteValues values;
    std::string currentKey;
    // Errors quote a short excerpt of a hostile key, not all of it.
    std::string quotedKey() const { return jsonExcerpt(Json(currentKey)); }
    std::string error;
    int depth = 0;

    // Returning false from a callback is what makes the parser stop, so each rejection goes
    // through here.
    bool fail(std::string what) {
        error = std::move(what);
        return false;
    }
    // Depth 0 means the whole document is a single value, such as a bare 5. When a key is
    // repeated, the last value wins.
    bool scalar(std::string text, const char* kind) {
        if (depth != 1) return fail(std::string("the document is ") + kind + ", expected an object");
        values[currentKey] = std::move(text);
        return true;
    }
    bool null() override {
        return depth == 1 ? fail(quotedKey() + " is null, expected text, a number or a boolean")
                          : fail("the document is null, expected an object");
    }
    bool boolean(bool v) override { return scalar(v ? "true" : "false", "a boolean"); }
    bool number_integer(number_integer_t v) override { return scalar(std::to_string(v), "a number"); }
    bool number_unsigned(number_unsigned_t v) override { return scalar(std::to_string(v), "a number"); }
    // Keeps the raw text, so 1.50 stays "1.50". Integers too large for 64 bits also arrive here
    // and keep their digits.
    bool number_float(number_float_t, const string_t& raw) override { return scalar(raw, "a number"); }
    bool string(string_t& v) override { return scalar(v, "text"); }
    bool binary(binary_t&) override { return fail("binary data"); }
    // Depth is 0 outside the object and 1 inside it; a second level is refused here, so it never
    // goes higher.
    bool start_object(std::size_t) override {
        if (depth == 1) return fail(quotedKey() + " is an object, expected text, a number or a boolean");
        ++depth;
        return true;
    }
    bool key(string_t& k) override {
        currentKey = k;
        return true;
    }
    bool end_object() override {
        --depth;
        return true;
    }
    bool start_array(std::size_t) override {
        return depth == 1 ? fail(quotedKey() + " is an array, expected text, a number or a boolean")
                          : fail("the document is an array, expected an object");
    }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // The library's message starts with its own error id and position, ending in a colon. That
        // part is cut, as the byte position is given already, and the rest is capped at 160
        // characters.
        std::string what = e.what();
        auto colon = what.find(": ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        if (what.size() > 160) what = what.substr(0, 160) + "...";
        return fail("JSON syntax error at byte " + std::to_string(position) + ": " + what);
    }
};

}  // namespace

// All or nothing: on failure no partial values are returned, and the reason, prefixed with
// sourceName, goes to error unless that is null.
std::optional<RemoteValues> parseRemoteValues(std::string_view text, std::string_view sourceName,
                                              std::string* error) {
    FlatObjectReader reader;
    // The last argument asks for strict parsing, so anything but white space after the closing
    // brace is an error.
    bool ok =
        Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, true);
    if (!ok || !reader.error.empty()) {
        if (error)
            *error = std::string(sourceName) + ": " + (reader.error.empty() ? "unreadable" : reader.error);
        return std::nullopt;
    }
    return std::move(reader.values);
}

// --- kit -------------------------------------------------------------------------

RemoteConfigKit::RemoteConfigKit() {
    // Workers may log while the kit shuts down, so the log must outlive a static kit.
    log::enabled();
}

RemoteConfigKit::RemoteConfigKit(const std::string& dataDir) : RemoteConfigKit() {
    start(dataDir);
}

// The flag is set under the lock so the worker cannot miss it between its check and its wait.
// Fetches still being watched are taken off the list and cancelled after the join; those the
// worker has already picked up are finished by it before the join returns.
RemoteConfigKit::~RemoteConfigKit() {
    std::vector<RunningFetch> cancelled;
    {
        std::lock_guard lock(workerMutex_);
        stopping_ = true;
        cancelled.swap(running_);
    }
    workerWake_.notify_all();
    if (worker_.joinable()) worker_.join();
    for (auto& f : cancelled) f.task->finish(TaskState::Cancelled, "the kit shut down");
}

// Replaces the active values, so a missing or unreadable store leaves them empty and reads fall to
// the defaults. The path is set first, so the kit counts as started even then.
void RemoteConfigKit::start(const std::string& dataDir) {
    std::lock_guard lock(mutex_);
    storePath_ = dataDir + "/" + kStoreFile;
    active_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(storePath_, ec))) return;
    std::string error;
    auto text = readTextFile(storePath_, &error, dataFileLimits(kMaxStoreFileBytes));
    auto stored = text ? parseRemoteValues(*text, storePath_, &error) : std::nullopt;
    if (!stored) {
        // Only a cache of the server's values: the next activation rewrites it.
        log::problem("remote config: " + error + "; starting from the defaults");
        return;
    }
    active_ = std::move(*stored);
}

bool RemoteConfigKit::started() const {
    std::lock_guard lock(mutex_);
    return !storePath_.empty();
}

// A negative delay counts as zero. Once the kit is stopping, the work is dropped without being
// run.
void RemoteConfigKit::post(std::function<void()> work, double delaySeconds) {
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(std::max(0.0, delaySeconds)));
    {
        std::lock_guard lock(workerMutex_);
        if (stopping_) return;
        jobs_.push_back({due, std::move(work)});
        // One thread for the whole run, however many level loads ask.
        if (!worker_.joinable()) worker_ = std::thread([this] { serve(); });
    }
    workerWake_.notify_one();
}

// Each pass does one thing and starts over: run one due job, else finish the answered fetches,
// else sleep. The lock is released around outside work, and the lists may change meanwhile, so no
// iterator is kept across it.
void RemoteConfigKit::serve() {
    constexpr auto kPollInterval = std::chrono::milliseconds(5);
    std::unique_lock lock(workerMutex_);
    while (!stopping_) {
        const auto now = Clock::now();
        // Takes the first due job in posting order, not the one that has been due longest.
        auto due = std::find_if(jobs_.begin(), jobs_.end(), [now](const Job& j) { return j.due <= now; });
        if (due != jobs_.end()) {
            std::function<void()> work = std::move(due->work);
            jobs_.erase(due);
            lock.unlock();
            work();
            lock.lock();
            continue;
        }
        // Moves the answered requests to the back so they can be cut off in one piece. They are
        // finished without workerMutex_, because finishFetch takes mutex_ and may write the store
        // file.
        auto answered = std::partition(running_.begin(), running_.end(),
                                       [](const RunningFetch& f) { return !f.request->isDone(); });
        if (answered != running_.end()) {
            std::vector<RunningFetch> done(std::make_move_iterator(answered),
                                           std::make_move_iterator(running_.end()));
            running_.erase(answered, running_.end());
            lock.unlock();
            for (auto& f : done)
                finishFetch(*f.task, f.request->url(), f.request->response(), f.activateAfter);
            lock.lock();
            continue;
        }
        // Sleeps until the earliest job, but at most 5 ms while a fetch is running, as requests
        // are polled. With a job due in 200 ms and no fetch it sleeps the full 200; with neither
        // it waits for a notify.
        auto wakeAt = Clock::time_point::max();
        for (const Job& j : jobs_) wakeAt = std::min(wakeAt, j.due);
        if (!running_.empty()) wakeAt = std::min(wakeAt, now + kPollInterval);
        if (wakeAt == Clock::time_point::max())
            workerWake_.wait(lock);
        else
            workerWake_.wait_until(lock, wakeAt);
    }
}

// Status and delay are read now, so later changes to the settings do not affect this check. The
// continuation runs with no kit lock held and may call the kit, but while it runs the worker
// serves no other job or fetch.
std::shared_ptr<KitTask> RemoteConfigKit::checkAndFixDependencies(
    std::function<void(DependencyStatus)> continuation) {
    auto task = std::make_shared<KitTask>();
    DependencyStatus status = dependencyStatus_;
    post(
        [task, status, continuation = std::move(continuation)] {
            if (continuation) continuation(status);
            task->finish(TaskState::Completed);
        },
        dependencyDelaySeconds_);
    return task;
}

// Replaces the whole set rather than merging: a key missing from the new defaults is gone.
void RemoteConfigKit::setDefaults(const RemoteValues& defaults) {
    std::lock_guard lock(mutex_);
    defaults_ = defaults;
}

void RemoteConfigKit::setFetchAddress(const std::string& url) {
    std::lock_guard lock(mutex_);
    url_ = url;
}

std::shared_ptr<KitTask> RemoteConfigKit::fetch(double cacheExpirySeconds) {
    return startFetch(cacheExpirySeconds, false);
}

std::shared_ptr<KitTask> RemoteConfigKit::fetchAndActivate(double cacheExpirySeconds) {
    return startFetch(cacheExpirySeconds, true);
}

std::shared_ptr<KitTask> RemoteConfigKit::startFetch(double cacheExpirySeconds, bool activateAfter) {
    auto task = std::make_shared<KitTask>();
    std::unique_lock lock(mutex_);
    auto age = std::chrono::duration<double>(std::chrono::steady_clock::now() - fetchedAt_).count();
    // haveFetched_ is needed because fetchedAt_ means nothing before the first success. Values
    // loaded from disk do not set it, so the first fetch of a run goes to the server. With an
    // expiry of 0 no age is small enough, and it always fetches.
    if (haveFetched_ && age < cacheExpirySeconds) {
        lastStatus_ = FetchStatus::Success;
        lastFailure_ = FetchFailure::None;
        // Has an effect only if an earlier plain fetch left its values waiting for activation.
        if (activateAfter) activateLocked();
        task->finish(TaskState::Completed);
        return task;
    }
    if (url_.empty()) {
        lastStatus_ = FetchStatus::Failure;
        lastFailure_ = FetchFailure::Error;
        log::error("remote config: no fetch address is set");
        task->finish(TaskState::Faulted, "no fetch address is set");
        return task;
    }
    lastStatus_ = FetchStatus::Pending;
    std::string url = url_;
    // Released before the request is made and before workerMutex_ is taken, which keeps the two
    // locks from nesting.
    lock.unlock();

    HttpOptions options;
    options.maxBodyBytes = kMaxDocumentBytes;
    auto request = httpGet(url, options);
    {
        std::lock_guard workerLock(workerMutex_);
        // The destructor has already emptied running_, so a fetch added now would never be
        // finished; it is cancelled here instead.
        if (stopping_) {
            task->finish(TaskState::Cancelled, "the kit shut down");
            return task;
        }
        running_.push_back({task, std::move(request), activateAfter});
        if (!worker_.joinable()) worker_ = std::thread([this] { serve(); });
    }
    workerWake_.notify_one();
    return task;
}

// Runs on the worker. Status and values are settled before the task is marked done, so a caller
// that sees it done reads the new state. A failure leaves fetched_, active_ and fetchedAt_ as they
// were, so a failed attempt never counts as fresh.
void RemoteConfigKit::finishFetch(KitTask& task, const std::string& url, const HttpResponse& response,
                                  bool activateAfter) {
    std::lock_guard lock(mutex_);
    std::string why;
    if (!response.ok()) {
        why = response.error.empty() ? "HTTP status " + std::to_string(response.status) : response.error;
        // 429 is HTTP's "Too Many Requests".
        lastFailure_ = response.status == 429 ? FetchFailure::Throttled : FetchFailure::Error;
    } else if (auto values = parseRemoteValues(response.body, "response", nullptr)) {
        fetched_ = std::move(*values);
        haveFetched_ = true;
        fetchedUnactivated_ = true;
        fetchedAt_ = std::chrono::steady_clock::now();
        lastStatus_ = FetchStatus::Success;
        lastFailure_ = FetchFailure::None;
        if (activateAfter) activateLocked();
        task.finish(TaskState::Completed);
        return;
    } else {
        // The reader's reason quotes the answer; what a server sends stays out of the log.
        why = "the answer is not a flat JSON object of text, numbers and booleans";
        lastFailure_ = FetchFailure::Error;
    }
    lastStatus_ = FetchStatus::Failure;
    log::problem("remote config: fetch of " + addressForLog(url) + " failed: " + why +
                 "; keeping the previous values");
    task.finish(TaskState::Faulted, why);
}

bool RemoteConfigKit::activate() {
    std::lock_guard lock(mutex_);
    return activateLocked();
}

// The caller must hold mutex_, which cannot be locked twice by one thread. The new values replace
// the whole active set, so a key the server no longer sends falls back to its default. A second
// call without a new fetch returns false.
bool RemoteConfigKit::activateLocked() {
    if (!fetchedUnactivated_) return false;
    fetchedUnactivated_ = false;
    active_ = fetched_;
    if (storePath_.empty()) return true;
    Json stored = Json::object();
    // Values are stored as text, so a fetched 2.5 is written as "2.5" and reads back in the next
    // run as the same string.
    for (auto& [k, v] : active_) stored[k] = v;
    // A failed write is only logged, and the result is still true, because the values are already
    // active for this run.
    if (!writeTextFile(storePath_, prettyJson(stored), true))
        log::problem("remote config: cannot write " + storePath_);
    return true;
}

FetchStatus RemoteConfigKit::lastFetchStatus() const {
    std::lock_guard lock(mutex_);
    return lastStatus_;
}

// While a fetch is pending, this still gives the reason left by the previous attempt.
FetchFailure RemoteConfigKit::lastFailureReason() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

// An active value wins even when its text is empty; only a missing key falls through to the
// defaults. Returns a copy, since the worker may replace the active values at any time.
RemoteValue RemoteConfigKit::value(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (auto it = active_.find(key); it != active_.end()) return {it->second, ValueSource::Remote};
    if (auto it = defaults_.find(key); it != defaults_.end()) return {it->second, ValueSource::Default};
    return {};
}

RemoteConfigKit& remoteConfig() {
    static RemoteConfigKit kit;
    if (!kit.started()) kit.start();
    return kit;
}

}  // namespace ink
