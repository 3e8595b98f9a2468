// The event module: pages register the events they listen to, and emit to every window
// or to one window; window-to-window events travel through here.

#include "shell/plugins.h"

namespace morvask::shell {

namespace {

// emit_to names its target by label, or as {"kind": ..., "label": ...}.
Result<std::string> target_label(const Json& target) {
    // A plain string is taken as the label as it stands, even an empty one; emit_to turns the
    // empty label away itself.
    if (target.is_string()) return target.get<std::string>();
    if (target.is_object()) {
        // Only "label" is read from the object and "kind" has no influence: {"kind": "Window",
        // "label": "main"} and {"label": "main"} both give "main". A label that is missing or not
        // a string, such as 7, falls through to the error below.
        auto label = target.find("label");
        if (label != target.end() && label->is_string()) return label->get<std::string>();
    }
    return make_error("invalid event target: expected a window label");
}

}  // namespace

// Each command lists, after its lambda, where the lambda's parameters come from, in the same
// order: shared services, the calling window, then named arguments of the call. A parameter added
// to a lambda needs its source added at the same position.
void add_event_commands(CommandTable& table) {
    table.add(sync_command(
        "plugin:event|listen",
        [](ShellServices& services, const WindowRef& window, const std::string& event,
           long long handler) -> Result<long long> {
            if (auto ok = check_event_name(event); !ok) return std::move(ok).take_error();
            // The listener is filed under the calling window's label, so a page registers for its
            // own window and cannot name another. The handler number comes from the page and goes
            // back as the answer.
            services.routes.listen(window.label, event, handler);
            return handler;
        },
        state<ShellServices>(), calling_window(), arg<std::string>("event"), arg<long long>("handler")));

    table.add(sync_command(
        "plugin:event|unlisten",
        [](ShellServices& services, const WindowRef& window, const std::string& event,
           long long id) -> Result<void> {
            if (auto ok = check_event_name(event); !ok) return std::move(ok).take_error();
            // Takes the same three keys that listen stored: label, event and number. The page
            // passes as "eventId" the number it got from listen.
            services.routes.unlisten(window.label, event, id);
            return {};
        },
        state<ShellServices>(), calling_window(), arg<std::string>("event"), arg<long long>("eventId")));

    table.add(sync_command(
        "plugin:event|emit",
        [](const AppHandle& app, const std::string& event, const std::optional<Json>& payload) -> Result<void> {
            if (auto ok = check_event_name(event); !ok) return std::move(ok).take_error();
            // A call without a payload still emits, with JSON null as the payload.
            app.emit(event, payload.value_or(Json(nullptr)));
            return {};
        },
        app(), arg<std::string>("event"), arg<std::optional<Json>>("payload")));

    table.add(sync_command(
        "plugin:event|emit_to",
        [](const AppHandle& app, const Json& target, const std::string& event,
           const std::optional<Json>& payload) -> Result<void> {
            if (auto ok = check_event_name(event); !ok) return std::move(ok).take_error();
            Result<std::string> label = target_label(target);
            if (!label) return std::move(label).take_error();
            // target_label checks the shape but not the content, so "" and {"label": ""} get this
            // far and are refused before anything is emitted.
            if (label->empty()) return make_error("invalid event target: empty label");
            app.emit_to(*label, event, payload.value_or(Json(nullptr)));
            return {};
        },
        app(), arg<Json>("target"), arg<std::string>("event"), arg<std::optional<Json>>("payload")));
}

// The "plugin:webview|" commands have no call of their own here, because add_window_commands
// registers them along with the window ones.
void add_core_commands(CommandTable& table) {
    add_event_commands(table);
    add_window_commands(table);
    add_app_commands(table);
    add_path_commands(table);
}

}  // namespace morvask::shell
