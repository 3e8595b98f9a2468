/*
 * Works on files as a whole, without looking at the entries inside them. Copying checks both
 * paths, takes the write turn for the target, and streams the source into a replacing file that
 * takes the target's place at commit. The lookups for shipped resources answer nothing on failure,
 * while the commands return an error text.
 */
#include "archive/placement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/archive_writes.h"
#include "base/file_io.h"
#include "base/os_error.h"

namespace morvask::archive {
namespace {

constexpr const char* kShieldVariantsPath = "assets/shields-variants.blo";

// stat follows symbolic links, so a dangling link counts as absent, and a directory counts as
// present just like a file.
bool has_metadata(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Copies a regular file (a device or FIFO is refused) with the source's mode.
Result<void> copy_regular_file(const std::string& source, const std::string& target) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. The type check
    // can only run once the descriptor exists.
    const int in = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) return make_error(os_error_text(errno));
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(in);
        return make_error(os_error_text(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(in);
        return make_error(S_ISDIR(st.st_mode) ? os_error_text(EISDIR) : std::string("not a regular file"));
    }
    AtomicWriteOptions options;
    // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky:
    // 0100644 becomes 0644.
    options.exact_mode = st.st_mode & 07777;
    Result<ReplacingFile> out = ReplacingFile::open(target, options);
    if (!out) {
        ::close(in);
        return std::move(out).take_error();
    }
    Bytes chunk(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        // A read interrupted by a signal has transferred nothing, so it is repeated instead of
        // ending the copy.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(in);
            return make_error(os_error_text(error));
        }
        if (got == 0) break;
        if (Result<void> written = out->write(ByteView(chunk.data(), static_cast<size_t>(got))); !written) {
            ::close(in);
            return written;
        }
    }
    ::close(in);
    // The error paths above return without reaching commit, so the target is replaced only after
    // the source has been read to its end.
    return out->commit();
}

}  // namespace

Result<std::string> copy_blo_to_map_folder(const std::string& blo_path, const std::string& map_folder) {
    if (!has_metadata(blo_path)) return make_error("Source BLO file does not exist: " + blo_path);
    std::filesystem::path source(blo_path);
    std::string file_name = source.filename().string();
    // A path ending in a slash has an empty file name, and "." or ".." would make the target a
    // directory instead of a file in the map folder.
    if (file_name.empty() || file_name == "." || file_name == "..")
        return make_error("Invalid filename in path: " + blo_path);
    if (!has_metadata(map_folder)) return make_error("Map folder does not exist: " + map_folder);
    // Copied beside the target first and renamed over it, so a failed copy never leaves a
    // half-written archive in the map folder (and copying a file onto itself works).
    std::filesystem::path target = std::filesystem::path(map_folder) / file_name;
    // The turn is held until the function returns, so it covers the whole copy including the
    // rename.
    auto turn = take_archive_write_turn(target.string());
    if (Result<void> copied = copy_regular_file(blo_path, target.string()); !copied)
        return make_error("Failed to copy BLO file: " + copied.error());
    return "Copied " + file_name + " to " + map_folder;
}

// The link names the running executable itself, so the answer does not depend on the working
// folder or on how the program was started.
std::optional<std::filesystem::path> program_resource_dir() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe.parent_path();
}

std::optional<std::string> shield_variants_path(const std::filesystem::path& resource_dir) {
    std::filesystem::path resource = resource_dir / kShieldVariantsPath;
    if (has_metadata(resource)) return resource.string();
    if (!has_metadata(kShieldVariantsPath)) return std::nullopt;
    std::error_code error;
    // canonical resolves symbolic links and needs the file to exist, so a file that vanishes after
    // the check above also gives nothing.
    auto absolute = std::filesystem::canonical(kShieldVariantsPath, error);
    if (error) return std::nullopt;
    return absolute.string();
}

// Only the length is reported; the contents are neither read nor checked as a sprite.
Result<std::string> read_zpk_file(const std::string& path) {
    // A regular file's length; a device or FIFO is refused rather than read without end.
    Result<uint64_t> size = regular_file_size(path);
    if (!size) return make_error("Failed to read file: " + size.error());
    return "ZPK file size: " + std::to_string(*size) + " bytes";
}

}  // namespace morvask::archive
