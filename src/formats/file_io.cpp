/*
 * Reads a whole file into memory, and replaces a file by writing a temporary one beside it and
 * renaming that over the target. Both functions hold their descriptor in a FileDescriptor, which
 * closes it on early returns, and report failures as the system's error text.
 */
#include "formats/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/os_error.h"

namespace morvask::formats {
namespace {

// Reads errno, so it must run straight after the failed call, before another call can change it.
Error last_os_error() { return make_error(os_error_text(errno)); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close (a late write error) can be reported.
    bool close() {
        const int fd = fd_;
        // Cleared before closing so that the destructor cannot close the same number again, even
        // when this close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

}  // namespace

Result<Bytes> read_whole_file(const std::string& path) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return last_os_error();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return last_os_error();
    Bytes bytes;
    // The size only saves reallocations; the loop reads until end of file, so a file that grows
    // meanwhile is still handled.
    if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_os_error();
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

Result<void> replace_file_via_tmp(const std::string& path, ByteView bytes) {
    const std::string tmp_path = path + ".tmp";
    {
        FileDescriptor fd(::open(tmp_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (fd.get() < 0) return last_os_error();
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                return last_os_error();
            }
            // write may take fewer bytes than asked, so the loop goes on from where it stopped.
            done += static_cast<size_t>(put);
        }
        // Flushed before the rename so a crash cannot leave the archive empty.
        if (::fsync(fd.get()) != 0) return last_os_error();
        if (!fd.close()) return last_os_error();
    }
    if (::rename(tmp_path.c_str(), path.c_str()) != 0) return last_os_error();
    return {};
}

}  // namespace morvask::formats
