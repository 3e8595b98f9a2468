/*
 * Installs two kinds of asset pack from zip archives into the "assets" folder, from a download or,
 * for the standard pack, also from a local file. An install unpacks into a staging folder beside
 * the assets folder and swaps the result in after extraction has succeeded, so a failed extraction
 * leaves the installed files as they were. install_mutex is held around an install, and for
 * downloads from before the transfer starts. Progress goes out through the context's emit
 * callback, and marker files in the assets folder later give the status checks their version text.
 */
#include "install/asset_packs.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <mutex>

#include "base/file_io.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "platform/detached_process.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/staged_folder.h"
#include "platform/temp_dir.h"
#include "platform/zip_reader.h"

namespace morvask::install {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
constexpr const char* kStagingPrefix = "assets.staging-";

// One install at a time: two would swap the same folders.
std::mutex install_mutex;

std::string os_text(const std::error_code& error) { return with_os_error("", error); }

// Ignores whether the event arrived, so a listener that goes away during an install does not stop
// it.
void emit_quietly(const AssetPackContext& context, AssetDownloadProgress progress) {
    if (context.emit) (void)context.emit(progress);
}

bool emit_checked(const AssetPackContext& context, AssetDownloadProgress progress) {
    return !context.emit || context.emit(progress);
}

// The total is 0 when the server sent no length; 0.0 is returned then instead of dividing by zero.
// Otherwise 1 of 4 gives 25.0.
double percent(uint64_t part, uint64_t whole) {
    return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole) * 100.0;
}

// symlink_status does not follow links, so a dangling link counts as existing. An error other than
// absence, such as a parent folder that may not be searched, gives false through ec.
bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string path_text(const fs::path& path) { return path.string(); }

// Trims Unicode white space at both ends of UTF-8 text.
std::string trim_unicode(std::string_view text) {
    auto is_space_at = [&](size_t pos, size_t& length) {
        static const char* spaces[] = {" ", "\t", "\n", "\v", "\f", "\r", "\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80",
                                       "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84",
                                       "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89",
                                       "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
                                       "\xe3\x80\x80"};
        for (const char* s : spaces) {
            std::string_view space(s);
            if (text.substr(pos, space.size()) == space) {
                length = space.size();
                return true;
            }
        }
        return false;
    };
    size_t start = 0, length = 0;
    while (start < text.size() && is_space_at(start, length)) start += length;
    size_t end = text.size();
    for (;;) {
        bool trimmed = false;
        // Tries one to three bytes back, the lengths of the listed characters. Requiring length ==
        // back makes a match finish exactly at end: for "a" followed by the bytes C2 A0, back = 1
        // finds nothing and back = 2 matches. The bound end - start keeps the scan from passing
        // start, so text of only white space gives an empty string.
        for (size_t back = 1; back <= 3 && back <= end - start; ++back) {
            if (is_space_at(end - back, length) && length == back) {
                end -= back;
                trimmed = true;
                break;
            }
        }
        if (!trimmed) break;
    }
    return std::string(text.substr(start, end - start));
}

// The marker's trimmed text, or "unknown" when it cannot be read as UTF-8 text.
std::string read_marker(const fs::path& path) {
    Result<Bytes> bytes = read_whole_file(path.string());
    if (!bytes) return "unknown";
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (!is_valid_utf8(text)) return "unknown";
    return trim_unicode(text);
}

Result<void> write_marker(const fs::path& path, std::string_view text) {
    Result<void> written =
        write_file_atomically(path.string(), ByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!written) return make_error("Failed to write version file: " + written.error());
    return {};
}

Result<fs::path> make_staging_folder(const fs::path& parent) {
    Result<fs::path> folder = platform::make_staging_folder(parent, kStagingPrefix);
    if (!folder) return make_error("Failed to create assets dir: " + folder.error());
    return folder;
}

// Standard pack: the whole assets folder is replaced (an installed HD pack goes with it).
Result<std::string> install_standard_pack(const AssetPackContext& context, const fs::path& dir, const fs::path& zip) {
    // Both callers hold install_mutex, so no folder cleared here belongs to another install in
    // this process.
    platform::remove_stale_staging(dir.parent_path(), kStagingPrefix);
    Result<fs::path> staging = make_staging_folder(dir.parent_path());
    if (!staging) return make_error(staging.error());
    platform::StagingGuard guard{*staging};
    if (Result<void> extracted = extract_asset_zip(context, zip, *staging); !extracted)
        return make_error(extracted.error());
    // The marker goes into the staging folder before the swap, so it appears together with the
    // files it describes; check_assets_installed takes its absence as not installed.
    if (Result<void> marker = write_marker(*staging / kStandardMarker, kStandardMarkerText); !marker)
        return make_error(marker.error());
    if (Result<void> swapped = platform::swap_into_place(*staging, dir); !swapped)
        return make_error("Failed to clean assets dir: " + swapped.error());
    emit_quietly(context, {"Complete!", 100, 100, 100.0});
    return path_text(dir);
}

