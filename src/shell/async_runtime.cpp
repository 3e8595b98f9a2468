#include "shell/async_runtime.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <condition_variable>
#include <mutex>

namespace morvask::shell {

struct AsyncRuntime::Pools {
    Pools(unsigned workers, unsigned blocking, unsigned delivery)
        : worker_pool(workers), blocking_pool(blocking), delivery_pool(delivery) {}
    boost::asio::thread_pool worker_pool;
    boost::asio::thread_pool blocking_pool;
    boost::asio::thread_pool delivery_pool;
    std::mutex mutex;
    std::condition_variable idle;
    size_t running = 0;

    void post(boost::asio::thread_pool& pool, std::function<void()> work) {
        {
            std::lock_guard guard(mutex);
            ++running;
        }
        boost::asio::post(pool, [this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // A task's failure is its own answer; it must not take the pool down.
            }
            std::lock_guard guard(mutex);
            if (--running == 0) idle.notify_all();
        });
    }
};

AsyncRuntime::AsyncRuntime(unsigned worker_threads, unsigned blocking_threads, unsigned delivery_threads)
    : pools_(std::make_unique<Pools>(worker_threads, blocking_threads, delivery_threads)) {}

AsyncRuntime::~AsyncRuntime() {
    pools_->delivery_pool.join();
    pools_->worker_pool.join();
    pools_->blocking_pool.join();
}

void AsyncRuntime::deliver(std::function<void()> task) { pools_->post(pools_->delivery_pool, std::move(task)); }

void AsyncRuntime::spawn(std::function<void()> task) { pools_->post(pools_->worker_pool, std::move(task)); }

void AsyncRuntime::post_blocking(std::function<void()> work) { pools_->post(pools_->blocking_pool, std::move(work)); }

void AsyncRuntime::drain() {
    std::unique_lock lock(pools_->mutex);
    pools_->idle.wait(lock, [&] { return pools_->running == 0; });
}

}  // namespace morvask::shell
