#include "platform/core/worker_pool.h"

#include <algorithm>

namespace ink {

namespace {

// How long a helper stays awake after a job, while jobs come closer together than
// this: waking a sleeping thread costs tens of microseconds, as much as a job.
constexpr auto kAwake = std::chrono::microseconds(300);

// Spins (yielding the core) until `value` is no longer `was` or the time is up.
std::uint32_t awaitChange(const std::atomic<std::uint32_t>& value, std::uint32_t was) {
    const auto until = std::chrono::steady_clock::now() + kAwake;
    std::uint32_t now = value.load(std::memory_order_acquire);
    while (now == was && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

void call(std::atomic<std::uint32_t>& calls) {
    calls.fetch_add(1, std::memory_order_release);
    calls.notify_one();
}

}  // namespace

WorkerPool::WorkerPool(int helpers) : calls_(static_cast<size_t>(std::max(0, helpers))) {
    helpers_.reserve(calls_.size());
    for (int i = 0; i < helpers; ++i) helpers_.emplace_back([this, i] { serve(i + 1); });
}

WorkerPool::~WorkerPool() {
    stopping_.store(true, std::memory_order_relaxed);
    for (Calls& c : calls_) call(c.count);
    helpers_.clear();  // joins
}

int WorkerPool::helpersForThisMachine(int most) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, most);
}

void WorkerPool::runParts(int parts, PartCall call, void* context, int mostHelpers) {
    const int helpers = std::clamp(mostHelpers, 0, std::min(static_cast<int>(helpers_.size()), parts - 1));
    if (helpers <= 0) {
        for (int i = 0; i < parts; ++i) call(context, i, 0);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    stayAwake_.store(start - lastEnd_ < kAwake, std::memory_order_relaxed);
    call_ = call, context_ = context, parts_ = parts;
    next_.store(0, std::memory_order_relaxed);
    working_.store(helpers, std::memory_order_relaxed);
    for (int i = 0; i < helpers; ++i) ink::call(calls_[static_cast<size_t>(i)].count);
    takeParts(0);
    // Every helper must be done with this job before the next one changes what it
    // reads. The caller waits awake only when it is soon to call again.
    const auto until = stayAwake_.load(std::memory_order_relaxed) ? std::chrono::steady_clock::now() + kAwake
                                                                  : std::chrono::steady_clock::time_point{};
    for (int left; (left = working_.load(std::memory_order_acquire)) != 0;) {
        if (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        else
            working_.wait(left, std::memory_order_acquire);
    }
    lastEnd_ = std::chrono::steady_clock::now();
}

void WorkerPool::takeParts(int worker) {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < parts_;
         i = next_.fetch_add(1, std::memory_order_relaxed))
        call_(context_, i, worker);
}

void WorkerPool::serve(int worker) {
    std::atomic<std::uint32_t>& calls = calls_[static_cast<size_t>(worker - 1)].count;
    std::uint32_t seen = 0;
    for (;;) {
        std::uint32_t now = stayAwake_.load(std::memory_order_relaxed)
                                ? awaitChange(calls, seen)
                                : calls.load(std::memory_order_acquire);
        while (now == seen) {
            calls.wait(seen, std::memory_order_acquire);
            now = calls.load(std::memory_order_acquire);
        }
        seen = now;
        if (stopping_.load(std::memory_order_relaxed)) return;
        takeParts(worker);
        if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) working_.notify_one();
    }
}

}  // namespace ink
