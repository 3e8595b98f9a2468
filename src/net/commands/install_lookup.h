#pragma once
// Where the commands that read the legacy game install learn its folder. The application
// points this at game-install detection at start-up; tests point it at a folder of their
// own. Until it is set, no install is found.

#include <functional>
#include <optional>
#include <string>

namespace morvask::net {

// The install folder, or none when there is no install or detection failed.
using InstallLookup = std::function<std::optional<std::string>()>;

void set_install_lookup(InstallLookup lookup);
std::optional<std::string> find_install_folder();

}  // namespace morvask::net
