#include "shell/async_runtime.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace morvask::shell {

namespace {

// A Boost.Asio pool made when the first task is posted to it: a program that never runs
// a command starts none of its threads.
class LazyPool {
public:
    explicit LazyPool(unsigned size) : size_(size == 0 ? 1 : size) {}

    void post(std::function<void()> work) { boost::asio::post(pool(), std::move(work)); }

    // Runs what was posted to its end, then ends the threads.
    void join() {
        boost::asio::thread_pool* made;
        {
            std::lock_guard guard(mutex_);
            made = pool_.get();
        }
        if (made) made->join();
    }

private:
    boost::asio::thread_pool& pool() {
        std::lock_guard guard(mutex_);
        if (!pool_) pool_ = std::make_unique<boost::asio::thread_pool>(size_);
        return *pool_;
    }

    const unsigned size_;
    std::mutex mutex_;
    std::unique_ptr<boost::asio::thread_pool> pool_;
};

}  // namespace

struct AsyncRuntime::Pools {
    Pools(unsigned workers, unsigned blocking, unsigned delivery)
        : worker_pool(workers), blocking_pool(blocking), delivery_pool(delivery) {}
    LazyPool worker_pool;
    LazyPool blocking_pool;
    LazyPool delivery_pool;
    std::mutex mutex;
    std::condition_variable idle;
    size_t running = 0;

    void post(LazyPool& pool, std::function<void()> work) {
        {
            std::lock_guard guard(mutex);
            ++running;
        }
        pool.post([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // A task's failure is its own answer; it must not take the pool down.
            }
            finished();
        });
    }

    void finished() {
        std::lock_guard guard(mutex);
        if (--running == 0) idle.notify_all();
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
