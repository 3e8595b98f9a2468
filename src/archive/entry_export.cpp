#include "archive/entry_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "archive/blo_archive.h"
#include "archive/blo_listing.h"
#include "base/base64.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "formats/blo.h"

namespace morvask::archive {
namespace {

constexpr uint64_t kCopyChunk = 8 * 1024 * 1024;

// Creates or truncates the file; folders are not created.
int create_output_file(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Copies the entry's bytes to `fd` in chunks, so entries of any size need little memory.
// Answers 0, or the errno of the failed step (EIO when the archive ended early).
int copy_entry(const MappedBloArchive& file, uint64_t offset, uint64_t size, int fd) {
    Bytes chunk(static_cast<size_t>(std::min(size, kCopyChunk)));
    while (size > 0) {
        uint64_t n = std::min<uint64_t>(size, chunk.size());
        if (!file.read_at(offset, chunk.data(), n)) return EIO;
        for (uint64_t done = 0; done < n;) {
            ssize_t w = ::write(fd, chunk.data() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            done += static_cast<uint64_t>(w);
        }
        offset += n;
        size -= n;
    }
    return 0;
}

Result<BloHandle> open_for_export(const std::string& blo_path) {
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    return open_blo_direct(blo_path);
}

}  // namespace

bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

Result<std::string> export_blo_entry(const std::string& blo_path, const std::string& entry_name,
                                     const std::string& output_path) {
    const std::string name = trim_entry_name(entry_name);
    auto file = open_for_export(blo_path);
    if (!file) return std::move(file).take_error();
    const std::string wanted = unicode_lowercase(name);
    std::optional<BloRecord> found;
    for (BloRecord& r : walk_blo_records((*file)->directory_bytes(), (*file)->version())) {
        if (unicode_lowercase(r.name) == wanted) {  // the first of equal names, as stored
            found = std::move(r);
            break;
        }
    }
    if (!found) return make_error("Entry '" + name + "' not found in BLO file");
    if (uint64_t(found->offset) + found->size > (*file)->file_size())
        return make_error("Entry data extends beyond file bounds");
    std::filesystem::path parent = std::filesystem::path(output_path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) return make_error(with_os_error("Failed to create output directory: ", error));
    }
    int fd = create_output_file(output_path);
    if (fd < 0) return make_error(with_os_error("Failed to create output file: ", errno));
    int error = copy_entry(**file, found->offset, found->size, fd);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) return make_error(with_os_error("Failed to write entry data: ", error));
    return "Exported '" + name + "' to " + output_path;
}

Result<std::vector<std::string>> export_blo_entries_bulk(const std::string& blo_path,
                                                         const std::vector<std::string>& entries,
                                                         const std::string& output_dir) {
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error) return make_error(with_os_error("Failed to create output directory: ", error));
    auto file = open_blo_direct(blo_path);
    if (!file) return std::move(file).take_error();
    std::unordered_map<std::string, EntrySpan> by_name;  // later records replace earlier ones
    for (const BloRecord& r : walk_blo_records((*file)->directory_bytes(), (*file)->version()))
        by_name[unicode_lowercase(r.name)] = EntrySpan{r.offset, r.size};
    std::vector<std::string> written;
    for (const std::string& requested : entries) {
        // Names come from archives: only a plain name is joined to the folder.
        if (!is_plain_file_name(requested)) continue;
        auto it = by_name.find(unicode_lowercase(requested));
        if (it == by_name.end()) continue;
        if (it->second.offset + it->second.size > (*file)->file_size()) continue;
        std::string target = (std::filesystem::path(output_dir) / requested).string();
        int fd = create_output_file(target);
        if (fd < 0) continue;
        int copy_error = copy_entry(**file, it->second.offset, it->second.size, fd);
        if (::close(fd) != 0 && copy_error == 0) copy_error = errno;
        if (copy_error == 0) written.push_back(requested);
    }
    return written;
}

Result<std::vector<std::string>> export_all_blo_entries(const std::string& blo_path, const std::string& output_dir) {
    auto listing = read_blo_contents(blo_path);
    if (!listing) return std::move(listing).take_error();
    std::vector<std::string> names;
    names.reserve(listing->entries.size());
    for (const auto& e : listing->entries) names.push_back(e.name);
    return export_blo_entries_bulk(blo_path, names, output_dir);
}

Result<std::string> update_blo_entry(const std::string& blo_path, const std::string& entry_name,
                                     const std::string& entry_data_base64) {
    auto data = base64_decode(entry_data_base64);
    if (!data) return make_error("Failed to decode entry data: " + data.error());
    auto added = formats::add_zpk_to_blo(blo_path, entry_name, std::move(*data));
    if (!added) return make_error("Failed to update BLO entry: " + added.error());
    return "Updated '" + entry_name + "' in BLO file";
}

}  // namespace morvask::archive
