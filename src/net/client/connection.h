#pragma once
// Opening and closing the connection to a zone server, the server's connect reply and
// the watchdogs of the login phase.

#include <string>

#include "base/byte_io.h"
#include "base/result.h"
#include "net/client/net_client.h"

namespace morvask::net {

// Abandons any open socket silently, opens a new one to `address` ("host:port"), resets
// the connection (new conn_id, streams, trailers) and sends the connection request.
// Answers the system's error text of the failed socket operation.
Result<void> connect_zone(NetClient& client, const std::string& address);

// Sends the disconnect packet three times when a socket is open, closes it, resets the
// download and clock state and queues Disconnected with `reason`. Never fails.
void disconnect(NetClient& client, const std::string& reason);

// At destruction: tells a still-connected server that the client has gone.
void drop_client(NetClient& client);

// SC_Initial: the whole datagram, type bytes included.
void handle_sc_initial(NetClient& client, ByteView datagram);

// CS_Ready resends, the held-back login failure and the give-up (run by client_tick).
void run_login_watchdogs(NetClient& client);

}  // namespace morvask::net