// HD pack: its archive holds "hd/..."; each top-level item of it replaces the same item of
// the assets folder, the rest of the standard pack stays.
Result<std::string> install_hd_pack(const AssetPackContext& context, const fs::path& dir, const fs::path& zip) {
    platform::remove_stale_staging(dir.parent_path(), kStagingPrefix);
    std::error_code ec;
    // The HD pack can arrive before any standard pack, so the assets folder may not exist yet.
    fs::create_directories(dir, ec);
    if (ec) return make_error("Failed to create assets dir: " + os_text(ec));
    Result<fs::path> staging = make_staging_folder(dir.parent_path());
    if (!staging) return make_error(staging.error());
    platform::StagingGuard guard{*staging};
    if (Result<void> extracted = extract_asset_zip(context, zip, *staging); !extracted)
        return make_error(extracted.error());
    // The paths are collected first because the swaps below change the folder being listed.
    std::vector<fs::path> items;
    for (fs::directory_iterator it(*staging, ec), end; !ec && it != end; it.increment(ec)) items.push_back(it->path());
    if (ec) return make_error("Failed to clean hd assets dir: " + os_text(ec));
    for (const fs::path& item : items) {
        // Only the first path level is matched: an archive holding "hd/..." yields the single item
        // hd, so the old hd folder is replaced as a whole rather than merged file by file.
        fs::path target = dir / item.filename();
        if (Result<void> swapped = platform::swap_into_place(item, target); !swapped)
            return make_error("Failed to clean hd assets dir: " + swapped.error());
    }
    // This marker lies in the assets folder itself, not in hd, and check_hd_assets_installed reads
    // it there. It is written after the swaps, so it does not announce a pack whose files are not
    // yet in place.
    if (Result<void> marker = write_marker(dir / kHdMarker, kHdMarkerText); !marker) return make_error(marker.error());
    emit_quietly(context, {"Complete!", 100, 100, 100.0});
    return path_text(dir / "hd");
}

Result<std::string> download_and_install(const AssetPackContext& context, const std::string& url, const std::string& stem,
                                         bool hd) {
    Result<fs::path> dir = assets_dir(context);
    if (!dir) return make_error(dir.error());
    // The lock covers the download as well as the install. std::mutex is not recursive, so nothing
    // called from here may lock it again.
    std::lock_guard guard(install_mutex);
    if (!emit_checked(context, {"Preparing download...", 0, 0, 0.0}))
        return make_error("Failed to emit event: the event could not be delivered");
    Result<fs::path> zip = download_to_temp_file(context, url, stem);
    if (!zip) return make_error(zip.error());
    Result<std::string> installed = hd ? install_hd_pack(context, *dir, *zip) : install_standard_pack(context, *dir, *zip);
    std::error_code ec;
    // The temporary archive is removed whether or not the install worked, and a failed removal
    // does not change the result.
    fs::remove(*zip, ec);
    return installed;
}

}  // namespace

Json encode_progress(const AssetDownloadProgress& progress) {
    Json out = Json::object();
    out["phase"] = progress.phase;
    out["current"] = progress.current;
    out["total"] = progress.total;
    // JSON has no NaN or infinity, so a non-finite value is sent as null.
    out["percentage"] = std::isfinite(progress.percentage) ? Json(progress.percentage) : Json(nullptr);
    return out;
}

// Only builds the path and creates nothing. An unset callback becomes an error before it would be
// called.
Result<fs::path> assets_dir(const AssetPackContext& context) {
    if (!context.app_data_dir) return make_error("Failed to get app data dir: unknown path");
    Result<fs::path> data = context.app_data_dir();
    if (!data) return make_error("Failed to get app data dir: " + data.error());
    return *data / "assets";
}

