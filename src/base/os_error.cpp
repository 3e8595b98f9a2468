#include "base/os_error.h"

#include <cstring>

namespace morvask {

std::string os_error_text(int code) {
    char buffer[256];
    // GNU strerror_r may return a static string rather than fill the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(code) + ")";
}

std::string with_os_error(std::string_view prefix, int code) {
    return std::string(prefix) + os_error_text(code);
}

std::string with_os_error(std::string_view prefix, const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return with_os_error(prefix, error.value());
    return std::string(prefix) + error.message();
}

}  // namespace morvask
