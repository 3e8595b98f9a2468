#pragma once
// The process's private temporary folder: made once with mkdtemp (mode 0700) under the
// system temporary folder ($TMPDIR, else /tmp), so other users cannot read or plant files.

#include <string>
#include <string_view>

#include "base/result.h"

namespace morvask::platform {

// The folder's path; the first call creates it. Later calls return the same folder, and
// make it again if it was removed meanwhile.
Result<std::string> private_temp_dir();

// True when `name` can name a file directly inside a folder: not empty, not "." or "..",
// and without "/", "\" or NUL.
bool is_plain_file_name(std::string_view name);

}  // namespace morvask::platform
