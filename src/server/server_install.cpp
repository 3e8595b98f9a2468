/*
 * Installs the latest server release over the one in the default server folder: it finds the
 * asset, downloads it to a temporary file while hashing it, unpacks it, adds the configuration
 * files and makes sure the needed .NET runtime is there. The order protects the installed server,
 * which is removed only after the archive has passed its digest check, if the release gives one,
 * and has been opened. The user's own files are held in memory across the removal and written back
 * last, over the unpacked and generated ones. One mutex covers the work from the download to the
 * return, and progress goes out as events along the way.
 */
#include "server/server_install.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/crypto_library.h"
#include "base/file_io.h"
#include "base/os_error.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/temp_dir.h"
#include "platform/zip_reader.h"
#include "server/releases.h"
#include "server/runtime_detection.h"
#include "server/server_archive.h"
#include "server/server_config.h"
#include "server/zone_files.h"

namespace morvask::server {

namespace fs = std::filesystem;

namespace {

// In bytes, so a progress event is due about every 100 KiB received.
constexpr uint64_t kProgressStep = 102'400;
// 4 GiB, tested against the announced length and again against the bytes that really arrive.
constexpr uint64_t kMaxReleaseBytes = 4ull * 1024 * 1024 * 1024;
// 4 MiB for each file, since kept files are held in memory whole.
constexpr uint64_t kMaxKeptFileBytes = 4 * 1024 * 1024;
constexpr int kMaxKeptFiles = 2000;

// Percentages follow the whole installation: 5 to 75 is the download, 75 the unpacking, 90 the
// configuration files and 100 the end.
void emit(const ServerHost& host, std::string phase, uint64_t current, uint64_t total, double percentage) {
    host.emit_event(kDownloadProgressEvent, download_progress_payload({std::move(phase), current, total, percentage}));
}

// A path whose status cannot be read counts as absent. Links are followed, so a link to nothing is
// absent too.
bool exists_at(const fs::path& path) {
    std::error_code ec;
    return fs::status(path, ec).type() != fs::file_type::not_found && !ec;
}

// Two lowercase digits for each byte, so 0xAF gives "af". The case matters because
// download_release compares the result with the release's digest as plain text.
std::string hex(const unsigned char* data, unsigned length) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Lets a unique_ptr free the digest context on each early return of download_release.
struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { crypto().MD_CTX_free(context); }
};

// The user's own files of an installed server: server.xml, scripts.xml and every ".cfg",
// by their path below the server folder.
struct KeptFile {
    // Relative to the server folder, not to the runnable folder inside it, so restore_user_files
    // must be given the same root as collect_user_files.
    fs::path relative;
    Bytes bytes;
};

// Has to run before the server folder is removed, as the returned bytes are then the copy that
// restore_user_files writes back. A file that cannot be read is left out without an error.
std::vector<KeptFile> collect_user_files(const fs::path& root) {
    std::vector<KeptFile> kept;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (fs::recursive_directory_iterator end; !ec && it != end && static_cast<int>(kept.size()) < kMaxKeptFiles; it.increment(ec)) {
        std::error_code type_error;
        // is_regular_file follows links, so links need their own test to be left out.
        if (!it->is_regular_file(type_error) || it->is_symlink(type_error)) continue;
        std::string name = it->path().filename().string();
        // Names are matched exactly and at any depth: "zone.cfg" is kept, "zone.CFG" is not.
        bool wanted = name == "server.xml" || name == "scripts.xml" || it->path().extension() == ".cfg";
        // When the size cannot be read, file_size returns the largest possible value, so such a
        // file is skipped here as well.
        if (!wanted || it->file_size(type_error) > kMaxKeptFileBytes) continue;
        Result<Bytes> bytes = read_whole_file(it->path().string());
        if (bytes) kept.push_back({it->path().lexically_relative(root), std::move(*bytes)});
    }
    return kept;
}

// Replaces files of the same path and recreates folders that the new release no longer has. A file
// that cannot be written does not stop the others.
void restore_user_files(const fs::path& root, const std::vector<KeptFile>& kept) {
    for (const KeptFile& file : kept) {
        fs::path target = root / file.relative;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        (void)write_file_atomically(target.string(), file.bytes);
    }
}

const EVP_MD* digest_algorithm(const std::string& name) {
    if (name == "sha512") return crypto().sha512();
    if (name == "sha384") return crypto().sha384();
    return crypto().sha256();
}

// Downloads the release asset into a private file and checks it against the release's
// digest when it gives one; a digest of a form not known here refuses the asset.
Result<fs::path> download_release(const ServerHost& host, const std::string& url, const std::optional<std::string>& digest) {
    std::optional<ReleaseDigest> expected;
    // The digest is parsed before any request is made, so one of unknown form costs no download.
    if (digest) {
        Result<ReleaseDigest> parsed = parse_release_digest(*digest);
        if (!parsed) return make_error("Download error: " + parsed.error());
        expected = *parsed;
    }
    if (Result<void> allowed = platform::check_download_url(url); !allowed) return make_error("Failed to download: " + allowed.error());
    Result<std::string> temp_root = platform::private_temp_dir();
    if (!temp_root) return make_error("Failed to create temp file: " + temp_root.error());

    // Without a release digest the context is still set up, as sha256, so on_chunk can feed it in
    // both cases; the comparison at the end runs only when a digest was given.
    const std::string algorithm = expected ? expected->algorithm : "sha256";
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> sha(crypto().MD_CTX_new());
    if (!sha || crypto().DigestInit_ex(sha.get(), digest_algorithm(algorithm), nullptr) != 1)
        return make_error("Failed to create HTTP client: no " + algorithm + " digest");

    platform::HttpRequest request;
    request.url = url;
    fs::path file_path;
    // Stays -1 until on_head has opened the file, which tells the code after the transfer whether
    // there is something to close.
    int fd = -1;
    uint64_t total = 0, received = 0;
    // Holds the complete message when a handler stops the transfer. It is preferred over the text
    // built from the failure's stage below.
    std::optional<std::string> final_error;

    platform::HttpStreamHandlers handlers;
    handlers.on_head = [&](const platform::HttpResponseHead& head) -> Result<void> {
        if (!head.is_success()) {
            final_error = "Download failed: " + platform::http_status_text(head.status);
            return make_error(*final_error);
        }
        // 0 stands for an unknown length; on_chunk then reports a fixed 50 percent.
        total = head.content_length.value_or(0);
        if (total > kMaxReleaseBytes) {
            final_error = "Download error: the release is larger than " + std::to_string(kMaxReleaseBytes) + " bytes";
            return make_error(*final_error);
        }
        std::string pattern = *temp_root + "/morvask_server-XXXXXX.zip";
        // The 4 is the length of ".zip", the part after the X characters. mkstemps writes the
        // chosen name into pattern, which is why file_path is set only afterwards.
        fd = ::mkstemps(pattern.data(), 4);
        if (fd < 0) {
            final_error = with_os_error("Failed to create temp file: ", errno);
            return make_error(*final_error);
        }
        file_path = pattern;
        return {};
    };
    handlers.on_chunk = [&](std::string_view chunk) -> Result<void> {
        // Needed besides the test in on_head, because the length may not have been announced. It
        // comes before the write, so the file never grows past the limit.
        if (received + chunk.size() > kMaxReleaseBytes) {
            final_error = "Download error: the release is larger than " + std::to_string(kMaxReleaseBytes) + " bytes";
            return make_error(*final_error);
        }
        // write may take fewer bytes than offered, so the loop goes on from where it stopped; an
        // interrupted call is simply repeated.
        for (size_t done = 0; done < chunk.size();) {
            ssize_t written = ::write(fd, chunk.data() + done, chunk.size() - done);
            if (written < 0) {
                if (errno == EINTR) continue;
                final_error = with_os_error("Failed to write: ", errno);
                return make_error(*final_error);
            }
            done += static_cast<size_t>(written);
        }
        crypto().DigestUpdate(sha.get(), chunk.data(), chunk.size());
        received += chunk.size();
        // True when this chunk reached or crossed a multiple of kProgressStep. With chunks of
        // 16384, 110000 received leaves 7600, which is below 16384, so an event goes out; the next
        // chunk leaves 23984 and sends none.
        if (received % kProgressStep < chunk.size()) {
            // Maps the download onto 5 to 75 percent: half of the bytes gives 5 + 35 = 40.
            double p = total != 0 ? 5.0 + 70.0 * static_cast<double>(received) / static_cast<double>(total) : 50.0;
            emit(host, download_phase(received), received, total, p);
        }
        return {};
    };
    std::optional<platform::HttpFailure> failure = platform::http_stream(request, handlers);
    // close can report a write error that came late, so it counts as a failed download, unless an
    // earlier failure already explains the end.
    if (fd >= 0 && ::close(fd) != 0 && !failure) {
        failure = platform::HttpFailure{platform::HttpStage::Handler, ""};
        final_error = with_os_error("Failed to write: ", errno);
    }
    auto discard = [&] {
        std::error_code ec;
        // file_path is empty when the transfer ended before on_head created the file.
        if (!file_path.empty()) fs::remove(file_path, ec);
    };
    if (failure) {
        discard();
        if (final_error) return make_error(*final_error);
        if (failure->stage == platform::HttpStage::Setup) return make_error("Failed to create HTTP client: " + failure->message);
        if (failure->stage == platform::HttpStage::Transport) return make_error("Failed to download: " + failure->message);
        return make_error("Download error: " + failure->message);
    }
    if (expected) {
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        crypto().DigestFinal_ex(sha.get(), value, &length);
        std::string got = hex(value, length);
        if (got != expected->hex) {
            discard();
            return make_error("Download error: the " + algorithm + " digest of the download does not match the release (expected " +
                              expected->hex + ", got " + got + ")");
        }
    }
    // The file now belongs to the caller, who has to delete it.
    return file_path;
}

}  // namespace

