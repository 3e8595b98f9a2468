#pragma once
// The game's graphics packs in the application data folder: the standard pack unpacked into
// "assets", the HD pack into "assets/hd", each with its version marker; downloads, local
// installs from a ZIP the user picked, the installed checks, and the folder for the file
// manager.
//
// An install unpacks into a fresh folder beside "assets" and swaps it in only after the
// extraction and the marker succeeded, so a failure (or a killed process) leaves the
// installed pack as it was. Installs run one at a time.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include "base/clock.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::install {

inline constexpr const char* kAssetProgressEvent = "asset-download-progress";
inline constexpr const char* kStandardMarker = ".asset-version";
inline constexpr const char* kStandardMarkerText = "assets-v1";
inline constexpr const char* kHdMarker = ".hd-asset-version";
inline constexpr const char* kHdMarkerText = "hd-assets-v1";

struct AssetDownloadProgress {
    std::string phase;
    uint64_t current = 0;
    uint64_t total = 0;
    double percentage = 0;
};
Json encode_progress(const AssetDownloadProgress& progress);  // percentage null when not finite

struct AssetInstallStatus {
    bool installed = false;
    std::optional<std::string> path;
    std::optional<std::string> version;

    static constexpr auto json_fields = std::tuple{
        field("installed", &AssetInstallStatus::installed),
        field("path", &AssetInstallStatus::path),
        field("version", &AssetInstallStatus::version),
    };
};

// Limits of one install.
struct AssetPackLimits {
    uint64_t max_download_bytes = 16ull * 1024 * 1024 * 1024;
    uint64_t max_unpacked_bytes = 32ull * 1024 * 1024 * 1024;
    uint64_t max_entries = 500'000;
    // A download ends when it runs longer than this in all, or receives fewer than
    // `stall_min_bytes` in any span of `stall_limit` (a dead or dripping server).
    std::chrono::milliseconds download_time_limit{std::chrono::hours(4)};
    std::chrono::milliseconds stall_limit{std::chrono::seconds(60)};
    uint64_t stall_min_bytes = 32 * 1024;
};

struct AssetPackContext {
    std::function<Result<std::filesystem::path>()> app_data_dir;
    // Sends one "asset-download-progress" event; false when it could not be delivered.
    std::function<bool(const AssetDownloadProgress&)> emit;
    AssetPackLimits limits = {};
    Clock* clock = &system_clock();  // the download's time limits run on it
};

// The application data folder joined with "assets" (not created), or
// "Failed to get app data dir: " + cause.
Result<std::filesystem::path> assets_dir(const AssetPackContext& context);

// True when a chunk of `chunk` bytes that brought the count to `received` should report
// progress: it reached the announced total, or crossed a multiple of `step` bytes.
bool crosses_progress_step(uint64_t received, uint64_t chunk, uint64_t total, uint64_t step);

// Downloads `url` (https only) into a new file of the process's private temporary folder
// whose name starts with `stem`, within the context's limits; the file is removed again
// when the download fails.
Result<std::filesystem::path> download_to_temp_file(const AssetPackContext& context, const std::string& url,
                                                    const std::string& stem);

// Unpacks a pack's archive into `destination` with the extraction events.
Result<void> extract_asset_zip(const AssetPackContext& context, const std::filesystem::path& zip,
                               const std::filesystem::path& destination);

Result<std::string> download_assets(const AssetPackContext& context, const std::string& url);
Result<std::string> download_hd_assets(const AssetPackContext& context, const std::string& url);
Result<std::string> extract_local_zip(const AssetPackContext& context, const std::string& zip_path);

Result<AssetInstallStatus> check_assets_installed(const AssetPackContext& context);
Result<AssetInstallStatus> check_hd_assets_installed(const AssetPackContext& context);

// Opens the assets folder in the desktop's file manager (xdg-open), without waiting.
Result<void> open_assets_folder(const AssetPackContext& context);

}  // namespace morvask::install
