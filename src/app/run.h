#pragma once
// The road from the process entry to the running event loop.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/capability.h"
#include "shell/shell_app.h"

namespace morvask::app {

// Standard switches of the Chromium-based web view the system was made for; set for it
// whatever web view runs.
inline constexpr const char* kBrowserFlagsVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr const char* kBrowserFlags =
    "--disable-features=CalculateNativeWinOcclusion,msWebOOUI,msPdfOOUI,msSmartScreenProtection "
    "--disable-backgrounding-occluded-windows --disable-renderer-backgrounding "
    "--disable-background-timer-throttling --autoplay-policy=no-user-gesture-required";

// The build-time application context: identity, windows, embedded front end, capability.
struct AppContext {
    shell::ShellConfig config;
    shell::Capability capability;
};

struct RunOptions {
    bool serve = false;  // serve to a browser on 127.0.0.1 instead of opening a window
    std::optional<uint16_t> port;  // "--port N"; without it the last port served on, when free
    bool help = false;  // print kUsage and exit
};

inline constexpr const char* kUsage =
    "usage: morvask_zpk_studio [--serve] [--port N]\n"
    "  --serve     serve the interface to a browser on 127.0.0.1 instead of opening a window\n"
    "              (chosen by itself when there is no display)\n"
    "  --port N    the port to serve on; by default the last one when it is free\n"
    "  --help      print this text and exit\n";

// "--serve", "--port N" and "--help"; anything else is refused with a text that ends in
// kUsage.
Result<RunOptions> parse_command_line(const std::vector<std::string>& args);

// Builds the context on a thread with an 8 MiB stack and waits for it; a failure ends the
// process with status 101.
AppContext build_context_on_big_stack(AppContext (*build)());

// Sets the browser flags, registers plugins, hooks and commands, builds the application
// and runs its event loop; returns the exit status when the loop ends.
int run(const RunOptions& options, AppContext (*build_app_context)());

}  // namespace morvask::app
