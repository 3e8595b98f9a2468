/*
 * Runs one step of the connection: held positions go out first, then waiting datagrams are read,
 * checked and dispatched, acknowledgements follow, and the remaining timers run last. What links
 * the steps is the NetClient, whose stored send times decide whether something is due. Clock sync
 * closes a loop over several ticks: a request carries the local tick count,
 * handle_clock_sync_reply turns the echo into a round trip and a clock offset, and the stall
 * heartbeat uses that offset to stamp its records in server time.
 */
#include "net/client/tick.h"

#include <algorithm>
#include <array>

#include "net/client/assets.h"
#include "net/client/connection.h"
#include "net/client/datagram.h"
#include "net/client/reliable.h"
#include "net/client/text.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {

namespace {

constexpr uint64_t kConnectResendMs = 2500;
constexpr uint32_t kConnectResends = 4;
constexpr uint64_t kClockSyncIntervalMs = 2000;
constexpr uint64_t kHeartbeatSilenceMs = 400;
constexpr uint64_t kHeartbeatSilenceLimitMs = 30000;
constexpr uint64_t kHeartbeatIntervalMs = 100;

void receive_datagrams(NetClient& client) {
    client.receive_area.resize(kReceiveSlots * kReceiveBufferSize);
    std::array<size_t, kReceiveSlots> lengths;
    int count = 0;
    bool more = true;
    while (more && count < kMaxDatagramsPerTick && client.socket) {
        // With these constants 4000 is exactly 125 batches of 32, so this stays 32; the minimum
        // keeps the cap exact if either constant changes.
        size_t wanted = std::min<size_t>(kReceiveSlots, size_t(kMaxDatagramsPerTick - count));
        size_t read = client.socket->receive_many(client.receive_area, kReceiveBufferSize,
                                                  std::span<size_t>(lengths.data(), wanted));
        // A full batch means more may be waiting; a short one ends the loop without another socket
        // call.
        more = read == wanted;
        // The socket is tested again for each slot, because handling a datagram may drop it; the
        // rest of the batch is then left alone.
        for (size_t i = 0; i < read && client.socket; ++i) {
            // A zero-length datagram, or one larger than the buffer, ends this tick's reads.
            if (lengths[i] == 0 || lengths[i] > kReceiveBufferSize) {
                // Later slots of this batch are still handled, only the next read is skipped.
                // UdpSocket reports a truncated datagram as slot + 1, here 4097, which lands in
                // this branch.
                more = false;
                continue;
            }
            // Counted before the CRC check, so rejected datagrams also use up the tick's cap and
            // appear in the received total sent with clock sync requests.
            ++count;
            client.datagrams_received += 1;
            ByteView datagram(client.receive_area.data() + i * kReceiveBufferSize, lengths[i]);
            if (client.crc_len != 0 && client.recv_crc.enabled) {
                if (!verify_crc(datagram, client.recv_crc, client.crc_len)) {
                    client.log("[NET] CRC verification FAILED — dropping packet");
                    continue;
                }
                datagram = datagram.first(datagram.size() - client.crc_len);
            }
            handle_datagram(client, datagram);
        }
    }
    send_due_acks(client);
}

void resend_connect_request(NetClient& client) {
    if (client.state != ConnState::Connecting || client.connect_attempts >= kConnectResends ||
        !client.connect_request_sent_at)
        return;
    Instant now = client.now();
    if (elapsed_ms(*client.connect_request_sent_at, now) <= kConnectResendMs) return;
    client.connect_attempts += 1;
    // Stamped before the send, whose result is dropped, so a failed send also uses an attempt and
    // waits out the full interval.
    client.connect_request_sent_at = now;
    (void)send_raw(client, encode_connect_request(client.conn_id));
}

void request_clock_sync(NetClient& client) {
    if (client.state != ConnState::Connected && client.state != ConnState::LoggingIn &&
        client.state != ConnState::InZone)
        return;
    Instant now = client.now();
    if (client.clock_sync_sent_at && elapsed_ms(*client.clock_sync_sent_at, now) <= kClockSyncIntervalMs) return;
    client.clock_sync_sent_at = now;
    Bytes request = encode_clock_sync_request(static_cast<uint16_t>(client.tick_count_ms()),
                                              clock_sync_interval(client.update_interval_ms), client.datagrams_sent,
                                              client.datagrams_received);
    (void)send_raw(client, request);
}

}  // namespace

