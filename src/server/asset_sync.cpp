/*
 * Brings a server's "assets" folder up to date with the game install by comparing sizes and
 * modification times, never contents. The sync and the stale check share two steps:
 * collect_asset_files builds pairs of source and target, then asset_needs_copy judges each pair,
 * so both follow one rule. Only the sync creates folders, copies and emits events. Nothing is
 * remembered between calls; the file system holds the state, including the source time stamped on
 * each copy.
 */
#include "server/asset_sync.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "base/log.h"
#include "base/os_error.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

// With 70 files, progress goes out after 32 and 64, and the event after the loop reports 70.
constexpr uint32_t kProgressEvery = 32;

// Only A to Z change, so the non-ASCII bytes of a UTF-8 name stay intact and the locale plays no
// part.
std::string lower_ascii(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The integer division drops what is finer than 100 ns: 1,250 ns and 1,299 ns both give 12 and
// count as the same time.
int64_t ticks_100ns(fs::file_time_type time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count() / 100;
}

// weakly_canonical also accepts a path whose last parts do not exist yet, as with "assets" before
// the first sync. If the destination cannot be resolved, the empty result turns off the comparison
// in walk.
fs::path canonical_or_empty(const fs::path& path) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(path, ec);
    return ec ? fs::path() : out;
}

// Shared by the whole recursion. Device and inode identify a folder whichever path or link leads
// to it.
struct WalkState {
    std::set<std::pair<dev_t, ino_t>> visited;
    fs::path dest_canonical;
};

Result<void> walk(const fs::path& base, const fs::path& folder, const fs::path& dest_root, AssetCopyList& list, WalkState& state) {
    struct stat info{};
    // stat follows links, so a link back to a parent folder finds its inode already in the set and
    // the recursion stops there.
    if (::stat(folder.c_str(), &info) == 0 && !state.visited.insert({info.st_dev, info.st_ino}).second) return {};
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return make_error("Failed to read directory " + folder.string() + ": " + with_os_error("", ec));
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path path = it->path();
        fs::path relative = path.lexically_relative(base);
        // A path outside `base` would climb out of `dest_root` through "..", so its full path
        // without the root is used instead: with base /game, /other/a.dat goes to
        // dest_root/other/a.dat, while /game/maps/a.dat goes to dest_root/maps/a.dat.
        fs::path target = relative.empty() || *relative.begin() == ".." ? dest_root / path.relative_path() : dest_root / relative;
        std::error_code type_error;
        if (fs::is_directory(path, type_error)) {
            // When the server folder lies inside the install, its copies would otherwise be
            // collected as sources and nest deeper with each sync.
            if (!state.dest_canonical.empty() && canonical_or_empty(path) == state.dest_canonical) continue;
            if (Result<void> inner = walk(base, path, dest_root, list, state); !inner) return inner;
        } else if (fs::is_regular_file(path, type_error)) {
            // The type tests follow links, so a link to a file is listed like a file; sockets,
            // pipes and dangling links are left out.
            list.emplace_back(path, target);
        }
    }
    return {};
}

bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::status(path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

Result<void> collect_asset_files(const fs::path& base, const fs::path& walk_root, const fs::path& dest_root, AssetCopyList& list) {
    WalkState state;
    state.dest_canonical = canonical_or_empty(dest_root);
    return walk(base, walk_root, dest_root, list, state);
}

// A missing destination ends at its file_size error and so needs a copy. With equal sizes, a
// destination of the same age or newer is left alone.
bool asset_needs_copy(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    auto source_size = fs::file_size(source, ec);
    if (ec) return true;
    auto source_time = fs::last_write_time(source, ec);
    if (ec) return true;
    auto dest_size = fs::file_size(destination, ec);
    if (ec) return true;
    auto dest_time = fs::last_write_time(destination, ec);
    if (ec) return true;
    return source_size != dest_size || ticks_100ns(source_time) > ticks_100ns(dest_time);
}

Result<uint32_t> sync_morvask_assets(const ServerHost& host, const std::string& morvask_path, const std::string& server_path) {
    if (!exists_at(morvask_path)) return make_error("Morvask install path not found");
    const fs::path dest_root = fs::path(server_path) / "assets";
    std::error_code ec;
    if (!exists_at(dest_root)) {
        fs::create_directories(dest_root, ec);
        if (ec) return make_error(with_os_error("Failed to create assets directory: ", ec));
    }
    AssetCopyList list;
    if (Result<void> collected = collect_asset_files(morvask_path, morvask_path, dest_root, list); !collected)
        return make_error(collected.error());
    const uint32_t total = static_cast<uint32_t>(list.size());
    host.emit_event("asset-sync-start", Json(total));
    uint32_t processed = 0, copied = 0, in_sync = 0, failed = 0;
    std::string first_failure;
    for (const auto& [source, destination] : list) {
        if (asset_needs_copy(source, destination)) {
            std::error_code copy_error;
            if (!exists_at(destination.parent_path())) fs::create_directories(destination.parent_path(), copy_error);
            // An error from creating the folder is dropped; if the folder is still missing,
            // copy_file fails and reports its own error.
            copy_error.clear();
            fs::copy_file(source, destination, fs::copy_options::overwrite_existing, copy_error);
            if (!copy_error) {
                // The copy takes the source's time, not the time of copying. Otherwise a source
                // dated 10:00 and copied at 12:00 could be replaced by a same-sized file dated
                // 11:00 and still pass as in sync.
                auto time = fs::last_write_time(source, copy_error);
                if (!copy_error) fs::last_write_time(destination, time, copy_error);
            }
            if (copy_error) {
                ++failed;
                std::string line = "Failed to copy " + source.string() + ": " + with_os_error("", copy_error);
                log_plain(line);
                if (first_failure.empty()) first_failure = line;
            } else {
                ++copied;
            }
        } else {
            ++in_sync;
        }
        ++processed;
        if (processed % kProgressEvery == 0) host.emit_event("asset-sync-progress", Json::array({processed, total}));
    }
    host.emit_event("asset-sync-progress", Json::array({processed, total}));
    log_line("[AssetSync] ", std::to_string(copied) + " copied, " + std::to_string(in_sync) + " already in sync, " +
                                 std::to_string(failed) + " failed (" + std::to_string(total) + " total)");
    // Sent even when files failed; the error is returned after it.
    host.emit_event("asset-sync-complete", Json(copied));
    if (failed > 0)
        return make_error(std::to_string(failed) + " of " + std::to_string(total) + " asset files could not be copied; " + first_failure);
    return copied;
}

Result<std::pair<uint32_t, uint32_t>> check_assets_stale(const std::string& morvask_path, const std::string& server_path) {
    // Turns exceptions, such as those from path and string allocations, into an error result.
    try {
        if (!exists_at(morvask_path)) return make_error("Morvask install path not found");
        AssetCopyList list;
        const fs::path dest_root = fs::path(server_path) / "assets";
        if (Result<void> collected = collect_asset_files(morvask_path, morvask_path, dest_root, list); !collected)
            return make_error(collected.error());
        uint32_t stale = 0;
        for (const auto& [source, destination] : list) stale += asset_needs_copy(source, destination) ? 1 : 0;
        return std::pair<uint32_t, uint32_t>{stale, static_cast<uint32_t>(list.size())};
    } catch (const std::exception& e) {
        return make_error(std::string("stale check task failed: ") + e.what());
    }
}

Result<std::vector<std::string>> list_asset_files(const std::string& server_path, const std::string& extension) {
    const fs::path folder = fs::path(server_path) / "assets";
    if (!exists_at(folder)) return make_error("Assets folder not found");
    const std::string wanted = lower_ascii(extension);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return make_error(with_os_error("Failed to read assets directory: ", ec));
    std::vector<std::string> names;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code type_error;
        if (!fs::is_regular_file(it->path(), type_error)) continue;
        std::string name = it->path().filename().string();
        size_t dot = name.rfind('.');
        // Skips names without a dot and names whose only dot comes first, such as ".cfg".
        // `extension` is compared with the text after the last dot, so it must be given without
        // one: "gz" matches "a.tar.GZ".
        if (dot == std::string::npos || dot == 0) continue;
        if (lower_ascii(name.substr(dot + 1)) == wanted) names.push_back(name);
    }
    // Directory order is unspecified, so sorting makes the answer repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace morvask::server
