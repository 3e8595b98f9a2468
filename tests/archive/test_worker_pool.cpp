/*
 * Checks that the index-based parallel loops run each item exactly once, even when batches are
 * nested or started from several threads, and that mapped results keep index order. It also checks
 * that an exception from an item reaches the caller, that the pool stays usable after it, and that
 * a limit of one keeps the work on the calling thread. Counters touched by items are atomic
 * because items may run on different threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "archive/worker_pool.h"

using namespace morvask::archive;

TEST(WorkerPool, EveryIndexRunsOnceAcrossNestedAndConcurrentBatches) {
    // Four threads start batches at once; each item starts a small batch of its own.
    constexpr size_t kOuter = 200, kInner = 7;
    // One counter per caller, outer and inner index, 5600 in all. Caller 1, outer 2, inner 3 uses
    // (1 * 200 + 2) * 7 + 3 = 1417, so no two items share a counter.
    std::vector<std::atomic<int>> runs(4 * kOuter * kInner);
    std::vector<std::thread> callers;
    for (size_t c = 0; c < 4; ++c) {
        // The caller number is captured by value because the loop changes it while the thread
        // runs.
        callers.emplace_back([&, c] {
            parallel_for_index(kOuter, [&](size_t i) {
                parallel_for_index(kInner, [&](size_t j) { runs[(c * kOuter + i) * kInner + j]++; });
            });
        });
    }
    for (std::thread& t : callers) t.join();
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), 1) << "item " << i;

    std::vector<size_t> squares = ordered_parallel_map(1000, [](size_t i) { return i * i; });
    ASSERT_EQ(squares.size(), 1000u);
    for (size_t i = 0; i < squares.size(); ++i) ASSERT_EQ(squares[i], i * i);
    parallel_for_index(0, [](size_t) { FAIL() << "no item in an empty batch"; });
}

TEST(WorkerPool, AFailingItemIsThrownToTheCallerAfterTheOthersStop) {
    std::atomic<int> started{0};
    EXPECT_THROW(parallel_for_index(10'000,
                                    [&](size_t i) {
                                        started++;
                                        if (i == 3) throw std::runtime_error("item 3");
                                    }),
                 std::runtime_error);
    EXPECT_LT(started.load(), 10'000);  // the rest were skipped
    // The pool keeps working afterwards.
    std::atomic<int> after{0};
    parallel_for_index(100, [&](size_t) { after++; });
    EXPECT_EQ(after.load(), 100);
}

TEST(WorkerPool, ALimitOfOneRunsEveryItemOnTheCallingThread) {
    ParallelismLimit limit(1);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    parallel_for_index(500, [&](size_t) {
        if (std::this_thread::get_id() != caller) elsewhere++;
    });
    EXPECT_EQ(elsewhere.load(), 0);
}
