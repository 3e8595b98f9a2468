#pragma once
// The process's private temporary folder: made once with mkdtemp (mode 0700) under the
// system temporary folder ($TMPDIR, else /tmp), so other users cannot read or plant files.
// The process holds a lock on it while it lives; the folders of processes that ended
// without cleaning up (killed during a download, say) are removed when a new one is made.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace morvask::platform {

// The folder's path; the first call creates it. Later calls return the same folder, and
// make it again if it was removed meanwhile.
Result<std::string> private_temp_dir();

// Removes this user's private temporary folders under `root` whose process has ended (no
// lock is held on them) and that nothing changed within the last hour; folders of running
// processes stay. Answers how many went.
size_t remove_abandoned_temp_dirs(const std::string& root);

// True when `name` can name a file directly inside a folder: not empty, not "." or "..",
// and without "/", "\" or NUL.
bool is_plain_file_name(std::string_view name);

}  // namespace morvask::platform
