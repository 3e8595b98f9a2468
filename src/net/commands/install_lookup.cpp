/*
 * Holds one process-wide lookup behind a mutex, so it can be replaced while other threads ask for
 * the folder.
 */
#include "net/commands/install_lookup.h"

#include <mutex>

namespace morvask::net {

namespace {
std::mutex lookup_mutex;
InstallLookup& current_lookup() {
    static InstallLookup lookup;
    return lookup;
}
}  // namespace

void set_install_lookup(InstallLookup lookup) {
    std::lock_guard guard(lookup_mutex);
    current_lookup() = std::move(lookup);
}

std::optional<std::string> find_install_folder() {
    InstallLookup lookup;
    {
        std::lock_guard guard(lookup_mutex);
        lookup = current_lookup();
    }
    if (!lookup) return std::nullopt;
    // Runs on the copy with the mutex released, so a slow lookup holds nobody up.
    return lookup();
}

}  // namespace morvask::net
