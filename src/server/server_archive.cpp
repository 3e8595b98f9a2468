/*
 * Unpacks a server ZIP and puts the result in place of the destination folder, then answers the
 * folder inside it that holds a runnable server. The work runs under the server install lock in a
 * fixed order: open the archive, check that the destination may be wiped, unpack into a staging
 * folder, stop a server running there, swap, search for the build. Errors up to and including the
 * unpacking therefore return before the running server or the old content is touched. The path
 * helpers compare folders component by component, which relies on both sides having been
 * normalised first.
 */
#include "server/server_archive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/log.h"
#include "base/os_error.h"
#include "platform/staged_folder.h"
#include "platform/zip_reader.h"
#include "server/runtime_progress.h"
#include "server/server_config.h"
#include "server/server_install.h"
#include "server/zone_process.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

const char* bool_text(bool value) { return value ? "true" : "false"; }

// Follows links, so a dangling one counts as missing. An error such as a denied lookup also
// answers false instead of throwing.
bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Compares whole components: /srv/game is above /srv/game/build but not above /srv/game2, which a
// plain text prefix test would accept. A trailing slash adds an empty last component, so callers
// pass normalised paths.
bool is_same_or_above(const fs::path& folder, const fs::path& other) {
    auto f = folder.begin();
    auto o = other.begin();
    for (; f != folder.end(); ++f, ++o) {
        if (o == other.end() || *f != *o) return false;
    }
    return true;
}

// weakly_canonical resolves links in the part that exists and accepts a missing tail; if it fails,
// the path is only cleaned up as text. Trailing slashes go because they would disturb the
// comparison by components.
fs::path normal_absolute(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(path, ec);
    if (ec) absolute = fs::absolute(path, ec).lexically_normal();
    std::string text = absolute.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The command's text for a failed unpacking; a target inside `staging` is named by its
// place in `destination`.
Result<std::string> extract_error(const platform::ZipFailure& failure, const fs::path& staging, const fs::path& destination) {
    switch (failure.stage) {
        case platform::ZipStage::Open: return make_error("Failed to open zip: " + failure.message);
        case platform::ZipStage::Read:
        case platform::ZipStage::Limit: return make_error("Failed to read zip: " + failure.message);
        case platform::ZipStage::Entry: return make_error("Failed to read zip entry: " + failure.message);
        case platform::ZipStage::Create: {
            // With staging /srv/game.staging-1 and destination /srv/game, a failure at
            // /srv/game.staging-1/data/a is reported as /srv/game/data/a, a place the user knows.
            fs::path named = staging.empty() ? failure.path : destination / failure.path.lexically_relative(staging);
            return make_error("Failed to create file " + named.string() + ": " + failure.message);
        }
        case platform::ZipStage::Data:
        case platform::ZipStage::Write: break;
    }
    return make_error("Failed to extract file: " + failure.message);
}

// Shares the payload builder of the runtime download, so both events carry the same keys.
void emit_extract(const ServerHost& host, std::string phase, uint64_t current, uint64_t total, double percentage) {
    host.emit_event(kExtractProgressEvent, download_progress_payload({std::move(phase), current, total, percentage}));
}

}  // namespace

