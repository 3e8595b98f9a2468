// Network commands: the game client's connection and actions under the NetState lock,
// account login, the legacy install's settings and zone list, the zone directory and
// the zone probes.

#include "app/command_table.h"
#include "base/path_text.h"
#include "net/commands/account_login.h"
#include "net/commands/game_commands.h"
#include "net/commands/install_lookup.h"
#include "net/commands/legacy_settings.h"
#include "net/commands/zone_directory.h"
#include "net/commands/zone_list.h"
#include "net/commands/zone_probes.h"
#include "server/install_detect.h"
#include "server/server_config.h"

namespace morvask::app {

namespace {

using net::NetState;
using shell::arg;
using std::optional;
using std::string;
using std::vector;

// A game action: one encoder's packet sent on reliable stream 0 under the lock.
template <class Encode>
auto send_action(const char* prefix, Encode encode) {
    // The returned handler copies the encoder but only the pointer to the prefix, so the prefix
    // must outlive the command table; the string literals passed below do. The values are taken by
    // copy, byte vectors included.
    return [prefix, encode](NetState& state, auto... values) -> Result<void> {
        // The arguments are evaluated first, so the packet is fully encoded before
        // command_send_packet is entered.
        return net::command_send_packet(state, prefix, encode(values...));
    };
}

// Each handler here takes the NetState first, which is why st leads each descriptor list; the page
// sends only the arguments that follow it.
void add_connection_commands(shell::CommandTable& table) {
    auto st = shell::state<NetState>();
    table.add(shell::sync_command(
        "net_connect", [](NetState& state, const string& addr) { return net::command_connect(state, addr); }, st,
        arg<string>("addr")));
    table.add(shell::sync_command(
        "net_connect_server_xml",
        [](NetState& state, const PathText& server_path) -> Result<string> {
            // The configuration is read before the lock is taken.
            Result<server::ServerConfig> config = server::read_server_config(server_path.value);
            // A configuration that cannot be read ends the command before the state is touched, so
            // a connection already in place is left as it was.
            if (!config) return make_error(config.error());
            // The server's own bind address and port serve as the target to connect to, so the
            // page needs to know only the path of the configuration.
            return net::command_connect_local_server(state, config->bind_ip, config->bind_port);
        },
        st, arg<PathText>("serverPath")));
    // This command and the next three need nothing but the shared state, so st is their whole
    // descriptor list.
    table.add(shell::sync_command("net_disconnect", [](NetState& state) { return net::command_disconnect(state); }, st));
    table.add(shell::sync_command("net_poll", [](NetState& state) { return net::command_poll(state); }, st));
    table.add(shell::sync_command("net_state", [](NetState& state) { return net::command_state(state); }, st));
    table.add(shell::sync_command("net_server_addr", [](NetState& state) { return net::command_server_addr(state); }, st));
    table.add(shell::sync_command(
        "net_set_morvask_path", [](NetState& state, const string& path) { return net::command_set_morvask_path(state, path); },
        st, arg<PathText>("path")));
}

// These commands go through their own functions in net and not through send_action, with the state
// and the page's values handed over together.
void add_zone_session_commands(shell::CommandTable& table) {
    auto st = shell::state<NetState>();
    table.add(shell::sync_command(
        "net_login",
        [](NetState& state, const string& username, const string& ticket) { return net::command_login(state, username, ticket); },
        st, arg<string>("username"), arg<string>("ticket")));
    table.add(shell::sync_command(
        "net_join_arena", [](NetState& state, const string& arena) { return net::command_join_arena(state, arena); }, st,
        arg<string>("arenaName")));
    // The first eight values are all int16_t, so a descriptor out of order would compile and put,
    // say, a velocity into a position. The descriptors, the parameters and the assignments below
    // have to be changed together.
    table.add(shell::sync_command(
        "net_send_player_update",
        [](NetState& state, int16_t energy, int16_t health, int16_t vx, int16_t vy, int16_t vz, int16_t px, int16_t py,
           int16_t pz, uint8_t yaw, uint16_t direction, int16_t item, const vector<uint16_t>& equip) {
            // Setting the members by name makes the order inside the record irrelevant. The record
            // is declared without braces, so a plain number added to it needs its own initialiser
            // there or an assignment here.
            net::PlayerUpdateRecord update;
            update.energy = energy;
            update.health = health;
            update.velocity_x = vx;
            update.velocity_y = vy;
            update.velocity_z = vz;
            update.position_x = px;
            update.position_y = py;
            update.position_z = pz;
            update.yaw = yaw;
            update.direction = direction;
            update.item_id = item;
            update.active_equip = equip;
            // The record is not used again, so it is moved, which spares a second copy of the
            // equipment list.
            return net::command_send_player_update(state, std::move(update));
        },
        st, arg<int16_t>("energy"), arg<int16_t>("health"), arg<int16_t>("velocityX"), arg<int16_t>("velocityY"),
        arg<int16_t>("velocityZ"), arg<int16_t>("positionX"), arg<int16_t>("positionY"), arg<int16_t>("positionZ"),
        arg<uint8_t>("yaw"), arg<uint16_t>("direction"), arg<int16_t>("itemId"), arg<vector<uint16_t>>("activeEquip")));
    // All three values are int16_t, so the player being watched is told from the coordinates only
    // by coming last.
    table.add(shell::sync_command(
        "net_send_spectator_update",
        [](NetState& state, int16_t x, int16_t y, int16_t spectating) {
            return net::command_send_spectator_update(state, x, y, spectating);
        },
        st, arg<int16_t>("positionX"), arg<int16_t>("positionY"), arg<int16_t>("playerSpectating")));
    table.add(shell::sync_command(
        "net_accept_optional_updates",
        [](NetState& state, const vector<string>& names) { return net::command_accept_optional_updates(state, names); }, st,
        arg<vector<string>>("filenames")));
}

// There are two kinds of handler here. Where one encoder call makes the whole packet, send_action
// wraps it; chat, player death, the two ball commands and the banner sent to one player call a
// command function of their own. A new action of the first kind needs only an encoder, an error
// prefix and matching descriptors.
void add_action_commands(shell::CommandTable& table) {
    auto st = shell::state<NetState>();
    // Traced for frames = 3: the handler gets the state and 3, the lambda returns
    // encode_frames(3), and command_send_packet receives that packet with the prefix "Frames
    // failed: ".
    table.add(shell::sync_command(
        "net_send_frames", send_action("Frames failed: ", [](int32_t f) { return net::encode_frames(f); }), st,
        arg<int32_t>("frames")));
    // A missing bong stays an empty optional, so command_send_chat can tell it from a bong of 0.
    table.add(shell::sync_command(
        "net_send_chat",
        [](NetState& state, uint8_t type, const string& message, const string& recipient, optional<uint8_t> bong) {
            return net::command_send_chat(state, type, message, recipient, bong);
        },
        st, arg<uint8_t>("chatType"), arg<string>("message"), arg<string>("recipient"), arg<optional<uint8_t>>("bong")));
    // The quantity is a signed 32-bit value, so negative amounts reach the encoder as they are;
    // the drop and pickup commands below use uint16_t instead.
    table.add(shell::sync_command(
        "net_send_shop", send_action("Shop failed: ", [](int16_t item, int32_t quantity) { return net::encode_shop(item, quantity); }),
        st, arg<int16_t>("itemId"), arg<int32_t>("quantity")));
    table.add(shell::sync_command(
        "net_send_shop_skill", send_action("ShopSkill failed: ", [](int32_t skill) { return net::encode_shop_skill(skill); }), st,
        arg<int32_t>("skillId")));
    table.add(shell::sync_command(
        "net_send_player_death",
        [](NetState& state, uint8_t kill_type, uint32_t killer, uint16_t vehicle, int16_t x, int16_t y) {
            return net::command_send_player_death(state, kill_type, killer, vehicle, x, y);
        },
        st, arg<uint8_t>("killType"), arg<uint32_t>("killerPlayerId"), arg<uint16_t>("killedVehicleId"),
        arg<int16_t>("deathX"), arg<int16_t>("deathY")));
    // The page's order differs from the encoder's, and the lambda does the reordering. Item 7,
    // quantity 2, dropped at (100, 50) becomes encode_player_drop(100, 50, 7, 2). The integer
    // types convert silently, so a mistake in this order would not stop the build.
    table.add(shell::sync_command(
        "net_send_player_drop",
        send_action("PlayerDrop failed: ",
                    [](uint16_t item, uint16_t quantity, int16_t x, int16_t y) { return net::encode_player_drop(x, y, item, quantity); }),
        st, arg<uint16_t>("itemId"), arg<uint16_t>("quantity"), arg<int16_t>("dropX"), arg<int16_t>("dropY")));
    // The two flags have the same type and sit on either side of the flag id: the first is pickup,
    // the last is success.
    table.add(shell::sync_command(
        "net_send_player_flag",
        send_action("PlayerFlag failed: ",
                    [](bool pickup, int16_t flag, bool success) { return net::encode_player_flag(pickup, flag, success); }),
        st, arg<bool>("pickup"), arg<int16_t>("flagId"), arg<bool>("success")));
    table.add(shell::sync_command(
        "net_send_player_switch",
        send_action("PlayerSwitch failed: ", [](bool open, int16_t id) { return net::encode_player_switch(open, id); }), st,
        arg<bool>("open"), arg<int16_t>("switchId")));
    table.add(shell::sync_command(
        "net_send_player_portal",
        send_action("PlayerPortal failed: ", [](int16_t id) { return net::encode_player_portal(id); }), st,
        arg<int16_t>("portalId")));
    // The target vehicle comes last from the page but goes first into the encoder. Item 5 used at
    // (10, 20) with yaw 64 on target 9 becomes encode_player_use_item(9, 5, 10, 20, 64).
    table.add(shell::sync_command(
        "net_send_player_use_item",
        send_action("PlayerUseItem failed: ",
                    [](int16_t item, int16_t x, int16_t y, uint8_t yaw, uint32_t target) {
                        return net::encode_player_use_item(target, item, x, y, yaw);
                    }),
        st, arg<int16_t>("itemId"), arg<int16_t>("useX"), arg<int16_t>("useY"), arg<uint8_t>("yaw"),
        arg<uint32_t>("targetVehicle")));
    // Both values are uint16_t, so the drop's id must stay ahead of the quantity in the lambda and
    // in the descriptors alike.
    table.add(shell::sync_command(
        "net_send_player_pickup",
        send_action("PlayerPickup failed: ",
                    [](uint16_t drop, uint16_t quantity) { return net::encode_player_pickup(drop, quantity); }),
        st, arg<uint16_t>("itemDropId"), arg<uint16_t>("quantity")));
    // The vehicle id and the item index share a type as well; the vehicle comes first throughout.
    table.add(shell::sync_command(
        "net_send_player_produce",
        send_action("PlayerProduce failed: ",
                    [](uint16_t vehicle, uint16_t index) { return net::encode_player_produce(vehicle, index); }),
        st, arg<uint16_t>("computerVehicleId"), arg<uint16_t>("produceItemIndex")));
    table.add(shell::sync_command(
        "net_send_player_join", send_action("PlayerJoin failed: ", [](int16_t vehicle) { return net::encode_player_join(vehicle); }),
        st, arg<int16_t>("vehicleId")));
    table.add(shell::sync_command(
        "net_send_vehicle_pickup",
        send_action("VehiclePickup failed: ", [](uint16_t vehicle) { return net::encode_vehicle_pickup(vehicle); }), st,
        arg<uint16_t>("vehicleId")));
    table.add(shell::sync_command(
        "net_send_item_expired", send_action("ItemExpired failed: ", [](uint16_t item) { return net::encode_item_expired(item); }),
        st, arg<uint16_t>("itemId")));
    // Has the same parameter types as net_send_explosion below, so the two encoders could be
    // exchanged without a compile error; the prefix and the encoder must name the same action.
    table.add(shell::sync_command(
        "net_send_damage_event",
        send_action("DamageEvent failed: ",
                    [](int16_t x, int16_t y, int16_t z, uint16_t id) { return net::encode_damage_event(x, y, z, id); }),
        st, arg<int16_t>("damageX"), arg<int16_t>("damageY"), arg<int16_t>("damageZ"), arg<uint16_t>("damageId")));
    table.add(shell::sync_command(
        "net_send_explosion",
        send_action("Explosion failed: ",
                    [](int16_t x, int16_t y, int16_t z, uint16_t id) { return net::encode_explosion(x, y, z, id); }),
        st, arg<int16_t>("positionX"), arg<int16_t>("positionY"), arg<int16_t>("positionZ"), arg<uint16_t>("explosionId")));
    table.add(shell::sync_command(
        "net_send_ball_pickup", [](NetState& state, uint8_t ball) { return net::command_send_ball_pickup(state, ball); }, st,
        arg<uint8_t>("ballId")));
    // BallDrop is filled by position and has scoring ahead of the ball id, the reverse of the
    // page's order: ball 1 with scoring true starts as {true, 1, ...}. The last member is fixed at
    // 0 here and is not open to the page.
    table.add(shell::sync_command(
        "net_send_ball_drop",
        [](NetState& state, uint8_t ball, bool scoring, int16_t vx, int16_t vy, int16_t vz, int16_t dx, int16_t dy,
           int16_t dz, uint16_t player, int16_t friction) {
            return net::command_send_ball_drop(state, net::BallDrop{scoring, ball, vx, vy, vz, dx, dy, dz, player, friction, 0});
        },
        st, arg<uint8_t>("ballId"), arg<bool>("scoring"), arg<int16_t>("velocityX"), arg<int16_t>("velocityY"),
        arg<int16_t>("velocityZ"), arg<int16_t>("dropX"), arg<int16_t>("dropY"), arg<int16_t>("dropZ"),
        arg<uint16_t>("playerId"), arg<int16_t>("ballFriction")));
    // The bytes go to the encoder at whatever length the page sent; no size is tested in this
    // handler.
    table.add(shell::sync_command(
        "net_send_set_banner",
        send_action("SetBanner failed: ", [](const vector<uint8_t>& banner) { return net::encode_set_banner(banner); }), st,
        arg<vector<uint8_t>>("bannerData")));
    table.add(shell::sync_command(
        "net_send_banner_to",
        [](NetState& state, uint16_t target, const vector<uint8_t>& banner) {
            return net::command_send_banner_to(state, target, banner);
        },
        st, arg<uint16_t>("targetPlayerId"), arg<vector<uint8_t>>("bannerData")));
    table.add(shell::sync_command(
        "net_send_environment",
        send_action("Environment failed: ", [](const vector<uint8_t>& data) { return net::encode_environment(data); }), st,
        arg<vector<uint8_t>>("data")));
    table.add(shell::sync_command(
        "net_send_chart_request",
        send_action("ChartRequest failed: ",
                    [](uint8_t type, const string& options) { return net::encode_chart_request(type, options); }),
        st, arg<uint8_t>("chartType"), arg<string>("options")));
    // The player id is int32_t here but uint16_t in net_send_request_spectator, so this command
    // can also carry negative values.
    table.add(shell::sync_command(
        "net_send_allow_spectator",
        send_action("AllowSpectator failed: ", [](bool allow, int32_t player) { return net::encode_allow_spectator(allow, player); }),
        st, arg<bool>("allow"), arg<int32_t>("playerId")));
    table.add(shell::sync_command(
        "net_send_request_spectator",
        send_action("RequestSpectator failed: ", [](uint16_t player) { return net::encode_request_spectator(player); }), st,
        arg<uint16_t>("playerId")));
}

// None of these commands takes the NetState, so they can be used with no game connection, for
// instance to find a zone and log in to an account before connecting.
void add_service_commands(shell::CommandTable& table) {
    table.add(shell::sync_command(
        "net_account_login",
        [](const string& url, const string& username, const string& password, bool is_hashed) -> Result<Json> {
            // isHashed travels along with the password exactly as the page gave them; this handler
            // neither hashes nor checks the password.
            Result<net::AccountLoginResponse> response =
                net::account_login(net::AccountLoginRequest{url, username, password, is_hashed});
            if (!response) return make_error(response.error());
            return net::account_login_response_to_json(*response);
        },
        arg<string>("accountUrl"), arg<string>("username"), arg<string>("password"), arg<bool>("isHashed")));
    // The install folder is looked up inside the handler, so each call searches afresh and nothing
    // found at registration is kept.
    table.add(shell::sync_command("net_detect_zone_list", [] { return net::zone_list_in_install(net::find_install_folder()); }));
    // Unlike the command above, this one reads the file it is given and does not look for an
    // install folder.
    table.add(shell::sync_command(
        "net_parse_zone_list", [](const PathText& path) { return net::parse_zone_list(path.value); }, arg<PathText>("filePath")));
    table.add(shell::sync_command("net_read_saved_credentials",
                                  [] { return net::read_saved_credentials(net::find_install_folder()); }));
    // Saving and reading both start from find_install_folder, so saved credentials are read back
    // from the same install as long as that look-up gives the same folder.
    table.add(shell::sync_command(
        "net_save_credentials",
        [](const string& username, const string& password, bool is_hashed) {
            return net::save_credentials(net::find_install_folder(), username, password, is_hashed);
        },
        arg<string>("username"), arg<string>("password"), arg<bool>("isHashed")));
    table.add(shell::sync_command("net_detect_directory_url",
                                  [] { return net::detect_directory_url(net::find_install_folder()); }));
    table.add(shell::sync_command(
        "net_detect_account_url",
        [](const optional<string>& folder) {
            // A folder given by the page is tried first. If it holds no account URL, control falls
            // through to the same detection as when no folder was given, so a wrong folder is not
            // an error. The lambda's return type is deduced, so both returns must keep the same
            // type.
            if (folder)
                if (optional<string> found = net::read_account_url(*folder)) return *found;
            // The first argument is empty because the page's folder, if there was one, has already
            // been tried above.
            return net::detect_account_url(std::nullopt, net::find_install_folder());
        },
        arg<optional<PathText>>("morvaskPath")));
    table.add(shell::async_command(
        "net_fetch_directory", [](const string& url) { return net::fetch_directory(url); }, arg<string>("directoryUrl")));
    // The whole list goes over in one call, so the page gets one answer for all the zones it asked
    // about. The population probe below takes the same list.
    table.add(shell::async_command(
        "net_ping_zones", [](const vector<net::ZoneAddress>& zones) { return net::ping_zones(zones); },
        arg<vector<net::ZoneAddress>>("zones")));
    table.add(shell::async_command(
        "net_probe_zone_population", [](const vector<net::ZoneAddress>& zones) { return net::probe_zone_population(zones); },
        arg<vector<net::ZoneAddress>>("zones")));
}

}  // namespace

void add_net_commands(shell::CommandTable& table) {
    // Set before the commands are registered, so the look-up is in place by the time a handler can
    // ask for the install folder. Only the function is stored here; the detection runs when the
    // look-up is called, not at start-up.
    net::set_install_lookup([] { return server::detect_steam_morvask_path(); });
    add_connection_commands(table);
    add_zone_session_commands(table);
    add_action_commands(table);
    add_service_commands(table);
}

}  // namespace morvask::app
