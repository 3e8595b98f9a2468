#pragma once
// Starts the legacy sprite editor "VornexEditor.exe" from the path the user chose, unless a
// copy already runs: directly, then through the desktop's opener (xdg-open) with the path as
// one argument. The elevated start of the Windows build has no counterpart here and reports
// its failure text.

#include <string>

#include "base/result.h"

namespace morvask::install {

Result<std::string> launch_vornexeditor(const std::string& path);

}  // namespace morvask::install
