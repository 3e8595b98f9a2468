#pragma once
// The async runtime: worker threads for command tasks, a separate blocking pool for work
// that waits on files, networks or child processes, and the delivery pool on which the
// backends dispatch calls.

#include <functional>
#include <future>
#include <memory>

namespace morvask::shell {

class AsyncRuntime {
public:
    AsyncRuntime(unsigned worker_threads, unsigned blocking_threads, unsigned delivery_threads = 4);
    ~AsyncRuntime();
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    // Runs `task` on a worker thread.
    void spawn(std::function<void()> task);

    // Runs `task` on a thread of the delivery pool, where calls are dispatched so that a
    // long command never holds up the event loop or another call.
    void deliver(std::function<void()> task);

    // Runs `work` on the blocking pool; the future holds its result.
    template <class F>
    auto spawn_blocking(F work) -> std::future<decltype(work())> {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        post_blocking([task] { (*task)(); });
        return result;
    }

    // Waits until every task posted so far has finished (tests and shut-down).
    void drain();

private:
    void post_blocking(std::function<void()> work);
    struct Pools;
    std::unique_ptr<Pools> pools_;
};

}  // namespace morvask::shell
