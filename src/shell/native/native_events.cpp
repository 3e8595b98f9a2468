// The native backend's events: emitted from any thread, delivered on the UI thread in
// one script per window.
#include "shell/native/native_internal.h"

namespace morvask::shell::native {

// True means accepted, not delivered: it is also the answer when no window listens. False is
// returned only once the loop has ended.
bool NativeBackend::emit(std::string_view label, std::string_view event, const std::string& payload_json) {
    if (stopped_) return false;
    std::vector<std::string> labels = app_.services->routes.targets(label, event);
    if (labels.empty()) return true;
    std::string message = event_message(event, payload_json);
    std::lock_guard guard(queue_mutex_);
    for (std::string& l : labels) queue_.emplace_back(std::move(l), message);
    // At most one flush is scheduled at a time: 300 events emitted before the loop gets round to
    // it cost one idle callback.
    if (!flush_pending_) {
        flush_pending_ = true;
        g_idle_add_full(G_PRIORITY_HIGH_IDLE, &NativeBackend::flush_events, this, nullptr);
    }
    return true;
}

// Reads labels_ under its own mutex rather than windows_, so threads other than the UI thread can
// ask.
bool NativeBackend::window_exists(std::string_view label) {
    std::lock_guard guard(labels_mutex_);
    return labels_.count(std::string(label)) > 0;
}

bool NativeEvents::emit(std::string_view label, std::string_view event, const std::string& payload) {
    return backend_->emit(label, event, payload);
}

bool NativeEvents::window_exists(std::string_view label) { return backend_->window_exists(label); }

gboolean NativeBackend::flush_events(gpointer self) {
    static_cast<NativeBackend*>(self)->flush();
    return G_SOURCE_REMOVE;
}

// One script per window for everything queued since the last flush: cheap at hundreds of
// events per second.
void NativeBackend::flush() {
    std::vector<std::pair<std::string, std::string>> batch;
    {
        std::lock_guard guard(queue_mutex_);
        // The queue is emptied and the flag cleared under one lock. An emit just after it sees
        // false and schedules a new flush, so no message is stranded.
        batch.swap(queue_);
        flush_pending_ = false;
    }
    std::map<std::string, std::string> scripts;
    // Order within a window is kept: messages m1 and m3 for one label build up "[m1,m3", and the
    // closing bracket is added below.
    for (auto& [label, message] : batch) {
        std::string& script = scripts[label];
        script += script.empty() ? "[" : ",";
        script += message;
    }
    for (auto& [label, list] : scripts) {
        // A window may have closed since the event was queued; its messages are then dropped.
        NativeWindow* w = find(label);
        if (!w) continue;
        std::string script = "(function(m){var b=window.__MORVASK_IPC__;if(b&&b.dispatch)b.dispatch(m);})(" + list +
                             "]);";
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace morvask::shell::native
