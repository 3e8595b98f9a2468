/*
 * Runs the supplied LifecycleSteps at set-up, when the main window is destroyed and at exit,
 * testing each one first because calling an empty std::function throws. When the window's end is
 * followed by the exit, bots and zone server are stopped twice, so those steps must bear a second
 * call. MainLoopMonitor separately times event-loop iterations.
 */
#include "app/lifecycle.h"

#include "base/log.h"

namespace morvask::app {

Result<void> setup_hook(const shell::AppHandle& app, const LifecycleSteps& steps) {
    Result<std::filesystem::path> data = app.app_data_dir();
    if (!data) return make_error("Failed to get app data dir: " + data.error());
    if (steps.init_entry_cache) {
        if (Result<void> cache = steps.init_entry_cache(*data); !cache) log_line("[ZpkCache] ", "Init error: " + cache.error());
    }
    if (steps.start_net_pump) steps.start_net_pump(app);
    return {};
}

void on_window_event(const std::string& label, const shell::WindowEvent& event, const LifecycleSteps& steps) {
    if (event.kind != shell::WindowEventKind::destroyed || label != "main") return;
    if (steps.disconnect_client) steps.disconnect_client();
    if (steps.stop_bots) steps.stop_bots();
    if (steps.stop_zone_server) steps.stop_zone_server();
    if (steps.close_udp_sockets) steps.close_udp_sockets();
}

void on_application_exit(const LifecycleSteps& steps) {
    if (steps.stop_bots) steps.stop_bots();
    if (steps.stop_zone_server) steps.stop_zone_server();
    if (steps.stop_all_children) steps.stop_all_children();
}

void MainLoopMonitor::on_run_event(shell::RunEvent event) {
    if (event == shell::RunEvent::new_events) {
        // A loop nested inside a handler wakes again; the iteration began at the first wake.
        if (!woke_) woke_ = clock_->now();
        return;
    }
    // A cleared event with no wake before it has no start time to measure from.
    if (event != shell::RunEvent::main_events_cleared || !woke_) return;
    auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - *woke_).count();
    woke_.reset();
    // The cast drops fractions, so 50.9 ms counts as 50 and is not logged; 51 ms is.
    if (gap > 50) log_line("[MAINLOOP] ", "iteration gap=" + std::to_string(gap) + "ms");
}

}  // namespace morvask::app
