#include "shell/async_runtime.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace morvask::shell {

namespace {

// A pool whose threads are started as work arrives, up to its size, and then kept: a
// program that never runs a command starts none.
class OnDemandPool {
public:
    explicit OnDemandPool(unsigned max_threads) : max_threads_(max_threads == 0 ? 1 : max_threads) {}
    ~OnDemandPool() { join(); }

    // False when the pool has been joined, or no thread could be started to run `work`.
    bool post(std::function<void()> work) {
        {
            std::lock_guard guard(mutex_);
            if (stopping_) return false;
            queue_.push_back(std::move(work));
            if (queue_.size() > waiting_ && threads_.size() < max_threads_) {
                try {
                    threads_.emplace_back([this] { run(); });
                    return true;
                } catch (const std::system_error&) {
                    // The running threads take it in turn; with none, nothing would.
                    if (threads_.empty()) {
                        queue_.pop_back();
                        return false;
                    }
                }
            }
        }
        wake_.notify_one();
        return true;
    }

    // Runs what was posted to its end, then ends the threads.
    void join() {
        std::vector<std::thread> threads;
        {
            std::lock_guard guard(mutex_);
            stopping_ = true;
            threads.swap(threads_);
        }
        wake_.notify_all();
        for (std::thread& thread : threads)
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
            else if (thread.joinable()) thread.detach();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++waiting_;
            wake_.wait(lock, [this] { return !queue_.empty() || stopping_; });
            --waiting_;
            if (queue_.empty()) return;  // stopping, nothing left
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            work();
            lock.lock();
        }
    }

    const size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    size_t waiting_ = 0;
    bool stopping_ = false;
};

}  // namespace

struct AsyncRuntime::Pools {
    Pools(unsigned workers, unsigned blocking, unsigned delivery)
        : worker_pool(workers), blocking_pool(blocking), delivery_pool(delivery) {}
    OnDemandPool worker_pool;
    OnDemandPool blocking_pool;
    OnDemandPool delivery_pool;
    std::mutex mutex;
    std::condition_variable idle;
    size_t running = 0;

    void post(OnDemandPool& pool, std::function<void()> work) {
        {
            std::lock_guard guard(mutex);
            ++running;
        }
        bool posted = pool.post([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // A task's failure is its own answer; it must not take the pool down.
            }
            finished();
        });
        if (!posted) finished();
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
