#pragma once
// Whole-file reads and the write-beside-then-rename replacement used by the writers.

#include <string>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::formats {

// Reads the whole file; the error is the system's text, e.g. "No such file or directory (os error 2)".
Result<Bytes> read_whole_file(const std::string& path);

// Writes `bytes` to "<path>.tmp" (created or truncated) and renames it over `path`.
// On failure the error is the system's text; a partly written ".tmp" file may remain.
Result<void> replace_file_via_tmp(const std::string& path, ByteView bytes);

}  // namespace morvask::formats
