/*
 * Resolves the module's path from the running executable's location, preferring its own folder.
 */
#include "shell/window_module.h"

namespace morvask::shell {

namespace {
constexpr const char* kModuleName = "morvask_native.so";
}

std::filesystem::path window_module_path() {
    std::error_code ec;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without the link, the bare name is left for the caller to resolve.
    if (ec) return kModuleName;
    std::filesystem::path beside = program.parent_path() / kModuleName;
    if (std::filesystem::exists(beside, ec)) return beside;
    return program.parent_path() / MORVASK_NATIVE_INSTALLED / kModuleName;
}

}  // namespace morvask::shell
