#pragma once
// Whole-file reads and replacing writes. A replacing write goes to a file beside the
// target, is flushed and then renamed over it, so readers see the old file or the new one.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask {

// The file's bytes; the error is the system's text, e.g. "No such file or directory (os error 2)".
Result<Bytes> read_whole_file(const std::string& path);

struct AtomicWriteOptions {
    // The file written first. Empty: a new file beside the target under a name no other
    // writer uses. A named one is created or truncated.
    std::string temp_path;
    // Removed when the write fails; a named temporary file may be kept for the caller.
    bool remove_temp_on_failure = true;
    // Mode of a new file (the umask applies); `exact_mode` is set on it as given.
    mode_t create_mode = 0666;
    std::optional<mode_t> exact_mode;
    // Flushed to disk before the rename, so a crash cannot leave the target empty.
    bool sync = true;
    // Put before the system's text: one for the creation of the temporary file, one for
    // every later step.
    std::string_view create_error_prefix;
    std::string_view write_error_prefix;
};

// Creates or replaces `path` with `bytes` through a temporary file and a rename; the error
// is the system's text after the matching prefix.
Result<void> write_file_atomically(const std::string& path, ByteView bytes, const AtomicWriteOptions& options = {});

}  // namespace morvask
