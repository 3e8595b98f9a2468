#pragma once
// The native backend: GTK 3 windows with one WebKitGTK web view each, all sharing one
// origin and one persistent data store. The front end is served from memory at
// app://localhost/, calls are POSTs to ipc://localhost/<command>, local files are read at
// asset://localhost/<percent-encoded path>, and events reach the page through
// evaluate_javascript on the UI thread, batched per window.

#include <functional>
#include <string>

#include "shell/shell_app.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWindow GtkWindow;

namespace morvask::shell::native {

// A handle on the running backend for tests (event-loop thread only).
struct NativeControl {
    void* backend;
    WebKitWebView* web_view(const std::string& label) const;
    GtkWindow* window(const std::string& label) const;
    WindowHost& host() const;
    void quit(int code) const;
};

struct NativeOptions {
    // Called once the configured windows exist and the set-up hook has run.
    std::function<void(NativeControl)> on_started;
    // Where web, mail and phone links the user follows go instead of the web view; the
    // opener plugin's handler when empty.
    std::function<void(const std::string& url)> open_url;
};

// Whether a display can be opened (initialises GTK when it can).
bool display_available();

// Runs the application's windows until the last one closes or the application exits;
// returns the exit code.
int run_native(ShellApp& app, const NativeOptions& options = {});

}  // namespace morvask::shell::native
