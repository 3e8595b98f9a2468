#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "base/os_error.h"

namespace morvask {
namespace {

// Creates a new file beside `target` with a name no one else uses.
int create_temp_beside(const std::string& target, mode_t mode, std::string& temp) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::random_device seed;
    std::mt19937_64 random(static_cast<uint64_t>(seed()) << 32 | seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".morvask-write-%016llx", static_cast<unsigned long long>(random()));
        temp = folder + name;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool write_all(int fd, ByteView bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

Result<Bytes> read_whole_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_error(os_error_text(errno));
    Bytes bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return make_error(os_error_text(error));
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    ::close(fd);
    return bytes;
}

Result<void> write_file_atomically(const std::string& path, ByteView bytes, const AtomicWriteOptions& options) {
    std::string temp = options.temp_path;
    int fd = temp.empty() ? create_temp_beside(path, options.create_mode, temp)
                          : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, options.create_mode);
    if (fd < 0) return make_error(with_os_error(options.create_error_prefix, errno));
    auto fail = [&](int error) -> Result<void> {
        if (fd >= 0) ::close(fd);
        if (options.remove_temp_on_failure) ::unlink(temp.c_str());
        return make_error(with_os_error(options.write_error_prefix, error));
    };
    if (options.exact_mode && ::fchmod(fd, *options.exact_mode) != 0) return fail(errno);
    if (!write_all(fd, bytes)) return fail(errno);
    if (options.sync && ::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno);
    return {};
}

}  // namespace morvask
