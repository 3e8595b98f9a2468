/*
 * Brings a private .NET runtime onto the machine and answers which kind of runtime a server folder
 * will use. ensure_dotnet_runtime reads the folder's requirement, calls the installer only when no
 * matching major version is found, then detects again rather than rely on the installer's success.
 * install_private_runtime streams the archive into a temporary file and unpacks it into the
 * private runtime folder, holding one process-wide lock throughout. Progress runs on a scale of
 * 100: the download fills the first 90 points, unpacking starts at 90 and the finish is 100.
 */
#include "server/runtime_download.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/os_error.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/process.h"
#include "platform/temp_dir.h"
#include "platform/zip_reader.h"
#include "server/runtime_detection.h"
#include "server/text_files.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

constexpr double kMiB = 1048576.0;

// The mutex lives on the heap and is not destroyed, so an installation still running on another
// thread while the process exits does not touch a dead mutex.
std::mutex& install_mutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// 1572864 bytes are 1.5 MiB and give "2"; 2621440 bytes are 2.5 MiB and also give "2".
std::string whole_mib(uint64_t bytes) {
    char text[32];
    // Rounded to the nearest whole number, ties to even (the default rounding mode).
    std::snprintf(text, sizeof text, "%.0f", std::nearbyint(double(bytes) / kMiB));
    return text;
}

// write may take fewer bytes than offered, so the accepted part is cut off the front and the rest
// offered again. On false, errno still holds the cause, which the caller puts into its message.
bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(size_t(written));
    }
    return true;
}

// Downloads the archive into a new private temporary file; answers its path.
Result<fs::path> download_archive(const std::string& url, const std::string& channel, const RuntimeProgressSink& progress) {
    platform::HttpRequest request;
    request.url = url;
    request.allow_loopback_http = true;  // the address comes from the endpoint table
    uint64_t announced = 0, downloaded = 0;
    double last_reported = 0.0;
    platform::UniqueFd file;
    fs::path file_path;
    // The full text of an error raised inside a handler. It is looked at before the client's own
    // failure, whose stage prefix would otherwise end up in front of it.
    std::optional<std::string> handler_error;
    auto refuse = [&](std::string text) -> Result<void> {
        handler_error = text;
        return make_error(std::move(text));
    };

    platform::HttpStreamHandlers handlers;
    handlers.on_head = [&](const platform::HttpResponseHead& head) -> Result<void> {
        if (!head.is_success())
            return refuse(".NET runtime download failed: " + platform::http_status_text(head.status) + " (" + url + ")");
        announced = head.content_length.value_or(0);
        // An announced size is refused before a temporary file exists. The chunk handler repeats
        // the check on the bytes received, because the length may be absent (0 here) or wrong.
        if (announced > kMaxRuntimeArchiveBytes)
            return refuse("Download error: the download is larger than " + std::to_string(kMaxRuntimeArchiveBytes) + " bytes");
        Result<std::string> temp_dir = platform::private_temp_dir();
        if (!temp_dir) return refuse("Failed to create temp file: " + temp_dir.error());
        std::string pattern = *temp_dir + "/dotnet-runtime-" + channel + "-XXXXXX.zip";
        // mkostemps replaces the X characters inside `pattern` itself, so file_path is taken from
        // it afterwards. The 4 is the length of ".zip"; O_CLOEXEC keeps the descriptor out of
        // programs executed meanwhile.
        file.reset(::mkostemps(pattern.data(), 4, O_CLOEXEC));
        if (!file) return refuse(with_os_error("Failed to create temp file: ", errno));
        file_path = pattern;
        return {};
    };
    handlers.on_chunk = [&](std::string_view chunk) -> Result<void> {
        if (downloaded + chunk.size() > kMaxRuntimeArchiveBytes)
            return refuse("Download error: the download is larger than " + std::to_string(kMaxRuntimeArchiveBytes) + " bytes");
        if (!write_all(file.get(), chunk)) return refuse(with_os_error("Failed to write: ", errno));
        downloaded += chunk.size();
        if (announced == 0) return {};
        // With 60 MiB announced and 20 MiB written this is 30.0. After that step the next one
        // comes at 35.0 or later: the distance counts from the last reported value, not from fixed
        // marks.
        const double percentage = double(downloaded) / double(announced) * 90.0;
        if (percentage - last_reported >= 5.0) {
            last_reported = percentage;
            progress({"Downloading .NET " + channel + " runtime... (" + whole_mib(downloaded) + " / " + whole_mib(announced) +
                          " MB)",
                      uint64_t(percentage), 100, percentage});
        }
        return {};
    };

    std::optional<platform::HttpFailure> failure = platform::http_stream(request, handlers);
    // close can report a write error that was delayed until now, so its result counts. release
    // gives up ownership first, which keeps the descriptor from being closed twice.
    if (file && ::close(file.release()) != 0 && !failure) return make_error(with_os_error("Failed to write: ", errno));
    // A failed download leaves its partial file in the private temporary folder.
    if (handler_error) return make_error(*handler_error);
    if (failure) {
        switch (failure->stage) {
            case platform::HttpStage::Setup: return make_error("Failed to create HTTP client: " + failure->message);
            case platform::HttpStage::Transport: return make_error("Failed to download .NET runtime: " + failure->message);
            default: return make_error("Download error: " + failure->message);
        }
    }
    // The path is still empty when the transfer ended without an error but the head handler did
    // not get as far as opening a file.
    if (file_path.empty()) return make_error("Download error: no response body");
    return file_path;
}

