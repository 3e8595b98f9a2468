// The loopback backend's windows: each is one or more browser pages with an event socket.
#include <boost/asio/post.hpp>

#include "shell/loopback_server.h"

namespace morvask::shell::loopback {

// The answer is only good for the moment the lock is held: a window may be gone by the time the
// caller acts on it, so later steps look the label up again.
bool LoopbackServer::window_exists(std::string_view label) {
    std::lock_guard guard(windows_mutex_);
    return windows_.find(std::string(label)) != windows_.end();
}

// Adds only a record to windows_; pages attach through sockets_ separately. A failure is reported
// twice, as a window-creation-failed event and as the returned error.
Result<void> LoopbackServer::create_window(const WindowOptions& options) {
    // The event gets its own copy of error, so it has to be emitted before the string is moved
    // into the result.
    auto refuse = [&](std::string error) -> Result<void> {
        app_.handle().emit("window-creation-failed", Json{{"label", options.label}, {"error", error}});
        return make_error(std::move(error));
    };
    if (!valid_label(options.label)) return refuse("invalid window label: " + options.label);
    {
        // The duplicate check and the insertion share one lock, so two callers asking for the same
        // label cannot both succeed.
        std::lock_guard guard(windows_mutex_);
        if (windows_.count(options.label))
            return refuse("a window with label `" + options.label + "` already exists");
        LoopbackWindow window;
        window.options = options;
        window.visible = options.visible;
        windows_.emplace(options.label, window);
    }
    // The page that asked opens the window as a further browser page.
    app_.handle().emit("window-created", Json{{"label", options.label}});
    return {};
}

std::vector<std::string> LoopbackServer::window_labels() {
    std::lock_guard guard(windows_mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) labels.push_back(label);
    return labels;
}

Result<WindowInfo> LoopbackServer::window_info(const std::string& label) {
    std::lock_guard guard(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return make_error("window not found: " + label);
    const WindowOptions& o = it->second.options;
    WindowInfo info;
    info.label = label;
    info.title = o.title;
    // Position and size come from the stored options, not from the browser; a window created
    // without a position reports 0, 0.
    info.outer_position = {static_cast<int64_t>(o.x.value_or(0)), static_cast<int64_t>(o.y.value_or(0))};
    info.outer_size = {static_cast<int64_t>(o.width), static_cast<int64_t>(o.height)};
    info.inner_size = info.outer_size;
    info.visible = it->second.visible;
    info.focused = it->second.focused;
    info.resizable = o.resizable;
    info.decorated = o.decorations;
    return info;
}

// Success may mean only that the page was asked. When it listens for window-close-requested the
// window stays open until destroy is called; otherwise it is destroyed here.
Result<void> LoopbackServer::request_close(const std::string& label) {
    if (!window_exists(label)) return make_error("window not found: " + label);
    if (app_.services->routes.listens(label, "window-close-requested")) {
        app_.handle().emit_to(label, "window-close-requested", Json{{"label", label}});
        return {};
    }
    return destroy(label);
}

Result<void> LoopbackServer::destroy(const std::string& label) {
    if (!window_exists(label)) return make_error("window not found: " + label);
    // The sockets must be told before window_gone, which erases this label's entry. They are held
    // weakly: with three entries of which one has expired, two messages go out.
    auto it = sockets_.find(label);
    if (it != sockets_.end()) {
        auto message = std::make_shared<const std::string>(kCloseMessage);
        for (auto& weak : it->second)
            if (auto socket = weak.lock()) socket->send(message);
    }
    window_gone(label);
    return {};
}

// Changes only the flag that window_info reports; nothing is sent to the page.
Result<void> LoopbackServer::set_visible(const std::string& label, bool visible) {
    std::lock_guard guard(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return make_error("window not found: " + label);
    it->second.visible = visible;
    return {};
}

Result<void> LoopbackServer::focus(const std::string& label) {
    {
        std::lock_guard guard(windows_mutex_);
        auto it = windows_.find(label);
        if (it == windows_.end()) return make_error("window not found: " + label);
        // Leaves exactly one window focused: with a, b and c, focusing b clears a and c. An
        // unknown label has already returned, so it changes no flag.
        for (auto& [other, window] : windows_) window.focused = other == label;
    }
    deliver({label}, std::make_shared<const std::string>(kFocusMessage));
    return {};
}

// Calls done with an error before returning, so the caller must be ready for its callback to run
// inside this call.
void LoopbackServer::show_dialog(const std::string&, const DialogRequest&, std::function<void(Result<Json>)> done) {
    done(make_error("Native dialogs need the desktop window; this page is served to a browser"));
}

void LoopbackServer::exit(int code) {
    exit_code_ = code;
    stop();
}

void LoopbackServer::restart() {
    restart_ = true;
    stop();
}

void LoopbackServer::post(std::function<void()> task) { net::post(ioc_, std::move(task)); }

// The captured shared pointer keeps the server alive until the task runs. Posting means that the
// loop is never stopped from inside this call, so exit and restart can set their fields first.
void LoopbackServer::stop() {
    net::post(ioc_, [self = shared_from_this()] {
        self->stopped_ = true;
        self->ioc_.stop();
    });
}

void LoopbackServer::window_gone(const std::string& label) {
    {
        std::lock_guard guard(windows_mutex_);
        // Only the call that really removes the record goes on, so a repeated call for one window
        // raises no second destroyed event. The lock ends here, leaving the handlers below free to
        // query the windows.
        if (!windows_.erase(label)) return;
    }
    sockets_.erase(label);
    app_.window_event(label, {WindowEventKind::destroyed, Json::object()});
    app_.handle().emit("window-destroyed", Json{{"label", label}});
}

}  // namespace morvask::shell::loopback
