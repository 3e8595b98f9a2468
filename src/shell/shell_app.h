#pragma once
// The shell application that both backends run: configuration, plugins, managed state,
// hooks, the application's command table, and the router that sends every front-end
// call to a plugin (after the capability check) or to the application's dispatcher.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "shell/capability.h"
#include "shell/dispatcher.h"
#include "shell/embedded_files.h"
#include "shell/events.h"
#include "shell/updater_config.h"

namespace morvask::shell {

// Run events the event loop reports. Each iteration that has work starts with new_events,
// sent when the loop stops waiting idly; main_events_cleared ends every iteration.
enum class RunEvent { ready, new_events, main_events_cleared, exit_requested, exit };

enum class WindowEventKind { close_requested, destroyed, focused, unfocused, moved, resized, drag_drop };
struct WindowEvent {
    WindowEventKind kind;
    Json payload;  // e.g. {"paths": [...], "position": {...}} for drag_drop
};

// How a window is made; JSON keys as the front end sends them.
struct WindowOptions {
    std::string label;
    std::string url = "/";
    std::string title;
    double width = 800;
    double height = 600;
    std::optional<double> minWidth;
    std::optional<double> minHeight;
    std::optional<double> x;
    std::optional<double> y;
    bool resizable = true;
    bool decorations = true;
    bool focus = true;
    bool visible = true;

    static constexpr auto json_fields = std::tuple{
        field("label", &WindowOptions::label),
        field_or_default("url", &WindowOptions::url),
        field_or_default("title", &WindowOptions::title),
        field_or_default("width", &WindowOptions::width),
        field_or_default("height", &WindowOptions::height),
        field_or_default("minWidth", &WindowOptions::minWidth),
        field_or_default("minHeight", &WindowOptions::minHeight),
        field_or_default("x", &WindowOptions::x),
        field_or_default("y", &WindowOptions::y),
        field_or_default("resizable", &WindowOptions::resizable),
        field_or_default("decorations", &WindowOptions::decorations),
        field_or_default("focus", &WindowOptions::focus),
        field_or_default("visible", &WindowOptions::visible),
    };
};

struct PhysicalPosition {
    int64_t x = 0;
    int64_t y = 0;
    static constexpr auto json_fields = std::tuple{field("x", &PhysicalPosition::x), field("y", &PhysicalPosition::y)};
};
struct PhysicalSize {
    int64_t width = 0;
    int64_t height = 0;
    static constexpr auto json_fields =
        std::tuple{field("width", &PhysicalSize::width), field("height", &PhysicalSize::height)};
};

// What a backend knows of one window.
struct WindowInfo {
    std::string label;
    std::string title;
    PhysicalPosition outer_position;
    PhysicalSize outer_size;
    PhysicalSize inner_size;
    bool visible = true;
    bool focused = false;
    bool resizable = true;
    bool decorated = true;
    double scale_factor = 1.0;
};

// Native dialogs, as the dialog plugin asks for them.
struct DialogRequest {
    enum class Kind { message, ask, confirm, open, save } kind = Kind::message;
    std::string title;
    std::string message;
    std::string level;  // "info", "warning", "error"
    std::string ok_label;
    std::string cancel_label;
    bool directory = false;
    bool multiple = false;
    std::string default_path;
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;  // name, extensions
};

// What the window, dialog and process plugins ask of a backend. Called on the event-loop
// thread.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Starts creating a window; the outcome is announced with the events
    // "window-created" or "window-creation-failed" (payload {"label", "error"?}).
    virtual Result<void> create_window(const WindowOptions& options) = 0;
    virtual std::vector<std::string> window_labels() = 0;
    virtual Result<WindowInfo> window_info(const std::string& label) = 0;
    // Asks the window to close: its page may prevent it (close-requested) or it closes.
    virtual Result<void> request_close(const std::string& label) = 0;
    virtual Result<void> destroy(const std::string& label) = 0;
    virtual Result<void> set_visible(const std::string& label, bool visible) = 0;
    virtual Result<void> focus(const std::string& label) = 0;
    // Resolves to the dialog's answer (null when cancelled) through `done`.
    virtual void show_dialog(const std::string& label, const DialogRequest& request,
                             std::function<void(Result<Json>)> done) = 0;
    virtual void exit(int code) = 0;
    virtual void restart() = 0;
    // Runs `task` on the event-loop thread (from any thread).
    virtual void post(std::function<void()> task) = 0;
};

