#pragma once
// Commands on whole files: copying an archive into a map folder, finding the shield
// variants archive shipped beside the program, and the size of a loose sprite file.

#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"

namespace morvask::archive {

Result<std::string> copy_blo_to_map_folder(const std::string& blo_path, const std::string& map_folder);

// "assets/shields-variants.blo" in `resource_dir`, else under the working folder (made
// absolute); nothing when neither exists.
std::optional<std::string> shield_variants_path(const std::filesystem::path& resource_dir);
// The folder of resources beside the running program.
std::optional<std::filesystem::path> program_resource_dir();

Result<std::string> read_zpk_file(const std::string& path);

}  // namespace morvask::archive
