/*
 * Numbers outgoing frames per stream and keeps them in unacked until an acknowledgement covers
 * them, while incoming frames are put back in sequence before they are handled. Data frames and
 * chunk frames share one recv_seq per stream: a frame with the expected number is handled at once,
 * a later one waits in data_backlog or chunk_backlog, and an earlier one is only acknowledged.
 * Handling a frame leads into the drain, which releases buffered frames for as long as the next
 * number is there. If a gap lasts too long or too much piles up behind it, recv_seq jumps over the
 * missing numbers. The resend pass works from the same unacked map that acknowledgements empty.
 */
#include "net/client/reliable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "net/client/datagram.h"
#include "net/client/dispatcher.h"
#include "net/client/text.h"
#include "net/protocol/system_packets.h"

namespace morvask::net {

namespace {

// Either limit is enough to give up on a gap: 1500 ms since it was noticed, or 64 frames waiting
// in the two backlogs together.
constexpr uint64_t kGapSkipMs = 1500;
constexpr size_t kGapSkipBuffered = 64;
constexpr uint64_t kNoticeAnswerGapMs = 250;
// Replaces the growing timeout for every resend of such a frame, not just the first, so the wait
// stays at 11 s throughout.
constexpr uint64_t kLongTimeoutMs = 11000;
constexpr uint32_t kStallResends = 10;
constexpr uint64_t kProgressIntervalMs = 150;
// Entries of acknowledged frames kept for reuse; beyond this, or with a buffer grown past a
// datagram, they are freed.
constexpr size_t kSparePending = 1024;
constexpr size_t kSpareFrameCapacity = 4096;

// Takes the entries [first, last) out of the map as nodes, so that both the node and the capacity
// of its byte buffer can serve a later send. The successor is fetched before the extraction
// because `first` no longer belongs to the map afterwards. A node that is not kept is freed at the
// end of its round.
void recycle(NetClient& client, PendingMap& unacked, PendingMap::iterator first, PendingMap::iterator last) {
    while (first != last) {
        auto next = std::next(first);
        PendingMap::node_type node = unacked.extract(first);
        if (client.spare_pending.size() < kSparePending && node.mapped().bytes.capacity() <= kSpareFrameCapacity)
            client.spare_pending.push_back(std::move(node));
        first = next;
    }
}

// Marks q for the stream's acknowledgement of this step, keeping the newest sequence: the
// acknowledgement is cumulative, so the newest covers the others.
void note_ack(ReliableStream& s, uint16_t q) {
    if (!s.ack_due || ack_covers(q, *s.ack_due)) s.ack_due = q;
}

// Clears ack_due as it sends, so the end-of-step pass does not repeat an acknowledgement that
// already went out ahead of a notice.
void send_ack_due(NetClient& client, uint8_t stream) {
    ReliableStream& s = client.streams[stream];
    if (!s.ack_due) return;
    auto frame = ack_frame(stream, *s.ack_due);
    s.ack_due.reset();
    (void)send_raw(client, frame);
}

// Scales the received part of a message to the file's listed size: total 1000 with 50 of 200 bytes
// received gives 250. `announced` must not be zero, which the caller checks. The upper bound is
// needed because converting a double too large for uint64_t is undefined.
uint64_t progress_share(uint64_t total, uint64_t received, uint64_t announced) {
    double value = static_cast<double>(total) * (static_cast<double>(received) / static_cast<double>(announced));
    if (!(value > 0)) return 0;
    if (value >= 18446744073709551615.0) return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

void report_chunk_progress(NetClient& client, const ReliableStream& s) {
    if (!client.download_active || !s.chunk_in_progress || s.chunk_total == 0) return;
    Instant now = client.now();
    // One time stamp serves the whole client, so reports are at least 151 ms apart whichever
    // stream they come from, and the last fragment of a message may go unreported.
    if (client.download_progress_at && elapsed_ms(*client.download_progress_at, now) <= kProgressIntervalMs) return;
    client.download_progress_at = now;
    DownloadProgress p;
    p.current_file = client.download_queue.empty() ? std::string() : client.download_queue.front();
    p.files = client.download_files;
    p.files_total = client.files_total;
    // The min keeps the subtraction from wrapping when the queue is longer than files_total.
    p.files_done = client.files_total - std::min<uint64_t>(client.files_total, client.download_queue.size());
    auto size = client.download_sizes.find(p.current_file);
    p.current_file_bytes_total = size != client.download_sizes.end() ? size->second : s.chunk_total;
    p.current_file_bytes_done = progress_share(p.current_file_bytes_total, s.chunk_received, s.chunk_total);
    p.bytes_done = client.bytes_done + p.current_file_bytes_done;
    p.bytes_total = client.bytes_total;
    client.push(std::move(p));
}

}  // namespace

Result<void> send_reliable(NetClient& client, uint8_t stream, ByteView payload, bool long_timeout) {
    if (stream >= kStreamCount) return make_error(kInvalidStreamText);
    ReliableStream& s = client.streams[stream];
    uint16_t q = s.send_seq++;
    PendingMap::node_type node;
    if (!client.spare_pending.empty()) {
        node = std::move(client.spare_pending.back());
        client.spare_pending.pop_back();
    } else {
        // A node handle cannot be built directly, so the first ones are made by inserting into a
        // temporary map and extracting again.
        PendingMap fresh;
        fresh.try_emplace(q);
        node = fresh.extract(fresh.begin());
    }
    // A recycled node still carries its old key and values, so the key and all the fields used
    // here have to be set anew.
    node.key() = q;
    PendingPacket& pending = node.mapped();
    write_data_frame(pending.bytes, stream, q, payload);
    pending.sent_at = client.now();
    pending.resends = 0;
    pending.long_timeout = long_timeout;
    // After the 16-bit numbers wrap, an old unacknowledged frame may still hold this key. It has
    // to go first: inserting a node under an existing key leaves the old entry in place, and the
    // old frame would be sent instead of the new one.
    if (auto old = s.unacked.find(q); old != s.unacked.end()) recycle(client, s.unacked, old, std::next(old));
    auto placed = s.unacked.insert(s.unacked.end(), std::move(node));
    // The frame is stored before it is sent, so after a failed send it stays in unacked and the
    // resend pass tries it again.
    return send_raw(client, placed->second.bytes);
}

void send_due_acks(NetClient& client) {
    for (uint8_t stream = 0; stream < kStreamCount; ++stream) send_ack_due(client, stream);
}

void handle_reliable_data(NetClient& client, uint8_t stream, ByteView body) {
    if (body.size() < 2) {
        client.log(cat("[NET] Reliable deserialize error on stream ", stream, ": failed to fill whole buffer"));
        return;
    }
    ReliableStream& s = client.streams[stream];
    uint16_t q = load_u16_be(body.data());
    ByteView payload = body.subspan(2);
    // Noted before the order is known, so a duplicate from behind is acknowledged again although
    // its payload is ignored.
    note_ack(s, q);
    switch (classify_sequence(q, s.recv_seq)) {
        case SequenceOrder::in_order:
            // recv_seq moves on before the payload is handled, so any drain reached from there
            // already looks for the following number.
            s.recv_seq = static_cast<uint16_t>(q + 1);
            s.gap_started_at.reset();
            handle_datagram(client, payload);
            drain_reliable_buffer(client, stream);
            break;
        case SequenceOrder::ahead:
            if (!s.gap_started_at) s.gap_started_at = client.now();
            s.data_backlog[q] = Bytes(payload.begin(), payload.end());
            send_ack_due(client, stream);  // the acknowledgement goes before the notice
            (void)send_raw(client, out_of_order_notice_frame(stream, s.recv_seq));
            skip_reliable_gap(client, stream);
            break;
        case SequenceOrder::behind:
            break;
    }
}

void handle_reliable_chunk(NetClient& client, uint8_t stream, ByteView body) {
    if (body.size() < 2) return;
    ReliableStream& s = client.streams[stream];
    uint16_t q = load_u16_be(body.data());
    note_ack(s, q);
    switch (classify_sequence(q, s.recv_seq)) {
        case SequenceOrder::in_order:
            s.recv_seq = static_cast<uint16_t>(q + 1);
            s.gap_started_at.reset();
            // The whole body is passed, sequence number included, because reassemble_chunk counts
            // its offsets from there.
            reassemble_chunk(client, stream, body);
            drain_reliable_buffer(client, stream);
            break;
        case SequenceOrder::behind:
            break;
        case SequenceOrder::ahead:
            if (!s.gap_started_at) {
                s.gap_started_at = client.now();
                client.log(cat("[NET] DataPacket OOS: got seq=", q, " expected=", s.recv_seq, " — buffering"));
            }
            s.chunk_backlog[q] = Bytes(body.begin(), body.end());
            send_ack_due(client, stream);
            (void)send_raw(client, out_of_order_notice_frame(stream, s.recv_seq));
            skip_reliable_gap(client, stream);
            break;
    }
}

// The first fragment holds the sequence (2 bytes), the total length (4 bytes, big-endian) and then
// data; later ones hold data right after the sequence. With a total of 10, a first body of 10
// bytes gives 4, and a second of 9 bytes gives min(6, 7) = 6, which completes the message and
// ignores the spare byte. `b` must have at least 2 bytes, or the size subtraction wraps.
void reassemble_chunk(NetClient& client, uint8_t stream, ByteView b) {
    ReliableStream& s = client.streams[stream];
    if (s.chunk_in_progress) {
        uint64_t n = std::min<uint64_t>(s.chunk_total - s.chunk_received, b.size() - 2);
        if (!s.chunk_discarding) s.chunk_buffer.insert(s.chunk_buffer.end(), b.begin() + 2, b.begin() + 2 + n);
        s.chunk_received += n;
    } else {
        if (b.size() < 6) return;
        uint64_t total = load_u32_be(b.data() + 2);
        s.chunk_total = total;
        s.chunk_in_progress = true;
        // An oversized message is still counted to its end, so that its remaining fragments are
        // not taken for the start of a new message.
        s.chunk_discarding = total > kMaxChunkedMessage;
        s.chunk_buffer.clear();
        uint64_t n = std::min<uint64_t>(total, b.size() - 6);
        if (s.chunk_discarding) {
            client.log(cat("[NET] Chunked message of ", total, " bytes exceeds the limit of ", kMaxChunkedMessage,
                           " bytes — discarding it"));
        } else {
            // The buffer grows with the bytes that arrive, never to the announced total at once.
            s.chunk_buffer.insert(s.chunk_buffer.end(), b.begin() + 6, b.begin() + 6 + n);
        }
        s.chunk_received = n;
    }
    report_chunk_progress(client, s);
    if (s.chunk_received < s.chunk_total) return;
    // The message is moved out and the chunk state reset before dispatch, so the next chunk frame,
    // perhaps released by the drain below, starts a new message. An announced total of 0 also ends
    // here, with nothing to dispatch.
    Bytes message = std::move(s.chunk_buffer);
    bool discarded = s.chunk_discarding;
    s.chunk_buffer.clear();
    s.chunk_received = 0;
    s.chunk_total = 0;
    s.chunk_in_progress = false;
    s.chunk_discarding = false;
    if (!discarded && !message.empty()) dispatch_game_packet(client, message[0], ByteView(message).subspan(1));
    drain_reliable_buffer(client, stream);
}

void handle_ack(NetClient& client, uint8_t stream, ByteView body) {
    if (body.size() < 2) return;
    uint16_t a = load_u16_be(body.data());
    // The sequences an acknowledgement covers form one range, a - 32768 to a, wrapping.
    PendingMap& unacked = client.streams[stream].unacked;
    // For a = 40000 low is 7232, one plain range. For a = 5 it wraps to 32773, so the range splits
    // into 32773 to the end of the map and 0 to 5.
    uint16_t low = static_cast<uint16_t>(a - 32768);
    if (low <= a) {
        recycle(client, unacked, unacked.lower_bound(low), unacked.upper_bound(a));
    } else {
        recycle(client, unacked, unacked.lower_bound(low), unacked.end());
        recycle(client, unacked, unacked.begin(), unacked.upper_bound(a));
    }
}

void handle_out_of_order_notice(NetClient& client, uint8_t stream, ByteView body) {
    if (body.size() < 2) return;
    ReliableStream& s = client.streams[stream];
    Instant now = client.now();
    if (s.notice_answered_at && elapsed_ms(*s.notice_answered_at, now) < kNoticeAnswerGapMs) return;
    s.notice_answered_at = now;
    uint16_t v = load_u16_be(body.data());
    // Leaves sent_at and resends alone, so answering a notice neither delays the timed resends nor
    // counts towards a stall.
    for (const auto& [seq, pending] : s.unacked)
        if (notice_selects(v, seq)) (void)send_raw(client, pending.bytes);
}

void skip_reliable_gap(NetClient& client, uint8_t stream) {
    ReliableStream& s = client.streams[stream];
    // Delivering a frame clears the timer, so a further gap behind it is timed only from the next
    // early frame.
    if (!s.gap_started_at) return;
    uint64_t elapsed = elapsed_ms(*s.gap_started_at, client.now());
    size_t buffered = s.chunk_backlog.size() + s.data_backlog.size();
    if (elapsed < kGapSkipMs && buffered < kGapSkipBuffered) return;
    std::optional<uint16_t> lowest;
    if (!s.data_backlog.empty()) lowest = s.data_backlog.begin()->first;
    if (!s.chunk_backlog.empty() && (!lowest || s.chunk_backlog.begin()->first < *lowest))
        lowest = s.chunk_backlog.begin()->first;
    if (!lowest) return;
    // The 16-bit subtraction holds across the wrap: expecting 65534 with only 1 buffered gives 3,
    // for 65534, 65535 and 0.
    uint16_t dropped = static_cast<uint16_t>(*lowest - s.recv_seq);
    client.log(cat("[NET] OOS recovery: skipping ", dropped, " lost packets (seq ", s.recv_seq, " → ", *lowest, ", ",
                   elapsed, "ms elapsed, ", buffered, " buffered)"));
    s.recv_seq = *lowest;
    s.gap_started_at.reset();
    if (stream == 0 && dropped != 0) client.push(ReliableGapSkipped{0, dropped});
    drain_reliable_buffer(client, stream);
}

// Looks up recv_seq afresh in each round and takes the entry out before handling it, because
// reassemble_chunk may call this function again and move the stream further on.
void drain_reliable_buffer(NetClient& client, uint8_t stream) {
    for (;;) {
        ReliableStream& s = client.streams[stream];
        if (auto data = s.data_backlog.find(s.recv_seq); data != s.data_backlog.end()) {
            Bytes payload = std::move(data->second);
            s.data_backlog.erase(data);
            s.recv_seq++;
            s.gap_started_at.reset();
            handle_datagram(client, payload);
        } else if (auto chunk = s.chunk_backlog.find(s.recv_seq); chunk != s.chunk_backlog.end()) {
            Bytes body = std::move(chunk->second);
            s.chunk_backlog.erase(chunk);
            s.recv_seq++;
            s.gap_started_at.reset();
            reassemble_chunk(client, stream, body);
        } else {
            return;
        }
    }
}

void run_resend_pass(NetClient& client) {
    Instant now = client.now();
    bool stalled = false;
    for (uint8_t stream = 0; stream < kStreamCount; ++stream) {
        std::vector<std::pair<uint16_t, Bytes>> due;
        for (const auto& [seq, p] : client.streams[stream].unacked) {
            // Waits of 1, 2, 4 and then 8 s: the tenth resend of an ordinary frame comes after at
            // least 63 s without an acknowledgement, that of a long_timeout frame after 110 s.
            uint64_t timeout = p.long_timeout ? kLongTimeoutMs : 1000u << std::min<uint32_t>(p.resends, 3);
            if (elapsed_ms(p.sent_at, now) > timeout) due.emplace_back(seq, p.bytes);
        }
        // Works on copies and finds each entry again by its number, so no iterator into unacked is
        // held across send_raw. The resend counts whether or not the send succeeded.
        for (const auto& [seq, bytes] : due) {
            (void)send_raw(client, bytes);
            auto& unacked = client.streams[stream].unacked;
            if (auto it = unacked.find(seq); it != unacked.end()) {
                it->second.sent_at = now;
                it->second.resends += 1;
                if (it->second.resends >= kStallResends) stalled = true;
            }
        }
    }
    // Checked once after all streams, so several stalled frames yield a single Disconnected event,
    // and none is added when the client is already disconnected.
    if (stalled && client.state != ConnState::Disconnected) {
        client.socket.reset();
        client.state = ConnState::Disconnected;
        client.push(Disconnected{kStalledReason});
    }
}

}  // namespace morvask::net
