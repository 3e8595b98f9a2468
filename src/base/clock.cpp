#include "base/clock.h"

#include <thread>

namespace morvask {

void SystemClock::sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

SystemClock& system_clock() {
    // Never destroyed: detached threads (heartbeats, the event pump) may still sleep on it
    // while the process exits.
    static SystemClock* clock = new SystemClock;
    return *clock;
}

}  // namespace morvask
