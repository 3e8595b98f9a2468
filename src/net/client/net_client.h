#pragma once
// The game client record: one connection to one zone server over UDP. Every field lives
// here and every operation (connection.h, datagram.h, reliable.h, tick.h, dispatcher.h,
// game_sends.h, assets.h) runs on it while the caller holds the NetState lock.
//
// What the record needs from the world comes through NetEnvironment: the monotonic clock
// (whose tick_ms() also stands in for the system tick counter), the random source, the
// log sink and the socket opener. Tests put fakes there and run every timer on fake time.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/byte_io.h"
#include "base/clock.h"
#include "base/poisonable_mutex.h"
#include "base/result.h"
#include "net/client/client_events.h"
#include "net/protocol/crc32.h"
#include "net/protocol/game_packets.h"

namespace morvask::net {

enum class ConnState : uint8_t { Disconnected = 0, Connecting = 1, Connected = 2, LoggingIn = 3, InZone = 4 };

// "Connected", "InZone"... (log lines) and "connected", "in_zone"... (net_state).
const char* conn_state_name(ConnState state);
const char* conn_state_text(ConnState state);

// One connected datagram socket. Receiving never blocks.
class DatagramSocket {
public:
    virtual ~DatagramSocket() = default;
    virtual Result<void> send(ByteView datagram) = 0;
    // One datagram into `buffer`: its length, or nothing when none is waiting or on any
    // error (a datagram larger than the buffer included).
    virtual std::optional<size_t> receive(std::span<uint8_t> buffer) = 0;
    // Up to lengths.size() waiting datagrams, datagram i into the i-th `slot`-byte part of
    // `buffer` and its length into lengths[i] (slot + 1 for one larger than a slot): how
    // many were read, 0 when none is waiting or on any error. This default reads them one
    // by one with receive() and stops after a datagram of length 0.
    virtual size_t receive_many(std::span<uint8_t> buffer, size_t slot, std::span<size_t> lengths) {
        size_t count = 0;
        while (count < lengths.size()) {
            std::optional<size_t> n = receive(buffer.subspan(count * slot, slot));
            if (!n) break;
            lengths[count++] = *n;
            if (*n == 0) break;
        }
        return count;
    }
};

// Opens a socket bound to an ephemeral port and connected to `address` ("host:port").
using SocketOpener = std::function<Result<std::unique_ptr<DatagramSocket>>(const std::string& address)>;

struct NetEnvironment {
    Clock* clock = &system_clock();
    // Unpredictable 32-bit values (connection ids, login values).
    std::function<uint32_t()> random_u32;
    // One diagnostic line, tag included ("[NET] ..."); by default standard error.
    std::function<void(std::string_view line)> log;
    SocketOpener open_socket;
};

// The real world: the system clock, a cryptographically seeded generator, standard error
// and non-blocking UDP sockets with a 256 KiB receive buffer.
NetEnvironment default_net_environment();

struct PendingPacket {
    Bytes bytes;  // the framed datagram, without trailer
    Instant sent_at{};
    uint32_t resends = 0;
    bool long_timeout = false;
};

using PendingMap = std::map<uint16_t, PendingPacket>;

struct ReliableStream {
    uint16_t send_seq = 0;
    uint16_t recv_seq = 0;
    PendingMap unacked;
    std::map<uint16_t, Bytes> data_backlog;
    std::map<uint16_t, Bytes> chunk_backlog;  // chunk bodies with their sequence bytes
    std::optional<Instant> gap_started_at;
    std::optional<Instant> notice_answered_at;
    Bytes chunk_buffer;
    uint64_t chunk_received = 0;
    uint64_t chunk_total = 0;
    bool chunk_in_progress = false;
    // The announced total was above kMaxChunkedMessage: the bytes are counted, not kept.
    bool chunk_discarding = false;
    // The newest sequence received in this step and not acknowledged yet: one cumulative
    // acknowledgement per stream and step covers every frame of the step.
    std::optional<uint16_t> ack_due;
};


struct AssetInfoEntry {
    std::string name;
    uint32_t crc = 0;
    bool optional = false;
};

// A downloaded file waiting to be written outside the NetState lock (see take_file_writes).
struct PendingFileWrite {
    std::string name;
    std::string path;
    Bytes contents;
    std::optional<uint32_t> expected_crc;  // from the accepted asset list
};

// One flush of the asset list, compared with the install folder outside the NetState lock
// (see take_asset_check). `serial` ties it to the flush that made it.
struct AssetCheck {
    uint64_t serial = 0;
    std::optional<std::string> root;      // morvask_path at the flush
    std::vector<AssetInfoEntry> entries;  // unique names, in the server's order
};

// What the pump thread sleeps on while the client has no connection: every change that
// gives it work again (a connection made, an event queued without one) moves the count on.
class PumpSignal {
public:
    void notify() {
        {
            std::lock_guard guard(mutex_);
            ++generation_;
        }
        changed_.notify_all();
    }
    uint64_t generation() const {
        std::lock_guard guard(mutex_);
        return generation_;
    }
    // Returns once the count differs from `seen`.
    void wait_past(uint64_t seen) {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return generation_ != seen; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t generation_ = 0;
};

struct NetClient {
    explicit NetClient(NetEnvironment env = default_net_environment());
    ~NetClient();  // runs drop_client
    NetClient(const NetClient&) = delete;
    NetClient& operator=(const NetClient&) = delete;

