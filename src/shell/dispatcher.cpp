/*
 * Maps command names to shared entries and carries one request from lookup to answer.
 * invoke_handler finds the entry, moves the request into a CallContext, then calls run_entry at
 * once for a sync command or in a spawned task for an async one. Both paths meet in run_entry,
 * which turns exceptions into a rejection.
 */
#include "shell/dispatcher.h"

#include <new>
#include <stdexcept>

namespace morvask::shell {

void CommandTable::add(CommandEntry entry) {
    // The name is copied first because the entry itself is moved into the shared pointer below.
    std::string name = entry.name;
    if (entries_.count(name)) throw std::logic_error("command registered twice: " + name);
    entries_.emplace(std::move(name), std::make_shared<const CommandEntry>(std::move(entry)));
}

void CommandTable::alias(const std::string& alias, const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) throw std::logic_error("alias of unknown command: " + name);
    // Both names share one entry, so the target has to be added before its alias.
    entries_.emplace(alias, it->second);
}

const CommandEntry* CommandTable::find(std::string_view name) const {
    auto it = entries_.find(std::string(name));
    return it == entries_.end() ? nullptr : it->second.get();
}

namespace {

// Decodes, runs and answers; a library exception (running out of memory included) becomes
// the call's error text instead of leaving the thread.
void run_entry(const CommandEntry& entry, CallContext& ctx, Responder& responder) {
    try {
        entry.run(ctx, responder);
    } catch (const std::bad_alloc&) {
        // This handler stands before std::exception, its base class, which would otherwise catch
        // it. If the command had already answered, the Responder drops this rejection.
        responder.reject("not enough memory for this request");
    } catch (const std::exception& e) {
        responder.reject(e.what());
    } catch (...) {
        responder.reject("command failed");
    }
}

}  // namespace

bool invoke_handler(const CommandTable& table, Request& request) {
    const CommandEntry* entry = table.find(request.name);
    if (!entry) return false;
    auto ctx = std::make_shared<CallContext>(std::move(request.name), std::move(request.body),
                                             std::move(request.window));
    std::shared_ptr<Responder> responder = std::move(request.responder);
    if (entry->mode == CommandMode::sync) {
        run_entry(*entry, *ctx, *responder);
        return true;
    }
    // The task owns the request from here; decoding happens when it first runs.
    AppHandle app = ctx->window.app;
    // The task holds `entry` as a plain pointer owned by the table, so the table must outlive
    // spawned tasks.
    app.runtime().spawn([entry, ctx, responder] { run_entry(*entry, *ctx, *responder); });
    return true;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace morvask::shell
