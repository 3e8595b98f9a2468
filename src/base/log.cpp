#include "base/log.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

namespace morvask {
namespace {

std::mutex& stderr_lock() {
    static std::mutex lock;
    return lock;
}

void write_all(const std::string& line) {
    std::lock_guard guard(stderr_lock());
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // no standard error: the line is dropped
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace

void log_line(std::string_view tag, std::string_view message) {
    std::string line;
    line.reserve(tag.size() + message.size() + 1);
    line.append(tag).append(message).push_back('\n');
    write_all(line);
}

void log_plain(std::string_view message) { log_line({}, message); }

}  // namespace morvask
