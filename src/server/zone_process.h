#pragma once
// The one local zone server the application runs: the process-wide slot that tracks it and
// the generation counter that tells successive starts apart, the readers that turn its
// output into "server-log" events, the watcher that reports its end as "server-stopped",
// and the stop. The stop ends only the process the slot started, with its process group.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "platform/process.h"
#include "server/server_host.h"

namespace morvask::server {

// How often the exit watcher looks at the server.
inline constexpr std::chrono::milliseconds kExitWatchInterval{500};
// How long the stop waits for a killed server to be gone before leaving it to a reaper.
inline constexpr std::chrono::seconds kStopWaitLimit{5};
// A server line longer than this is passed on split into lines of this size.
inline constexpr size_t kMaxServerLineBytes = 1024 * 1024;

// Whether the slot holds a process (not whether it still runs). Errors: the poisoned-lock
// text.
Result<bool> is_server_running();

// The tracked process's id, none when the slot is empty.
Result<std::optional<uint32_t>> get_server_pid();

// Kills the tracked server and its process group, waits for it (bounded), empties the
// slot. Never fails; emits nothing.
void stop_zone_server();

// Puts a newly started server into the slot (a process still there is released to a
// reaper without being ended), emits "server-started", and starts the two output readers
// and the exit watcher. Answers the process id. Errors: the poisoned-lock text (the new
// process is then ended).
Result<uint32_t> track_started_server(platform::SpawnedChild child, const ServerHost& host);

// Reads lines from `fd` until its end (or until reads keep failing) and hands each to
// `on_line`: the line feed and a carriage return before it are dropped, bytes that are not
// UTF-8 become U+FFFD, and a last line without a line feed still counts. Closes `fd`.
void read_output_lines(platform::UniqueFd fd, const std::function<void(std::string)>& on_line);

// The current generation (incremented once per successful start).
uint64_t server_generation();

}  // namespace morvask::server
