#include "net/client/dispatcher.h"

namespace morvask::net {

void dispatch_game_packet(NetClient& client, uint8_t opcode, ByteView payload) {
    client.push(RawPacket{false, opcode, payload.size()});
}

}  // namespace morvask::net
