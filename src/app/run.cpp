/*
 * Parses the command line into RunOptions, then assembles the application and hands it to a native
 * window or a loopback server. run finishes an interrupted update and sets the environment first,
 * then registers hooks, commands and shared state on a ShellBuilder, and builds the context on a
 * thread of its own. The hooks each hold a copy of the same LifecycleSteps, so they act on one
 * game client and one UDP bridge state. In loopback mode the port is kept between runs in the data
 * folder.
 */
#include "app/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>

#include "app/command_table.h"
#include "app/lifecycle.h"
#include "archive/entry_cache.h"
#include "base/file_io.h"
#include "base/log.h"
#include "net/client/connection.h"
#include "net/client/pump.h"
#include "net/udp_bridge/udp_bridge.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "server/bot_processes.h"
#include "server/zone_process.h"
#include "shell/loopback.h"
#include "shell/native/native_backend.h"
#include "shell/plugins.h"
#include "shell/update_install.h"

namespace morvask::app {

namespace {

// This is 8388608 bytes; the failure message in build_context_on_big_stack spells the size out as
// text, so change both together.
constexpr size_t kContextStack = 8 * 1024 * 1024;

// Shared between build_context_on_big_stack, which owns it on its stack, and the thread it starts.
// No lock is needed because the owner reads it only after the join. ok tells a built result from
// the default one.
struct ContextJob {
    AppContext (*build)();
    AppContext result;
    bool ok = false;
};

void* run_context_job(void* raw) {
    auto* job = static_cast<ContextJob*>(raw);
    // An exception that left a thread's entry function would end the process through
    // std::terminate, so it is logged here and reported by ok staying false.
    try {
        job->result = job->build();
        job->ok = true;
    } catch (const std::exception& e) {
        log_plain(std::string("the generated application context failed during its creation: ") + e.what());
    } catch (...) {
        log_plain("the generated application context failed during its creation");
    }
    return nullptr;
}

// The game client, one per process, managed as NetState from start-up to the end.
std::shared_ptr<net::NetState> game_client() {
    // Created on the first call and shared by all later ones, so the commands' managed state and
    // the shut-down step refer to the same client.
    static std::shared_ptr<net::NetState> state = net::new_net_state();
    return state;
}

// The net-event pump runs on its own thread for the rest of the process.
void start_net_pump(const shell::AppHandle& app) {
    std::shared_ptr<net::NetState> state = app.state<net::NetState>();
    if (!state) return;
    auto emit = [app](const Json& payload) { (void)app.emit_to("main", net::kNetEventsName, payload); };
    try {
        // The thread outlives this function, so it takes state and emit by value, and emit carries
        // its own copy of the app handle.
        std::thread([state, emit] { net::net_event_pump(state, emit); }).detach();
    } catch (const std::system_error& e) {
        log_plain(std::string("failed to spawn thread: ") + e.what());
        std::abort();
    }
}

// The steps that other modules provide are added here as they land.
LifecycleSteps lifecycle_steps() {
    // close_udp_sockets stays empty here; run fills it in once the bridge state exists.
    LifecycleSteps steps;
    steps.init_entry_cache = archive::zpk_cache_init;
    steps.stop_bots = [] { server::stop_bots(); };
    steps.stop_zone_server = server::stop_zone_server;
    steps.start_net_pump = start_net_pump;
    steps.stop_all_children = platform::stop_all_children;
    steps.disconnect_client = [] {
        disconnect_unless_poisoned(*game_client(), [](net::NetClient& client) { net::disconnect(client, kDisconnectReason); });
    };
    return steps;
}

// The port of the last --serve run, kept in the application data folder so that the next run
// serves on the same origin and the browser keeps the page's stored settings.
constexpr const char* kLastServePortFile = "last_serve_port";

// Answers 0 whenever there is no usable port, whether the folder, the file or its content is the
// cause.
uint16_t last_serve_port(const std::string& identifier) {
    Result<std::filesystem::path> folder = platform::app_data_folder(identifier);
    if (!folder) return 0;
    Result<Bytes> text = read_whole_file((*folder / kLastServePortFile).string(), 16);
    if (!text) return 0;
    std::string digits(text->begin(), text->end());
    char* end = nullptr;
    errno = 0;
    unsigned long port = std::strtoul(digits.c_str(), &end, 10);
    // The whole text must be a number from 1 to 65535: "8080" gives 8080, while "70000" or "8080"
    // with a line break after it gives 0. errno is cleared beforehand because strtoul sets it on
    // overflow but does not reset it on success.
    if (digits.empty() || *end != '\0' || errno != 0 || port == 0 || port > 65535) return 0;
    return static_cast<uint16_t>(port);
}

void remember_serve_port(const std::string& identifier, uint16_t port) {
    Result<std::filesystem::path> folder = platform::app_data_folder(identifier);
    if (!folder) return;
    std::error_code ec;
    // The error code is not looked at; if the folder could not be made, the write below fails and
    // is logged.
    std::filesystem::create_directories(*folder, ec);
    std::string text = std::to_string(port);
    Result<void> written = write_file_atomically((*folder / kLastServePortFile).string(),
                                                 ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!written) log_line("[IPC] ", "could not keep the served port: " + written.error());
}

}  // namespace

// Reads the arguments from left to right and stops at the first bad one. --help does not end the
// reading, so an unknown argument after it is still an error, and the last of several --port
// values wins.
Result<RunOptions> parse_command_line(const std::vector<std::string>& args) {
    RunOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            options.help = true;
        } else if (args[i] == "--serve") {
            options.serve = true;
        } else if (args[i] == "--port") {
            if (i + 1 == args.size()) return make_error(std::string("missing value for --port\n") + kUsage);
            const std::string& text = args[++i];
            char* end = nullptr;
            errno = 0;
            unsigned long port = std::strtoul(text.c_str(), &end, 10);
            // strtoul accepts a leading minus and wraps the value around, so the sign is tested
            // separately. 0 is accepted here, though last_serve_port uses it for "no port".
            if (text.empty() || *end != '\0' || errno != 0 || port > 65535 || text[0] == '-')
                return make_error("invalid port: " + text + "\n" + kUsage);
            options.port = static_cast<uint16_t>(port);
        } else {
            return make_error("unknown argument: " + args[i] + "\n" + kUsage);
        }
    }
    return options;
}

