#pragma once
// The signed self-update: look for a newer build in the update manifest, download its
// archive with progress, verify it against the build's signing key, and install it over
// this copy.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"
#include "shell/update_install.h"
#include "shell/update_manifest.h"
#include "shell/updater_config.h"

namespace morvask::shell {

// Downloads larger than this are refused.
inline constexpr uint64_t kMaxUpdateBytes = 512ull * 1024 * 1024;


// The newer release of the first endpoint that answers, or nothing when this build is current.
Result<std::optional<UpdateRelease>> check_for_newer_release(const UpdaterConfig& config,
                                                            const std::string& current_version);

struct UpdateDownloadEvents {
    std::function<void(std::optional<uint64_t> content_length)> started;
    std::function<void(uint64_t chunk_length)> progress;
    std::function<void()> finished;
};

// The release's archive, downloaded (https only, size-capped) and verified; refused when
// the build has no signing key.
Result<Bytes> download_verified_update(const UpdateRelease& release, const UpdaterConfig& config,
                                       const UpdateDownloadEvents& events);

// Writes the verified archive to a private temporary file and installs it over `targets`.
Result<void> install_verified_update(ByteView archive, const UpdateTargets& targets);

// The answer of "check" for an offered release.
Json encode_update_offer(uint32_t rid, const UpdateRelease& release, const std::string& current_version);

}  // namespace morvask::shell
