/*
 * Moves a NetClient between its connection states. connect_zone enters Connecting and sends a
 * request with a random id, handle_sc_initial accepts the matching reply and enters Connected, and
 * disconnect leads back to Disconnected from any state. run_login_watchdogs acts only in LoggingIn
 * and ends a stalled login through disconnect. Time, random numbers, logging and sockets all come
 * from client.env, so a caller can substitute them. The front end learns of changes through the
 * events queued with client.push.
 */
#include "net/client/connection.h"

#include "net/client/datagram.h"
#include "net/client/reliable.h"
#include "net/client/text.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {

// The spelling used in log lines. The switch has no default, which lets a compiler warn when a new
// state is not named here; the return after it covers values outside the enum.
const char* conn_state_name(ConnState state) {
    switch (state) {
        case ConnState::Disconnected: return "Disconnected";
        case ConnState::Connecting: return "Connecting";
        case ConnState::Connected: return "Connected";
        case ConnState::LoggingIn: return "LoggingIn";
        case ConnState::InZone: return "InZone";
    }
    return "Disconnected";
}

// A second spelling in lower case with underscores, so LoggingIn gives "logging_in" here and
// "LoggingIn" above. A new state needs an entry in both functions.
const char* conn_state_text(ConnState state) {
    switch (state) {
        case ConnState::Disconnected: return "disconnected";
        case ConnState::Connecting: return "connecting";
        case ConnState::Connected: return "connected";
        case ConnState::LoggingIn: return "logging_in";
        case ConnState::InZone: return "in_zone";
    }
    return "disconnected";
}

// Answers 0 when `since` is not in the past. Without that check a negative difference would turn
// into a huge unsigned number and trip every timeout. Fractions are cut off, so 2999.9 ms counts
// as 2999.
uint64_t elapsed_ms(Instant since, Instant now) {
    if (now <= since) return 0;
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count());
}

// An unset time also gives 0, so the result alone does not tell "never happened" from "just now".
uint64_t elapsed_ms_or_zero(const std::optional<Instant>& since, Instant now) {
    return since ? elapsed_ms(*since, now) : 0;
}

// Each missing part is filled in on its own, so a caller may pass only a clock and get the
// defaults for the rest. The default environment is built only when one of the three functions is
// missing.
NetClient::NetClient(NetEnvironment environment) : env(std::move(environment)) {
    if (!env.clock) env.clock = &system_clock();
    if (!env.random_u32 || !env.log || !env.open_socket) {
        NetEnvironment real = default_net_environment();
        if (!env.random_u32) env.random_u32 = real.random_u32;
        if (!env.log) env.log = real.log;
        if (!env.open_socket) env.open_socket = real.open_socket;
    }
}

// Can block for about 50 ms while a connection is open, because drop_client waits after its last
// packet.
NetClient::~NetClient() { drop_client(*this); }

std::shared_ptr<NetState> new_net_state(NetEnvironment env) { return std::make_shared<NetState>(std::move(env)); }

Result<void> connect_zone(NetClient& client, const std::string& address) {
    client.socket.reset();
    auto opened = client.env.open_socket(address);
    if (!opened) return std::move(opened).take_error();
    std::unique_ptr<DatagramSocket> socket = std::move(*opened);

    client.server_addr = address;
    // The server's reply must carry this id; handle_sc_initial ignores any other. The cast keeps
    // the bits, so a random FFFFFFFF becomes -1.
    client.conn_id = static_cast<int32_t>(client.env.random_u32());
    client.state = ConnState::Connecting;
    client.connected_at = client.now();
    client.datagrams_sent = 0;
    client.datagrams_received = 0;
    client.send_crc = CrcState{};
    client.recv_crc = CrcState{};
    // While this is 0, send_raw adds no trailer. The seed and length are known only once the
    // server has replied.
    client.crc_len = 0;
    client.login_failures_after_ok = 0;
    client.login_ok_at.reset();
    client.cs_ready_sends = 0;
    client.asset_info_seen = false;
    client.pending_login_failure.reset();
    client.seen_asset_names.clear();
    client.pending_asset_check.reset();
    // Counted up rather than reset, so the number differs from the one an earlier check was
    // started with.
    client.asset_check_serial += 1;
    for (auto& stream : client.streams) stream = ReliableStream{};

    Bytes request = encode_connect_request(client.conn_id);
    // Goes straight through the local socket because send_raw needs client.socket, which is still
    // empty here. That also bypasses its counting, so datagrams_sent is set to 1 by hand.
    if (Result<void> sent = socket->send(request); !sent) return sent;
    client.datagrams_sent = 1;
    client.connect_request_sent_at = client.now();
    client.connect_attempts = 0;
    // Handed over only after the request went out. When the send fails, the local socket closes on
    // return and client.socket stays empty.
    client.socket = std::move(socket);
    client.pump_signal->notify();
    return {};
}

