// The dialog plugin: native message, question, open-file and save-file dialogs. In a native
// window its page script also turns the page's alert into a message that waits for nothing
// and its confirm into a promise of the user's answer.

#include <future>

#include "shell/plugins.h"

namespace morvask::shell {

namespace {

// Leaves the page untouched unless the bridge reports the native kind. The empty catch keeps a
// failed alert from surfacing as an unhandled rejection, while a failed confirm does reach its
// caller, who has to await the promise.
constexpr const char* kDialogScript = R"JS((function () {
  var bridge = window.__MORVASK_IPC__;
  if (!bridge || bridge.kind !== "native") return;
  window.alert = function (message) {
    bridge.invoke("plugin:dialog|message", { message: String(message) }).catch(function () {});
  };
  window.confirm = function (message) {
    return bridge.invoke("plugin:dialog|confirm", { message: String(message) });
  };
})();
)JS";

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;
    static constexpr auto json_fields =
        std::tuple{field("name", &DialogFilter::name), field("extensions", &DialogFilter::extensions)};
};

// When the page passes no options at all, the commands use a default-constructed value: no title,
// no filters, and one file rather than a folder.
struct FileDialogOptions {
    std::optional<std::string> title;
    std::vector<DialogFilter> filters;
    bool multiple = false;
    bool directory = false;
    std::optional<std::string> defaultPath;
    static constexpr auto json_fields = std::tuple{
        field_or_default("title", &FileDialogOptions::title),
        field_or_default("filters", &FileDialogOptions::filters),
        field_or_default("multiple", &FileDialogOptions::multiple),
        field_or_default("directory", &FileDialogOptions::directory),
        field_or_default("defaultPath", &FileDialogOptions::defaultPath),
    };
};

// Shows the dialog on the event-loop thread and waits, on this task's thread, for the answer.
Result<Json> ask_backend(ShellServices& services, const std::string& label, DialogRequest request) {
    WindowHost* host = services.windows;
    // Without a window host nothing could run the posted task, so the error is returned before any
    // waiting begins.
    if (!host) return make_error("the application is not running");
    // The promise is shared because it cannot be copied, while the std::function objects that
    // carry it to the event loop and into the dialog callback must be copyable.
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    std::future<Result<Json>> future = answer->get_future();
    host->post([host, label, request = std::move(request), answer] {
        // The callback may run only once, since setting a promise a second time throws.
        host->show_dialog(label, request, [answer](Result<Json> r) { answer->set_value(std::move(r)); });
    });
    // Blocks until the user answers. On the event-loop thread this would wait forever, because the
    // posted task could never run; that is why the dialog commands are registered with
    // async_command.
    return future.get();
}

// Missing titles and paths become empty strings, which the native show_dialog takes as not given.
DialogRequest file_request(DialogRequest::Kind kind, const FileDialogOptions& o) {
    DialogRequest r;
    r.kind = kind;
    r.title = o.title.value_or("");
    r.multiple = o.multiple;
    r.directory = o.directory;
    r.default_path = o.defaultPath.value_or("");
    for (const DialogFilter& f : o.filters) r.filters.emplace_back(f.name, f.extensions);
    return r;
}

// Registers one command for each of message, ask and confirm, which differ only in the captured
// kind. It is captured by value because the handler outlives this call. The page's "kind" argument
// is something else: it fills the level.
void add_message_command(CommandTable& table, const std::string& name, DialogRequest::Kind kind) {
    table.add(async_command(
        name,
        [kind](ShellServices& services, const WindowRef& window, const std::string& message,
               const std::optional<std::string>& title, const std::optional<std::string>& level,
               const std::optional<std::string>& ok_label, const std::optional<std::string>& cancel_label) {
            DialogRequest r;
            r.kind = kind;
            r.message = message;
            r.title = title.value_or("");
            // "info" matches neither level that show_dialog tests for, so the dialog's type then
            // follows from its kind.
            r.level = level.value_or("info");
            r.ok_label = ok_label.value_or("");
            r.cancel_label = cancel_label.value_or("");
            return ask_backend(services, window.label, std::move(r));
        },
        state<ShellServices>(), calling_window(), arg<std::string>("message"), arg<std::optional<std::string>>("title"),
        arg<std::optional<std::string>>("kind"), arg<std::optional<std::string>>("okLabel"),
        arg<std::optional<std::string>>("cancelLabel")));
}

}  // namespace

Plugin dialog_plugin() {
    Plugin plugin;
    plugin.name = "dialog";
    plugin.page_script = kDialogScript;
    plugin.add_commands = [](CommandTable& table) {
        add_message_command(table, "plugin:dialog|message", DialogRequest::Kind::message);
        add_message_command(table, "plugin:dialog|ask", DialogRequest::Kind::ask);
        add_message_command(table, "plugin:dialog|confirm", DialogRequest::Kind::confirm);
        // The answer is passed on unchanged from the dialog: null after a cancel, otherwise one
        // path, or an array when multiple was set.
        table.add(async_command(
            "plugin:dialog|open",
            [](ShellServices& services, const WindowRef& window, const std::optional<FileDialogOptions>& options) {
                return ask_backend(services, window.label,
                                   file_request(DialogRequest::Kind::open, options.value_or(FileDialogOptions{})));
            },
            state<ShellServices>(), calling_window(), arg<std::optional<FileDialogOptions>>("options")));
        // Takes the same options as open, but multiple and directory have no effect on a save
        // dialog, so the answer is one path or null.
        table.add(async_command(
            "plugin:dialog|save",
            [](ShellServices& services, const WindowRef& window, const std::optional<FileDialogOptions>& options) {
                return ask_backend(services, window.label,
                                   file_request(DialogRequest::Kind::save, options.value_or(FileDialogOptions{})));
            },
            state<ShellServices>(), calling_window(), arg<std::optional<FileDialogOptions>>("options")));
    };
    return plugin;
}

}  // namespace morvask::shell
