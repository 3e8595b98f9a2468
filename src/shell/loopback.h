#pragma once
// The loopback backend: the same front end and IPC protocol over HTTP on 127.0.0.1 for
// an ordinary browser (the end-to-end tests, and machines without a display).
//   files   GET  /...                      the embedded front end ("/" is index.html)
//   calls   POST /ipc/<command>            headers X-Ipc-Token and X-Ipc-Window
//   events  ws://.../events?window=<label>&token=<token>, text {"event":..,"payload":..}
//   assets  GET  /asset/<percent-encoded absolute path>?token=<token>
// It binds 127.0.0.1 only, needs the per-run token on every call, event socket and asset
// (401 otherwise) and refuses a foreign Host or Origin (403), so no other page or user
// on the machine can call a command.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell_app.h"

namespace morvask::shell {

struct LoopbackOptions {
    uint16_t port = 0;  // 0: preferred_port when it is free, else any free port
    uint16_t preferred_port = 0;
    // Told the page address once the server listens ("http://127.0.0.1:<port>/#token=<token>").
    std::function<void(const std::string& url)> announce;
    // Told the port once the server listens, before `announce`.
    std::function<void(uint16_t port)> listening;
    // How long a window whose last page went away is kept for a reload before it counts as
    // destroyed.
    int reload_grace_ms = 1500;
    // How long a connection that has not shown the token may stay idle (waiting for a
    // request head, or for its peer to read an answer) before it is closed; a connection
    // that has shown it may stay idle for 300 s.
    int head_timeout_ms = 10000;
    // How many connections without the token are kept open at once; one more closes the
    // oldest of them.
    size_t max_guest_connections = 128;
    // The most threads that read calls and run them where they were read (0: 64). Each
    // connection has a thread to itself while there are fewer connections; beyond that,
    // connections share threads and their calls go to the delivery pool, so a long
    // command still holds up no other call.
    unsigned io_threads = 0;
    // After SIGINT or SIGTERM, how long the loop may take to stop before the process ends
    // without it.
    int stop_grace_ms = 3000;
};

// Runs the application until it is stopped (SIGINT, SIGTERM, the process plugin's exit);
// returns the exit code.
int run_loopback(ShellApp& app, const LoopbackOptions& options);

// 32 random bytes as 64 hexadecimal digits.
std::string random_token();
// Compares in constant time.
bool token_matches(std::string_view expected, std::string_view given);
// Decodes %XX escapes; empty on a malformed escape or a NUL.
std::optional<std::string> percent_decode(std::string_view text);
// The value of `key` in a query string ("a=1&b=2"), percent-decoded.
std::optional<std::string> query_value(std::string_view query, std::string_view key);
// Adds the page's bootstrap script to the head of index.html.
std::string inject_script(std::string_view html, std::string_view script);

}  // namespace morvask::shell
