/*
 * Asks the configured endpoints for a manifest, compares its version with the running one, and
 * downloads, verifies and installs the archive of a newer release. The archive is held in memory
 * until its signature has been checked, and reaches the disk only in install_verified_update. That
 * last function does no signature check itself, so its caller has to pass bytes returned by
 * download_verified_update.
 */
#include "shell/updater.h"

#include <chrono>

#include "base/file_io.h"
#include "platform/endpoints.h"
#include "platform/http_client.h"
#include "platform/temp_dir.h"
#include "shell/update_signature.h"

namespace morvask::shell {

namespace {

constexpr size_t kMaxManifestBytes = 1024 * 1024;

Result<UpdateRelease> fetch_release(const std::string& endpoint) {
    platform::HttpRequest request;
    request.url = endpoint;
    request.allow_loopback_http = true;  // the endpoint table has already checked the address
    request.total_limit = std::chrono::seconds(30);
    platform::HttpResponse response;
    // The returned value is the failure, so an empty one means that a response arrived; its status
    // still has to be tested.
    if (auto failure = platform::http_fetch(request, response, kMaxManifestBytes))
        return make_error("the update manifest could not be fetched: " + failure->message);
    if (!response.head.is_success())
        return make_error("the update manifest could not be fetched: " + platform::http_status_text(response.head.status));
    Json manifest;
    try {
        manifest = Json::parse(response.body);
    } catch (const std::exception& e) {
        return make_error(std::string("the update manifest is not JSON: ") + e.what());
    }
    return parse_update_manifest(manifest);
}

}  // namespace

Result<std::optional<UpdateRelease>> check_for_newer_release(const UpdaterConfig& config,
                                                            const std::string& current_version) {
    if (config.endpoints.empty()) return make_error("no update address is configured");
    // Collects one message per failed endpoint; they are reported only when no endpoint delivers a
    // usable manifest.
    std::string errors;
    for (const std::string& endpoint : config.endpoints) {
        Result<UpdateRelease> release = fetch_release(endpoint);
        if (!release) {
            errors += (errors.empty() ? "" : "; ") + release.error();
            continue;
        }
        Result<int> order = compare_versions(release->version, current_version);
        // A version that cannot be compared ends the check at once, without asking the remaining
        // endpoints.
        if (!order) return std::move(order).take_error();
        // The first usable manifest decides, so an endpoint offering the same or an older version
        // also stops the search.
        if (*order <= 0) return std::optional<UpdateRelease>();
        return std::optional<UpdateRelease>(std::move(*release));
    }
    return make_error(errors);
}

Result<Bytes> download_verified_update(const UpdateRelease& release, const UpdaterConfig& config,
                                       const UpdateDownloadEvents& events) {
    // The key is parsed before any request, so a build without one fails without downloading
    // anything.
    Result<UpdatePublicKey> key = parse_update_public_key(config.pubkey);
    if (!key) return make_error("Updates cannot be installed: " + key.error());
    if (Result<void> allowed = platform::check_download_url(release.url); !allowed)
        return make_error("Update download refused: " + allowed.error());

    Bytes archive;
    platform::HttpRequest request;
    request.url = release.url;
    // The handlers capture archive and events by reference, so they must not be called after this
    // function returns.
    platform::HttpStreamHandlers handlers;
    handlers.on_head = [&](const platform::HttpResponseHead& head) -> Result<void> {
        if (!head.is_success()) return make_error("the update download answered " + platform::http_status_text(head.status));
        if (head.content_length && *head.content_length > kMaxUpdateBytes)
            return make_error("the update download is larger than " + std::to_string(kMaxUpdateBytes) + " bytes");
        // Reserved only after the announced length has passed the limit; otherwise the server's
        // header could demand any amount of memory.
        if (head.content_length) archive.reserve(static_cast<size_t>(*head.content_length));
        if (events.started) events.started(head.content_length);
        return {};
    };
    handlers.on_chunk = [&](std::string_view chunk) -> Result<void> {
        // Counts the bytes received, because the length header may be absent or wrong.
        if (archive.size() + chunk.size() > kMaxUpdateBytes)
            return make_error("the update download is larger than " + std::to_string(kMaxUpdateBytes) + " bytes");
        archive.insert(archive.end(), chunk.begin(), chunk.end());
        // Passes the size of this chunk, not the running total, so the listener has to add them
        // up.
        if (events.progress) events.progress(chunk.size());
        return {};
    };
    if (auto failure = platform::http_stream(request, handlers))
        return make_error("Update download failed: " + failure->message);
    // Reports the end of the transfer only; the signature check follows and can still refuse the
    // archive.
    if (events.finished) events.finished();
    if (Result<std::string> verified = verify_update_signature(archive, release.signature, *key); !verified)
        return make_error("Update refused: " + verified.error());
    return archive;
}

Result<void> install_verified_update(ByteView archive, const UpdateTargets& targets) {
    Result<std::string> folder = platform::private_temp_dir();
    if (!folder) return make_error("Cannot install the update: " + folder.error());
    const std::string path = *folder + "/update.zip";
    AtomicWriteOptions options;
    // Only the owner may read or write the archive while it waits to be installed.
    options.create_mode = 0600;
    // The file is needed only until the install call returns, so it does not have to survive a
    // crash.
    options.sync = false;
    if (Result<void> written = write_file_atomically(path, archive, options); !written)
        return make_error("Cannot install the update: " + written.error());
    Result<void> installed = install_update_archive(path, targets);
    // The file is removed whether or not the install succeeded, and a failed removal does not
    // change the result.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return installed;
}

Json encode_update_offer(uint32_t rid, const UpdateRelease& release, const std::string& current_version) {
    Json offer;
    offer["rid"] = rid;
    offer["currentVersion"] = current_version;
    offer["version"] = release.version;
    // A missing date becomes JSON null, while missing notes stay an empty string.
    offer["date"] = release.pub_date.empty() ? Json(nullptr) : Json(release.pub_date);
    offer["body"] = release.notes;
    return offer;
}

}  // namespace morvask::shell
