/*
 * Replaces the running zone server with a newly started one. start_zone_server holds a
 * process-wide lock while it stops the old server, pauses, probes the logs folder, picks a launch
 * plan, spawns the child with both outputs piped and hands it to track_started_server. The plan
 * comes from choose_launch, which may run the installer, so a start can block for as long as that
 * takes. Progress goes out as "server-log" events on the host; failures come back as error
 * Results, except in the logs probe, which only reports them.
 */
#include "server/zone_start.h"

#include <mutex>

#include "base/log.h"
#include "base/os_error.h"
#include "server/text_files.h"
#include "server/zone_process.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTag = "[StartServer] ";

// Allocated once and never deleted, so the lock stays usable while other statics are being
// destroyed at exit.
std::mutex& start_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

void server_log(const ServerHost& host, const std::string& line) { host.emit_event("server-log", line); }

LaunchPlan dll_launch(const fs::path& program, const fs::path& dll, std::string diagnostic) {
    return LaunchPlan{program, {path_text(dll)}, std::move(diagnostic)};
}

Result<LaunchPlan> launch_for_choice(const DotnetChoice& choice, const fs::path& dll, const RuntimeRequirement& requirement) {
    // A system choice is launched by the bare name "dotnet"; choice.program is read only for the
    // private runtime.
    if (choice.kind == DotnetChoice::Kind::system)
        return dll_launch("dotnet", dll, "Using system dotnet (requires .NET " + std::to_string(requirement.major) + ")");
    return dll_launch(choice.program, dll, "Using private dotnet at " + path_text(choice.program));
}

}  // namespace

void park_server_logs(const ServerHost& host, const fs::path& server_dir) {
    const fs::path logs = server_dir / "logs";
    // A sibling of logs/, so the rename stays inside one directory and moves no file contents.
    const fs::path probe = server_dir / ".logs-move-probe";
    if (!path_exists(logs)) return;
    // The deadline is tested only after a failed rename, so at least one attempt is made. With 250
    // ms between attempts, 6 s allows roughly 24 retries.
    const Instant deadline = host.clock->now() + kLogsReleaseLimit;
    bool announced = false;
    while (true) {
        std::error_code error;
        fs::rename(logs, probe, error);
        if (!error) {
            // The move away was only a test, so the folder goes straight back. If that fails, the
            // logs stay under the probe name and the start goes on.
            fs::rename(probe, logs, error);
            if (error) server_log(host, "Note: previous logs parked in .logs-move-probe");
            return;
        }
        if (host.clock->now() >= deadline) {
            server_log(host, "Warning: logs/ still locked after 6s (" + with_os_error("", error) +
                                 ") \u2014 starting anyway; close whatever holds files in it");
            return;
        }
        if (!announced) {
            server_log(host, "Waiting for log files to be released...");
            announced = true;
        }
        host.clock->sleep_for(kLogsRetryInterval);
    }
}

Result<LaunchPlan> choose_launch(const ServerHost& host, const fs::path& server_dir, const RuntimeInstaller& install) {
    const fs::path exe = server_dir / "ZezeRedeze.exe";
    const fs::path dll = server_dir / "ZezeRedeze.dll";
    std::optional<RuntimeRequirement> requirement = read_runtime_requirement(server_dir);
    const bool has_dll = path_exists(dll);

    // Without a stated requirement there is no major version to compare, so one listed system
    // runtime is enough and nothing is downloaded.
    if (!requirement) {
        if (!has_dll) {
            if (path_exists(exe))
                return make_error("ZezeRedeze.exe is a Windows program and cannot run on this system; a server build with "
                                  "ZezeRedeze.dll is needed");
            return make_error("ZezeRedeze executable not found (neither .exe nor .dll)");
        }
        if (!list_system_runtimes().empty()) return dll_launch("dotnet", dll, "Using dotnet ZezeRedeze.dll");
        return make_error("No .NET runtime available. Please install .NET or WSL.");
    }

    // Tested before the runtime search, so a folder that cannot be launched never triggers a
    // download.
    if (!has_dll) return make_error("ZezeRedeze.dll not found");
    if (std::optional<DotnetChoice> choice = find_dotnet_for_major(host, requirement->major))
        return launch_for_choice(*choice, dll, *requirement);
    server_log(host, "Required .NET " + requirement->channel + " runtime not found \u2014 downloading private runtime...");
    if (!install) return make_error("Failed to download .NET runtime: no runtime download available");
    Result<void> installed =
        install(host, requirement->channel, [&host](const RuntimeProgress& step) { server_log(host, step.phase); });
    if (!installed) return std::move(installed).take_error();
    // The installer's success is not taken as proof: the same search must now find the major
    // version, and it also supplies the program path for the plan.
    if (std::optional<DotnetChoice> choice = find_dotnet_for_major(host, requirement->major))
        return launch_for_choice(*choice, dll, *requirement);
    return make_error(".NET " + requirement->channel + " runtime still not detected after install");
}

Result<uint32_t> start_zone_server(const ServerHost& host, const fs::path& server_dir, const RuntimeInstaller& install) {
    std::lock_guard serialised(start_mutex());
    // The old server is stopped before a plan exists, so an error further down does not bring it
    // back.
    stop_zone_server();
    host.clock->sleep_for(kPauseAfterStop);
    park_server_logs(host, server_dir);

    Result<LaunchPlan> plan = choose_launch(host, server_dir, install);
    if (!plan) return std::move(plan).take_error();
    log_line(kTag, plan->diagnostic);

    platform::SpawnRequest request;
    request.program = plan->program.string();
    request.arguments = plan->arguments;
    request.working_directory = server_dir.string();
    request.standard_output = platform::ChildStream::pipe();
    request.standard_error = platform::ChildStream::pipe();
    Result<platform::SpawnedChild> child = platform::spawn_process(request);
    if (!child) return make_error("Failed to start server: " + child.error());
    return track_started_server(std::move(*child), host);
}

}  // namespace morvask::server
