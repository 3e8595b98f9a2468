/*
 * Refreshes a server's scripts and the Global folder beside it from the master branch archive of
 * the server repository. The archive is streamed into a temporary file by two handlers, then
 * unpacked through a mapping that picks a destination from an entry's path, and finally two game
 * type folders are deleted again. The handlers and the code after the transfer share the
 * descriptor, the path and the error text, so these are read only once http_stream has returned.
 * The server install lock is held from before the download until the return.
 */
#include "server/script_sync.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/log.h"
#include "base/os_error.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/temp_dir.h"
#include "platform/zip_reader.h"
#include "server/releases.h"
#include "server/server_install.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

// Bounds the compressed archive as it is received, not the size of its unpacked content.
constexpr uint64_t kMaxArchiveBytes = 2ull * 1024 * 1024 * 1024;

// A total of 0 means that the amount is not known yet; only the last step of a sync passes a real
// total.
void emit(const ServerHost& host, uint64_t current, const std::string& phase, uint64_t total) {
    Json payload = Json::object();
    payload["current"] = current;
    payload["phase"] = phase;
    payload["total"] = total;
    host.emit_event(kScriptSyncEvent, payload);
}

void log(const std::string& message) { log_line("[GitHubSync] ", message); }

// A trailing slash would make parent_path answer the folder itself: "/srv/game/" gives
// "/srv/game", while the trimmed text gives "/srv". A lone "/" is kept.
std::string trimmed_path(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

Result<uint32_t> sync_github_folders(const ServerHost& host, const std::string& server_path) {
    log("Starting sync for server_path: " + server_path);
    const fs::path server_dir = trimmed_path(server_path);
    const fs::path parent = server_dir.parent_path();
    // Global is written into the parent, so there has to be one: an empty path, "/" and a bare
    // name such as "game" are refused here, before the network or the disk is touched.
    if (server_path.empty() || !server_dir.has_relative_path() || parent.empty()) return make_error("Cannot get parent directory");

    emit(host, 0, "Downloading repository archive...", 0);
    Result<std::string> base = platform::endpoint_url(platform::Endpoint::CodeArchive);
    if (!base) return make_error("Failed to create HTTP client: " + base.error());
    const std::string url = *base + "/" + kServerRepository + "/archive/refs/heads/master.zip";
    log("Downloading: " + url);
    Result<std::string> temp_root = platform::private_temp_dir();
    if (!temp_root) return make_error("Failed to save temp zip: " + temp_root.error());

    // The same lock guards the unpacking of a server archive, so scripts are not written into a
    // folder that is being replaced at that moment.
    std::unique_lock guard(server_install_mutex());
    platform::HttpRequest request;
    request.url = url;
    request.allow_loopback_http = true;
    fs::path zip_path;
    int fd = -1;
    uint64_t received = 0;
    // Holds the exact message when a handler stops the transfer or closing the file fails. It is
    // checked before `failure`, which would give the same stop a more general text.
    std::optional<std::string> final_error;
    platform::HttpStreamHandlers handlers;
    handlers.on_head = [&](const platform::HttpResponseHead& head) -> Result<void> {
        if (!head.is_success()) {
            final_error = "Failed to download repo: " + platform::http_status_text(head.status);
            return make_error(*final_error);
        }
        emit(host, 0, "Extracting archive...", 0);
        std::string pattern = *temp_root + "/morvask_server_repo-XXXXXX.zip";
        // The 4 is the length of the ".zip" suffix after the X characters. mkstemps writes the
        // chosen name into `pattern`, so zip_path is set only after it succeeds.
        fd = ::mkstemps(pattern.data(), 4);
        if (fd < 0) {
            final_error = with_os_error("Failed to save temp zip: ", errno);
            return make_error(*final_error);
        }
        zip_path = pattern;
        return {};
    };
    handlers.on_chunk = [&](std::string_view chunk) -> Result<void> {
        // Counted before writing, so the chunk that crosses the limit does not reach the disk.
        received += chunk.size();
        if (received > kMaxArchiveBytes) {
            final_error = "Failed to read zip: the archive is larger than " + std::to_string(kMaxArchiveBytes) + " bytes";
            return make_error(*final_error);
        }
        // `done` moves only by what write accepted; after a short write or an interruption the
        // loop goes on from the same place in the chunk.
        for (size_t done = 0; done < chunk.size();) {
            ssize_t written = ::write(fd, chunk.data() + done, chunk.size() - done);
            if (written < 0) {
                if (errno == EINTR) continue;
                final_error = with_os_error("Failed to save temp zip: ", errno);
                return make_error(*final_error);
            }
            done += static_cast<size_t>(written);
        }
        return {};
    };
    std::optional<platform::HttpFailure> failure = platform::http_stream(request, handlers);
    // Closing may reveal a delayed write error, but it is recorded only when nothing failed
    // earlier, so the first cause is the one reported.
    if (fd >= 0 && ::close(fd) != 0 && !failure && !final_error) final_error = with_os_error("Failed to save temp zip: ", errno);
    // Deletes the temporary archive on whichever return follows. It copies zip_path, so it has to
    // be declared after the transfer has set it; an empty path means no file was created.
    struct Remover {
        fs::path path;
        ~Remover() {
            std::error_code ec;
            if (!path.empty()) fs::remove(path, ec);
        }
    } remover{zip_path};
    if (final_error) return make_error(*final_error);
    if (failure) {
        if (failure->stage == platform::HttpStage::Setup) return make_error("Failed to create HTTP client: " + failure->message);
        if (failure->stage == platform::HttpStage::Transport) return make_error("Failed to download repo: " + failure->message);
        return make_error("Failed to read zip: " + failure->message);
    }

    uint32_t extracted = 0;
    platform::ZipExtractOptions options;
    // The archive wraps its content in one top folder, which is dropped: "repo-master/scripts/a/b"
    // goes to scripts/a/b in the server folder, "repo-master/Global/c" to Global/c in its parent.
    // "repo-master/docs/d" gets no target.
    options.target_for = [&](const fs::path& relative, const platform::ZipEntry&) -> std::optional<fs::path> {
        auto part = relative.begin();
        if (part == relative.end() || ++part == relative.end()) return std::nullopt;
        fs::path target;
        if (*part == "scripts") target = server_dir / "scripts";
        else if (*part == "Global") target = parent / "Global";
        else return std::nullopt;
        // Steps past "scripts" or "Global" first, since the target already ends in that name.
        for (++part; part != relative.end(); ++part) target /= *part;
        return target;
    };
    options.on_file_written = [&](const fs::path&) {
        ++extracted;
        if (extracted % 10 == 0) emit(host, extracted, "Extracted " + std::to_string(extracted) + " files...", 0);
    };
    if (std::optional<platform::ZipFailure> bad = platform::extract_zip(zip_path, server_dir, options)) {
        switch (bad->stage) {
            case platform::ZipStage::Open: return make_error("Failed to open zip: " + bad->message);
            case platform::ZipStage::Entry: return make_error("Failed to read zip entry: " + bad->message);
            case platform::ZipStage::Data: return make_error("Failed to extract file: " + bad->message);
            case platform::ZipStage::Create:
            case platform::ZipStage::Write: return make_error("Failed to write file: " + bad->message);
            default: return make_error("Failed to read zip: " + bad->message);
        }
    }
    std::error_code ec;
    // Frees the space before the cleanup below; the guard's later attempt finds no file, which is
    // not an error.
    fs::remove(zip_path, ec);
    for (const char* name : {"Multi", "USL"}) {
        fs::path folder = server_dir / "scripts" / "GameTypes" / name;
        // symlink_status does not follow links, so a dangling link still counts as present.
        // remove_all then deletes the link itself and not what it points to.
        if (fs::symlink_status(folder, ec).type() == fs::file_type::not_found) continue;
        log(std::string("Removing scripts/GameTypes/") + name + " (has compile errors)");
        fs::remove_all(folder, ec);
    }
    emit(host, extracted, "Complete!", extracted);
    log("Sync complete! Extracted " + std::to_string(extracted) + " files");
    // Files unpacked into the two deleted game type folders are included in this number.
    return extracted;
}

}  // namespace morvask::server