// Also works without a socket: the packets are skipped, but the reset and the event still happen.
// Two calls in a row therefore queue two Disconnected events.
void disconnect(NetClient& client, const std::string& reason) {
    if (client.socket) {
        Bytes packet = encode_disconnect(client.conn_id);
        // A datagram may get lost and nothing confirms this one, so three copies go out with 15 ms
        // between them, 30 ms of waiting in all. Send errors are ignored because the closing goes
        // on regardless.
        for (int i = 0; i < 3; ++i) {
            if (i > 0) client.env.clock->sleep_for(std::chrono::milliseconds(15));
            (void)send_raw(client, packet);
        }
        client.log(cat("[NET] Sent Disconnect packet x3 connId=", client.conn_id));
        client.socket.reset();
    }
    client.state = ConnState::Disconnected;
    client.offset_samples = 0;
    client.clock_offset_ms = 0;
    client.asset_checksum = 0;
    client.asset_checksum_files = 0;
    client.download_queue.clear();
    client.download_files.clear();
    client.ready_assets.clear();
    client.asset_list.clear();
    client.asset_info_batch.clear();
    client.asset_info_name_bytes = 0;
    client.asset_info_packets = 0;
    client.asset_info_overflow = false;
    client.pending_asset_check.reset();
    client.asset_check_serial += 1;
    client.download_sizes.clear();
    client.files_total = client.bytes_done = client.bytes_total = 0;
    client.download_active = false;
    client.download_progress_at.reset();
    client.asset_info_batch_at.reset();
    client.login_ok_at.reset();
    client.pending_login_failure.reset();
    // Queued last, when the state is already Disconnected and the download fields are cleared.
    client.push(Disconnected{reason});
}

// Unlike disconnect this resets nothing and queues no event, as the client is about to vanish. It
// does nothing after disconnect or a server's disconnect packet, since both leave the socket
// empty.
void drop_client(NetClient& client) {
    if (!client.socket || client.state == ConnState::Disconnected) return;
    Bytes packet = encode_disconnect(client.conn_id);
    for (int i = 0; i < 3; ++i) (void)send_raw(client, packet);
    client.env.clock->sleep_for(std::chrono::milliseconds(50));
    client.log(cat("[NET] Drop: sent disconnect packet (x3) connId=", client.conn_id));
}

void handle_sc_initial(NetClient& client, ByteView datagram) {
    auto initial = parse_sc_initial(datagram);
    if (!initial) {
        client.log("[NET] SC_Initial deserialize error: failed to fill whole buffer");
        return;
    }
    client.log(cat("[NET] Connected: conn_id=", initial->conn_id, " crc_seed=", static_cast<int32_t>(initial->crc_seed),
                   " crc_len=", initial->crc_len, " crypt_flags=", initial->crypt_flags, " udp_max=", initial->udp_max));
    if (initial->conn_id != client.conn_id) {
        client.log(cat("[NET] SC_Initial conn_id mismatch: expected ", client.conn_id, " got ", initial->conn_id));
        return;
    }
    // The CRC states must be seeded once only. A repeated reply that seeded them again in
    // mid-connection would put them out of step with the trailers already exchanged.
    if (client.state != ConnState::Connecting) {
        client.log(cat("[NET] Ignoring duplicate SC_Initial (state=", conn_state_name(client.state), ")"));
        return;
    }
    client.crc_len = initial->crc_len;
    // Both directions start from the same seed but keep separate states, since they advance
    // independently. A length of 0 turns trailers off for both.
    client.send_crc = CrcState{initial->crc_seed, initial->crc_len != 0};
    client.recv_crc = CrcState{initial->crc_seed, initial->crc_len != 0};
    client.state = ConnState::Connected;
    client.push(Connected{});
}

void run_login_watchdogs(NetClient& client) {
    if (client.state != ConnState::LoggingIn || client.asset_info_seen || !client.login_ok_at) return;
    Instant now = client.now();
    uint64_t elapsed = elapsed_ms(*client.login_ok_at, now);
    // The waiting time grows with the number of sends: after one send the next is due 3000 ms
    // after the login OK, after two at 6000 ms, and with three sends no more follow.
    if (client.cs_ready_sends <= 2 && elapsed >= uint64_t(client.cs_ready_sends) * 3000) {
        // Counted before sending, so a failed attempt uses up its turn and is not tried again on
        // the next run.
        client.cs_ready_sends += 1;
        client.log(cat("[NET] no SC_PatchInfo/SC_AssetInfo ", elapsed, "ms after login ok — resending CS_Ready (send #",
                       client.cs_ready_sends, ")"));
        if (Result<void> sent = send_reliable(client, 0, encode_ready(), false); !sent)
            client.log("[NET] CS_Ready resend failed: " + sent.error());
    }
    // Measured from the time stored with the failure, not from the login OK. In whole
    // milliseconds, more than 5999 means 6 seconds or longer.
    if (client.pending_login_failure && elapsed_ms(client.pending_login_failure->first, now) > 5999) {
        // Moved out first, because the reset on the next line destroys the stored text.
        std::string message = std::move(client.pending_login_failure->second);
        client.pending_login_failure.reset();
        client.log(cat("[NET] login rejected after the initial OK and nothing answered CS_Ready for 6s — giving up: ",
                       message));
        client.push(LoginResult{false, message});
        disconnect(client, "Login rejected by the zone after it first said OK: " + message +
                               " — the server dropped this session");
        // `elapsed` is a local copy that outlives the disconnect, so going on to the check below
        // could report the same login as failed twice.
        return;
    }
    // The last limit, 30 seconds after the login OK. disconnect clears login_ok_at and leaves
    // LoggingIn, so this fires once per login.
    if (elapsed > 29999) {
        std::string text = cat("Zone never answered CS_Ready (asset list) after login — ", client.cs_ready_sends,
                               " attempts over 30s");
        client.log("[NET] " + text + " — giving up");
        client.push(LoginResult{false, text});
        disconnect(client, text);
    }
}

}  // namespace morvask::net
