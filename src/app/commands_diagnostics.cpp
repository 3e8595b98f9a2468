// debug_log: the front end's own diagnostic lines, written beside the back end's.
// start_ipc_heartbeat: one more heartbeat thread per call.

#include <cstdlib>
#include <system_error>
#include <thread>

#include "app/command_table.h"
#include "app/diagnostics.h"
#include "base/log.h"

namespace morvask::app {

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
        "debug_log", [](const std::string& msg) { log_plain(msg); }, shell::arg<std::string>("msg")));

    // Answers before the thread starts, so that the call's answer goes out ahead of the
    // first heartbeat even when this thread is descheduled for longer than one period.
    table.add(shell::CommandEntry{"start_ipc_heartbeat", shell::CommandMode::sync,
                                  [](shell::CallContext& ctx, shell::Responder& responder) {
                                      responder.resolve_json("null");
                                      try {
                                          std::thread(ipc_heartbeat_thread, ctx.window,
                                                      std::ref(system_clock()))
                                              .detach();
                                      } catch (const std::system_error& e) {
                                          log_plain(std::string("failed to spawn thread: ") + e.what());
                                          std::abort();
                                      }
                                  }});
}

}  // namespace morvask::app