void send_stall_heartbeat(NetClient& client) {
    if (client.state != ConnState::InZone || client.arena_join_pending) return;
    if (!client.player_update_sent_at) return;
    // A newer spectator update means the player stream is quiet because the client is spectating,
    // not stalled.
    if (client.spectator_update_sent_at && *client.spectator_update_sent_at > *client.player_update_sent_at) return;
    Instant now = client.now();
    uint64_t silence = elapsed_ms(*client.player_update_sent_at, now);
    if (silence < kHeartbeatSilenceMs || silence > kHeartbeatSilenceLimitMs) return;
    if (client.heartbeat_sent_at && elapsed_ms(*client.heartbeat_sent_at, now) < kHeartbeatIntervalMs) return;
    if (!client.last_player_update || client.last_player_update->health <= 0) return;

    // Works on a copy, so the stored update keeps its motion. player_update_sent_at is not touched
    // here either, so silence keeps growing from the last real update until the 30 s limit ends
    // the heartbeats.
    PlayerUpdateRecord held = *client.last_player_update;
    held.tick = server_tick_from(client.tick_count_ms() + static_cast<uint64_t>(client.clock_offset_ms));
    held.velocity_x = held.velocity_y = held.velocity_z = 0;
    held.item_id = 0;
    held.direction = 0;
    client.heartbeat_sent_at = now;
    if (client.heartbeat_count == 0)
        client.log(cat("[NET] JS update stream silent ", silence,
                       "ms — stall heartbeat engaged (position hold, zero velocity)"));
    client.heartbeat_count += 1;
    (void)send_raw(client, encode_player_update(held));
}

void client_tick(NetClient& client) {
    send_stall_heartbeat(client);
    receive_datagrams(client);
    resend_connect_request(client);
    run_resend_pass(client);
    request_clock_sync(client);
    run_login_watchdogs(client);
    run_asset_timers(client);
}

void handle_clock_sync_reply(NetClient& client, ByteView body) {
    auto reply = parse_clock_sync_reply(body);
    if (!reply) return;
    int64_t server_time = reply->server_time;
    // Both values are 16-bit and wrap; the outer cast keeps the difference right across the wrap:
    // now 10 and echo 65530 give 16.
    uint16_t rtt = static_cast<uint16_t>(static_cast<uint16_t>(client.tick_count_ms()) - reply->echo);
    uint32_t n = ++client.clock_sync_replies;
    // A negative value means no reply yet. A lower round trip is adopted at once, a higher one
    // closes 2% of the gap, at most 2 ms: from 50, a reply of 100 gives 51 and one of 150 gives
    // 52.
    if (client.smoothed_rtt_ms < 0 || client.smoothed_rtt_ms > rtt)
        client.smoothed_rtt_ms = rtt;
    else
        client.smoothed_rtt_ms += std::min((rtt - client.smoothed_rtt_ms) * 0.02, 2.0);
    if (n <= 3) {
        client.push(PingUpdate{rtt});
    } else {
        uint16_t clamped = std::min<uint16_t>(rtt, 2000);
        bool spike = n >= 5 && rtt > client.smoothed_rtt_ms + 200;
        client.push(PingUpdate{clamped});
        // A spike still shows as ping, but leaves both the ClockSync event and the stored offset
        // out.
        if (spike) return;
        client.push(ClockSync{server_time + clamped / 2, clamped});
    }
    int64_t sample = server_time + rtt + rtt / 2 - static_cast<int64_t>(client.tick_count_ms());
    // The first sample is taken whole, later ones weigh 15%: offset 1000 with sample 1100 becomes
    // 1015.
    if (client.offset_samples == 0)
        client.clock_offset_ms = sample;
    else
        client.clock_offset_ms = (sample * 15 + client.clock_offset_ms * 85) / 100;
    client.offset_samples += 1;
}

}  // namespace morvask::net
