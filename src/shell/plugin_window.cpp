// The window and webview modules: create, list, focus, show, hide, close (which the page
// may prevent and answer later with destroy), geometry and state. A command names its
// window by "label"; without one it acts on the calling window.

#include "shell/plugins.h"

namespace morvask::shell {

namespace {

// Turns a null host into an error result, so handlers that start with it can dereference the
// pointer afterwards.
Result<WindowHost*> host_of(ShellServices& services) {
    if (!services.windows) return make_error("no windows: the application is not running");
    return services.windows;
}

// With the caller "main", no label gives "main" and the label "settings" gives "settings". Whether
// such a window exists is left to the host.
std::string target(const WindowRef& caller, const std::optional<std::string>& label) {
    return label.value_or(caller.label);
}

// A read of one window's state, answered as JSON.
template <class F>
void add_query(CommandTable& table, const std::string& name, F read) {
    // The wrapper does all the steps that can fail: finding the host, choosing the window and
    // fetching its state. `read` just picks a value out of a finished WindowInfo, which keeps each
    // query below to one line. It is copied into the handler, as the handler outlives this call.
    table.add(on_event_loop(sync_command(
        name,
        [read](ShellServices& services, const WindowRef& caller, const std::optional<std::string>& label) -> Result<Json> {
            Result<WindowHost*> host = host_of(services);
            if (!host) return std::move(host).take_error();
            Result<WindowInfo> info = (*host)->window_info(target(caller, label));
            // A failure to get the window's state is passed on to the page as the host reported
            // it.
            if (!info) return std::move(info).take_error();
            return read(*info);
        },
        state<ShellServices>(), calling_window(), arg<std::optional<std::string>>("label"))));
}

// An action on one window.
template <class F>
void add_action(CommandTable& table, const std::string& name, F act) {
    // Unlike a query, an action fetches no state first; `act` gets the host and the label, and its
    // own result is the command's answer.
    table.add(on_event_loop(sync_command(
        name,
        [act](ShellServices& services, const WindowRef& caller, const std::optional<std::string>& label) -> Result<void> {
            Result<WindowHost*> host = host_of(services);
            if (!host) return std::move(host).take_error();
            // The first star opens the Result and the second follows the pointer inside it, which
            // host_of has shown not to be null.
            return act(**host, target(caller, label));
        },
        state<ShellServices>(), calling_window(), arg<std::optional<std::string>>("label"))));
}

}  // namespace

void add_window_commands(CommandTable& table) {
    // Registered directly and not through add_action, because the new window is described by
    // "options" and there is no existing window to choose.
    table.add(on_event_loop(sync_command(
        "plugin:webview|create_webview_window",
        [](ShellServices& services, const WindowOptions& options) -> Result<void> {
            Result<WindowHost*> host = host_of(services);
            if (!host) return std::move(host).take_error();
            return (*host)->create_window(options);
        },
        state<ShellServices>(), arg<WindowOptions>("options"))));

    // Windows and webviews are listed by the same labels, so one handler serves both commands. It
    // concerns all windows and takes no "label".
    auto list = [](ShellServices& services) -> Result<Json> {
        Result<WindowHost*> host = host_of(services);
        if (!host) return std::move(host).take_error();
        return json_encode((*host)->window_labels());
    };
    table.add(on_event_loop(sync_command("plugin:window|get_all_windows", list, state<ShellServices>())));
    table.add(on_event_loop(sync_command("plugin:webview|get_all_webviews", list, state<ShellServices>())));

    // Focusing a webview and focusing its window are the same action on the host, so the next
    // command differs in name alone.
    add_action(table, "plugin:window|set_focus", [](WindowHost& h, const std::string& l) { return h.focus(l); });
    add_action(table, "plugin:webview|set_webview_focus", [](WindowHost& h, const std::string& l) { return h.focus(l); });
    // Show and hide are one host call with opposite flags, so both go through the same path.
    add_action(table, "plugin:window|show", [](WindowHost& h, const std::string& l) { return h.set_visible(l, true); });
    add_action(table, "plugin:window|hide", [](WindowHost& h, const std::string& l) { return h.set_visible(l, false); });
    add_action(table, "plugin:window|close", [](WindowHost& h, const std::string& l) { return h.request_close(l); });
    add_action(table, "plugin:window|destroy", [](WindowHost& h, const std::string& l) { return h.destroy(l); });

    // Kept in a variable because more than one command answers with it. Positions and sizes are
    // structured values and go through json_encode, while the plain values further down are
    // wrapped in Json directly.
    auto position = [](const WindowInfo& i) { return json_encode(i.outer_position); };
    auto size = [](const WindowInfo& i) { return json_encode(i.outer_size); };
    add_query(table, "plugin:window|outer_position", position);
    add_query(table, "plugin:window|inner_position", position);
    add_query(table, "plugin:webview|webview_position", position);
    add_query(table, "plugin:window|outer_size", size);
    add_query(table, "plugin:window|inner_size", [](const WindowInfo& i) { return json_encode(i.inner_size); });
    // The webview's size is answered with the window's inner size, not with the outer one.
    add_query(table, "plugin:webview|webview_size", [](const WindowInfo& i) { return json_encode(i.inner_size); });
    // These queries answer from the WindowInfo fetched for this call. Nothing is cached between
    // calls, so a page that needs two values which belong together gets them from two separate
    // moments.
    add_query(table, "plugin:window|is_visible", [](const WindowInfo& i) { return Json(i.visible); });
    add_query(table, "plugin:window|is_focused", [](const WindowInfo& i) { return Json(i.focused); });
    add_query(table, "plugin:window|is_resizable", [](const WindowInfo& i) { return Json(i.resizable); });
    add_query(table, "plugin:window|is_decorated", [](const WindowInfo& i) { return Json(i.decorated); });
    add_query(table, "plugin:window|title", [](const WindowInfo& i) { return Json(i.title); });
    add_query(table, "plugin:window|scale_factor", [](const WindowInfo& i) { return Json(i.scale_factor); });
}

}  // namespace morvask::shell
