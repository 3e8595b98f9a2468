#pragma once
// The process-wide data-parallel worker pool (oneTBB's shared arena): batches spread
// their items over it and collect the results in item order, whatever order they finish.

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

namespace morvask::archive {

// Runs fn(0) .. fn(count - 1) on the pool and answers their results in index order.
template <class Fn>
auto ordered_parallel_map(size_t count, Fn&& fn) -> std::vector<std::invoke_result_t<Fn&, size_t>> {
    using R = std::invoke_result_t<Fn&, size_t>;
    std::vector<std::optional<R>> slots(count);
    oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<size_t>(0, count), [&](const auto& range) {
        for (size_t i = range.begin(); i != range.end(); ++i) slots[i].emplace(fn(i));
    });
    std::vector<R> out;
    out.reserve(count);
    for (auto& slot : slots) out.push_back(std::move(*slot));
    return out;
}

}  // namespace morvask::archive