Result<void> unpack_runtime(const fs::path& archive, const fs::path& target) {
    platform::ZipExtractOptions options;
    // 4 GiB bounds the unpacked bytes; the limit checked during the download concerns the
    // compressed archive only.
    options.limits.max_total_bytes = 4ull * 1024 * 1024 * 1024;
    std::optional<platform::ZipFailure> failure = platform::extract_zip(archive, target, options);
    if (!failure) return {};
    switch (failure->stage) {
        case platform::ZipStage::Open: return make_error("Failed to open zip: " + failure->message);
        case platform::ZipStage::Read:
        case platform::ZipStage::Limit: return make_error("Failed to read zip: " + failure->message);
        case platform::ZipStage::Entry: return make_error("Failed to read zip entry: " + failure->message);
        default: break;
    }
    // Names the file by its place in the runtime folder: with target /data/dotnet, a failure at
    // /data/dotnet/shared/a is reported as "shared/a".
    const fs::path name = failure->path.empty() ? failure->path : failure->path.lexically_relative(target);
    return make_error("Failed to extract " + path_text(name) + ": " + failure->message);
}

}  // namespace

Json download_progress_payload(const RuntimeProgress& step) {
    Json payload = Json::object();
    payload["phase"] = step.phase;
    payload["current"] = step.current;
    payload["total"] = step.total;
    payload["percentage"] = std::isfinite(step.percentage) ? Json(step.percentage) : Json(nullptr);
    return payload;
}

Result<std::string> runtime_archive_url(const std::string& channel) {
    Result<std::string> base = platform::endpoint_url(platform::Endpoint::Runtime);
    if (!base) return std::move(base).take_error();
    return *base + "/dotnet/" + channel + "/dotnet-runtime-linux-x64.zip";
}

Result<void> install_private_runtime(const ServerHost& host, const std::string& channel, const RuntimeProgressSink& progress) {
    std::lock_guard one_at_a_time(install_mutex());
    Result<std::string> url = runtime_archive_url(channel);
    if (!url) return make_error("Failed to create HTTP client: " + url.error());
    progress({"Downloading .NET " + channel + " runtime...", 0, 100, 0.0});
    Result<fs::path> archive = download_archive(*url, channel, progress);
    if (!archive) return std::move(archive).take_error();
    progress({"Extracting .NET " + channel + " runtime...", 90, 100, 90.0});

    Result<fs::path> target = private_dotnet_dir(host);
    if (!target) return std::move(target).take_error();
    std::error_code error;
    // An existing folder is no error here, so a further channel is unpacked into the same folder.
    fs::create_directories(*target, error);
    if (error) return make_error(with_os_error("Failed to create runtime dir: ", error));
    if (Result<void> unpacked = unpack_runtime(*archive, *target); !unpacked) return unpacked;
    // The result is ignored on purpose: the runtime is in place by now, and a leftover archive
    // does not make the installation fail.
    fs::remove(*archive, error);
    progress({".NET " + channel + " runtime installed", 100, 100, 100.0});
    return {};
}

Result<std::string> ensure_dotnet_runtime(const ServerHost& host, const fs::path& server_dir, const RuntimeInstaller& install) {
    std::optional<RuntimeRequirement> requirement = read_runtime_requirement(server_dir);
    if (!requirement) return std::string("self-contained");
    if (!find_dotnet_for_major(host, requirement->major)) {
        // The sink refers to `host` without owning it, so an installer must not keep the sink
        // beyond its own call.
        Result<void> installed = install(host, requirement->channel, [&host](const RuntimeProgress& step) {
            host.emit_event("server-download-progress", download_progress_payload(step));
        });
        if (!installed) return std::move(installed).take_error();
    }
    // Runs on both paths: it tells system from private for the answer, and it catches an
    // installation that reported success without providing the required major version.
    std::optional<DotnetChoice> choice = find_dotnet_for_major(host, requirement->major);
    if (!choice) return make_error(".NET " + requirement->channel + " runtime still not detected after install");
    return std::string(choice->kind == DotnetChoice::Kind::system ? "system" : "private");
}

}  // namespace morvask::server
