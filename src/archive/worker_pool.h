#pragma once
// The process-wide data-parallel worker pool (oneTBB's shared arena): batches spread
// their items over it and collect the results in item order, whatever order they finish.
// Its threads start with the first batch.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <oneapi/tbb/global_control.h>

namespace morvask::archive {

// Runs body(0) .. body(count - 1) on the calling thread and the pool, and returns when all
// have finished. Calls may nest and may come from several threads at once. The first
// exception a body throws is thrown here, once every started body has finished; the
// bodies not yet started are then skipped.
void parallel_for_index(size_t count, const std::function<void(size_t)>& body);

// While it lives, at most `threads` threads (the calling one included) work on each batch
// started; benchmarks measure how batches scale with it.
class ParallelismLimit {
public:
    explicit ParallelismLimit(size_t threads);
    ~ParallelismLimit();
    ParallelismLimit(const ParallelismLimit&) = delete;
    ParallelismLimit& operator=(const ParallelismLimit&) = delete;

private:
    std::unique_ptr<oneapi::tbb::global_control> limit_;
};

// Runs fn(0) .. fn(count - 1) on the pool and answers their results in index order.
template <class Fn>
auto ordered_parallel_map(size_t count, Fn&& fn) -> std::vector<std::invoke_result_t<Fn&, size_t>> {
    using R = std::invoke_result_t<Fn&, size_t>;
    std::vector<std::optional<R>> slots(count);
    parallel_for_index(count, [&](size_t i) { slots[i].emplace(fn(i)); });
    std::vector<R> out;
    out.reserve(count);
    for (auto& slot : slots) out.push_back(std::move(*slot));
    return out;
}

}  // namespace morvask::archive
