// The updater plugin: "check" finds a newer signed build, "download" fetches and verifies
// it (progress as "updater-download" events: Started, Progress, Finished), "install" puts it
// over this copy; "download_and_install" does both. The release found by a check is kept
// under the id it answers with.

#include <map>
#include <mutex>

#include "shell/plugins.h"
#include "shell/updater.h"

namespace morvask::shell {

namespace {

// All steps of a download share this one event name; the payload tells them apart, as in {"event":
// "Progress", "data": {"chunkLength": 4096}}.
constexpr const char* kDownloadEvent = "updater-download";

// One release found by a check. The archive stays empty until a download has succeeded, and
// install refuses the entry until then.
struct PendingUpdate {
    UpdateRelease release;
    std::optional<Bytes> archive;  // verified, once downloaded
};

// The mutex guards both the counter and the map. It is held just for short work on them, not
// during the check, the download or the installation, so a slow transfer does not block the other
// commands.
struct UpdaterState {
    std::mutex mutex;
    uint32_t next_rid = 1;
    std::map<uint32_t, PendingUpdate> pending;
};

// Returns a copy, so the caller can go on using the release after the lock is gone.
Result<UpdateRelease> release_of(UpdaterState& state, uint32_t rid) {
    std::lock_guard lock(state.mutex);
    auto it = state.pending.find(rid);
    if (it == state.pending.end()) return make_error("no update was found under id " + std::to_string(rid));
    return it->second.release;
}

// Reads the release under the lock, downloads without it, then takes the lock again to store the
// archive.
Result<void> download(ShellServices& services, UpdaterState& state, const WindowRef& window, uint32_t rid) {
    Result<UpdateRelease> release = release_of(state, rid);
    if (!release) return std::move(release).take_error();
    // Progress goes to the window that asked for the download. The result of emit is dropped on
    // purpose: a report that cannot be delivered does not stop the transfer.
    auto send = [&window](const char* event, Json data) {
        Json payload;
        payload["event"] = event;
        payload["data"] = std::move(data);
        (void)window.emit(kDownloadEvent, payload);
    };
    UpdateDownloadEvents events;
    events.started = [&](std::optional<uint64_t> length) {
        Json data;
        // The total may be unknown, and the page then gets null and has to show progress without a
        // percentage.
        data["contentLength"] = length ? Json(*length) : Json(nullptr);
        send("Started", std::move(data));
    };
    events.progress = [&](uint64_t chunk) {
        Json data;
        data["chunkLength"] = chunk;
        send("Progress", std::move(data));
    };
    events.finished = [&] { send("Finished", Json::object()); };
    Result<Bytes> archive = download_verified_update(*release, services.config.updater, events);
    // On failure the entry is left as it was, so the page can try the same id again.
    if (!archive) return std::move(archive).take_error();
    std::lock_guard lock(state.mutex);
    // The entry is still there, since release_of found it and no code here erases entries.
    // Downloading the same id again replaces the stored archive.
    state.pending[rid].archive = std::move(*archive);
    return {};
}

Result<void> install(UpdaterState& state, uint32_t rid) {
    // The archive is copied out in a block of its own so that the lock is released before the
    // installation starts.
    std::optional<Bytes> archive;
    {
        std::lock_guard lock(state.mutex);
        auto it = state.pending.find(rid);
        if (it == state.pending.end()) return make_error("no update was found under id " + std::to_string(rid));
        if (!it->second.archive) return make_error("the update has not been downloaded yet");
        archive = it->second.archive;
    }
    return install_verified_update(*archive, running_update_targets());
}

}  // namespace

Plugin updater_plugin() {
    Plugin plugin;
    plugin.name = "updater";
    plugin.add_commands = [](CommandTable& table) {
        // All four commands capture this shared pointer, so an id given out by check is known to
        // the others, and the state lives as long as any of the handlers.
        auto updates = std::make_shared<UpdaterState>();
        table.add(async_command(
            "plugin:updater|check",
            [updates](ShellServices& services) -> Result<Json> {
                Result<std::optional<UpdateRelease>> found = check_for_newer_release(services.config.updater, services.config.version);
                if (!found) return std::move(found).take_error();
                // Null tells the page that there is no newer release; no id is used up.
                if (!*found) return Json(nullptr);
                std::lock_guard lock(updates->mutex);
                uint32_t rid = updates->next_rid++;
                // The offer has to be encoded before the next line, which moves the release into
                // the map.
                Json offer = encode_update_offer(rid, **found, services.config.version);
                updates->pending[rid] = PendingUpdate{std::move(**found), std::nullopt};
                return offer;
            },
            state<ShellServices>()));
        table.add(async_command(
            "plugin:updater|download",
            [updates](ShellServices& services, const WindowRef& window, uint32_t rid) {
                return download(services, *updates, window, rid);
            },
            state<ShellServices>(), calling_window(), arg<uint32_t>("rid")));
        table.add(async_command(
            "plugin:updater|install", [updates](uint32_t rid) { return install(*updates, rid); }, arg<uint32_t>("rid")));
        table.add(async_command(
            "plugin:updater|download_and_install",
            [updates](ShellServices& services, const WindowRef& window, uint32_t rid) -> Result<void> {
                // A failed download ends the command here, so nothing is installed. On success,
                // install finds the archive under the same id.
                if (Result<void> fetched = download(services, *updates, window, rid); !fetched) return fetched;
                return install(*updates, rid);
            },
            state<ShellServices>(), calling_window(), arg<uint32_t>("rid")));
    };
    return plugin;
}

}  // namespace morvask::shell
