#include "archive/placement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "base/os_error.h"

namespace morvask::archive {
namespace {

constexpr const char* kShieldVariantsPath = "assets/shields-variants.blo";

bool has_metadata(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

Result<std::string> copy_blo_to_map_folder(const std::string& blo_path, const std::string& map_folder) {
    if (!has_metadata(blo_path)) return make_error("Source BLO file does not exist: " + blo_path);
    std::filesystem::path source(blo_path);
    std::string file_name = source.filename().string();
    if (file_name.empty() || file_name == "." || file_name == "..")
        return make_error("Invalid filename in path: " + blo_path);
    if (!has_metadata(map_folder)) return make_error("Map folder does not exist: " + map_folder);
    // Copied beside the target first and renamed over it, so a failed copy never leaves a
    // half-written archive in the map folder (and copying a file onto itself works).
    static std::atomic<uint64_t> counter{0};
    std::filesystem::path target = std::filesystem::path(map_folder) / file_name;
    std::filesystem::path temp = std::filesystem::path(map_folder) /
                                 ("." + file_name + "." + std::to_string(::getpid()) + "." +
                                  std::to_string(counter.fetch_add(1)) + ".tmp");
    std::error_code error;
    std::filesystem::copy_file(source, temp, std::filesystem::copy_options::overwrite_existing, error);
    if (!error) std::filesystem::rename(temp, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return make_error(with_os_error("Failed to copy BLO file: ", error));
    }
    return "Copied " + file_name + " to " + map_folder;
}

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
    auto absolute = std::filesystem::canonical(kShieldVariantsPath, error);
    if (error) return std::nullopt;
    return absolute.string();
}

Result<std::string> read_zpk_file(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return make_error(with_os_error("Failed to read file: ", errno));
    // Read through to the end (as a whole-file read would) without keeping the bytes.
    char buffer[65536];
    uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(fd);
            return make_error(with_os_error("Failed to read file: ", error));
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return "ZPK file size: " + std::to_string(total) + " bytes";
}

}  // namespace morvask::archive
