#include "base/clock.h"

#include <thread>

namespace morvask {

void SystemClock::sleep_for(std::chrono::nanoseconds duration) { std::this_thread::sleep_for(duration); }

SystemClock& system_clock() {
    static SystemClock clock;
    return clock;
}

}  // namespace morvask
