// debug_log: the front end's own diagnostic lines, written beside the back end's.
// start_ipc_heartbeat: one more heartbeat thread per call.

#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/command_table.h"
#include "app/diagnostics.h"
#include "base/log.h"

namespace morvask::app {

std::string escape_control_characters(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // C1 controls (U+0080 to U+009F) act as escapes on some terminals too.
            unsigned char low = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[low >> 4];
            out += hex[low & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void ipc_heartbeat_thread(shell::WindowRef window, Clock& clock) {
    uint64_t count = 0;
    while (true) {
        clock.sleep_for(std::chrono::milliseconds(4));
        ++count;
        if (!window.emit("ipc-heartbeat", Json(count))) return;
    }
}

void add_diagnostic_commands(shell::CommandTable& table) {
    table.add(shell::sync_command(
        "debug_log", [](const std::string& msg) { log_plain(escape_control_characters(msg)); }, shell::arg<std::string>("msg")));

    table.add(shell::sync_command(
        "start_ipc_heartbeat",
        [](shell::WindowRef window) {
            try {
                std::thread(ipc_heartbeat_thread, std::move(window), std::ref(system_clock())).detach();
            } catch (const std::system_error& e) {
                log_plain(std::string("failed to spawn thread: ") + e.what());
                std::abort();
            }
        },
        shell::calling_window()));
}

}  // namespace morvask::app
