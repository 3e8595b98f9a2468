#pragma once
// The per-user folders the application uses, resolved the Linux way.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace morvask::platform {

// $XDG_DATA_HOME, else $HOME/.local/share (HOME from the environment or the user database);
// "unknown path" when neither can be found. Not created.
Result<std::filesystem::path> user_data_folder();

// user_data_folder() joined with the application identifier.
Result<std::filesystem::path> app_data_folder(std::string_view identifier);

}  // namespace morvask::platform
