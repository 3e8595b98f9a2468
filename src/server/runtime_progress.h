#pragma once
// One step of a private runtime installation, and where the steps go: "server-download-
// progress" events for the runtime command and the release install, "server-log" lines for
// the server start.

#include <cstdint>
#include <functional>
#include <string>

#include "base/json.h"
#include "base/result.h"
#include "server/server_host.h"

namespace morvask::server {

struct RuntimeProgress {
    std::string phase;
    uint64_t current = 0;
    uint64_t total = 0;
    double percentage = 0.0;
};

using RuntimeProgressSink = std::function<void(const RuntimeProgress&)>;

// Installs the private runtime of a channel ("8.0"), reporting each step.
using RuntimeInstaller =
    std::function<Result<void>(const ServerHost& host, const std::string& channel, const RuntimeProgressSink& progress)>;

// The payload of "server-download-progress": phase, current, total, percentage (null when
// not finite).
Json download_progress_payload(const RuntimeProgress& step);

}  // namespace morvask::server
