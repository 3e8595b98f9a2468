#pragma once
// The one periodic step of the client (every 2 ms on the pump, on demand by net_poll):
// reads the socket, drives every timer of the connection and sends what is due. Also the
// handler of the server's clock sync reply.

#include "base/byte_io.h"
#include "net/client/net_client.h"

namespace morvask::net {

// Datagrams read per tick at most, so one tick holds the lock for a bounded time.
inline constexpr int kMaxDatagramsPerTick = 4000;
inline constexpr size_t kReceiveBufferSize = 4096;
// Datagrams read by one call of the socket.
inline constexpr size_t kReceiveSlots = 32;

void client_tick(NetClient& client);

// System type 8; `body` is what follows the two type bytes.
void handle_clock_sync_reply(NetClient& client, ByteView body);

// The stall heartbeat: resends the last player update with its motion removed while the
// front end's updates are silent in a zone.
void send_stall_heartbeat(NetClient& client);

}  // namespace morvask::net
