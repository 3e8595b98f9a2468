#pragma once
// The four reliable streams: numbered data frames kept until acknowledged, in-order
// delivery with a backlog for early frames, out-of-order notices, the gap skip, chunked
// messages and the resend pass that ends a stalled connection.

#include <cstdint>

#include "base/byte_io.h"
#include "base/result.h"
#include "net/client/net_client.h"

namespace morvask::net {

inline constexpr const char* kInvalidStreamText = "Invalid stream";
inline constexpr const char* kStalledReason = "Reliable channel stalled (server stopped acknowledging) — reconnect";
// A chunked message announcing more than this is counted but not kept.
inline constexpr uint64_t kMaxChunkedMessage = 16u * 1024 * 1024;

// Frames `payload` on `stream`, keeps it for resending and sends it. CS_Login alone passes
// long_timeout (first resend after 11 s instead of 1 s).
Result<void> send_reliable(NetClient& client, uint8_t stream, ByteView payload, bool long_timeout);

// Received data and chunk frames are acknowledged once per stream and step: the receive
// loop sends the due acknowledgements when it ends (a notice sends its stream's first).
void send_due_acks(NetClient& client);

// Received frames; `body` is what follows the two type bytes.
void handle_reliable_data(NetClient& client, uint8_t stream, ByteView body);
void handle_reliable_chunk(NetClient& client, uint8_t stream, ByteView body);
void handle_ack(NetClient& client, uint8_t stream, ByteView body);
void handle_out_of_order_notice(NetClient& client, uint8_t stream, ByteView body);

void skip_reliable_gap(NetClient& client, uint8_t stream);
void drain_reliable_buffer(NetClient& client, uint8_t stream);
void reassemble_chunk(NetClient& client, uint8_t stream, ByteView chunk_body);

// Resends what is due on every stream; after a frame's tenth resend the connection ends.
void run_resend_pass(NetClient& client);

}  // namespace morvask::net
