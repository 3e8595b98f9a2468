#pragma once
// Whole-file reads and replacing writes for the image tools. A write goes to a new file
// beside the target and is renamed over it, so a failure never leaves a half-written file.

#include <string>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::image {

// The file's bytes; the error is the system's text, e.g. "No such file or directory (os error 2)".
Result<Bytes> read_whole_file(const std::string& path);

// Creates or replaces `path` with `bytes`; the error is the system's text.
Result<void> write_file_replacing(const std::string& path, ByteView bytes);

}  // namespace morvask::image
