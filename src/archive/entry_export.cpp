/*
 * Copies entries out of an archive into ordinary files, and replaces an entry from base64 text.
 * The exports find entries by lower-cased name in the archive's directory, check their range
 * against the file size, and copy the bytes in chunks through one shared helper. Exporting a
 * single entry reports each failure as an error, while the bulk export skips entries it cannot
 * write and answers the names it did. Exporting everything is a bulk export of the listed names.
 */
#include "archive/entry_export.h"

#include <cerrno>
#include <filesystem>
#include <unordered_map>

#include "archive/archive_writes.h"
#include "archive/blo_archive.h"
#include "archive/blo_listing.h"
#include "base/base64.h"
#include "base/file_io.h"
#include "base/os_error.h"
#include "base/unicode.h"
#include "formats/blo.h"

namespace morvask::archive {
namespace {

// The most held in memory at once: a 20 MiB entry is copied as 8, 8 and 4 MiB.
constexpr uint64_t kCopyChunk = 8 * 1024 * 1024;

// Copies the entry's bytes into a new file that replaces `path` only once it is whole, so
// an interrupted export leaves the old file or the new one, never a cut one. Folders are
// not created. Answers the failing step's text.
Result<void> export_entry_file(const MappedBloArchive& file, uint64_t offset, uint64_t size, const std::string& path,
                               bool remove_leftovers) {
    AtomicWriteOptions options;
    options.remove_leftovers = remove_leftovers;
    options.create_error_prefix = "Failed to create output file: ";
    options.write_error_prefix = "Failed to write entry data: ";
    Result<ReplacingFile> out = ReplacingFile::open(path, options);
    if (!out) return std::move(out).take_error();
    // Never larger than the entry. For an empty entry the buffer is empty and the loop is skipped,
    // yet commit still puts an empty file in place.
    Bytes chunk(static_cast<size_t>(std::min(size, kCopyChunk)));
    while (size > 0) {
        const uint64_t n = std::min<uint64_t>(size, chunk.size());
        // A failed read from the archive carries no error code of its own, so it is reported as an
        // I/O error under the write step's text.
        if (!file.read_at(offset, chunk.data(), n)) return make_error(with_os_error(options.write_error_prefix, EIO));
        if (Result<void> written = out->write(ByteView(chunk.data(), static_cast<size_t>(n))); !written) return written;
        offset += n;
        size -= n;
    }
    // Only here does the new file take the final name; each earlier return leaves `path` as it
    // was.
    return out->commit();
}

// Checked separately so that a missing archive gets its own text rather than an open error.
Result<BloHandle> open_for_export(const std::string& blo_path) {
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    return open_blo_direct(blo_path);
}

}  // namespace

// Refuses names that could lead out of the output folder or mean something else as a path, such as
// "..", "a/b" or "C:x".
bool is_plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length of 4 is needed to include the zero byte, at which a plain C string would
    // end.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string::npos;
}

// The entry name is trimmed and compared without regard to case; the output path is the caller's
// own choice and its missing folders are created.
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
    // Added in 64 bits so the sum cannot wrap: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010,
    // not 0x10. Checked before any folder is created.
    if (uint64_t(found->offset) + found->size > (*file)->file_size())
        return make_error("Entry data extends beyond file bounds");
    std::filesystem::path parent = std::filesystem::path(output_path).parent_path();
    // A bare file name has no parent, and there is then no folder to create.
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) return make_error(with_os_error("Failed to create output directory: ", error));
    }
    if (Result<void> exported = export_entry_file(**file, found->offset, found->size, output_path, true); !exported)
        return std::move(exported).take_error();
    return "Exported '" + name + "' to " + output_path;
}

// Fails only for the archive or the output folder. An entry that is refused, unknown, out of range
// or not writable is left out of the answer, so the caller finds failures by comparing it with the
// request.
Result<std::vector<std::string>> export_blo_entries_bulk(const std::string& blo_path,
                                                         const std::vector<std::string>& entries,
                                                         const std::string& output_dir) {
    if (!path_exists(blo_path)) return make_error("BLO file does not exist: " + blo_path);
    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error) return make_error(with_os_error("Failed to create output directory: ", error));
    auto file = open_blo_direct(blo_path);
    if (!file) return std::move(file).take_error();
    // One sweep for the whole folder instead of one per file written.
    remove_stale_temp_files(output_dir);
    // Built once so each requested name is a single lookup instead of a walk through the
    // directory. Of equal names the last one counts here, whereas export_blo_entry takes the
    // first.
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
        // The file gets the requested spelling, not the stored one: asking for "A.zpk" finds
        // "a.zpk" and writes "A.zpk".
        std::string target = (std::filesystem::path(output_dir) / requested).string();
        if (export_entry_file(**file, it->second.offset, it->second.size, target, false)) written.push_back(requested);
    }
    return written;
}

// The names pass through the same checks as requested ones, so a stored name that is not a plain
// file name is missing from the answer.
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
    // Decoded before the write turn is taken, so bad input neither waits for other writers nor
    // touches the archive.
    auto data = base64_decode(entry_data_base64);
    if (!data) return make_error("Failed to decode entry data: " + data.error());
    // Held until the function returns, so it covers the whole change to the archive.
    auto turn = take_archive_write_turn(blo_path);
    auto added = formats::add_zpk_to_blo(blo_path, entry_name, std::move(*data));
    if (!added) return make_error("Failed to update BLO entry: " + added.error());
    return "Updated '" + entry_name + "' in BLO file";
}

}  // namespace morvask::archive
