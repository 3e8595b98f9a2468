/*
 * Creates uniquely named folders, trades one with the live folder and deletes leftovers. A caller
 * fills the folder from make_staging_folder and passes it to swap_into_place. A StagingGuard on
 * that same path then deletes the unused new content if the swap failed, or the old content if it
 * succeeded.
 */
#include "platform/staged_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/os_error.h"

namespace morvask::platform {

namespace fs = std::filesystem;

Result<fs::path> make_staging_folder(const fs::path& parent, const std::string& prefix) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return make_error(with_os_error("", ec));
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp writes the final name over the six X's in pattern and creates the folder with mode
    // 0700.
    if (!::mkdtemp(pattern.data())) return make_error(os_error_text(errno));
    ::chmod(pattern.c_str(), 0755);
    return fs::path(pattern);
}

void remove_stale_staging(const fs::path& parent, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code removed;
        if (it->path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(it->path(), removed);
    }
}

Result<void> swap_into_place(const fs::path& fresh, const fs::path& target) {
    std::error_code ec;
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found && !ec) {
        // RENAME_EXCHANGE needs both paths to exist, hence the plain rename for a first install.
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
            return make_error(os_error_text(errno));
    } else if (::rename(fresh.c_str(), target.c_str()) != 0) {
        return make_error(os_error_text(errno));
    }
    return {};
}

StagingGuard::~StagingGuard() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
}

}  // namespace morvask::platform
