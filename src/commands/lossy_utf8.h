#pragma once
// Text from outside (a program's output, a path) as valid UTF-8: each invalid sequence
// becomes U+FFFD.

#include <string>
#include <string_view>

namespace morvask::commands {

std::string lossy_utf8(std::string_view bytes);

}  // namespace morvask::commands
