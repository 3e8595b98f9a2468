#pragma once
// Taking events out of the client and carrying them to the front end: the drain (which
// thins out a backlog of player updates), one locked step for a command (net_poll), and
// the pump thread that steps the client every 2 ms and emits each non-empty batch as
// "net-events" to the window "main".

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"
#include "net/client/net_client.h"

namespace morvask::net {

inline constexpr const char* kNetEventsName = "net-events";
inline constexpr size_t kCoalesceThreshold = 64;

// Takes the whole queue. Above 64 events only the last PlayerUpdate of each player_id is
// kept (other events and their order stay).
std::vector<ClientEvent> drain_events(NetClient& client);

// One tick and one drain under the lock, then the queued file writes after releasing it.
// Fails only with the poisoned-lock text.
Result<std::vector<ClientEvent>> step_and_drain(NetState& state);

using LogSink = std::function<void(std::string_view line)>;
using EmitEvents = std::function<void(const Json& payload)>;

struct PumpLoop {
    std::optional<Instant> previous_iteration;
};

// One iteration of the pump after its sleep: the gap report, the locked step and drain (with
// the slow-step report), the file writes, then `emit` with the batch when it is not empty.
void run_pump_iteration(NetState& state, PumpLoop& loop, Clock& clock, const LogSink& log, const EmitEvents& emit);

// Returns at once (false) while the client has a socket or events waiting; otherwise sleeps
// until a connection is made or an event is queued, and answers true (a poisoned lock
// sleeps for good).
bool wait_for_pump_work(NetState& state);

// The pump thread's body, forever: waits for work, sleeps 2 ms, runs one iteration.
[[noreturn]] void net_event_pump(std::shared_ptr<NetState> state, EmitEvents emit);

}  // namespace morvask::net
