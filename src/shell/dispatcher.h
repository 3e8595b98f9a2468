#pragma once
// The command table and invoke_handler: exact name match, then the command decodes,
// runs and answers, at once or as a task on the async runtime.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "shell/command.h"

namespace morvask::shell {

struct Request {
    std::string name;
    RequestBody body;
    WindowRef window;
    std::shared_ptr<Responder> responder;
};

class CommandTable {
public:
    void add(CommandEntry entry);
    // Makes `alias` lead to the same entry as `name`.
    void alias(const std::string& alias, const std::string& name);
    const CommandEntry* find(std::string_view name) const;
    size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string, std::shared_ptr<const CommandEntry>> entries_;
};

// Takes the request when its name is in the table (it is then answered, now or by a task)
// and returns true; returns false and leaves the request untouched otherwise.
bool invoke_handler(const CommandTable& table, Request& request);

// The shell's answer to a name that is not in the table.
std::string command_not_found_text(std::string_view name);

}  // namespace morvask::shell