    NetEnvironment env;

    std::string server_addr;
    std::unique_ptr<DatagramSocket> socket;
    ConnState state = ConnState::Disconnected;
    int32_t conn_id = 0;
    uint32_t connect_attempts = 0;
    uint8_t crc_len = 0;
    CrcState send_crc;
    CrcState recv_crc;
    uint64_t datagrams_sent = 0;
    uint64_t datagrams_received = 0;
    std::array<ReliableStream, 4> streams;
    std::vector<ClientEvent> events;
    std::optional<Instant> connected_at;
    std::optional<Instant> connect_request_sent_at;
    std::optional<Instant> clock_sync_sent_at;
    double update_interval_ms = 0.0;
    double smoothed_rtt_ms = -1.0;
    int64_t clock_offset_ms = 0;
    uint32_t clock_sync_replies = 0;
    uint32_t offset_samples = 0;
    std::optional<Instant> login_ok_at;
    uint8_t cs_ready_sends = 0;
    bool asset_info_seen = false;
    std::optional<std::pair<Instant, std::string>> pending_login_failure;
    uint32_t login_failures_after_ok = 0;
    bool arena_join_pending = false;
    std::optional<PlayerUpdateRecord> last_player_update;
    std::optional<Instant> player_update_sent_at;
    std::optional<Instant> spectator_update_sent_at;
    std::optional<Instant> heartbeat_sent_at;
    uint32_t heartbeat_count = 0;
    std::optional<std::string> morvask_path;
    std::vector<AssetInfoEntry> asset_info_batch;
    std::optional<Instant> asset_info_batch_at;
    // Bookkeeping of the batch since the last flush: bytes of the names kept, SC_AssetInfo
    // packets seen, and whether entries beyond the bound were dropped (logged once).
    size_t asset_info_name_bytes = 0;
    uint32_t asset_info_packets = 0;
    bool asset_info_overflow = false;
    std::optional<AssetCheck> pending_asset_check;
    uint64_t asset_check_serial = 0;  // the flush whose comparison may still be applied
    std::set<std::string> seen_asset_names;
    std::vector<AssetInfoEntry> asset_list;
    std::vector<std::string> ready_assets;
    uint32_t asset_checksum = 0;
    uint64_t asset_checksum_files = 0;
    std::vector<std::string> download_queue;
    std::vector<std::string> download_files;
    std::map<std::string, uint64_t> download_sizes;
    uint64_t files_total = 0, bytes_done = 0, bytes_total = 0;
    bool download_active = false;
    std::optional<Instant> download_started_at;
    std::optional<Instant> download_progress_at;
    uint8_t raw_dump_budget = 3;
    std::vector<PendingFileWrite> pending_writes;
    std::shared_ptr<PumpSignal> pump_signal = std::make_shared<PumpSignal>();
    // Reused buffers of the hot path: acknowledged frames' entries (with their byte buffers)
    // for the next reliable sends, the outgoing datagram with its trailer, and the receive
    // slots of one read.
    std::vector<PendingMap::node_type> spare_pending;
    Bytes send_buffer;
    Bytes receive_area;

    // Helpers over env.
    Instant now() const { return env.clock->now(); }
    uint64_t tick_count_ms() const { return env.clock->tick_ms(); }
    void log(std::string_view line) const { env.log(line); }
    void push(ClientEvent event) {
        events.push_back(std::move(event));
        if (!socket) pump_signal->notify();  // the pump may be asleep
    }
};

// The managed state: one lock around one client, alive for the whole process.
using NetState = PoisonableMutex<NetClient>;

std::shared_ptr<NetState> new_net_state(NetEnvironment env = default_net_environment());

// Whole milliseconds from `since` to `now` (negative durations count as 0).
uint64_t elapsed_ms(Instant since, Instant now);
// Whole milliseconds since an optional instant, 0 when absent.
uint64_t elapsed_ms_or_zero(const std::optional<Instant>& since, Instant now);

}  // namespace morvask::net
