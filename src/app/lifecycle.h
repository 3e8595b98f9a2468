#pragma once
// What the application does around the event loop: the set-up hook (application data
// folder, entry cache, network event pump), the main window's shut-down, and the report
// of event-loop iterations that kept work waiting.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/poisonable_mutex.h"
#include "base/result.h"
#include "shell/shell_app.h"

namespace morvask::app {

// The steps of set-up and shut-down that other modules provide; a step that is not there
// yet is skipped.
struct LifecycleSteps {
    // Prepares the on-disk entry cache in the application data folder.
    std::function<Result<void>(const std::filesystem::path& app_data)> init_entry_cache;
    // Starts the thread that carries the game client's events to the window "main".
    std::function<void(const shell::AppHandle&)> start_net_pump;
    // Disconnects the game client with the reason "Client disconnected", unless its lock is
    // poisoned (see disconnect_unless_poisoned).
    std::function<void()> disconnect_client;
    std::function<void()> stop_bots;
    std::function<void()> stop_zone_server;
    // Closes every UDP bridge socket, so no receive thread outlives the window.
    std::function<void()> close_udp_sockets;
    // Kills every outside program still running that the application started (an ffmpeg
    // run, a ping, what the other stops left), and refuses new ones.
    std::function<void()> stop_all_children;
};

inline constexpr const char* kDisconnectReason = "Client disconnected";

// Runs once when the loop is ready. Fails with "Failed to get app data dir: <cause>" when the
// folder cannot be resolved; an entry cache that fails to initialise is only logged.
Result<void> setup_hook(const shell::AppHandle& app, const LifecycleSteps& steps);

// Acts only on the destruction of the window "main": disconnects the game client, then stops
// the bots and the local zone server, and closes the UDP bridge's sockets.
void on_window_event(const std::string& label, const shell::WindowEvent& event, const LifecycleSteps& steps);

// Takes the client's lock and calls `disconnect` unless a previous holder failed inside.
template <class Client, class Disconnect>
void disconnect_unless_poisoned(PoisonableMutex<Client>& client, Disconnect disconnect) {
    auto guard = client.lock();
    if (!guard) return;
    disconnect(**guard);
}

// The application is ending, whatever ended it (the main window, a termination signal, the
// front end's exit or restart): the bots and the local zone server are stopped, then every
// other child. Nothing the application started outlives it.
void on_application_exit(const LifecycleSteps& steps);

// Writes "[MAINLOOP] iteration gap=<n>ms" when an iteration of the event loop takes more
// than 50 ms from the moment it stopped waiting (new-events) to its main-events-cleared
// event. Time the loop spends waiting idly for work is no gap. Event-loop thread only.
class MainLoopMonitor {
public:
    explicit MainLoopMonitor(Clock& clock = system_clock()) : clock_(&clock) {}
    void on_run_event(shell::RunEvent event);

private:
    Clock* clock_;
    std::optional<Instant> woke_;  // when the current iteration's work began
};

}  // namespace morvask::app
