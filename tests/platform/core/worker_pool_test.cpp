#include "platform/core/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace ink {
namespace {

// Job after job, each part must run exactly once, and no two parts running at
// the same time may be given the same worker (they share its scratch); a job
// that wakes fewer helpers runs only on those and the caller.
TEST(WorkerPoolTest, EveryPartRunsOnceOnAWorkerOfItsOwn) {
    for (int helpers : {0, 1, 3}) {
        WorkerPool pool(helpers);
        ASSERT_EQ(pool.workers(), helpers + 1);
        for (int parts : {0, 1, 2, 7, 64, 5, 64}) {
            for (int round = 0; round < 20; ++round) {
                const int woken = round % 3 == 2 ? 1 : helpers;
                std::vector<std::atomic<int>> runs(static_cast<size_t>(parts));
                std::vector<std::atomic<int>> inside(static_cast<size_t>(pool.workers()));
                std::atomic<bool> shared{false}, outOfRange{false};
                pool.run(
                    parts,
                    [&](int index, int worker) {
                        if (worker < 0 || worker > woken) {
                            outOfRange = true;
                            return;
                        }
                        if (inside[static_cast<size_t>(worker)].fetch_add(1) != 0) shared = true;
                        runs[static_cast<size_t>(index)].fetch_add(1);
                        inside[static_cast<size_t>(worker)].fetch_sub(1);
                    },
                    woken);
                ASSERT_FALSE(outOfRange) << helpers << " helpers, " << woken << " woken";
                ASSERT_FALSE(shared) << helpers << " helpers, " << parts << " parts";
                for (int i = 0; i < parts; ++i)
                    ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1)
                        << helpers << " helpers, part " << i << " of " << parts << ", round " << round;
            }
        }
    }
}

}  // namespace
}  // namespace ink
