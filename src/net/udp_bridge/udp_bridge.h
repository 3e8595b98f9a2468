#pragma once
// The UDP bridge: bound and connected UDP sockets for the front end's own protocol client
// and bots. Each socket has a receive thread that queues datagrams with their receive time;
// one keep-alive thread per process resends a socket's payload once it has been idle for
// its interval. The commands move opaque datagrams in raw bodies (udp_wire.h).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/byte_io.h"
#include "base/clock.h"
#include "base/json.h"
#include "base/poisonable_mutex.h"
#include "base/result.h"

namespace morvask::net {

inline constexpr size_t kUdpQueueLimit = 4096;          // datagrams waiting per socket
inline constexpr size_t kUdpReceiveBuffer = 4096;       // largest datagram received
inline constexpr int kUdpReadTimeoutMs = 250;
inline constexpr auto kUdpKeepAliveTick = std::chrono::milliseconds(100);
inline constexpr size_t kUdpMaxSockets = 1024;          // open bridge sockets at once

// Milliseconds since the Unix epoch from the system clock (0 before the epoch).
double epoch_now_ms();

// Closes its descriptor with the last reference, shared by the map entry and the threads.
struct UdpSocketHandle {
    explicit UdpSocketHandle(int fd_) : fd(fd_) {}
    ~UdpSocketHandle();
    UdpSocketHandle(const UdpSocketHandle&) = delete;
    UdpSocketHandle& operator=(const UdpSocketHandle&) = delete;
    int fd;
};

struct ReceivedDatagram {
    double received_ms = 0;
    Bytes bytes;
};
using UdpReceiveQueue = std::deque<ReceivedDatagram>;

struct UdpKeepAlive {
    std::optional<Bytes> payload;
    double interval_ms = 0;  // 0 or less: no keep-alive
    double last_send_ms = 0;
};

struct UdpBridgeSocket {
    std::string server_addr;
    std::shared_ptr<UdpSocketHandle> socket;
    std::shared_ptr<PoisonableMutex<UdpReceiveQueue>> recv_queue;
    std::shared_ptr<PoisonableMutex<UdpKeepAlive>> keepalive;
    std::shared_ptr<std::atomic<bool>> dead;
    std::shared_ptr<PoisonableMutex<std::optional<std::string>>> error_text;
    std::shared_ptr<std::atomic<uint32_t>> dropped_count;
    bool death_reported = false;
};

using UdpSocketMap = std::unordered_map<uint32_t, UdpBridgeSocket>;

// The clock of the bridge's threads: the wall time stamped on datagrams and sends, and the
// keep-alive thread's sleep. Tests put fake time here.
struct UdpBridgeTime {
    std::function<double()> now_ms = epoch_now_ms;
    std::shared_ptr<Clock> sleeper;  // none: the system clock
};

struct UdpBridgeState {
    UdpBridgeState() = default;
    explicit UdpBridgeState(UdpBridgeTime time_) : time(std::move(time_)) {}

    std::shared_ptr<PoisonableMutex<UdpSocketMap>> sockets = std::make_shared<PoisonableMutex<UdpSocketMap>>();
    std::atomic<bool> keepalive_started{false};
    UdpBridgeTime time;
    size_t max_sockets = kUdpMaxSockets;
};

std::shared_ptr<UdpBridgeState> new_udp_bridge_state();

Result<uint32_t> udp_open(UdpBridgeState& state, const std::string& server_addr, const std::optional<std::string>& bind_addr);
Result<void> udp_send(UdpBridgeState& state, ByteView body);
Result<Bytes> udp_poll(UdpBridgeState& state, const std::optional<std::vector<uint32_t>>& ids);
Result<void> udp_keepalive(UdpBridgeState& state, uint32_t id, const std::vector<uint8_t>& data, double interval_ms);
Result<void> udp_close(UdpBridgeState& state, uint32_t id);
Result<uint64_t> udp_close_all(UdpBridgeState& state);
// One [id, queued, dropped, dead] array per socket.
Result<Json> udp_stats(UdpBridgeState& state);

// One pass of the keep-alive thread at time `now_ms`: sends each due payload.
void udp_keepalive_tick(PoisonableMutex<UdpSocketMap>& sockets, double now_ms);

// The address text of the bind step: the trimmed bindAddr with ":0" (in brackets when it
// holds a colon), or the wildcard of the server's family when none is given.
std::string udp_bind_text(const std::optional<std::string>& bind_addr, const std::string& wildcard);

}  // namespace morvask::net
