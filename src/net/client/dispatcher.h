#pragma once
// Every game packet of the zone server ends here: decoded by its opcode's layout into
// client events (and, for a few opcodes, state changes and replies). A packet too short
// for its layout is dropped; nothing here fails towards the caller.

#include <cstdint>

#include "base/byte_io.h"
#include "net/client/net_client.h"

namespace morvask::net {

void dispatch_game_packet(NetClient& client, uint8_t opcode, ByteView payload);

}  // namespace morvask::net
