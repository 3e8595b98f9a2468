/*
 * Reads whole regular files under a size cap, and replaces files so that the target's path shows
 * either the old contents or the new. A replacing write goes through open, any number of writes,
 * an optional early flush or sync, and commit; until the final rename the data sits in a temporary
 * file beside the target. An exclusive lock on that file links writers and clean-up: a sweep
 * deletes only leftovers whose lock it can take. A ReplacingFile dropped before commit removes its
 * temporary file.
 */
#include "base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "base/os_error.h"

namespace morvask {
namespace {

// Temporary files are named ".<target name>.morvask-<16 hex digits>.tmp"; the target's name
// is cut so the whole name stays within the system's 255-byte limit.
constexpr std::string_view kTempMarker = ".morvask-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempDigits = 16;
// Keeps the longest name at 1 + 200 + 9 + 16 + 4 = 230 bytes.
constexpr size_t kMaxTargetPart = 200;

// Keeps the slash so a name can be appended directly: "a/b" gives "a/", and a bare "b" gives "",
// the current folder.
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Targets that agree in their first 200 bytes share a prefix, so a sweep for one may also collect
// the other's leftovers; the lock still protects writes in progress.
std::string temp_prefix(std::string_view target_name) {
    return "." + std::string(target_name.substr(0, kMaxTargetPart)) + std::string(kTempMarker);
}

// Lower case only, matching the %016llx that produces the digits.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether `name` is one of our temporary files (for the target named by `prefix`, when given).
bool is_temp_name(std::string_view name, std::string_view prefix) {
    if (!name.starts_with('.') || !name.ends_with(kTempSuffix)) return false;
    if (!prefix.empty() && !name.starts_with(prefix)) return false;
    // The tail is 9 + 16 + 4 = 29 bytes and is matched from the end, because the target's own name
    // may contain the marker too.
    const size_t tail = kTempMarker.size() + kTempDigits + kTempSuffix.size();
    if (name.size() < tail + 1) return false;
    const std::string_view marked = name.substr(name.size() - tail);
    if (!marked.starts_with(kTempMarker)) return false;
    const std::string_view digits = marked.substr(kTempMarker.size(), kTempDigits);
    return std::all_of(digits.begin(), digits.end(), is_hex_digit);
}

// Creates a new file beside `target` under a name no one else uses, locked for as long as
// the write runs so a sweep by another writer leaves it alone.
int create_temp_beside(const std::string& target, mode_t mode, std::string& temp) {
    const std::string prefix = folder_of(target) + temp_prefix(name_of(target));
    std::random_device seed;
    // Two 32-bit draws are joined into one 64-bit seed.
    std::mt19937_64 random(static_cast<uint64_t>(seed()) << 32 | seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[kTempDigits + 1];
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
        temp = prefix + digits + std::string(kTempSuffix);
        // O_EXCL makes the call fail with EEXIST when the name is taken, even by a link, so
        // another file is not opened by mistake.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // The link count is read after the lock is held: 0 means a sweep has unlinked the file,
        // and data written to it could not be renamed into place.
        struct stat info {};
        // A sweep may have taken the file between its creation and the lock: start again.
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        return fd;
    }
    // The caller builds its message from errno, which close or flock may have changed meanwhile.
    errno = EEXIST;
    return -1;
}

// A single write may take fewer bytes than asked, so the loop goes on from where it stopped. On
// false, errno still holds the cause.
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

// Removes one leftover when no writer holds it: a write in progress keeps its lock, and
// the lock of a killed writer is gone with the process.
void remove_if_abandoned(const std::string& path) {
    // O_NOFOLLOW refuses a link under this name, and O_NONBLOCK keeps the open from waiting on a
    // pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {}, named {};
    // The lock is tried without waiting, so a busy file is skipped. The name is looked up again
    // only once the lock is held: if its writer has renamed it since the open, the name is gone or
    // has another inode, and nothing is unlinked.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev)
        ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace

// System calls stop at the first NUL, so a path of "a", NUL, "b" would otherwise act on "a".
bool path_has_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

Result<Bytes> read_whole_file(const std::string& path, uint64_t max_bytes) {
    Bytes bytes;
    if (Result<void> read = read_whole_file_into(path, bytes, max_bytes); !read) return std::move(read).take_error();
    return bytes;
}

// Fills the caller's buffer, reserving `room` bytes beyond the file's size so the caller can
// append without a reallocation. A file of exactly `max_bytes` is accepted. After an error the
// buffer may hold partial data.
Result<void> read_whole_file_into(const std::string& path, Bytes& bytes, uint64_t max_bytes, uint64_t room) {
    if (path_has_nul(path)) return make_error(std::string(kNulPathText));
    // Opening a pipe with no writer would block without O_NONBLOCK, and O_NOCTTY stops a terminal
    // from becoming the controlling one; both kinds are then refused by the type check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return make_error(os_error_text(errno));
    // Callers build the text before this closes the descriptor, so close cannot alter the errno it
    // reports.
    auto fail = [fd](std::string text) -> Result<void> {
        ::close(fd);
        return make_error(std::move(text));
    };
    // Asks the open descriptor, not the path, so the file checked is the file read.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(os_error_text(errno));
    if (S_ISDIR(info.st_mode)) return fail(os_error_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return fail("not a regular file");
    auto too_large = [max_bytes](uint64_t size) {
        return "file is too large: " + std::to_string(size) + " bytes or more, the limit is " +
               std::to_string(max_bytes) + " bytes";
    };
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    if (size > max_bytes) return fail(too_large(size));
    bytes.reserve(static_cast<size_t>(size + room));
    bytes.resize(static_cast<size_t>(size));
    // The size may change while we read; the cap holds whatever the file does. Once the
    // stated size is in, the end is confirmed with a small read before the buffer grows.
    size_t done = 0;
    for (;;) {
        // Also the starting point for files that state a size of 0 but still have contents, as
        // many under /proc do.
        if (done == bytes.size()) {
            uint8_t probe[4096];
            ssize_t more = ::read(fd, probe, sizeof probe);
            if (more < 0 && errno == EINTR) continue;
            if (more < 0) return fail(os_error_text(errno));
            if (more == 0) break;
            if (bytes.size() + static_cast<uint64_t>(more) > max_bytes) return fail(too_large(bytes.size() + more));
            // At least doubles, with a floor of 65536, so the probe's 4096 bytes at most fit: 100
            // bytes plus 10 more grow to 65536. The ceiling is one byte over the cap, which lets
            // an oversized file show itself in the check after the loop.
            bytes.resize(std::min<uint64_t>(max_bytes + 1, std::max<uint64_t>(bytes.size() * 2, 65536)));
            std::copy(probe, probe + more, bytes.begin() + static_cast<ptrdiff_t>(done));
            done += static_cast<size_t>(more);
            continue;
        }
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        // The file ended before its stated size; the final resize cuts the unused tail.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    if (done > max_bytes) return make_error(too_large(done));
    bytes.resize(done);
    return {};
}

// Because the file is really opened, a size comes back only for files this process may read.
Result<uint64_t> regular_file_size(const std::string& path) {
    if (path_has_nul(path)) return make_error(std::string(kNulPathText));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return make_error(os_error_text(errno));
    struct stat info {};
    // errno is saved before close can overwrite it.
    const int error = ::fstat(fd, &info) != 0 ? errno : 0;
    ::close(fd);
    if (error != 0) return make_error(os_error_text(error));
    if (S_ISDIR(info.st_mode)) return make_error(os_error_text(EISDIR));
    if (!S_ISREG(info.st_mode)) return make_error("not a regular file");
    return static_cast<uint64_t>(info.st_size);
}

// ---- replacing writes ----------------------------------------------------------------

ReplacingFile::ReplacingFile(std::string target, std::string temp, int fd, const AtomicWriteOptions& options)
    : target_(std::move(target)),
      temp_(std::move(temp)),
      fd_(fd),
      sync_(options.sync),
      write_error_prefix_(options.write_error_prefix) {}

// Ownership of the descriptor and the temporary file passes to the new object, so the old one's
// destructor neither closes nor unlinks.
ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      fd_(std::exchange(other.fd_, -1)),
      sync_(other.sync_),
      synced_(other.synced_),
      write_error_prefix_(std::move(other.write_error_prefix_)) {
    // A moved-from string may still hold text, so it is emptied explicitly.
    other.temp_.clear();
}

ReplacingFile::~ReplacingFile() { discard(); }

// Unlinks before closing, so the lock is held until the name is gone. Clearing both members makes
// repeated calls, and the destructor after a commit, do nothing.
void ReplacingFile::discard() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Takes the error as a value because the clean-up may change errno.
Result<void> ReplacingFile::fail(int error) {
    discard();
    return make_error(with_os_error(write_error_prefix_, error));
}

Result<ReplacingFile> ReplacingFile::open(const std::string& target, const AtomicWriteOptions& options) {
    if (path_has_nul(target)) return make_error(std::string(options.create_error_prefix) + std::string(kNulPathText));
    if (target.empty() || target.back() == '/')
        return make_error(with_os_error(options.create_error_prefix, target.empty() ? ENOENT : EISDIR));
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return make_error(with_os_error(options.create_error_prefix, EISDIR));
    if (options.remove_leftovers) remove_stale_temp_files(folder_of(target), name_of(target));
    // The target's own mode is kept, so a private file stays private.
    std::optional<mode_t> mode = options.exact_mode;
    if (!mode && exists && S_ISREG(existing.st_mode)) mode = existing.st_mode & 07777;
    std::string temp;
    // The umask may clear bits here, so the mode is set again below: for a 0664 target under umask
    // 022 the file starts as 0644 and fchmod restores 0664. A mode taken from create_mode stays
    // subject to the umask.
    const int fd = create_temp_beside(target, mode.value_or(options.create_mode) & 0777, temp);
    if (fd < 0) return make_error(with_os_error(options.create_error_prefix, errno));
    // From here the object owns the file, so the error return below also removes it.
    ReplacingFile file(target, std::move(temp), fd, options);
    if (mode && ::fchmod(fd, *mode) != 0) return make_error(with_os_error(options.write_error_prefix, errno));
    return file;
}

// Callable repeatedly until commit. A failure discards the whole replacement and leaves the target
// untouched; later calls then report EBADF.
Result<void> ReplacingFile::write(ByteView bytes) {
    if (fd_ < 0) return make_error(with_os_error(write_error_prefix_, EBADF));
    if (!write_all(fd_, bytes)) return fail(errno);
    return {};
}

// Starts writing dirty pages out without waiting for them, so a later fsync has less to do. An
// offset and length of 0 cover the file to its end.
void ReplacingFile::start_flush() {
    // Best effort: the flush that follows reports any error.
    if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Call it after the last write: commit skips its own fsync once this has succeeded. A failure here
// keeps the temporary file, unlike a failed write.
Result<void> ReplacingFile::sync() {
    if (fd_ < 0) return make_error(with_os_error(write_error_prefix_, EBADF));
    if (::fsync(fd_) != 0) return make_error(with_os_error(write_error_prefix_, errno));
    synced_ = true;
    return {};
}

Result<void> ReplacingFile::commit() {
    if (fd_ < 0) return make_error(with_os_error(write_error_prefix_, EBADF));
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (sync_ && !synced_ && ::fsync(fd_) != 0) return fail(errno);
    // Renamed while the lock is held, so no sweep can take the file in between.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
    // The temporary name no longer exists, so discard must not unlink it.
    temp_.clear();
    const int closed = ::close(fd_);
    fd_ = -1;
    // An error here comes after the rename, so the target already has the new file.
    if (closed != 0) return make_error(with_os_error(write_error_prefix_, errno));
    return {};
}

Result<void> write_file_atomically(const std::string& path, ByteView bytes, const AtomicWriteOptions& options) {
    Result<ReplacingFile> file = ReplacingFile::open(path, options);
    if (!file) return std::move(file).take_error();
    // On an error return the ReplacingFile's destructor clears up what is left.
    if (Result<void> written = file->write(bytes); !written) return written;
    return file->commit();
}

// An empty target name sweeps leftovers of every target in the folder, and an empty folder means
// the current one. It is best effort: a folder that cannot be opened is passed over silently.
void remove_stale_temp_files(const std::string& folder, std::string_view target_name) {
    const std::string prefix = target_name.empty() ? std::string() : temp_prefix(target_name);
    const std::string base = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    DIR* dir = ::opendir(base.empty() ? "." : base.c_str());
    if (!dir) return;
    // Names are collected first, so the folder is not changed while it is being listed.
    std::vector<std::string> leftovers;
    while (const struct dirent* item = ::readdir(dir)) {
        if (is_temp_name(item->d_name, prefix)) leftovers.push_back(base + item->d_name);
    }
    ::closedir(dir);
    for (const std::string& path : leftovers) remove_if_abandoned(path);
}

Result<void> create_private_folder(const std::string& path) {
    if (path_has_nul(path)) return make_error(std::string(kNulPathText));
    // Searching from index 1 skips a leading slash: "/a/b" creates "/a", then "/a/b". Parents that
    // already exist keep their mode.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? path : path.substr(0, at);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return make_error(os_error_text(errno));
        if (at == std::string::npos) break;
    }
    struct stat info {};
    // EEXIST is also what mkdir gives for a plain file, so the final path is checked to be a
    // folder.
    if (::stat(path.c_str(), &info) != 0) return make_error(os_error_text(errno));
    if (!S_ISDIR(info.st_mode)) return make_error(os_error_text(ENOTDIR));
    // Tightens a folder that existed with wider access, and restores bits the umask removed from a
    // new one.
    if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return make_error(os_error_text(errno));
    return {};
}

}  // namespace morvask
