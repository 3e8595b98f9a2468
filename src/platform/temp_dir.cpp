/*
 * Gives the process one temporary folder and sweeps up those of dead processes. The flock held
 * through temp_lock marks the folder as in use, and the kernel drops it however the process ends.
 * temp_mutex guards the cached path and the descriptor, and the sweep runs after a new folder has
 * been made and locked.
 */
#include "platform/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/os_error.h"

namespace morvask::platform {

namespace {

constexpr std::string_view kFolderPrefix = "morvask-zpk-studio-";
constexpr time_t kAbandonedAfterSeconds = 3600;

std::mutex temp_mutex;
std::string temp_path;
int temp_lock = -1;  // held open (and locked) for the life of the process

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
    // The lstat check does not follow links, so a link or another user's folder found at the
    // cached path leads to a new folder.
    if (!temp_path.empty() && is_our_folder(temp_path)) return temp_path;
    std::string root = system_temp_root();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string pattern = root + "/" + std::string(kFolderPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) return make_error(with_os_error("Failed to create temporary folder: ", errno));
    if (temp_lock >= 0) ::close(temp_lock);
    temp_lock = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (temp_lock >= 0) ::flock(temp_lock, LOCK_EX | LOCK_NB);
    temp_path = pattern;
    // The new folder survives this sweep: it was changed just now, and flock belongs to the open
    // description, so a second open in this process could not lock it either.
    remove_abandoned_temp_dirs(root);
    return temp_path;
}

size_t remove_abandoned_temp_dirs(const std::string& root) {
    size_t removed = 0;
    DIR* listing = ::opendir(root.c_str());
    if (!listing) return 0;
    std::vector<std::string> names;
    while (dirent* item = ::readdir(listing)) {
        std::string_view name(item->d_name);
        if (name.substr(0, kFolderPrefix.size()) == kFolderPrefix) names.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        const std::string path = root + "/" + name;
        // A link or plain file that merely carries the prefix fails to open here and is passed
        // over.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info{};
        // A folder whose lock can be taken has no living owner. Builds that took no lock
        // leave none either, so a folder changed within the last hour stays all the same.
        bool abandoned = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
                         ::time(nullptr) - info.st_mtime > kAbandonedAfterSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // The lock taken above is held until close, so another process sweeping meanwhile leaves
        // this folder alone.
        if (abandoned) {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
            if (!ec) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL in the set; without it the literal would end there.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace morvask::platform
