#pragma once
// The updater's part of the application context: where the update manifest is and the
// key its archives are signed with (base64 of a public-key file; empty refuses installs).

#include <string>
#include <vector>

namespace morvask::shell {

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string pubkey;
};

}  // namespace morvask::shell
