/*
 * Reads and writes whole files through POSIX descriptors and reports failures as errno text. A
 * read gathers blocks until end of file; a write fills a uniquely named sibling file, flushes it
 * and renames it onto the target. Each error path copies errno before close or unlink runs,
 * because either may overwrite it.
 */
#include "image/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

#include "base/os_error.h"

namespace morvask::image {

namespace {

// Staying in the target's directory keeps the later rename within one file system. The process id
// and seed separate processes, and the atomic counter separates calls and threads within one.
std::string sibling_temp_name(const std::string& path) {
    static std::atomic<uint64_t> counter{0};
    static const uint64_t seed = std::random_device{}();
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(seed % 100000) + "-" +
           std::to_string(counter++);
}

// A single write may take only part of the bytes, so done advances by what was accepted. On false,
// errno still describes the failure.
bool write_all(int fd, ByteView bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

}  // namespace

Result<Bytes> read_whole_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_error(os_error_text(errno));
    struct stat info{};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // info starts zeroed, so after a failed fstat the directory test is false and errno is
        // used.
        int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return make_error(os_error_text(error));
    }
    Bytes bytes;
    // The reported size is only a reservation; the loop below decides the real length, so a file
    // that reports 0 is still read to its end.
    if (info.st_size > 0) bytes.reserve(size_t(info.st_size));
    uint8_t buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return make_error(os_error_text(error));
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return bytes;
}

Result<void> write_file_replacing(const std::string& path, ByteView bytes) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = sibling_temp_name(path);
        // O_EXCL refuses a name that already exists, so another file is never overwritten; only
        // that case earns a new name and another attempt.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return make_error(os_error_text(errno));
    }
    if (fd < 0) return make_error(os_error_text(EEXIST));
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return make_error(os_error_text(error));
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temp.c_str());
        return make_error(os_error_text(error));
    }
    return {};
}

}  // namespace morvask::image
