#pragma once
// Measuring zones for the zone browser: the round trip to each zone's host with the
// system ping tool, and each zone server's player count by a 4-byte UDP query to the
// zone's port plus one. Neither fails: a zone that cannot be measured carries -1.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/json.h"

namespace morvask::net {

using ZoneAddress = std::pair<std::string, uint16_t>;  // [host, port]

struct PingResult {
    int64_t ping_ms = -1;
    bool reachable = false;
    bool operator==(const PingResult&) const = default;
};

// However many zones a call names, only a small pool measures them: each ping run costs a
// process and two pipes, each probe a thread and a socket.
inline constexpr size_t kPingWorkers = 16;
inline constexpr size_t kProbeWorkers = 64;

struct PingOptions {
    // Looked up on PATH unless it holds a "/".
    std::string program = "ping";
    Clock* clock = &system_clock();
    // At most this many ping runs at once.
    size_t workers = kPingWorkers;
};

// Whether the text may be handed to the ping tool: an IPv4 or IPv6 address, or a host
// name of letters, digits, "-", "_" and "." whose labels do not begin with "-".
bool is_pingable_host(std::string_view host);

// The whole milliseconds after the first "time=" (else "time<") of the tool's output,
// at least 1; none when neither is followed by a decimal number.
std::optional<int64_t> ping_time_from_output(std::string_view output);

// One echo request with a 1.5 s deadline. Loopback names are 0 ms without a run.
PingResult ping_host(const std::string& host, const PingOptions& options = {});

// One run per distinct host, at most `workers` at once; answers [host, port, ping_ms,
// reachable] per zone, in the zones' order.
Json ping_zones(const std::vector<ZoneAddress>& zones, const PingOptions& options = {});

struct PopulationResult {
    int32_t players = -1;
    int32_t ping_ms = -1;
    bool operator==(const PopulationResult&) const = default;
};

struct ProbeOptions {
    std::chrono::milliseconds reply_limit{2000};
    // At most this many probes (threads with a socket each) at once.
    size_t workers = kProbeWorkers;
};

inline constexpr uint8_t kPopulationQuery[4] = {0x2A, 0x00, 0x00, 0x00};

// The query to port + 1 (modulo 65536) and one reply of at least 4 bytes.
PopulationResult probe_zone(const std::string& host, uint16_t port, const ProbeOptions& options = {});

// Every zone probed, at most `workers` at once; answers [host, port, players, ping_ms] per
// zone, in the zones' order.
Json probe_zone_population(const std::vector<ZoneAddress>& zones, const ProbeOptions& options = {});

}  // namespace morvask::net
