#pragma once
// What the local zone server module needs from the application around it: a way to emit
// events to the front end, the per-user application data folder, the clock its waits run
// on, and the wall clock. The command table builds one from the application handle; tests
// build their own.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::server {

struct ServerHost {
    // Emits `event` with `payload` to every listener; failures are ignored.
    std::function<void(std::string_view event, const Json& payload)> emit;
    // The application data folder; the error is the shell's text ("unknown path").
    std::function<Result<std::filesystem::path>()> app_data_dir;
    Clock* clock = &system_clock();
    // Wall-clock time in milliseconds since 1970 (0 before it), for timestamps written by
    // other programs.
    std::function<int64_t()> unix_time_ms = [] {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
        return ms < 0 ? int64_t{0} : ms;
    };

    void emit_event(std::string_view event, const Json& payload) const {
        if (emit) emit(event, payload);
    }
    Result<std::filesystem::path> data_dir() const {
        if (!app_data_dir) return make_error("unknown path");
        return app_data_dir();
    }
};

}  // namespace morvask::server