// True when the latest chunk, already counted in received, reached or passed a multiple of step.
// With step 1048576, received 1050000 and chunk 4096, the remainder 1424 is below 4096, so the
// boundary lies inside this chunk. The end of a download of known length also counts, even between
// two steps. step must not be 0.
bool crosses_progress_step(uint64_t received, uint64_t chunk, uint64_t total, uint64_t step) {
    return (total != 0 && received == total) || received % step < chunk;
}

// Streams the URL into a new temporary file and returns its path; the caller must delete that
// file. on_head opens it, on_chunk appends to it, and once http_stream returns the descriptor is
// closed and, on failure, the partial file removed. A handler that stops the transfer leaves its
// message in final_error, which takes precedence over the text built from the failure's stage.
Result<fs::path> download_to_temp_file(const AssetPackContext& context, const std::string& url, const std::string& stem) {
    const AssetPackLimits& limits = context.limits;
    if (Result<void> allowed = platform::check_download_url(url); !allowed)
        return make_error("Download failed: " + allowed.error());
    Result<std::string> temp_root = platform::private_temp_dir();
    if (!temp_root) return make_error("Failed to create temp file: " + temp_root.error());

    platform::HttpRequest request;
    request.url = url;
    request.headers.push_back({"Accept", "application/octet-stream"});
    request.total_limit = limits.download_time_limit;
    request.stall_limit = limits.stall_limit;
    request.stall_min_bytes = limits.stall_min_bytes;
    request.clock = context.clock;

    fs::path file_path;
    int fd = -1;
    uint64_t total = 0, received = 0;
    std::optional<std::string> final_error;  // a handler's complete message

    platform::HttpStreamHandlers handlers;
    handlers.on_head = [&](const platform::HttpResponseHead& head) -> Result<void> {
        if (!head.is_success()) {
            final_error = "Download failed with status: " + platform::http_status_text(head.status);
            return make_error(*final_error);
        }
        // Zero stands for an unknown length, so on_chunk has to check the limit again against the
        // bytes actually received.
        total = head.content_length.value_or(0);
        if (total > limits.max_download_bytes) {
            final_error = "Download error: the download is larger than " + std::to_string(limits.max_download_bytes) + " bytes";
            return make_error(*final_error);
        }
        if (!emit_checked(context, {"Downloading assets...", 0, total, 0.0})) {
            final_error = "Failed to emit event: the event could not be delivered";
            return make_error(*final_error);
        }
        std::string pattern = *temp_root + "/" + stem + "-XXXXXX.zip";
        // mkstemps rewrites the six X characters in place and needs the length of the suffix after
        // them, 4 for ".zip". The file is created after the status, size and event checks, so a
        // response refused by them leaves no file behind.
        fd = ::mkstemps(pattern.data(), 4);
        if (fd < 0) {
            final_error = with_os_error("Failed to create temp file: ", errno);
            return make_error(*final_error);
        }
        file_path = pattern;
        return {};
    };
    handlers.on_chunk = [&](std::string_view chunk) -> Result<void> {
        // Checked before writing, so the file does not grow past the limit; a download of exactly
        // the limit is accepted.
        if (received + chunk.size() > limits.max_download_bytes) {
            final_error = "Download error: the download is larger than " + std::to_string(limits.max_download_bytes) + " bytes";
            return make_error(*final_error);
        }
        const char* data = chunk.data();
        size_t left = chunk.size();
        while (left > 0) {
            ssize_t written = ::write(fd, data, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                final_error = with_os_error("Write error: ", errno);
                return make_error(*final_error);
            }
            data += written;
            left -= static_cast<size_t>(written);
        }
        received += chunk.size();
        if (crosses_progress_step(received, chunk.size(), total, kMiB))
            emit_quietly(context, {"Downloading assets...", received, total, percent(received, total)});
        return {};
    };

    std::optional<platform::HttpFailure> failure = platform::http_stream(request, handlers);
    // close can report a write error that was deferred, so its failure counts as a failed
    // download. fd is still -1 when on_head stopped before opening the file, and then there is
    // nothing to close.
    bool closed = fd < 0 || ::close(fd) == 0;
    if (!failure && !closed) {
        failure = platform::HttpFailure{platform::HttpStage::Handler, ""};
        final_error = with_os_error("Write error: ", errno);
    }
    if (failure) {
        std::error_code ec;
        if (!file_path.empty()) fs::remove(file_path, ec);
        if (final_error) return make_error(*final_error);
        switch (failure->stage) {
            case platform::HttpStage::Setup:
                return make_error("Failed to create HTTP client: " + failure->message);
            case platform::HttpStage::Transport:
                return make_error("Download failed: " + failure->message);
            default:
                return make_error("Download error: " + failure->message);
        }
    }
    return file_path;
}