AppContext build_context_on_big_stack(AppContext (*build)()) {
    ContextJob job{build, {}, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kContextStack);
    pthread_t thread;
    int err = pthread_create(&thread, &attr, run_context_job, &job);
    pthread_attr_destroy(&attr);
    if (err != 0) {
        // pthread_create returns its error code and does not set errno, hence err in strerror.
        log_plain(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
        std::abort();
    }
    // The join must come before job is read and before this frame ends, since the thread writes
    // into it.
    pthread_join(thread, nullptr);
    // The cause has already been logged by run_context_job.
    if (!job.ok) std::exit(101);
    return std::move(job.result);
}

int run(const RunOptions& options, AppContext (*build_app_context)()) {
    // Before anything loads the window module: an update killed half-way is finished here.
    Result<bool> finished = shell::finish_interrupted_update(shell::running_update_targets());
    if (!finished) log_line("[update] ", finished.error());
    else if (*finished) log_line("[update] ", "finished installing an update that was interrupted");
    // The last argument makes setenv replace a value the user has set. It runs before the context
    // and pump threads start, because setenv is not safe beside threads that read the environment.
    if (::setenv(kBrowserFlagsVariable, kBrowserFlags, 1) != 0) {
        log_plain(std::string("failed to set environment variable `") + kBrowserFlagsVariable + "` to `" +
                  kBrowserFlags + "`: " + std::strerror(errno));
        std::abort();
    }
    shell::ShellBuilder builder;
    builder.plugin(shell::opener_plugin())
        .plugin(shell::dialog_plugin())
        .plugin(shell::fs_plugin())
        .plugin(shell::updater_plugin())
        .plugin(shell::process_plugin());

    LifecycleSteps steps = lifecycle_steps();
    auto udp_bridge = net::new_udp_bridge_state();
    // Has to be set before the hooks below capture steps: they take copies, and a later assignment
    // would not reach them.
    steps.close_udp_sockets = [udp_bridge] { (void)net::udp_close_all(*udp_bridge); };
    builder.setup([steps](const shell::AppHandle& app) { return setup_hook(app, steps); });
    builder.on_window_event(
        [steps](const std::string& label, const shell::WindowEvent& event) { on_window_event(label, event, steps); });
    // Held by shared_ptr so that copies of the callback share one monitor and its start time.
    auto monitor = std::make_shared<MainLoopMonitor>();
    builder.on_run_event([monitor, steps](const shell::AppHandle&, shell::RunEvent event) {
        monitor->on_run_event(event);
        if (event == shell::RunEvent::exit) on_application_exit(steps);
    });
    builder.invoke_handler(build_command_table());
    builder.manage(game_client());
    builder.manage(udp_bridge);  // after NetState

    AppContext context = build_context_on_big_stack(build_app_context);
    // Copied out now, because config is moved into the builder below and the callbacks still need
    // the identifier.
    std::string identifier = context.config.identifier;
    builder.app_data_dir([identifier] { return platform::app_data_folder(identifier); });

    // The application lives until the process ends: threads started by commands keep
    // handles to it.
    static shell::ShellApp* app = nullptr;
    app = new shell::ShellApp(builder.build(std::move(context.config), std::move(context.capability)));

    // Without --serve a window is preferred, and only a missing display leads on to the loopback
    // server.
    if (!options.serve) {
        if (shell::native::display_available()) return shell::native::run_native(*app);
        std::printf("no display to open a window on: serving the interface to a browser instead\n");
    }

    shell::LoopbackOptions loopback;
    if (options.port) {
        loopback.port = *options.port;
    } else {
        loopback.preferred_port = last_serve_port(identifier);
    }
    // An explicit port is remembered too: after a run with --port 9000, a later --serve without
    // --port prefers 9000.
    loopback.listening = [identifier](uint16_t port) { remember_serve_port(identifier, port); };
    loopback.announce = [](const std::string& url) {
        std::printf("serving %s\n", url.c_str());
        // Output to a pipe is buffered, so without the flush a program waiting for this line might
        // not see it while the server runs.
        std::fflush(stdout);
    };
    return shell::run_loopback(*app, loopback);
}

}  // namespace morvask::app
