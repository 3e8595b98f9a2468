#pragma once
// Error texts that end in the operating system's cause: "<message> (os error N)".

#include <string>
#include <string_view>
#include <system_error>

namespace morvask {

// The platform's text for errno value `code`, followed by " (os error <code>)".
std::string os_error_text(int code);

// `prefix` followed by os_error_text(code), e.g. "Failed to read file: No such file ... (os error 2)".
std::string with_os_error(std::string_view prefix, int code);

// Same for an error_code from std::filesystem and friends.
std::string with_os_error(std::string_view prefix, const std::error_code& error);

}  // namespace morvask
