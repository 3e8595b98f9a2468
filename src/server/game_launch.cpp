/*
 * Starts the Windows client through wine and keeps the process ids in one list, which the three
 * public functions share under clients_mutex. Each of them first drops the ids whose process has
 * ended, so the list stands for clients still running.
 */
#include "server/game_launch.h"

#include <signal.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/detached_process.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

std::mutex clients_mutex;
std::vector<pid_t> clients;  // process ids (and process groups) of clients we started

void forget_ended_locked() {
    std::erase_if(clients, [](pid_t pid) { return !platform::process_alive(pid); });
}

}  // namespace

bool our_client_running() {
    std::lock_guard guard(clients_mutex);
    forget_ended_locked();
    return !clients.empty();
}

Result<void> launch_morvask(const std::string& morvask_path) {
    const fs::path exe = fs::path(morvask_path) / "Tessaril.exe";
    std::error_code ec;
    if (fs::status(exe, ec).type() == fs::file_type::not_found || ec)
        return make_error("Tessaril.exe not found in morvask install path");
    // Held from the check to the push_back, so two calls at once cannot both find the list empty
    // and start two clients.
    std::lock_guard guard(clients_mutex);
    forget_ended_locked();
    if (!clients.empty()) return {};
    if (!platform::find_on_path("wine")) return make_error("Failed to launch Morvask: wine is not installed (it runs the Windows game client)");
    Result<pid_t> started = platform::start_detached({"wine", {exe.string()}, morvask_path});
    if (!started) return make_error("Failed to launch Morvask: " + started.error());
    clients.push_back(*started);
    return {};
}

void kill_morvask() {
    std::lock_guard guard(clients_mutex);
    forget_ended_locked();
    // A negative id signals the whole process group, which includes children that stayed in it.
    for (pid_t pid : clients) ::kill(-pid, SIGKILL);
    clients.clear();
}

}  // namespace morvask::server
