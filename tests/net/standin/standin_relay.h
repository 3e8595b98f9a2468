#pragma once
// Two stand-in servers, one client each, joined into one arena: what a zone relays between
// its players. Each server's script names its client with a `self` line; when a client joins,
// the other client sees it enter. Then:
//   CS_PlayerUpdate (not a spectator's) -> SC_PlayerUpdate to the other client, stamped with
//                                          the sender's tick (a shot is an update with its item)
//   CS_PlayerUseItem                    -> SC_ItemUsed to the other client
//   CS_PlayerDeath                      -> SC_VehicleDeath to both clients, naming the killer
// and prints "relay shot from=<id> item=<item>", "relay item-use from=<id> item=<item>" and
// "relay death victim=<id> killer=<id>".

#include <cstdint>

#include "standin_server.h"

namespace standin {

class Relay {
public:
    Relay(Server& first, Server& second);
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

private:
    void forward(Server& from, Server& to, const Bytes& packet, uint64_t now_ms);
    Server& first_;
    Server& second_;
};

}  // namespace standin
