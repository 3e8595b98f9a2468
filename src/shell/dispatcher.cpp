#include "shell/dispatcher.h"

#include <stdexcept>

namespace morvask::shell {

void CommandTable::add(CommandEntry entry) {
    std::string name = entry.name;
    if (entries_.count(name)) throw std::logic_error("command registered twice: " + name);
    entries_.emplace(std::move(name), std::make_shared<const CommandEntry>(std::move(entry)));
}

void CommandTable::alias(const std::string& alias, const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) throw std::logic_error("alias of unknown command: " + name);
    entries_.emplace(alias, it->second);
}

const CommandEntry* CommandTable::find(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    return it == entries_.end() ? nullptr : it->second.get();
}

bool invoke_handler(const CommandTable& table, Request& request) {
    const CommandEntry* entry = table.find(request.name);
    if (!entry) return false;
    auto ctx = std::make_shared<CallContext>(std::move(request.name), std::move(request.body),
                                             std::move(request.window));
    std::shared_ptr<Responder> responder = std::move(request.responder);
    if (entry->mode == CommandMode::sync) {
        entry->run(*ctx, *responder);
        return true;
    }
    // The task owns the request from here; decoding happens when it first runs.
    AppHandle app = ctx->window.app;
    app.runtime().spawn([entry, ctx, responder] { entry->run(*ctx, *responder); });
    return true;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace morvask::shell
