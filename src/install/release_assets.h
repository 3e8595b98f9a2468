#pragma once
// The download address of one asset of a tagged release, from the code-hosting service's
// release API (its base is the endpoint table's CodeApi).

#include <optional>
#include <string>

#include "base/result.h"

namespace morvask::install {

inline constexpr const char* kDefaultAssetsRelease = "assets-v1";
inline constexpr const char* kDefaultAssetsRepository = "delvikrun0/morvask-zpk-studio-assets";

// The "browser_download_url" of the first asset whose "name" contains `asset_name`.
Result<std::string> get_github_release_asset_url(const std::string& asset_name, const std::optional<std::string>& tag,
                                                 const std::optional<std::string>& repository);

// `text` with every byte outside A-Z a-z 0-9 - . _ ~ written as %XX (for one path segment).
std::string percent_encode_segment(std::string_view text);

}  // namespace morvask::install
