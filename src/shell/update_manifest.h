#pragma once
// The update manifest that the publish flow writes ("version", "notes", "pub_date",
// "platforms" by platform key with "url" and "signature") and semantic-version order.

#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"

namespace morvask::shell {

inline constexpr const char* kUpdatePlatform = "linux-x86_64";

struct UpdateRelease {
    std::string version;
    std::string notes;     // empty when the manifest has none
    std::string pub_date;  // as written, empty when absent
    std::string url;
    std::string signature;
};

// The release offered to `platform`; an error names what is missing or malformed.
Result<UpdateRelease> parse_update_manifest(const Json& manifest, std::string_view platform = kUpdatePlatform);

// Semantic-version order (a leading "v" allowed, build metadata ignored): negative when
// `a` is older than `b`, zero when equal, positive when newer.
Result<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace morvask::shell
