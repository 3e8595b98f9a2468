#include "archive/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace morvask::archive {

namespace {

std::atomic<size_t> g_thread_limit{0};  // 0: every core

// One call's items, taken a few at a time by whichever thread gets there first.
struct Job {
    size_t count = 0;
    size_t grain = 1;
    size_t max_helpers = 0;
    size_t helpers = 0;  // under the pool's mutex
    const std::function<void(size_t)>* body = nullptr;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;  // the first, under `mutex`
    size_t done = 0;           // under `mutex`
    std::mutex mutex;
    std::condition_variable finished;

    // Takes and runs items until none is left.
    void work() {
        for (;;) {
            size_t begin = next.fetch_add(grain, std::memory_order_relaxed);
            if (begin >= count) return;
            size_t end = std::min(count, begin + grain);
            std::exception_ptr caught;
            for (size_t i = begin; i < end; ++i) {
                if (failed.load(std::memory_order_relaxed)) break;
                try {
                    (*body)(i);
                } catch (...) {
                    caught = std::current_exception();
                    failed.store(true, std::memory_order_relaxed);
                    break;
                }
            }
            std::lock_guard guard(mutex);
            if (caught && !error) error = caught;
            done += end - begin;
            if (done == count) finished.notify_all();
        }
    }
};

class Pool {
public:
    Pool() {
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < cores; ++i) std::thread([this] { run(); }).detach();
    }

    void post(const std::shared_ptr<Job>& job) {
        {
            std::lock_guard guard(mutex_);
            jobs_.push_back(job);
        }
        wake_.notify_all();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            std::shared_ptr<Job> job = jobs_.front();
            // Enough threads on it: it leaves the queue to the ones already working.
            if (++job->helpers >= job->max_helpers) jobs_.pop_front();
            lock.unlock();
            job->work();
            lock.lock();
            // Every item of it is taken: it leaves the queue (unless it already has).
            auto at = std::find(jobs_.begin(), jobs_.end(), job);
            if (at != jobs_.end()) jobs_.erase(at);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
};

Pool& pool() {
    // Kept to the end of the process: its threads wait on it until then.
    static Pool* const instance = new Pool();
    return *instance;
}

}  // namespace

void parallel_for_index(size_t count, const std::function<void(size_t)>& body) {
    if (count == 0) return;
    size_t limit = g_thread_limit.load();
    if (count == 1 || limit == 1) {
        for (size_t i = 0; i < count; ++i) body(i);
        return;
    }
    auto job = std::make_shared<Job>();
    job->count = count;
    job->body = &body;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    job->grain = std::max<size_t>(1, count / (size_t{cores} * 8));
    job->max_helpers = (limit == 0 ? cores : limit) - 1;
    if (job->max_helpers > 0) pool().post(job);
    job->work();
    std::unique_lock lock(job->mutex);
    job->finished.wait(lock, [&] { return job->done == job->count; });
    if (job->error) std::rethrow_exception(job->error);
}

ParallelismLimit::ParallelismLimit(size_t threads) : previous_(g_thread_limit.exchange(threads)) {}
ParallelismLimit::~ParallelismLimit() { g_thread_limit.store(previous_); }

}  // namespace morvask::archive
