#pragma once
// The first cut of every received datagram (game packet or system packet) and the one
// way a datagram leaves (with the connection's CRC trailer once enabled).

#include "base/byte_io.h"
#include "base/result.h"
#include "net/client/net_client.h"

namespace morvask::net {

inline constexpr const char* kNoSocketText = "No socket";

// Sends one datagram; "No socket" when no connection is open.
Result<void> send_raw(NetClient& client, ByteView datagram);

// Handles one datagram whose trailer was already checked and removed.
void handle_datagram(NetClient& client, ByteView datagram);

}  // namespace morvask::net