std::string quoted_path(const fs::path& path) {
    std::string out = "\"";
    for (unsigned char c : path.string()) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buffer[16];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

bool is_runnable_server_dir(const fs::path& folder) {
    bool exe = exists_at(folder / "ZezeRedeze.exe");
    bool dll = exists_at(folder / "ZezeRedeze.dll");
    log_line("[IsValid] ", quoted_path(folder) + " -> ZezeRedeze.exe:" + bool_text(exe) + ", ZezeRedeze.dll:" + bool_text(dll));
    return exe || dll;
}

// The first match wins: the base, its "build", then for each subfolder the folder itself and its
// "build". Subfolders come in directory order, which is unspecified, so with several builds below
// the base the choice is not fixed. Without a match the base is answered, so a returned path is no
// proof of a runnable server.
fs::path find_server_build_dir(const fs::path& base) {
    log_line("[FindBuild] ", "Searching in base_dir: " + quoted_path(base));
    if (is_runnable_server_dir(base)) {
        log_line("[FindBuild] ", "base_dir is valid, returning: " + quoted_path(base));
        return base;
    }
    fs::path build = base / "build";
    log_line("[FindBuild] ", "Checking build_dir: " + quoted_path(build) + ", exists: " + bool_text(exists_at(build)));
    if (is_runnable_server_dir(build)) {
        log_line("[FindBuild] ", "build_dir is valid, returning: " + quoted_path(build));
        return build;
    }
    std::error_code ec;
    // The error code forms keep a missing or unreadable base from throwing; the search then ends
    // in the fallback.
    fs::directory_iterator it(base, ec);
    if (!ec) {
        for (fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            std::error_code type_error;
            if (!fs::is_directory(it->path(), type_error)) continue;
            fs::path sub = it->path();
            log_line("[FindBuild] ", "Checking subfolder: " + quoted_path(sub));
            if (is_runnable_server_dir(sub)) {
                log_line("[FindBuild] ", "subfolder is valid, returning: " + quoted_path(sub));
                return sub;
            }
            fs::path nested = sub / "build";
            log_line("[FindBuild] ", "Checking nested_build: " + quoted_path(nested) + ", exists: " + bool_text(exists_at(nested)));
            if (is_runnable_server_dir(nested)) {
                log_line("[FindBuild] ", "nested_build is valid, returning: " + quoted_path(nested));
                return nested;
            }
        }
    }
    log_line("[FindBuild] ", "No valid dir found, falling back to base_dir: " + quoted_path(base));
    return base;
}

Result<void> check_wipe_target(const fs::path& folder, const ServerHost& host) {
    std::error_code ec;
    // Looked at before the path is normalised, because normalising resolves the link and would
    // hide it.
    fs::file_status link = fs::symlink_status(folder, ec);
    if (!ec && link.type() == fs::file_type::symlink) return make_error("refusing to remove a link: " + folder.string());
    fs::path target = normal_absolute(folder);
    std::vector<fs::path> protected_folders{"/"};
    // A relative HOME is left out, since it would be resolved against the current folder and
    // protect the wrong place.
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') protected_folders.push_back(normal_absolute(home));
    if (Result<fs::path> data = host.data_dir()) protected_folders.push_back(normal_absolute(*data));
    for (const fs::path& kept : protected_folders) {
        // Only the protected folder itself or one that contains it is refused. With HOME at
        // /home/user, both /home and /home/user are refused, while /home/user/server passes.
        if (is_same_or_above(target, kept)) return make_error("refusing to remove " + target.string());
    }
    return {};
}

void stop_server_running_in(const fs::path& folder) {
    Result<std::optional<uint32_t>> pid = get_server_pid();
    if (!pid || !*pid) return;
    std::error_code ec;
    fs::path cwd = fs::read_symlink("/proc/" + std::to_string(**pid) + "/cwd", ec);
    // On Linux the cwd entry links to the working folder of the process. If it cannot be read, the
    // server is stopped as well, because it might be running in this folder.
    if (ec || is_same_or_above(normal_absolute(folder), normal_absolute(cwd))) stop_zone_server();
}

Result<std::string> extract_server_zip(const ServerHost& host, const std::string& zip_path,
                                       const std::optional<std::string>& dest_path) {
    if (!exists_at(zip_path)) return make_error("ZIP file not found");
    fs::path destination;
    if (dest_path) {
        destination = *dest_path;
    } else {
        Result<fs::path> folder = default_server_dir(host);
        if (!folder) return make_error(folder.error());
        destination = *folder;
    }
    std::unique_lock guard(server_install_mutex());
    emit_extract(host, "Starting extraction...", 0, 0, 0.0);

    // Nothing of the destination changes until the archive is known to be one, and its
    // content replaces the destination only once all of it is unpacked beside it.
    std::optional<platform::ZipFailure> unreadable;
    // Opened here only as a test. No staging folder exists yet, so the error text is built without
    // one.
    if (!platform::ZipReader::open(zip_path, {}, unreadable)) return extract_error(*unreadable, {}, {});
    if (exists_at(destination)) {
        if (Result<void> allowed = check_wipe_target(destination, host); !allowed)
            return make_error("Failed to clean destination dir: " + allowed.error());
    }
    // "/srv/game/" has an empty file name, so its parent_path, "/srv/game", is the real target. A
    // bare "game" has no parent and is staged in the current folder.
    fs::path target = destination.has_filename() ? destination : destination.parent_path();
    fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string staging_prefix = target.filename().string() + ".staging-";
    // Must come before the new staging folder is made, which carries the same prefix. The lock
    // held here keeps another extraction in this process from having its staging folder cleared
    // away.
    platform::remove_stale_staging(parent, staging_prefix);
    Result<fs::path> staging = platform::make_staging_folder(parent, staging_prefix);
    if (!staging) return make_error("Failed to create destination dir: " + staging.error());
    platform::StagingGuard staging_guard{*staging};

    platform::ZipExtractOptions options;
    options.on_entry = [&](size_t index, size_t count) {
        // Reports the first entry, every fiftieth after it and the last. Of 120 entries, the
        // indexes 0, 50, 100 and 119 appear as 1, 51, 101 and 120, the second at 42.5 percent and
        // the last at 100.
        if (index % 50 != 0 && index + 1 != count) return;
        emit_extract(host, "Extracting... (" + std::to_string(index + 1) + "/" + std::to_string(count) + ")", index + 1, count,
                     static_cast<double>(index + 1) / static_cast<double>(count) * 100.0);
    };
    platform::ZipExtractStats stats;
    if (std::optional<platform::ZipFailure> failure = platform::extract_zip(zip_path, *staging, options, &stats))
        return extract_error(*failure, *staging, target);

    // Done as late as possible: a damaged archive has already returned above and leaves the server
    // running. It still has to precede the swap, which replaces the folder the server works in.
    stop_server_running_in(target);
    if (Result<void> swapped = platform::swap_into_place(*staging, target); !swapped)
        return make_error("Failed to clean destination dir: " + swapped.error());
    uint64_t n = stats.entry_count;
    emit_extract(host, "Extraction complete!", n, n, 100.0);
    fs::path runnable = find_server_build_dir(destination);
    // The assets folder belongs beside the server program, so it is made in the folder found by
    // the search, which may be a "build" below the destination. That folder is also the answer.
    if (!exists_at(runnable / "assets")) {
        std::error_code ec;
        fs::create_directories(runnable / "assets", ec);
        if (ec) return make_error(with_os_error("Failed to create assets folder: ", ec));
    }
    return runnable.string();
}

}  // namespace morvask::server