// Identity and front end of the application.
struct ShellConfig {
    std::string product_name = "Tessaril";
    std::string version = "1.9.10";
    std::string identifier = "com.delvik.morvask-zpk-studio";
    std::string package_name = "morvask-zpk-studio";
    std::vector<WindowOptions> windows;  // created when the loop is ready
    EmbeddedTable files;
    std::string icon;  // path of the windows' icon among the embedded files; none when empty
    UpdaterConfig updater;
};

// What plugins and backends share; under management as a state of the application.
struct ShellServices {
    ShellConfig config;
    Capability capability;
    ScopeBases bases;
    EventRoutes routes;
    WindowHost* windows = nullptr;  // set by the running backend
};

// A plugin: its name (the <module> of "plugin:<module>|<command>"), its commands and the
// script it installs in every page.
struct Plugin {
    std::string name;
    std::function<void(CommandTable&)> add_commands;
    std::string page_script;
};

struct ShellHooks {
    std::function<Result<void>(const AppHandle&)> setup;
    std::function<void(const std::string& label, const WindowEvent&)> window_event;
    std::function<void(const AppHandle&, RunEvent)> run_event;
};

// The built application, handed to a backend's run function.
struct ShellApp {
    std::shared_ptr<AppCore> core;
    std::shared_ptr<ShellServices> services;
    CommandTable commands;         // the application's own
    CommandTable plugin_commands;  // by full name
    std::vector<std::string> plugin_order;
    std::string page_scripts;  // plugin scripts, in registration order
    ShellHooks hooks;

    AppHandle handle() const { return AppHandle(core); }

    // Sends one call where it belongs and makes sure it is answered: plugin commands after
    // the capability check, everything else to invoke_handler; an unknown name is
    // rejected with "Command {name} not found".
    void route(Request& request) const;

    // Dispatches one call off the event loop: on a delivery-pool thread, or at once on the
    // calling (event-loop) thread for the commands that drive windows. The application
    // outlives every call it delivers.
    void deliver(Request request) const;

    // Dispatches one call read on a backend's I/O thread: the commands that drive windows
    // on the event-loop thread, every other command on the calling thread, or on the
    // delivery pool when `hand_off` (the calling thread has other connections to serve).
    void call_here(Request request, bool hand_off) const;

    // Tells the hooks about a window event and forgets a destroyed window's listeners.
    void window_event(const std::string& label, const WindowEvent& event) const;
    void run_event(RunEvent event) const;
    Result<void> run_setup() const;
};

// The page's own bootstrap: the window label, the call and event bridge, then the plugins'
// scripts. `transport` is "native" or "loopback".
std::string page_init_script(const ShellApp& app, const std::string& label, const std::string& transport);

class ShellBuilder {
public:
    ShellBuilder();
    ShellBuilder& plugin(Plugin plugin);
    ShellBuilder& setup(std::function<Result<void>(const AppHandle&)> hook);
    ShellBuilder& on_window_event(std::function<void(const std::string&, const WindowEvent&)> handler);
    ShellBuilder& on_run_event(std::function<void(const AppHandle&, RunEvent)> handler);
    ShellBuilder& invoke_handler(CommandTable table);
    ShellBuilder& app_data_dir(std::function<Result<std::filesystem::path>()> resolver);

    // Puts a value under management; a type managed twice stops the process.
    template <class T>
    ShellBuilder& manage(std::shared_ptr<T> value) {
        if (core_->states.get<T>()) already_managed(typeid(T).name());
        core_->states.manage<T>(std::move(value));
        return *this;
    }

    ShellApp build(ShellConfig config, Capability capability);

private:
    [[noreturn]] static void already_managed(const char* type_name);
    std::shared_ptr<AppCore> core_;
    std::vector<Plugin> plugins_;
    ShellHooks hooks_;
    CommandTable commands_;
};

}  // namespace morvask::shell
