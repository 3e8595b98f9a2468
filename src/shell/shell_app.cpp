/*
 * Assembles the application from what a builder collects and gets each front-end call to the right
 * thread and command table. build() gathers plugin commands and scripts, hooks and shared services
 * into a ShellApp. A call then enters through deliver or call_here, which look its command up only
 * to choose a thread; both end in route, which picks the table, checks plugin commands against the
 * capability and rejects what is not handled. The core is shared between builder and application,
 * so state managed before build() is visible in the running application.
 */
#include "shell/shell_app.h"

#include <cstdlib>
#include <thread>

#include "base/log.h"
#include "shell/plugins.h"

namespace morvask::shell {

namespace {

// Runs in every page before its own scripts: the window's label and a small call bridge
// that the plugins' page scripts use (the front end's own modules bring their transport).
constexpr const char* kBootstrapScript = R"JS((function () {
  if (window.__MORVASK_IPC__ && window.__MORVASK_IPC__.invoke) return;
  var kind = "@KIND@";
  var label = "@LABEL@";
  var base = "ipc://localhost";
  var token = "";
  if (kind === "loopback") {
    var fragment = new URLSearchParams(location.hash.replace(/^#/, ""));
    token = fragment.get("token") || "";
    try {
      if (token) sessionStorage.setItem("morvask-ipc-token", token);
      else token = sessionStorage.getItem("morvask-ipc-token") || "";
    } catch (e) {}
    var role = new URLSearchParams(location.search).get("window");
    label = fragment.get("label") ||
      (role === "palette" || role === "minimap" || role === "ipctest" ? role : role === "bothost" ? "bot-host" : "main");
    base = location.origin + "/ipc";
  }
  function invoke(cmd, args) {
    var headers = { "Content-Type": "application/json", "X-Ipc-Window": label };
    if (token) headers["X-Ipc-Token"] = token;
    return fetch(base + "/" + encodeURIComponent(cmd), {
      method: "POST", headers: headers, body: JSON.stringify(args || {})
    }).then(function (r) {
      return r.text().then(function (t) {
        var v;
        try { v = JSON.parse(t); } catch (e) { v = t; }
        if (r.status === 200) return v;
        throw v;
      });
    });
  }
  window.__MORVASK_IPC__ = { kind: kind, label: label, invoke: invoke };
})();
)JS";

// Resumes each search after the inserted text, so a `to` that contains `from` is not expanded
// again. `from` must not be empty: an empty string matches at every position and the loop would
// not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

void ShellApp::route(Request& request) const {
    // With position 0, rfind can match only at the start: "plugin:fs|read" takes this branch,
    // "my-plugin:x" does not. The capability check comes before the handler, so a refused command
    // never runs.
    if (request.name.rfind("plugin:", 0) == 0) {
        Result<void> allowed = check_plugin_command(services->capability, request.window.label, request.name);
        if (!allowed) return request.responder->reject(allowed.error());
        if (invoke_handler(plugin_commands, request)) return;
    } else if (invoke_handler(commands, request)) {
        return;
    }
    // Reached when invoke_handler returned false for the chosen table; the other table is not
    // tried.
    request.responder->reject(command_not_found_text(request.name));
}

void ShellApp::deliver(Request request) const {
    const CommandEntry* entry = request.name.rfind("plugin:", 0) == 0 ? plugin_commands.find(request.name)
                                                                      : commands.find(request.name);
    // The lookup decides only the thread. An unknown name gives a null entry, goes to the pool and
    // is rejected there by route.
    if (entry && entry->on_event_loop) return route(request);
    // The task runs after this function has returned, so the request moves to the heap and the
    // task shares its ownership.
    auto call = std::make_shared<Request>(std::move(request));
    core->runtime->deliver([this, call] {
        try {
            route(*call);
        } catch (...) {
            // The responder answers for itself if it is still ours.
            if (call->responder) call->responder->reject("command failed");
        }
    });
}

void ShellApp::call_here(Request request, bool hand_off) const {
    const CommandEntry* entry = request.name.rfind("plugin:", 0) == 0 ? plugin_commands.find(request.name)
                                                                      : commands.find(request.name);
    // Captures nothing but `this`, so the queued tasks below can keep their own copy once this
    // function has returned.
    auto run = [this](Request& call) {
        try {
            route(call);
        } catch (...) {
            // The responder answers for itself if it is still ours.
            if (call.responder) call.responder->reject("command failed");
        }
    };
    // An event-loop command is posted whatever `hand_off` says. For the others, and for unknown
    // names, `hand_off` false means running right here and true means the pool.
    if ((!entry || !entry->on_event_loop) && !hand_off) return run(request);
    // post() takes a std::function, which must be copyable; the shared pointer lets copies of the
    // task refer to one request.
    auto call = std::make_shared<Request>(std::move(request));
    // The backend must have set services->windows before the first window command arrives, since
    // the pointer starts out null.
    if (entry && entry->on_event_loop) return services->windows->post([run, call] { run(*call); });
    core->runtime->deliver([run, call] { run(*call); });
}

void ShellApp::window_event(const std::string& label, const WindowEvent& event) const {
    // The routes are dropped before the hook runs, so the hook already sees the window as gone.
    if (event.kind == WindowEventKind::destroyed) services->routes.forget_window(label);
    if (hooks.window_event) hooks.window_event(label, event);
}

void ShellApp::run_event(RunEvent event) const {
    if (hooks.run_event) hooks.run_event(handle(), event);
}

Result<void> ShellApp::run_setup() const {
    // Without a setup hook, setup counts as successful.
    if (!hooks.setup) return {};
    return hooks.setup(handle());
}

std::string page_init_script(const ShellApp& app, const std::string& label, const std::string& transport) {
    // Labels are checked names (letters, digits, "-", "/", ":", "_"), safe inside quotes.
    std::string script = replace_all(kBootstrapScript, "@KIND@", transport);
    // The label goes in second, into a script whose kind is already filled: "native" and "main"
    // give `var kind = "native"` and `var label = "main"`. The bootstrap stays ahead of the plugin
    // scripts because they call the bridge it defines.
    script = replace_all(script, "@LABEL@", label);
    return script + app.page_scripts;
}

ShellBuilder::ShellBuilder() : core_(std::make_shared<AppCore>()) {}

ShellBuilder& ShellBuilder::plugin(Plugin plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}

ShellBuilder& ShellBuilder::setup(std::function<Result<void>(const AppHandle&)> hook) {
    hooks_.setup = std::move(hook);
    return *this;
}

ShellBuilder& ShellBuilder::on_window_event(std::function<void(const std::string&, const WindowEvent&)> handler) {
    hooks_.window_event = std::move(handler);
    return *this;
}

ShellBuilder& ShellBuilder::on_run_event(std::function<void(const AppHandle&, RunEvent)> handler) {
    hooks_.run_event = std::move(handler);
    return *this;
}

// Replaces the whole table; a second call does not merge with the first.
ShellBuilder& ShellBuilder::invoke_handler(CommandTable table) {
    commands_ = std::move(table);
    return *this;
}

// The resolver is kept in the shared core, not in the builder, so it outlasts the builder; build()
// also calls it once.
ShellBuilder& ShellBuilder::app_data_dir(std::function<Result<std::filesystem::path>()> resolver) {
    core_->app_data_dir = std::move(resolver);
    return *this;
}

void ShellBuilder::already_managed(const char* type_name) {
    log_plain(std::string("state for type '") + type_name + "' is already being managed");
    std::abort();
}

ShellApp ShellBuilder::build(ShellConfig config, Capability capability) {
    ShellApp app;
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound. A
    // result of 0 or 1 gives a runtime of (2, 16, 4), a result of 8 gives (8, 16, 8).
    unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    core_->runtime = std::make_shared<AsyncRuntime>(cores, 16, std::max(4u, cores));
    app.core = core_;
    app.services = std::make_shared<ShellServices>();
    app.services->config = std::move(config);
    app.services->capability = std::move(capability);
    std::filesystem::path data_dir;
    // A missing or failing resolver does not stop the build; the scope bases are then made from an
    // empty data folder.
    if (core_->app_data_dir) {
        if (auto dir = core_->app_data_dir()) data_dir = *dir;
    }
    app.services->bases = ScopeBases::from_environment(data_dir);
    core_->states.manage<ShellServices>(app.services);

    // Core commands go in first, then each plugin's in registration order; the page scripts are
    // joined in that same order, so a later script can rely on an earlier one.
    add_core_commands(app.plugin_commands);
    for (Plugin& plugin : plugins_) {
        if (plugin.add_commands) plugin.add_commands(app.plugin_commands);
        app.plugin_order.push_back(plugin.name);
        app.page_scripts += plugin.page_script;
    }
    // The table and the hooks are moved out, so a builder is good for one build().
    app.commands = std::move(commands_);
    app.hooks = std::move(hooks_);
    return app;
}

}  // namespace morvask::shell
