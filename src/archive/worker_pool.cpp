/*
 * Hands index loops to oneTBB, which splits the range into chunks among its threads, and holds the
 * object that caps their number.
 */
#include "archive/worker_pool.h"

#include <algorithm>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>

namespace morvask::archive {

void parallel_for_index(size_t count, const std::function<void(size_t)>& body) {
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<size_t>(0, count), [&](const auto& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) body(i);
    });
}

// A request for 0 threads is raised to 1, since the calling thread has to be allowed to work.
ParallelismLimit::ParallelismLimit(size_t threads)
    : limit_(std::make_unique<oneapi::tbb::global_control>(oneapi::tbb::global_control::max_allowed_parallelism,
                                                           std::max<size_t>(threads, 1))) {}

ParallelismLimit::~ParallelismLimit() = default;

}  // namespace morvask::archive
