#pragma once
// Text fields of the game's files: UTF-8 bytes decoded with every invalid sequence
// replaced by U+FFFD.

#include <string>

#include "base/byte_io.h"

namespace morvask::formats {

// Decodes bytes as UTF-8; each maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(ByteView bytes);

}  // namespace morvask::formats