std::mutex& server_install_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Counts a MB as 1048576 bytes: 1572864 received reads "Downloading... (1.5 MB)".
std::string download_phase(uint64_t received) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "Downloading... (%.1f MB)", static_cast<double>(received) / 1048576.0);
    return buffer;
}

Result<std::string> download_server_release(const ServerHost& host, const RuntimeInstaller& install_runtime) {
    emit(host, "Fetching latest release info...", 0, 100, 0.0);
    Result<GitHubRelease> release = fetch_latest_server_release();
    if (!release) return make_error(release.error());
    const GitHubAsset* asset = nullptr;
    for (const GitHubAsset& candidate : release->assets)
        if (candidate.name == kReleaseAssetName) {
            asset = &candidate;
            break;
        }
    if (!asset) return make_error(std::string("Asset '") + kReleaseAssetName + "' not found in release");
    emit(host, std::string("Downloading ") + kReleaseAssetName + "...", 5, 100, 5.0);

    // Taken after the release lookup and held until the function returns, the runtime installation
    // included; a second installation waits here.
    std::unique_lock guard(server_install_mutex());
    Result<fs::path> zip = download_release(host, asset->browser_download_url, asset->digest);
    if (!zip) return make_error(zip.error());
    // Deletes the archive on each return from here on. After the explicit removal further down it
    // finds nothing, and that error is ignored.
    struct ZipRemover {
        fs::path path;
        ~ZipRemover() {
            std::error_code ec;
            fs::remove(path, ec);
        }
    } remover{*zip};

    emit(host, "Extracting...", 75, 100, 75.0);
    Result<fs::path> server_dir = default_server_dir(host);
    if (!server_dir) return make_error(server_dir.error());

    // An archive that cannot be read fails here, before the installed server is removed.
    std::optional<platform::ZipFailure> unreadable;
    if (!platform::ZipReader::open(*zip, {}, unreadable)) {
        if (unreadable->stage == platform::ZipStage::Open) return make_error("Failed to open zip: " + unreadable->message);
        return make_error("Failed to read zip: " + unreadable->message);
    }
    std::vector<KeptFile> kept;
    if (exists_at(*server_dir)) {
        // Comes before the server is stopped and anything is deleted, so a refused folder is left
        // as it was.
        if (Result<void> allowed = check_wipe_target(*server_dir, host); !allowed)
            return make_error("Failed to create server dir: " + allowed.error());
        stop_server_running_in(*server_dir);
        kept = collect_user_files(*server_dir);
        std::error_code ignored;
        fs::remove_all(*server_dir, ignored);
    }
    std::error_code ec;
    // remove_all takes the folder itself as well, so it has to be made again; a folder that still
    // exists is no error.
    fs::create_directories(*server_dir, ec);
    if (ec) return make_error(with_os_error("Failed to create server dir: ", ec));

    platform::ZipExtractOptions options;
    options.stop_on_copy_failure = false;
    if (std::optional<platform::ZipFailure> failure = platform::extract_zip(*zip, *server_dir, options)) {
        switch (failure->stage) {
            case platform::ZipStage::Open: return make_error("Failed to open zip: " + failure->message);
            case platform::ZipStage::Entry: return make_error("Failed to read zip entry: " + failure->message);
            case platform::ZipStage::Create: return make_error("Failed to create file: " + failure->message);
            default: return make_error("Failed to read zip: " + failure->message);
        }
    }
    std::error_code removed;
    fs::remove(*zip, removed);

    emit(host, "Generating config files...", 90, 100, 90.0);
    // May be a folder below server_dir, depending on how the archive is laid out. The
    // configuration files belong here, while the kept files go back relative to server_dir.
    fs::path runnable = find_server_build_dir(*server_dir);
    for (const fs::path& folder : {runnable / "assets", runnable / "scripts", runnable / "scripts" / "GameTypes"})
        fs::create_directories(folder, ec);
    // Global sits beside the runnable folder: for "server/build" it is "server/Global".
    fs::create_directories(runnable.has_parent_path() ? runnable.parent_path() / "Global" : runnable / "Global", ec);
    if (!exists_at(runnable / "server.xml")) {
        if (Result<void> written = default_server_xml(runnable / "server.xml", load_server_passwords(host)); !written)
            return make_error(written.error());
    }
    if (Result<void> written = generate_scripts_xml(runnable, runnable / "scripts.xml"); !written) return make_error(written.error());
    if (!exists_at(runnable / "assets.xml")) {
        if (Result<void> written = default_assets_xml(runnable / "assets.xml"); !written) return make_error(written.error());
    }
    // Must follow the generation above, or the new scripts.xml would replace the user's own.
    restore_user_files(*server_dir, kept);

    if (std::optional<RuntimeRequirement> requirement = read_runtime_requirement(runnable)) {
        if (!find_dotnet_for_major(host, requirement->major)) {
            // An empty installer is turned into an error, so it takes the same path as a failed
            // runtime download.
            Result<void> installed = install_runtime
                                         ? install_runtime(host, requirement->channel,
                                                           [&](const RuntimeProgress& step) {
                                                               host.emit_event(kDownloadProgressEvent, download_progress_payload(step));
                                                           })
                                         : Result<void>(make_error("the runtime download is not available"));
            // The unpacked server stays in place, but the function returns before the version file
            // is written.
            if (!installed)
                return make_error("Server installed, but the required .NET " + requirement->channel +
                                  " runtime failed to download: " + installed.error() + ". Click Download again to retry.");
        }
    }
    // The release tag is stored in ".server-version" only now, after each step that can fail the
    // installation; failing to write it is ignored.
    emit(host, "Complete!", 100, 100, 100.0);
    (void)write_file_atomically((runnable / ".server-version").string(),
                                ByteView(reinterpret_cast<const uint8_t*>(release->tag_name.data()), release->tag_name.size()));
    return runnable.string();
}

}  // namespace morvask::server