Result<void> extract_asset_zip(const AssetPackContext& context, const fs::path& zip, const fs::path& destination) {
    const AssetPackLimits& limits = context.limits;
    emit_quietly(context, {"Extracting assets...", 0, 0, 0.0});
    platform::ZipExtractOptions options;
    options.limits.max_entries = limits.max_entries;
    options.limits.max_total_bytes = limits.max_unpacked_bytes;
    options.on_entry = [&](size_t index, size_t count) {
        // Reports every fiftieth entry and the last one. With 120 entries the indexes 0, 50, 100
        // and 119 pass, shown as 1, 51, 101 and 120.
        if (index % 50 != 0 && index + 1 != count) return;
        uint64_t done = index + 1;
        emit_quietly(context, {"Extracting... (" + std::to_string(done) + "/" + std::to_string(count) + ")", done, count,
                               percent(done, count)});
    };
    std::optional<platform::ZipFailure> failure = platform::extract_zip(zip, destination, options);
    if (!failure) return {};
    switch (failure->stage) {
        case platform::ZipStage::Open:
            return make_error("Failed to open zip: " + failure->message);
        case platform::ZipStage::Read:
        case platform::ZipStage::Limit:
            return make_error("Failed to read zip: " + failure->message);
        case platform::ZipStage::Entry:
            return make_error("Failed to read zip entry: " + failure->message);
        case platform::ZipStage::Create:
            return make_error("Failed to create file " + path_text(failure->path) + ": " + failure->message);
        case platform::ZipStage::Data:
        case platform::ZipStage::Write:
            return make_error("Failed to extract file: " + failure->message);
    }
    return make_error("Failed to extract file: " + failure->message);
}

Result<std::string> download_assets(const AssetPackContext& context, const std::string& url) {
    return download_and_install(context, url, "morvask_assets", false);
}

Result<std::string> download_hd_assets(const AssetPackContext& context, const std::string& url) {
    return download_and_install(context, url, "morvask_hd_assets", true);
}

// Treats the archive as a standard pack. The file belongs to the user, so unlike a downloaded one
// it is left in place.
Result<std::string> extract_local_zip(const AssetPackContext& context, const std::string& zip_path) {
    Result<fs::path> dir = assets_dir(context);
    if (!dir) return make_error(dir.error());
    if (!exists_at(zip_path)) return make_error("ZIP file not found");
    std::lock_guard guard(install_mutex);
    return install_standard_pack(context, *dir, zip_path);
}

// The marker alone is not enough: at least one of four folders, spelled with a space or an
// underscore, must exist too. Otherwise version stays unset.
Result<AssetInstallStatus> check_assets_installed(const AssetPackContext& context) {
    Result<fs::path> dir = assets_dir(context);
    if (!dir) return make_error(dir.error());
    AssetInstallStatus status{false, path_text(*dir), std::nullopt};
    if (!exists_at(*dir) || !exists_at(*dir / kStandardMarker)) return status;
    std::string version = read_marker(*dir / kStandardMarker);
    for (const char* folder : {"map textures", "map_textures", "map objects", "map_objects"}) {
        if (exists_at(*dir / folder)) {
            status.installed = true;
            status.version = version;
            break;
        }
    }
    return status;
}

Result<AssetInstallStatus> check_hd_assets_installed(const AssetPackContext& context) {
    Result<fs::path> dir = assets_dir(context);
    if (!dir) return make_error(dir.error());
    fs::path hd = *dir / "hd";
    AssetInstallStatus status{false, path_text(hd), std::nullopt};
    // The manifest decides whether the pack counts as installed; the marker only supplies the
    // version, so a missing marker still gives installed with "unknown".
    if (!exists_at(hd / "man" / "manifest.json")) return status;
    status.installed = true;
    status.version = read_marker(*dir / kHdMarker);
    return status;
}

// The folder is not created here, so a call before the first install returns an error.
Result<void> open_assets_folder(const AssetPackContext& context) {
    Result<fs::path> dir = assets_dir(context);
    if (!dir) return make_error(dir.error());
    if (!exists_at(*dir)) return make_error("Assets folder does not exist yet");
    Result<pid_t> started = platform::start_detached({"xdg-open", {path_text(*dir)}, std::nullopt});
    if (!started) return make_error("Failed to open folder: " + started.error());
    return {};
}

}  // namespace morvask::install
