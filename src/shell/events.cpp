/*
 * Checks event names, builds event messages and records which windows listen to what. EventRoutes
 * keeps handler ids by window label and event name; listen and unlisten change them, and targets
 * tells a sender which windows to address. Each of its methods holds the one mutex for its whole
 * run.
 */
#include "shell/events.h"

#include "base/json.h"

namespace morvask::shell {

Result<void> check_event_name(std::string_view event) {
    if (event.empty()) return make_error("Event name must not be empty");
    for (char c : event) {
        // Plain ASCII ranges keep the result independent of the locale and reject the bytes of
        // non-ASCII UTF-8 letters.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '/' || c == ':' || c == '_';
        if (!ok)
            return make_error("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`: " +
                              std::string(event));
    }
    return {};
}

std::string event_message(std::string_view event, const std::string& payload_json) {
    std::string text = "{\"event\":";
    text += Json(std::string(event)).dump();
    text += ",\"payload\":";
    // The payload is inserted as it stands, so it must already be JSON. Event "tick" with payload
    // 5 gives {"event":"tick","payload":5}.
    text += payload_json;
    text += '}';
    return text;
}

void EventRoutes::listen(const std::string& label, const std::string& event, long long handler) {
    std::lock_guard guard(mutex_);
    // Ids form a set, so registering the same id twice takes one unlisten to undo.
    listeners_[label][event].insert(handler);
}

void EventRoutes::unlisten(const std::string& label, const std::string& event, long long handler) {
    std::lock_guard guard(mutex_);
    auto window = listeners_.find(label);
    if (window == listeners_.end()) return;
    auto handlers = window->second.find(event);
    if (handlers == window->second.end()) return;
    handlers->second.erase(handler);
    // An event without handlers is dropped, but the window's own entry stays until forget_window.
    if (handlers->second.empty()) window->second.erase(handlers);
}

bool EventRoutes::listens(std::string_view label, std::string_view event) const {
    std::lock_guard guard(mutex_);
    auto window = listeners_.find(label);
    if (window == listeners_.end()) return false;
    auto handlers = window->second.find(std::string(event));
    return handlers != window->second.end() && !handlers->second.empty();
}

// Returns copies of the labels, in sorted order; listeners may change once the lock is released,
// so the list is a snapshot.
std::vector<std::string> EventRoutes::targets(std::string_view only_label, std::string_view event) const {
    std::lock_guard guard(mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, events] : listeners_) {
        if (!only_label.empty() && label != only_label) continue;
        auto handlers = events.find(std::string(event));
        if (handlers != events.end() && !handlers->second.empty()) labels.push_back(label);
    }
    return labels;
}

void EventRoutes::forget_window(std::string_view label) {
    std::lock_guard guard(mutex_);
    auto window = listeners_.find(label);
    if (window != listeners_.end()) listeners_.erase(window);
}

}  // namespace morvask::shell
