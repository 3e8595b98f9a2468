/*
 * Plays a scripted game server for a single client on a loopback UDP socket and records what the
 * client does. Script lines go through apply_line, which either fills script_ and faults_ or sends
 * something at once. The caller then drives everything with step, which drains the socket, checks
 * each datagram's trailer and splits system packets from game packets. Replies are framed per
 * stream by send_reliable, held until acknowledged by pump_streams, and leave through emit, which
 * adds the trailer and injects faults. Times are unsigned differences of the caller's now_ms, so
 * every call must use one clock that does not go back.
 */
#include "standin_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace standin {

namespace {

// A packet of exactly 480 bytes still travels as one frame; 481 bytes become two chunks. The
// largest frame is a first chunk: 4 header bytes, 4 length bytes and 480 of data, 488 before the
// trailer.
constexpr size_t kMaxFrameData = 480;  // game bytes per reliable frame before chunking
// Limit on unacknowledged frames per stream; further frames wait their turn in order.
constexpr size_t kWindow = 32;
// A minimum, not a timer: the age of a frame is looked at only when pump_streams runs.
constexpr uint64_t kResendMs = 200;

// Own byte writers: system packets big-endian, game packets little-endian.
void put_be16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); }
void put_be32(Bytes& b, uint32_t v) { put_be16(b, uint16_t(v >> 16)); put_be16(b, uint16_t(v)); }
void put_le16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void put_le32(Bytes& b, uint32_t v) { put_le16(b, uint16_t(v)); put_le16(b, uint16_t(v >> 16)); }
// The readers do not check bounds, so a caller must know that the bytes are there.
uint16_t get_be16(const Bytes& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }
uint32_t get_be32(const Bytes& b, size_t at) { return (uint32_t(get_be16(b, at)) << 16) | get_be16(b, at + 2); }
// The last byte of the field stays zero whatever the text, so at most width - 1 characters fit:
// "abcd" in a width of 4 is written as a, b, c, 0.
void put_fixed(Bytes& b, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < text.size() && i + 1 < width ? uint8_t(text[i]) : 0);
}
// Stops at a zero, at the field's width or at the end of the packet, so a short packet gives a
// shorter or empty string and no read past its end.
std::string get_fixed(const Bytes& b, size_t at, size_t width) {
    std::string out;
    for (size_t i = at; i < at + width && i < b.size() && b[i] != 0; ++i) out += char(b[i]);
    return out;
}

