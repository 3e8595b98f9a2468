#pragma once
// Time as the modules see it: an injectable monotonic clock, so timing rules are tested
// on fake time and no test sleeps through a real time-out.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace morvask {

using Instant = std::chrono::steady_clock::time_point;
using Millis = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
    virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
    // Milliseconds since a fixed start, like the platform's tick counter.
    uint64_t tick_ms() const {
        return static_cast<uint64_t>(std::chrono::duration_cast<Millis>(now().time_since_epoch()).count());
    }
};

// The real monotonic clock; sleeps are precise to well below a millisecond on Linux.
class SystemClock final : public Clock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::nanoseconds duration) override;
};

SystemClock& system_clock();

// A clock that moves only when told to; sleeping advances it at once.
class FakeClock final : public Clock {
public:
    Instant now() const override {
        std::lock_guard guard(mutex_);
        return now_;
    }
    void sleep_for(std::chrono::nanoseconds duration) override { advance(duration); }
    void advance(std::chrono::nanoseconds duration) {
        std::lock_guard guard(mutex_);
        now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
    }

private:
    mutable std::mutex mutex_;
    Instant now_{std::chrono::hours(1)};
};

// A clock that moves one second forward every time it is read, so a time limit passes
// after a few reads without anyone waiting for it; sleeping does nothing.
class SteppingClock final : public Clock {
public:
    Instant now() const override { return Instant(std::chrono::seconds(++reads_)); }
    void sleep_for(std::chrono::nanoseconds) override {}

private:
    mutable std::atomic<int64_t> reads_{0};
};

}  // namespace morvask
