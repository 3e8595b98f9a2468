#include "platform/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "base/os_error.h"

namespace morvask::platform {

namespace {

std::mutex temp_mutex;
std::string temp_path;

std::string system_temp_root() {
    const char* root = std::getenv("TMPDIR");
    if (root && *root) return root;
    return "/tmp";
}

bool is_our_folder(const std::string& path) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

Result<std::string> private_temp_dir() {
    std::lock_guard guard(temp_mutex);
    if (!temp_path.empty() && is_our_folder(temp_path)) return temp_path;
    std::string root = system_temp_root();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string pattern = root + "/morvask-zpk-studio-XXXXXX";
    if (!::mkdtemp(pattern.data())) return make_error(with_os_error("Failed to create temporary folder: ", errno));
    temp_path = pattern;
    return temp_path;
}

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace morvask::platform
