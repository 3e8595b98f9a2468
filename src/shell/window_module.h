#pragma once
// Where the program finds its window module: beside it in the build tree, else where it is
// installed.

#include <filesystem>

namespace morvask::shell {

std::filesystem::path window_module_path();

}  // namespace morvask::shell
