// UDP bridge commands: raw sockets for the front end's own protocol client and its bots.
// udp_send takes its frames as a raw body and udp_poll answers raw records.

#include "app/command_table.h"
#include "net/udp_bridge/udp_bridge.h"

namespace morvask::app {

// Every command works on the one UdpBridgeState that run.cpp manages on the builder, so later
// calls can reach an open socket by its id. run.cpp closes the sockets of that same state when the
// main window is destroyed.
void add_udp_commands(shell::CommandTable& table) {
    using net::UdpBridgeState;
    using std::optional;
    using std::string;
    table.add(shell::sync_command(
        "udp_open",
        [](UdpBridgeState& state, const string& server, const optional<string>& bind) {
            return net::udp_open(state, server, bind);
        },
        shell::state<UdpBridgeState>(), shell::arg<string>("serverAddr"), shell::arg<optional<string>>("bindAddr")));
    table.add(shell::sync_command(
        "udp_send",
        [](UdpBridgeState& state, const shell::RequestBody& body) -> Result<void> {
            // The body's kind is checked before raw_bytes is read; a call that sends ordinary
            // arguments gets this error and nothing goes out.
            if (!body.is_raw()) return make_error("udp_send expects a raw body");
            return net::udp_send(state, body.raw_bytes());
        },
        shell::state<UdpBridgeState>(), shell::raw_body()));
    table.add(shell::sync_command(
        "udp_poll",
        [](UdpBridgeState& state, const optional<std::vector<uint32_t>>& ids) -> Result<shell::RawBytes> {
            // ids may be absent; udp_poll then receives an empty optional, which is a different
            // value from an empty list.
            auto records = net::udp_poll(state, ids);
            if (!records) return std::move(records).take_error();
            // Moves the records into the answer. The error test has to come first, as a failed
            // result has no records to move.
            return shell::RawBytes{std::move(*records)};
        },
        shell::state<UdpBridgeState>(), shell::arg<optional<std::vector<uint32_t>>>("ids")));
    // data arrives as an ordinary argument, not as a raw body like that of udp_send, so it can
    // travel beside the id and the interval.
    table.add(shell::sync_command(
        "udp_keepalive",
        [](UdpBridgeState& state, uint32_t id, const std::vector<uint8_t>& data, double interval) {
            return net::udp_keepalive(state, id, data, interval);
        },
        shell::state<UdpBridgeState>(), shell::arg<uint32_t>("id"), shell::arg<std::vector<uint8_t>>("data"),
        shell::arg<double>("intervalMs")));
    table.add(shell::sync_command(
        "udp_close", [](UdpBridgeState& state, uint32_t id) { return net::udp_close(state, id); },
        shell::state<UdpBridgeState>(), shell::arg<uint32_t>("id")));
    table.add(shell::sync_command(
        "udp_close_all", [](UdpBridgeState& state) { return net::udp_close_all(state); }, shell::state<UdpBridgeState>()));
    table.add(shell::sync_command(
        "udp_stats", [](UdpBridgeState& state) { return net::udp_stats(state); }, shell::state<UdpBridgeState>()));
}

}  // namespace morvask::app
