// A few threads kept to share one job at a time with the thread that asks. A job
// is parts numbered from 0, each taken by whichever thread is free first, so
// uneven parts even out. While jobs come close together (frame after frame drawn
// as fast as it can be) the helpers wait awake between them; otherwise they sleep.
#pragma once

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>
#include <type_traits>
#include <vector>

namespace ink {

class WorkerPool {
  public:
    // `helpers` threads besides the caller; with none, the caller does every part.
    explicit WorkerPool(int helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads that share a job: the helpers and the caller.
    int workers() const { return static_cast<int>(helpers_.size()) + 1; }
    // part(index, worker) for every index below `parts`, where `worker` (0 for the
    // caller, below workers()) tells apart parts that run at the same time; only
    // the first `mostHelpers` helpers are woken. Returns when every part is done.
    // One job at a time, never from inside a part.
    template <class Part>
    void run(int parts, Part&& part, int mostHelpers = INT_MAX) {
        using Callable = std::remove_reference_t<Part>;
        runParts(
            parts, [](void* p, int index, int worker) { (*static_cast<Callable*>(p))(index, worker); }, &part,
            mostHelpers);
    }

    // Helpers for a pool on this machine: one fewer than its cores, at most `most`.
    static int helpersForThisMachine(int most);

  private:
    using PartCall = void (*)(void* context, int index, int worker);
    void runParts(int parts, PartCall call, void* context, int mostHelpers);
    void serve(int worker);
    void takeParts(int worker);

    PartCall call_ = nullptr;
    void* context_ = nullptr;
    int parts_ = 0;
    std::atomic<int> next_{0};     // the next part to take
    std::atomic<int> working_{0};  // helpers still on the current job
    // Each helper's count of the jobs it was called to: it wakes when its count moves.
    struct alignas(64) Calls {
        std::atomic<std::uint32_t> count{0};
    };
    std::vector<Calls> calls_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> stayAwake_{false};  // jobs come close together
    std::chrono::steady_clock::time_point lastEnd_;
    std::vector<std::jthread> helpers_;
};

}  // namespace ink
