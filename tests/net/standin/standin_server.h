#pragma once
// A stand-in zone server for tests: speaks the zone protocol over UDP on 127.0.0.1 with
// its own encoders, written from the protocol's layouts without any of the client's code,
// so a byte-order mistake on one side cannot hide behind the same mistake on the other.
//
// It serves one client at a time:
//   connect request -> SC_Initial (with the scripted CRC trailer length and seed)
//   CS_Login        -> SC_Login with the scripted result and message
//   CS_Ready        -> SC_AssetInfo listing the scripted assets (SC_PatchInfo when there
//                      are none), then SC_ArenaList with the scripted arenas
//   CS_FileBatchRequest -> SC_AssetUpdateInfo for the requested assets it can serve
//   CS_FileRequest  -> SC_AssetUpdate: the file zlib- (or raw-deflate-) compressed, sent as
//                      a chunked message when it does not fit one datagram
//   CS_ArenaJoin    -> SC_EnterArena, one SC_PlayerEnter per scripted player (and for the
//                      client itself under its login name when `self` is scripted, then
//                      bound to a spectator vehicle), then one SC_PlayerUpdate per scripted player
//   CS_PlayerJoin   -> with `self` scripted: SC_BindVehicle of the client's own vehicle, a
//                      spectator vehicle for -1, a playing one otherwise
//   CS_PlayerJoin   -> with `spawn` scripted as well, a playing bind is followed by an
//                      SC_PlayerWarpEx spawning the client at the scripted place
//   CS_ShopSkill    -> with `grant-skills`: SC_Skills listing the bought skill
//   CS_Chat         -> with `answer` scripted: that player answers with a public line
//   clock sync requests are answered, keep-alives counted, client reliable frames
//   acknowledged cumulatively and delivered in order.
// Its own reliable sends keep at most 32 frames in flight per stream, resend every 200 ms
// and answer the client's out-of-order notices.
//
// Faults, applied to what it sends: `loss`, `duplicate` and `reorder` are probabilities
// (0..1) per datagram from a seeded generator; `inbound_loss` drops received datagrams;
// `withhold_acks` stops acknowledging the client's reliable frames.
//
// The program standin_zone_server runs it in real time:
//   standin_zone_server [--port N] [--script FILE] [--clients]
// (with --clients every source address gets a zone of its own, see standin_fanout.h, and each
// printed line starts with the client's address)
// prints "standin listening 127.0.0.1:<port>" on standard output, then one line per
// notable event ("connected conn_id=<id>", "login user=<name>", "ready", "file-request
// <name>", "arena-join <name>", "player-update count=<n>", "shot item=<id> count=<n>" (a
// player update carrying a fired item), "player-join <vehicle>",
// "chat <type> <message>", "spectate-request <id>", "disconnected"), and reads
// script lines from FILE first and from standard input while it runs (one per line, '#'
// starts a comment):
//   crc <len> <seed>                 trailer length (0..4) and seed of SC_Initial (default 2, 0x1234ABCD)
//   login <result> [message]         SC_Login answer (default 0, "Welcome")
//   arena <player_count> <name>      adds an arena to the arena list
//   player <id> <vehicle_type> <team_id> <alias> [team] [squad]
//   self <id> [team_id] [team] [vehicle_type]
//                                    the client's own player id (team, vehicle) in the arena
//   answer <alias>                   <alias> answers each chat line: "<alias>> heard: <message>"
//   spawn <x> <y>                    a playing bind is followed by a spawn warp to (x, y)
//   grant-skills                     every skill the client buys is granted at once
//   repeat-updates <ms>              the scripted players' updates are sent again every <ms>
//   asset <name> <path> [optional] [raw] [unserved]
//                                    lists a file (CRC from its contents) and serves it; "raw"
//                                    sends raw deflate instead of zlib, "unserved" lists it
//                                    but never sends it
//   asset-crc <name> <crc>           lists a name with a given CRC that is never served
//   loss|duplicate|reorder|inbound-loss <percent>
//   withhold-acks on|off
//   seed <n>                         seed of the fault generator
//   chat <type> <from> <message>     sends SC_Chat now
//   player-update <id> <x> <y>       sends SC_PlayerUpdate now
//   send <hex bytes>                 sends any game packet reliably on stream 0 now
//   asset-flood <packets> [entries]  sends that many SC_AssetInfo packets now, unreliably,
//                                    each listing `entries` (default 64) names never listed before
//   disconnect [reason]              sends the server disconnect packet
//   quit                             ends the program

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace standin {

using Bytes = std::vector<uint8_t>;

struct Arena {
    std::string name;
    int16_t player_count = 0;
};

struct Player {
    uint16_t id = 0;
    uint16_t vehicle_type = 0;
    uint16_t team_id = 0;
    std::string alias, team, squad;
    bool relayed = false;  // another server's client: announced, never given a scripted update
};

struct Asset {
    std::string name;
    Bytes contents;
    uint32_t crc = 0;  // of contents, or as scripted
    bool optional = false;
    bool raw_deflate = false;
    bool served = true;
};

struct Faults {
    double loss = 0, duplicate = 0, reorder = 0, inbound_loss = 0;
    bool withhold_acks = false;
    uint32_t seed = 1;
};

struct Script {
    uint8_t crc_len = 2;
    uint32_t crc_seed = 0x1234ABCD;
    uint8_t login_result = 0;
    std::string login_message = "Welcome";
    std::vector<Arena> arenas;
    std::vector<Player> players;
    std::vector<Asset> assets;
    std::optional<Player> self;  // the client, announced under its login name
    std::string answer_alias;    // the scripted player who answers chat; "" for nobody
    std::optional<std::pair<int32_t, int32_t>> spawn;  // where a playing bind spawns the client
    bool grant_skills = false;
    uint64_t repeat_updates_ms = 0;  // 0: the scripted players' updates are sent once, at arena join
};

// Counts and logs of what the client did, for tests.
struct Observed {
    bool connected = false;
    bool disconnected = false;
    int32_t conn_id = 0;
    std::string login_user;
    int ready = 0;
    std::vector<std::string> file_requests;
    std::string arena_joined;
    int player_updates = 0;
    int spectator_updates = 0;
    int shots = 0;  // player updates that carry a fired item
    std::vector<int16_t> player_joins;                              // vehicle ids asked for
    std::vector<uint16_t> spectate_requests;                        // players asked to watch
    std::vector<std::pair<uint8_t, std::string>> chat_lines;         // type and message
    int clock_syncs = 0;
    int keep_alive_echoes = 0;
    int dropped = 0, duplicated = 0, reordered = 0, dropped_inbound = 0;  // faults applied
    std::vector<Bytes> reliable_in_order;  // client game packets, as delivered
    std::vector<std::string> notes;        // the lines the program prints
};

uint32_t crc32_of(const Bytes& data);

class Server {
public:
    // Binds 127.0.0.1:`port` (0: any free port). Throws std::runtime_error on failure.
    explicit Server(Script script, uint16_t port = 0);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    uint16_t port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int fd() const { return fd_; }

    // Reads everything waiting, answers it, resends what is due and flushes held datagrams.
    // `now_ms` is the server's clock (any monotonic milliseconds).
    void step(uint64_t now_ms);

    // Applies one script line (see above); false for an unknown or malformed line.
    bool apply_line(const std::string& line, uint64_t now_ms);

    void set_faults(const Faults& faults);
    Faults faults() const { return faults_; }
    Script& script() { return script_; }
    Observed& observed() { return observed_; }

    // Game packet sends (opcode byte first).
    void send_reliable(const Bytes& game_packet, uint8_t stream, uint64_t now_ms);
    void send_unreliable(const Bytes& datagram);
    void send_disconnect(int16_t reason);
    // A hostile asset list: `packets` SC_AssetInfo packets sent at once, unreliably, each
    // with `entries` new names.
    void flood_asset_info(size_t packets, size_t entries);
    // Announces a player (SC_PlayerEnter) now when the client is in the arena, and on any later join.
    void announce(const Player& player, uint64_t now_ms);
    // The client itself, as announced on its arena join (empty before it, or without a `self` line).
    std::optional<Player> joined_self() const { return joined_self_; }

    // Called with each game packet the client sends, after the server's own handling.
    std::function<void(const Bytes& packet, uint64_t now_ms)> on_client_packet;
    // Frames still waiting to be sent or acknowledged on a stream.
    size_t reliable_backlog(uint8_t stream) const;

private:
    struct Outgoing {
        Bytes frame;
        uint64_t sent_at = 0;
        bool sent = false;
    };
    struct Stream {
        uint16_t next_send = 0;
        std::map<uint16_t, Outgoing> in_flight;  // by sequence
        std::deque<Bytes> waiting;                // frames beyond the window
        uint16_t recv_next = 0;
        std::map<uint16_t, Bytes> backlog;
    };

    void handle(Bytes datagram, uint64_t now_ms);
    void handle_system(const Bytes& d, uint64_t now_ms);
    void handle_game(const Bytes& packet, uint64_t now_ms);
    void answer_game(const Bytes& packet, uint64_t now_ms);
    void emit(Bytes datagram);           // faults, then the wire
    void wire(const Bytes& datagram);    // trailer, then sendto
    void pump_streams(uint64_t now_ms);
    void queue_frame(uint8_t stream, Bytes frame, uint64_t now_ms);
    void note(std::string line);
    void bind_self(bool spectator, uint64_t now_ms);
    void spawn_self(uint64_t now_ms);
    void send_player_updates(uint64_t now_ms);
    void send_chat(uint8_t type, const std::string& from, const std::string& message, uint64_t now_ms);
    Bytes enter_record(const Player& player) const;
    bool chance(double p);

    Script script_;
    Faults faults_;
    Observed observed_;
    std::mt19937 random_;
    int fd_ = -1;
    uint16_t port_ = 0;
    bool have_peer_ = false;
    uint8_t peer_addr_[16] = {};
    uint32_t peer_len_ = 0;
    bool trailer_on_ = false;
    Stream streams_[4];
    std::vector<Bytes> held_;  // reordered: sent after the next datagram
    uint64_t start_ms_ = 0;
    bool started_ = false;
    std::optional<Player> joined_self_;
    uint64_t flood_names_ = 0;
    bool in_arena_ = false;
    uint64_t last_repeat_ms_ = 0;
};

}  // namespace standin