// Negative window bits tell zlib to write a bare deflate stream; positive ones add the zlib header
// and checksum. The client has to be given the form it expects, which is why each asset carries
// its own flag.
Bytes compress_asset(const Bytes& data, bool raw) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete
    // without a loop.
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<Bytes::value_type*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Characters that are not hex digits are skipped, so "1b 00" and "1b00" give the same two bytes.
// Digits are paired after that, and an odd one at the end is dropped.
Bytes parse_hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(uint8_t(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

// The common CRC-32, with the reflected polynomial and both inversions: "123456789" gives
// 0xCBF43926 and empty input gives 0.
uint32_t crc32_of(const Bytes& data) {
    // Built on the first call and shared by later ones; each entry is the effect of one byte's
    // eight shifts.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t byte : data) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// random_ is seeded from faults_, so faults_ must be declared before it in the class: members are
// initialised in declaration order.
Server::Server(Script script, uint16_t port) : script_(std::move(script)), random_(faults_.seed) {
    // Non-blocking, because step reads until the socket has nothing left and must then return.
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        throw std::runtime_error("bind failed: " + std::string(std::strerror(errno)));
    }
    // With port 0 the kernel picks a free port; reading the address back is how port_ learns the
    // real number.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    int size = 1 << 20;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

Server::~Server() { ::close(fd_); }

void Server::set_faults(const Faults& faults) {
    // Reseeds only for a different seed, so changing a rate in mid-run carries on the random
    // sequence instead of restarting it.
    if (faults.seed != faults_.seed) random_.seed(faults.seed);
    faults_ = faults;
}

bool Server::chance(double p) {
    // A rate of zero draws no number, so a fault that is switched off does not shift the random
    // sequence the others see. p is a fraction from 0 to 1, not a percentage.
    if (p <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(random_) < p;
}

void Server::note(std::string line) { observed_.notes.push_back(std::move(line)); }

// Always 108 bytes: the type, three 32-byte names, three 16-bit numbers and five zeros. The type
// byte is part of the record, so several records can simply be joined into one packet.
Bytes Server::enter_record(const Player& pl) const {
    Bytes enter = {2};
    put_fixed(enter, pl.team, 32);
    put_fixed(enter, pl.alias, 32);
    put_fixed(enter, pl.squad, 32);
    put_le16(enter, pl.id);
    put_le16(enter, pl.vehicle_type);
    put_le16(enter, pl.team_id);
    enter.insert(enter.end(), 5, 0);
    return enter;
}

// The player is added to the script's list in either case. If the client has not joined yet, it
// gets the record with its arena join; if it has, the record goes out now.
void Server::announce(const Player& player, uint64_t now_ms) {
    script_.players.push_back(player);
    if (!observed_.arena_joined.empty()) send_reliable(enter_record(player), 0, now_ms);
}

// Order matters: input is handled first, so acknowledgements free window space before pump_streams
// fills it, and held datagrams are flushed last.
void Server::step(uint64_t now_ms) {
    if (!started_) {
        // The first step fixes the zero point for the clock replies and for the ticks in player
        // updates.
        started_ = true;
        start_ms_ = now_ms;
    }
    for (;;) {
        uint8_t buffer[65536];
        sockaddr_in from{};
        socklen_t from_len = sizeof from;
        ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
        // On a non-blocking socket a negative result is the normal end of the queue. An empty
        // datagram returns 0 and is dropped later, in handle.
        if (n < 0) break;
        // Drawn before the sender's address is stored, so a datagram counted as lost leaves no
        // trace but the counter.
        if (chance(faults_.inbound_loss)) {
            observed_.dropped_inbound++;
            continue;
        }
        // Replies go to whoever sent last, which is why one server serves one client.
        std::memcpy(peer_addr_, &from, sizeof from);
        peer_len_ = from_len;
        have_peer_ = true;
        handle(Bytes(buffer, buffer + n), now_ms);
    }
    if (in_arena_ && script_.repeat_updates_ms > 0 && now_ms - last_repeat_ms_ >= script_.repeat_updates_ms)
        send_player_updates(now_ms);
    pump_streams(now_ms);
    // Releases reordered datagrams that no later send has overtaken, so none stays held beyond the
    // end of a step.
    for (const Bytes& held : held_) wire(held);
    held_.clear();
}

void Server::wire(const Bytes& datagram) {
    // Until a client has been heard there is no address to send to, and the datagram is dropped.
    if (!have_peer_) return;
    ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(peer_addr_), peer_len_);
}

// The trailer is added first, so lost, doubled and held copies are all finished datagrams. Loss,
// duplication and reordering are then drawn in a fixed order, which makes a run repeatable from
// its seed.
void Server::emit(Bytes datagram) {
    if (trailer_on_ && script_.crc_len > 0) {
        Bytes seeded;
        put_le32(seeded, script_.crc_seed);  // the seed's bytes, least significant first
        seeded.insert(seeded.end(), datagram.begin(), datagram.end());
        uint32_t crc = crc32_of(seeded);
        // Sends the low crc_len bytes of the CRC, most significant first: with length 2,
        // 0x11223344 adds 33 44.
        for (int i = script_.crc_len - 1; i >= 0; --i) datagram.push_back(uint8_t(crc >> (8 * i)));
    }
    if (chance(faults_.loss)) {
        observed_.dropped++;
        return;
    }
    int copies = chance(faults_.duplicate) ? 2 : 1;
    if (copies == 2) observed_.duplicated++;
    // A held datagram goes out right after the next one that is sent: if A is held and B is not,
    // the client gets B, then A. If B is held too, C goes first, followed by A and B.
    if (chance(faults_.reorder)) {
        observed_.reordered++;
        for (int i = 0; i < copies; ++i) held_.push_back(datagram);
        return;
    }
    for (int i = 0; i < copies; ++i) wire(datagram);
    for (const Bytes& held : held_) wire(held);
    held_.clear();
}

// No sequence number and no resend: if emit drops it, it is gone.
void Server::send_unreliable(const Bytes& datagram) { emit(datagram); }

void Server::flood_asset_info(size_t packets, size_t entries) {
    for (size_t i = 0; i < packets; ++i) {
        Bytes packet = {39};
        for (size_t e = 0; e < entries; ++e) {
            // Each entry after the first starts with the type byte again, as in the asset list
            // that answers CS_Ready.
            if (e) packet.push_back(39);
            // flood_names_ keeps counting across calls, so no name repeats. It has already moved
            // on when the CRC field is written, so flood/0.dat carries 1.
            std::string name = "flood/" + std::to_string(flood_names_++) + ".dat";
            packet.insert(packet.end(), name.begin(), name.end());
            packet.push_back(0);
            put_le32(packet, uint32_t(flood_names_));
            packet.push_back(0);
        }
        send_unreliable(packet);
    }
}

// Sent once, outside the reliable streams, so the loss fault can swallow it. The server's own
// state does not change.
void Server::send_disconnect(int16_t reason) {
    Bytes d = {0x00, 0x05};
    put_be32(d, uint32_t(observed_.conn_id));
    put_be16(d, uint16_t(reason));
    emit(d);
}

// Pumps at once, so a frame goes out immediately if the window has room and otherwise waits behind
// the earlier ones.
void Server::queue_frame(uint8_t stream, Bytes frame, uint64_t now_ms) {
    streams_[stream].waiting.push_back(std::move(frame));
    pump_streams(now_ms);
}

// stream runs from 0 to 3: it is added to the frame type, and 0x09 + 4 would already be the chunk
// type 0x0D.
void Server::send_reliable(const Bytes& game_packet, uint8_t stream, uint64_t now_ms) {
    Stream& s = streams_[stream];
    // Each call uses up a sequence number, so a frame that is built must be queued, and in the
    // same order; a gap would stall the receiver. The number wraps from 65535 to 0.
    auto frame_of = [&](uint8_t type, const Bytes& data) {
        Bytes f = {0x00, type};
        put_be16(f, s.next_send++);
        f.insert(f.end(), data.begin(), data.end());
        return f;
    };
    if (game_packet.size() <= kMaxFrameData) {
        queue_frame(stream, frame_of(uint8_t(0x09 + stream), game_packet), now_ms);
        return;
    }
    size_t offset = 0;
    bool first = true;
    while (offset < game_packet.size()) {
        Bytes data;
        // Only the first chunk carries the total length, and those 4 bytes come on top of the 480.
        // A 1000-byte packet gives chunks with 484, 480 and 40 bytes after the sequence number.
        if (first) put_be32(data, uint32_t(game_packet.size()));
        size_t n = std::min(kMaxFrameData, game_packet.size() - offset);
        data.insert(data.end(), game_packet.begin() + long(offset), game_packet.begin() + long(offset + n));
        offset += n;
        first = false;
        queue_frame(stream, frame_of(uint8_t(0x0D + stream), data), now_ms);
    }
}

// Zero means that the client has acknowledged everything sent on this stream.
size_t Server::reliable_backlog(uint8_t stream) const {
    return streams_[stream].in_flight.size() + streams_[stream].waiting.size();
}

void Server::pump_streams(uint64_t now_ms) {
    for (Stream& s : streams_) {
        while (s.in_flight.size() < kWindow && !s.waiting.empty()) {
            Bytes frame = std::move(s.waiting.front());
            s.waiting.pop_front();
            // The sequence number sits behind the two type bytes; it is the key by which
            // acknowledgements and resend requests find the frame.
            uint16_t seq = get_be16(frame, 2);
            s.in_flight[seq] = Outgoing{std::move(frame), 0, false};
        }
        for (auto& [seq, out] : s.in_flight) {
            // New frames have sent == false and go out at once. Sent ones are repeated every 200
            // ms or later, without a limit, until an acknowledgement removes them.
            if (out.sent && now_ms < out.sent_at + kResendMs) continue;
            out.sent = true;
            out.sent_at = now_ms;
            emit(out.frame);
        }
    }
}

void Server::handle(Bytes d, uint64_t now_ms) {
    // A connect request is taken without a trailer even when trailers are on, since a client
    // starting over has not been told the seed yet.
    bool connect_request = d.size() == 14 && d[0] == 0 && d[1] == 0x01;
    if (!connect_request && trailer_on_ && script_.crc_len > 0) {
        if (d.size() < script_.crc_len) return;
        size_t body = d.size() - script_.crc_len;
        Bytes seeded;
        put_le32(seeded, script_.crc_seed);
        seeded.insert(seeded.end(), d.begin(), d.begin() + long(body));
        uint32_t crc = crc32_of(seeded);
        // The trailer is read most significant byte first, matching what emit writes.
        uint32_t carried = 0;
        for (size_t i = body; i < d.size(); ++i) carried = (carried << 8) | d[i];
        // Length 4 needs its own case because shifting a 32-bit value by 32 is undefined. Length 2
        // gives the mask 0xFFFF.
        uint32_t mask = script_.crc_len == 4 ? 0xFFFFFFFFu : ((1u << (8 * script_.crc_len)) - 1);
        if (carried != (crc & mask)) {
            note("crc-mismatch");
            return;
        }
        d.resize(body);
    }
    if (d.empty()) return;
    // A leading zero marks a system packet; for the others the first byte is the game packet type.
    if (d[0] == 0) {
        if (d.size() >= 2) handle_system(d, now_ms);
    } else {
        handle_game(d, now_ms);
    }
}

void Server::handle_system(const Bytes& d, uint64_t now_ms) {
    uint8_t type = d[1];
    if (type == 0x01 && d.size() == 14) {
        int32_t id = int32_t(get_be32(d, 6));
        // A client that missed the reply asks again with the same id, and that must not wipe the
        // running connection. A new id starts over with empty streams, since old sequence numbers
        // would not match, but keeps the notes and fault counters.
        if (!observed_.connected || id != observed_.conn_id) {
            for (Stream& s : streams_) s = Stream{};
            held_.clear();
            Observed fresh;
            fresh.notes = std::move(observed_.notes);
            fresh.dropped = observed_.dropped;
            fresh.dropped_inbound = observed_.dropped_inbound;
            fresh.duplicated = observed_.duplicated;
            fresh.reordered = observed_.reordered;
            observed_ = std::move(fresh);
            observed_.conn_id = id;
            observed_.connected = true;
            note("connected conn_id=" + std::to_string(id));
        }
        Bytes initial = {0x00, 0x02};
        put_be32(initial, uint32_t(id));
        put_be32(initial, script_.crc_seed);
        initial.push_back(script_.crc_len);
        put_le16(initial, 0);  // crypt flags, little-endian on the wire
        put_be32(initial, 512);
        put_be32(initial, 0);
        bool was_on = trailer_on_;
        // This reply tells the client the seed and the trailer length, so it has to go out bare.
        // Everything emitted after it carries the trailer.
        trailer_on_ = false;
        emit(initial);
        trailer_on_ = true;
        (void)was_on;
        return;
    }
    if (type == 0x05) {
        observed_.disconnected = true;
        note("disconnected");
        return;
    }
    if (type == 0x06) {
        observed_.keep_alive_echoes++;
        return;
    }
    if (type == 0x07 && d.size() >= 4) {
        observed_.clock_syncs++;
        // The client's two bytes are returned so it can match reply to request, followed by the
        // milliseconds since the first step and zeros up to 40 bytes.
        Bytes reply = {0x00, 0x08, d[2], d[3]};
        put_be32(reply, uint32_t(now_ms - start_ms_));
        reply.resize(40, 0);
        emit(reply);
        return;
    }
    // Everything below reads a sequence number from bytes 2 and 3.
    if (d.size() < 4) return;
    uint16_t seq = get_be16(d, 2);
    if (type >= 0x09 && type <= 0x0C) {
        Stream& s = streams_[type - 0x09];
        // The 16-bit difference survives the wrap: expecting 65534, frame 2 is 4 ahead. A frame
        // already received gives a value of 32768 or more, so it is neither stored nor delivered
        // again.
        uint16_t ahead = uint16_t(seq - s.recv_next);
        if (ahead != 0 && ahead < 32768) s.backlog[seq] = Bytes(d.begin() + 4, d.end());
        std::vector<Bytes> delivered;
        if (ahead == 0) {
            delivered.emplace_back(d.begin() + 4, d.end());
            s.recv_next++;
            // Filling a gap also releases the stored frames behind it: with 5 expected and 6 and 7
            // in the backlog, frame 5 delivers all three.
            for (auto it = s.backlog.find(s.recv_next); it != s.backlog.end(); it = s.backlog.find(s.recv_next)) {
                delivered.push_back(std::move(it->second));
                s.backlog.erase(it);
                s.recv_next++;
            }
        }
        // Cumulative: only what arrived without a gap, so nothing the client still needs
        // to resend is dropped from its list.
        if (!faults_.withhold_acks) {
            // Sent for repeated and early frames as well, so a client whose acknowledgement got
            // lost still learns how far it has come. It leaves before the replies to the delivered
            // packets.
            Bytes ack = {0x00, uint8_t(0x15 + (type - 0x09))};
            put_be16(ack, uint16_t(s.recv_next - 1));
            emit(ack);
        }
        for (const Bytes& packet : delivered) {
            // Such frames were acknowledged but hold no game packet; the check also ensures that
            // answer_game can read p[0].
            if (packet.empty() || packet[0] == 0) continue;
            observed_.reliable_in_order.push_back(packet);
            handle_game(packet, now_ms);
        }
        return;
    }
    if (type >= 0x15 && type <= 0x18) {
        // Removes just this one frame, not those before it. The freed place in the window is
        // filled straight away.
        streams_[type - 0x15].in_flight.erase(seq);  // the client acknowledges each frame it got
        pump_streams(now_ms);
        return;
    }
    if (type >= 0x11 && type <= 0x14) {
        auto& in_flight = streams_[type - 0x11].in_flight;
        if (auto it = in_flight.find(seq); it != in_flight.end()) {
            // Restarting the timer keeps pump_streams from repeating the frame again right after
            // this requested resend.
            it->second.sent_at = now_ms;
            emit(it->second.frame);
        }
    }
}

// SC_BindVehicle of the client's own vehicle: vehicle, second vehicle and inhabitant are its
// id; a spectator vehicle's binding carries four more bytes.
void Server::bind_self(bool spectator, uint64_t now_ms) {
    Bytes bind = {11};
    // Reads script_.self without a test, so callers check it first.
    for (int i = 0; i < 3; ++i) put_le16(bind, script_.self->id);
    if (spectator) bind.insert(bind.end(), 4, 0);
    send_reliable(bind, 0, now_ms);
}

// SC_PlayerWarpEx with the spawn flag: the client starts playing at the scripted place.
void Server::spawn_self(uint64_t now_ms) {
    Bytes warp = {20, 0x04};
    put_le16(warp, 0);  // invulnerability
    // The cast keeps the bits of a negative coordinate: -1 goes out as four FF bytes.
    put_le32(warp, uint32_t(script_.spawn->first));
    put_le32(warp, uint32_t(script_.spawn->second));
    put_le16(warp, 0);  // warp radius
    warp.push_back(0);
    put_le16(warp, 0);  // energy
    put_le16(warp, 0);  // yaw
    for (int i = 0; i < 3; ++i) put_le32(warp, 0);
    send_reliable(warp, 0, now_ms);
}

void Server::send_player_updates(uint64_t now_ms) {
    // Set here rather than in step, so the updates sent on arena join also start the interval.
    last_repeat_ms_ = now_ms;
    // Relayed players are left out because their real updates come from the other server's client,
    // and these fixed positions would contradict them.
    for (const Player& pl : script_.players)
        if (!pl.relayed) apply_line("player-update " + std::to_string(pl.id) + " 100 200", now_ms);
}

void Server::send_chat(uint8_t type, const std::string& from, const std::string& message, uint64_t now_ms) {
    Bytes chat = {35, type, 0};
    chat.insert(chat.end(), from.begin(), from.end());
    chat.push_back(0);
    chat.insert(chat.end(), message.begin(), message.end());
    chat.push_back(0);
    send_reliable(chat, 0, now_ms);
}

void Server::handle_game(const Bytes& p, uint64_t now_ms) {
    // Must come before the hook: the answer to an arena join sets joined_self_, which Relay reads
    // when it is handed the same packet.
    answer_game(p, now_ms);
    if (on_client_packet) on_client_packet(p, now_ms);
}

void Server::answer_game(const Bytes& p, uint64_t now_ms) {
    switch (p[0]) {
        case 1: {  // CS_Login
            observed_.login_user = get_fixed(p, 8, 32);
            note("login user=" + observed_.login_user);
            Bytes reply = {1, script_.login_result};
            put_le16(reply, 0);
            put_fixed(reply, "standin", 24);
            reply.insert(reply.end(), script_.login_message.begin(), script_.login_message.end());
            reply.push_back(0);
            send_reliable(reply, 0, now_ms);
            break;
        }
        case 12: {  // CS_Ready
            // Only the first CS_Ready is answered; repeats are just counted.
            if (observed_.ready++ > 0) break;
            note("ready");
            if (script_.assets.empty()) {
                send_reliable(Bytes{7}, 0, now_ms);
            } else {
                Bytes info = {39};
                for (size_t i = 0; i < script_.assets.size(); ++i) {
                    const Asset& a = script_.assets[i];
                    if (i) info.push_back(39);
                    info.insert(info.end(), a.name.begin(), a.name.end());
                    info.push_back(0);
                    put_le32(info, a.crc);
                    info.push_back(a.optional ? 1 : 0);
                }
                send_reliable(info, 0, now_ms);
            }
            Bytes arenas = {8};
            for (size_t i = 0; i < script_.arenas.size(); ++i) {
                if (i) arenas.push_back(8);
                put_fixed(arenas, script_.arenas[i].name, 32);
                put_le16(arenas, uint16_t(script_.arenas[i].player_count));
            }
            send_reliable(arenas, 0, now_ms);
            break;
        }
        case 30: {  // CS_FileBatchRequest
            Bytes info = {32};
            bool any = false;
            // Names are 32 bytes wide with one byte between them, hence the step of 33. A 66-byte
            // request holds names at 1 and 34, and the last needs no byte after it.
            for (size_t at = 1; at + 32 <= p.size(); at += 33) {
                std::string name = get_fixed(p, at, 32);
                for (const Asset& a : script_.assets) {
                    if (a.name != name || !a.served) continue;
                    if (any) info.push_back(32);
                    any = true;
                    put_fixed(info, name, 28);
                    // 73 is one less than the 74 bytes that the file reply below puts ahead of the
                    // data. The contents are compressed here just as they are there, so the
                    // announced size fits what is sent.
                    put_le32(info, uint32_t(compress_asset(a.contents, a.raw_deflate).size() + 73));
                }
            }
            note("file-batch");
            send_reliable(info, 0, now_ms);
            break;
        }
        case 11: {  // CS_FileRequest
            std::string name;
            for (size_t i = 5; i < p.size() && p[i] != 0; ++i) name += char(p[i]);
            // Recorded even if no served asset has this name, in which case the client gets no
            // answer.
            observed_.file_requests.push_back(name);
            note("file-request " + name);
            for (const Asset& a : script_.assets) {
                if (a.name != name || !a.served) continue;
                Bytes update = {38, 0};
                put_le32(update, uint32_t(a.contents.size()));
                put_le32(update, 0);
                put_fixed(update, name, 64);
                Bytes packed = compress_asset(a.contents, a.raw_deflate);
                update.insert(update.end(), packed.begin(), packed.end());
                send_reliable(update, 0, now_ms);
            }
            break;
        }
        case 37: {  // CS_ArenaJoin
            observed_.arena_joined = get_fixed(p, 14, 16);
            note("arena-join " + observed_.arena_joined);
            send_reliable(Bytes{4}, 0, now_ms);
            // A copy, so the client's own record joins this packet without staying in the script's
            // player list.
            std::vector<Player> entering = script_.players;
            if (script_.self) {
                Player self = *script_.self;
                // The client enters under the name it logged in with, whatever the script says.
                self.alias = observed_.login_user;
                joined_self_ = self;
                entering.push_back(self);
            }
            if (!entering.empty()) {
                Bytes enter;
                for (const Player& pl : entering) {
                    Bytes record = enter_record(pl);
                    enter.insert(enter.end(), record.begin(), record.end());
                }
                send_reliable(enter, 0, now_ms);
            }
            // The client starts as a spectator; CS_PlayerJoin later binds it to a vehicle.
            if (script_.self) bind_self(true, now_ms);
            in_arena_ = true;
            send_player_updates(now_ms);
            break;
        }
        case 28:  // player or spectator update, unreliable
            // Both kinds of update share type 28, and only the length of 21 bytes marks a
            // spectator's.
            if (p.size() == 21) {
                observed_.spectator_updates++;
            } else {
                observed_.player_updates++;
                note("player-update count=" + std::to_string(observed_.player_updates));
                int16_t item = p.size() >= 11 ? int16_t(p[9] | (p[10] << 8)) : 0;
                if (item != 0) note("shot item=" + std::to_string(item) + " count=" + std::to_string(++observed_.shots));
            }
            break;
        case 7: {  // CS_ShopSkill: i32 skill id
            if (!script_.grant_skills || p.size() < 5) break;
            // The top byte is cast before the shift, because as an int a value of 0x80 or more
            // would reach the sign bit.
            uint32_t skill = uint32_t(p[1] | (p[2] << 8) | (p[3] << 16) | (uint32_t(p[4]) << 24));
            Bytes skills = {19};
            put_le32(skills, 0);  // experience
            put_le32(skills, 0);  // experience remaining
            put_le16(skills, 0);
            put_le16(skills, 1);
            put_le16(skills, uint16_t(skill));
            send_reliable(skills, 0, now_ms);
            note("shop-skill " + std::to_string(skill));
            break;
        }
        case 10: {  // CS_PlayerJoin
            if (p.size() < 3) break;
            // Read as signed, so the bytes FF FF become -1, which stands for going back to
            // spectating.
            int16_t vehicle = int16_t(p[1] | (p[2] << 8));
            observed_.player_joins.push_back(vehicle);
            note("player-join " + std::to_string(vehicle));
            if (script_.self) bind_self(vehicle == -1, now_ms);
            // Follows the binding on the same reliable stream, so the client knows its vehicle
            // before it is placed.
            if (script_.self && script_.spawn && vehicle != -1) spawn_self(now_ms);
            break;
        }
        case 2:  // CS_SetBanner: the player's 432-byte banner
            // The first two banner bytes, little-endian, let a test tell banners apart without
            // logging them whole.
            note("banner " + std::to_string(p.size() - 1) + " first=" + std::to_string(p.size() >= 3 ? unsigned(p[1] | (p[2] << 8)) : 0u));
            break;
        case 19:  // CS_BannerTo: u16 player id, then the banner
            if (p.size() < 3) break;
            note("banner-to " + std::to_string(uint16_t(p[1] | (p[2] << 8))) + " " + std::to_string(p.size() - 3));
            break;
        case 17:  // CS_ChartRequest: chart type, then 64 bytes of options
            if (p.size() < 2) break;
            note("chart-request " + std::to_string(unsigned(p[1])));
            break;
        case 43:  // CS_RequestSpectator: the player to watch
            if (p.size() < 3) break;
            observed_.spectate_requests.push_back(uint16_t(p[1] | (p[2] << 8)));
            note("spectate-request " + std::to_string(observed_.spectate_requests.back()));
            break;
        case 24: {  // CS_Chat: type, bong, recipient, message
            if (p.size() < 3) break;
            size_t at = 3;
            while (at < p.size() && p[at] != 0) ++at;  // recipient
            std::string message;
            // Starts behind the recipient's terminating zero. If that zero is missing, at is
            // already past the end and the message stays empty.
            for (++at; at < p.size() && p[at] != 0; ++at) message += char(p[at]);
            observed_.chat_lines.emplace_back(p[1], message);
            note("chat " + std::to_string(p[1]) + " " + message);
            if (!script_.answer_alias.empty()) send_chat(0, script_.answer_alias, "heard: " + message, now_ms);
            break;
        }
        default:
            break;
    }
}

// Returns true for blank and comment lines, false for an unknown word or missing arguments. It
// serves both for setting up and for acting in mid-run.
bool Server::apply_line(const std::string& raw, uint64_t now_ms) {
    // The cut happens before any parsing, so a '#' cannot be part of a chat text or a name either.
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) return true;
    auto rest = [&in] {
        std::string text;
        std::getline(in, text);
        size_t start = text.find_first_not_of(' ');
        return start == std::string::npos ? std::string() : text.substr(start);
    };
    // The script gives percent and chance wants a fraction: 5 is stored as 0.05. On failure the
    // old rate stays.
    auto percent = [&in](double& target) {
        double value;
        if (!(in >> value)) return false;
        target = value / 100.0;
        return true;
    };
    if (word == "crc") {
        unsigned len;
        std::string seed;
        if (!(in >> len >> seed) || len > 4) return false;
        // Length 0 turns the trailer off. Set this before the client connects, as it learns length
        // and seed only from the connect reply. Base 0 lets the seed be written as 0x hex.
        script_.crc_len = uint8_t(len);
        script_.crc_seed = uint32_t(std::stoul(seed, nullptr, 0));
    } else if (word == "login") {
        unsigned result;
        if (!(in >> result)) return false;
        script_.login_result = uint8_t(result);
        script_.login_message = rest();
    } else if (word == "arena") {
        int count;
        if (!(in >> count)) return false;
        // The count stands first so that the name can be the rest of the line, spaces included.
        script_.arenas.push_back(Arena{rest(), int16_t(count)});
    } else if (word == "player") {
        Player p;
        if (!(in >> p.id >> p.vehicle_type >> p.team_id >> p.alias)) return false;
        in >> p.team >> p.squad;
        script_.players.push_back(p);
    } else if (word == "self") {
        Player p;
        // Only the id is required; fields missing at the end of the line keep the values Player
        // starts with.
        if (!(in >> p.id)) return false;
        in >> p.team_id >> p.team >> p.vehicle_type;
        script_.self = p;
    } else if (word == "spawn") {
        int32_t x, y;
        if (!(in >> x >> y)) return false;
        script_.spawn = std::make_pair(x, y);
    } else if (word == "grant-skills") {
        script_.grant_skills = true;
    } else if (word == "repeat-updates") {
        uint64_t ms;
        if (!(in >> ms) || ms == 0) return false;
        script_.repeat_updates_ms = ms;
    } else if (word == "answer") {
        if (!(in >> script_.answer_alias)) return false;
    } else if (word == "asset") {
        Asset a;
        std::string path, flag;
        if (!(in >> a.name >> path)) return false;
        std::ifstream file(path, std::ios::binary);
        if (!file) return false;
        a.contents.assign(std::istreambuf_iterator<char>(file), {});
        // The CRC covers the contents before compression, so it is the same with or without the
        // raw flag.
        a.crc = crc32_of(a.contents);
        while (in >> flag) {
            if (flag == "optional") a.optional = true;
            if (flag == "raw") a.raw_deflate = true;
            // An unserved asset is still listed with its CRC, but requests for it go unanswered.
            if (flag == "unserved") a.served = false;
        }
        script_.assets.push_back(std::move(a));
    } else if (word == "asset-crc") {
        Asset a;
        std::string crc;
        if (!(in >> a.name >> crc)) return false;
        a.crc = uint32_t(std::stoul(crc, nullptr, 0));
        // There are no contents behind a bare CRC, so the asset is announced but not delivered.
        a.served = false;
        script_.assets.push_back(std::move(a));
    } else if (word == "loss") {
        return percent(faults_.loss);
    } else if (word == "duplicate") {
        return percent(faults_.duplicate);
    } else if (word == "reorder") {
        return percent(faults_.reorder);
    } else if (word == "inbound-loss") {
        return percent(faults_.inbound_loss);
    } else if (word == "withhold-acks") {
        std::string on;
        in >> on;
        // Any word but "on", or none at all, lets acknowledgements flow again. Withholding them
        // does not stop the packets from being handled.
        faults_.withhold_acks = on == "on";
    } else if (word == "seed") {
        uint32_t seed;
        if (!(in >> seed)) return false;
        faults_.seed = seed;
        // Unlike set_faults, this restarts the sequence even when the seed is the same.
        random_.seed(seed);
    } else if (word == "chat") {
        unsigned type;
        std::string from;
        if (!(in >> type >> from)) return false;
        send_chat(uint8_t(type), from, rest(), now_ms);
    } else if (word == "player-update") {
        unsigned id;
        int x, y;
        if (!(in >> id >> x >> y)) return false;
        // A 30-byte packet in the layout Relay::forward also builds, without utilities. Being
        // unreliable, it is subject to loss and is not repeated.
        Bytes u = {27, 0};
        put_le16(u, 0);               // item
        put_le16(u, uint16_t(id));    // vehicle id: the player's own
        put_le32(u, uint32_t(now_ms - start_ms_));
        put_le16(u, uint16_t(id));
        put_le16(u, 100);             // health
        put_le16(u, 0); put_le16(u, 0); put_le16(u, 0);
        put_le16(u, uint16_t(x)); put_le16(u, uint16_t(y)); put_le16(u, 0);
        u.push_back(0);               // yaw
        put_le16(u, 0);               // direction
        u.push_back(0);
        send_unreliable(u);
    } else if (word == "send") {
        Bytes packet = parse_hex(rest());
        if (packet.empty()) return false;
        send_reliable(packet, 0, now_ms);
    } else if (word == "asset-flood") {
        // The count is read through given because a failed read of a word that is not a number
        // would store 0 and lose the default of 64.
        size_t packets = 0, entries = 64, given = 0;
        if (!(in >> packets)) return false;
        if (in >> given) entries = given;
        flood_asset_info(packets, entries);
    } else if (word == "disconnect") {
        std::string reason = rest();
        send_disconnect(int16_t(reason.empty() ? 0 : std::stoi(reason)));
    } else {
        return false;
    }
    return true;
}

}  // namespace standin
