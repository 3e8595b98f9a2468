#pragma once
// Which window listens to which event. Events are delivered only to windows whose page
// registered a listener (through the event plugin), so a window the capability does not
// cover hears nothing. Safe to use from any thread.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace morvask::shell {

// Event names: letters, digits, "-", "/", ":" and "_", not empty.
Result<void> check_event_name(std::string_view event);

// The text delivered to a page for one event: {"event":<name>,"payload":<value>}.
std::string event_message(std::string_view event, const std::string& payload_json);

class EventRoutes {
public:
    void listen(const std::string& label, const std::string& event, long long handler);
    void unlisten(const std::string& label, const std::string& event, long long handler);
    bool listens(std::string_view label, std::string_view event) const;
    // The windows that listen to `event`: all of them, or only `only_label` when given.
    std::vector<std::string> targets(std::string_view only_label, std::string_view event) const;
    void forget_window(std::string_view label);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::set<long long>>, std::less<>> listeners_;  // label -> event -> ids
};

}  // namespace morvask::shell
