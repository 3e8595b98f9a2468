/*
 * Lists the directories of archives in three forms and scans folder trees for archive files. The
 * listing readers go through cached_listing, which gets the current handle from open_blo_cached
 * and reuses a stored listing if it was built from that same handle; otherwise build_listing makes
 * the struct, JSON and raw forms together. The batch readers run this in parallel and leave out
 * archives that fail. decode_raw_listing reverses the raw form. The folder scan stands apart: it
 * reads headers straight from the files and uses neither table.
 */
#include "archive/blo_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_map>

#include "archive/blo_archive.h"
#include "archive/worker_pool.h"
#include "base/log.h"
#include "base/os_error.h"
#include "base/poisonable_mutex.h"
#include "base/unicode.h"

namespace morvask::archive {
namespace {

constexpr size_t kRawListingReserve = 1024 * 1024;

std::string join_path(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

// The text after the last dot of a file name; none for "name" or ".hidden".
std::string extension_of(const std::string& name) {
    // "a.b.blo" gives "blo", and a name that ends in a dot gives an empty text, the same as no
    // extension.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

void warn(const std::string& line) { log_plain("Warning: " + line); }

// Version and entry count from the first 8 bytes; both 0 when unreadable or invalid.
std::pair<uint32_t, uint32_t> read_header(const std::string& path) {
    // Non-blocking, so a FIFO with an archive's extension cannot stall the scan.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {0, 0};
    struct stat st {};
    uint8_t header[8];
    // The order matters: the type is known to be regular before anything is read. Fewer than 8
    // bytes counts as unreadable.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::pread(fd, header, 8, 0) == 8;
    ::close(fd);
    if (!ok) return {0, 0};
    uint32_t version = load_u32_le(header);
    if (version != 1 && version != 2) return {0, 0};
    // The count is the stored one, not limited by the file's size, so it can be higher than the
    // number of records a listing of the same file shows.
    return {version, load_u32_le(header + 4)};
}

// Device and inode together identify a folder whatever path led to it; the comparison gives
// std::set its order.
struct FolderId {
    uint64_t device, inode;
    auto operator<=>(const FolderId&) const = default;
};

// `ancestors` holds the folders on the way down, so a link back to one of them is not
// followed again (the walk would never end otherwise); the limits bound how deep and how
// far the walk goes.
struct ScanState {
    // Holds the current path alone, since a folder is erased when the walk leaves it. A folder
    // reached by two separate links is therefore walked twice, and just a loop is refused.
    std::set<FolderId> ancestors;
    ScanLimits limits;
    uint32_t depth = 0;
    // Counts files and folders alike over the whole walk, not per folder.
    uint64_t entries = 0;
    bool cut_short = false;
};

// Adds the archives under `folder` to `files` and calls itself for subfolders. It returns an error
// just when `folder` itself cannot be opened. The caller one level up turns that into a warning,
// so one unreadable subfolder does not end the scan, while an unreadable top folder does.
Result<void> scan_recursive(const std::string& folder, std::vector<BloFileInfo>& files, ScanState& state) {
    std::set<FolderId>& ancestors = state.ancestors;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return make_error("Failed to read directory " + folder + ": " + os_error_text(errno));
    struct stat self {};
    FolderId id{0, 0};
    // Asked of the open directory, so the identity belongs to the folder being read. If this
    // fails, the walk goes on without recording the folder as an ancestor.
    bool have_id = ::fstat(::dirfd(dir), &self) == 0;
    if (have_id) {
        id = FolderId{uint64_t(self.st_dev), uint64_t(self.st_ino)};
        ancestors.insert(id);
    }
    for (;;) {
        // readdir answers null both at the end and on an error; clearing errno first is what tells
        // the two apart.
        errno = 0;
        struct dirent* item = ::readdir(dir);
        if (!item) {
            if (errno != 0) warn("Failed to read entry: " + os_error_text(errno));
            break;
        }
        std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        // With a limit of 3, the fourth item stops the walk. The flag then ends the loops of the
        // outer folders too.
        if (++state.entries > state.limits.max_entries) {
            state.cut_short = true;
            break;
        }
        std::string path = join_path(folder, name);
        struct stat st {};
        // stat follows links, so a link to a folder is walked like a folder.
        bool stat_ok = ::stat(path.c_str(), &st) == 0;
        if (stat_ok && S_ISDIR(st.st_mode)) {
            if (ancestors.count(FolderId{uint64_t(st.st_dev), uint64_t(st.st_ino)})) {
                warn("Skipping directory that links back to its parent: " + path);
                continue;
            }
            // The top folder has depth 0. With a limit of 1 its direct subfolders are walked and
            // the folders inside those are skipped.
            if (state.depth >= state.limits.max_depth) {
                warn("Skipping directory deeper than " + std::to_string(state.limits.max_depth) + " levels: " + path);
                continue;
            }
            ++state.depth;
            auto sub = scan_recursive(path, files, state);
            --state.depth;
            if (!sub) warn("Failed to scan subdirectory " + path + ": " + sub.error());
            // Leaves the loop rather than the function, so the directory is still closed and its
            // ancestor entry removed.
            if (state.cut_short) break;
            continue;
        }
        std::string ext = unicode_lowercase(extension_of(name));
        if (ext != "blo" && ext != "lvb") continue;
        // Tested after the extension, so a dangling link with some other extension is passed over
        // without a warning.
        if (!stat_ok) {
            warn("Failed to get metadata for " + path + ": " + os_error_text(errno));
            continue;
        }
        // A file whose header is unreadable or invalid is still listed, with version 0 and count
        // 0.
        auto [version, count] = read_header(path);
        files.push_back(BloFileInfo{name, path, uint64_t(st.st_size), count, version});
    }
    ::closedir(dir);
    if (have_id) ancestors.erase(id);
    return {};
}

// One archive's listing in the three forms the commands answer, for one opened state of the
// archive (the handle the open-archive table gave, which it replaces when the file changes).
struct CachedListing {
    // Keeping the handle alive also keeps its address from being used again, so the pointer
    // comparison in cached_listing cannot take a new archive for this one.
    BloHandle archive;
    std::shared_ptr<const BloContents> contents;
    // Shared, so a reader can answer the text without copying it and keep it after the table is
    // cleared.
    std::shared_ptr<const std::string> json;
    std::optional<Bytes> raw;  // none when a u16 length cannot describe it
};

// Listings by path text. Bounded: past the bound the table starts again empty.
constexpr size_t kMaxCachedListings = 512;

PoisonableMutex<std::unordered_map<std::string, std::shared_ptr<const CachedListing>>>& listing_table() {
    static PoisonableMutex<std::unordered_map<std::string, std::shared_ptr<const CachedListing>>> table;
    return table;
}

// The raw form of one archive: u16 path length, path, u32 version, u32 entry count, then
// per entry u16 name length, name, u32 offset, u32 size, u8 kind.
std::optional<Bytes> raw_listing_of(const BloContents& c) {
    if (c.path.size() > 0xFFFF) return std::nullopt;
    // The fixed part is 2 bytes of path length and 8 of version and count; an entry adds 2 for its
    // name length and 9 for offset, size and kind. A 10-byte path with one 8-byte name takes 20 +
    // 19 = 39 bytes.
    size_t size = 2 + c.path.size() + 8;
    for (const auto& e : c.entries) {
        // One name that is too long leaves the whole archive without a raw form, because a
        // shortened length would shift everything after it.
        if (e.name.size() > 0xFFFF) return std::nullopt;
        size += 2 + e.name.size() + 9;
    }
    ByteWriter out;
    out.reserve(size);
    out.u16_le(static_cast<uint16_t>(c.path.size()));
    out.append(std::string_view(c.path));
    out.u32_le(c.version);
    out.u32_le(static_cast<uint32_t>(c.entries.size()));
    for (const auto& e : c.entries) {
        out.u16_le(static_cast<uint16_t>(e.name.size()));
        out.append(std::string_view(e.name));
        out.u32_le(e.offset);
        out.u32_le(e.size);
        // These numbers are the values of EntryKind, which decode_raw_listing casts back.
        out.u8(static_cast<uint8_t>(e.file_type == "zpk" ? 0 : e.file_type == "wav" ? 1 : 2));
    }
    return out.take();
}

// Walks the stored directory bytes rather than the handle's lookup map, so the listing keeps the
// stored order, the original case and repeated names.
std::shared_ptr<const CachedListing> build_listing(const std::string& path, const BloHandle& archive) {
    auto contents = std::make_shared<BloContents>();
    contents->path = path;
    contents->version = archive->version();
    std::vector<BloRecord> records = walk_blo_records(archive->directory_bytes(), contents->version);
    contents->entries.reserve(records.size());
    for (BloRecord& r : records) {
        // Worked out first, because the name is moved away in the next statement.
        const char* kind = entry_kind_text(entry_kind(r.name));
        contents->entries.push_back(BloEntryInfo{std::move(r.name), r.offset, r.size, kind});
    }
    auto listing = std::make_shared<CachedListing>();
    listing->archive = archive;
    listing->json = std::make_shared<const std::string>(blo_contents_json(*contents));
    listing->raw = raw_listing_of(*contents);
    // Moved last, since the JSON and raw forms above are built from it.
    listing->contents = std::move(contents);
    return listing;
}

// The listing of the archive as the open-archive table has it now (its checks of the file's
// identity, size and times decide whether the cached listing still holds).
Result<std::shared_ptr<const CachedListing>> cached_listing(const std::string& path) {
    if (!path_exists(path)) return make_error("BLO file does not exist: " + path);
    auto archive = open_blo_cached(path);
    if (!archive) return std::move(archive).take_error();
    {
        auto guard = listing_table().lock();
        if (guard) {
            auto it = (*guard)->find(path);
            // The same handle means open_blo_cached found the file unchanged. A reread file comes
            // with a new handle, so its old listing no longer matches and is replaced below.
            if (it != (*guard)->end() && it->second->archive == *archive) return it->second;
        }
    }
    // Built without the lock, so a large archive does not hold up other listings. Two threads may
    // build the same one, and the later result stays in the table.
    std::shared_ptr<const CachedListing> listing = build_listing(path, *archive);
    auto guard = listing_table().lock();
    if (guard) {
        // Listings already handed out live on through their shared pointers.
        if ((*guard)->size() >= kMaxCachedListings) (*guard)->clear();
        (**guard)[path] = listing;
    }
    return listing;
}

void append_json_string(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up would be negative and be taken for control
        // characters. As unsigned values they pass through unchanged, which keeps UTF-8 text
        // whole.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 15]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

}  // namespace

std::string blo_contents_json(const BloContents& contents) {
    std::string out;
    out.reserve(64 + contents.path.size() + contents.entries.size() * 80);
    out += "{\"path\":";
    append_json_string(out, contents.path);
    out += ",\"version\":" + std::to_string(contents.version) + ",\"entries\":[";
    for (size_t i = 0; i < contents.entries.size(); ++i) {
        const BloEntryInfo& e = contents.entries[i];
        if (i > 0) out.push_back(',');
        out += "{\"name\":";
        append_json_string(out, e.name);
        out += ",\"offset\":";
        out += std::to_string(e.offset);
        out += ",\"size\":";
        out += std::to_string(e.size);
        out += ",\"file_type\":";
        append_json_string(out, e.file_type);
        out.push_back('}');
    }
    out += "]}";
    return out;
}

Result<BloContents> read_blo_contents(const std::string& path) {
    auto listing = cached_listing(path);
    if (!listing) return std::move(listing).take_error();
    // A copy, because the cached contents are shared and must not change.
    return *(*listing)->contents;
}

Result<std::shared_ptr<const std::string>> read_blo_contents_json(const std::string& path) {
    auto listing = cached_listing(path);
    if (!listing) return std::move(listing).take_error();
    return (*listing)->json;
}

std::optional<BloContents> scan_blo_entries(const std::string& path) {
    auto listing = read_blo_contents(path);
    if (!listing) return std::nullopt;
    return std::move(listing).value();
}

// Archives that cannot be listed are dropped, so the result can be shorter than `paths`; match
// entries by their path, not by index.
std::vector<BloContents> read_all_blo_contents(const std::vector<std::string>& paths) {
    auto listed = ordered_parallel_map(paths.size(), [&](size_t i) { return scan_blo_entries(paths[i]); });
    std::vector<BloContents> out;
    for (auto& l : listed)
        if (l) out.push_back(std::move(*l));
    return out;
}

std::string read_all_blo_contents_json(const std::vector<std::string>& paths) {
    auto listed = ordered_parallel_map(paths.size(), [&](size_t i) { return cached_listing(paths[i]); });
    std::string out = "[";
    for (auto& l : listed) {
        if (!l) continue;
        // A length above 1 means something already follows the bracket. The index would not do, as
        // the first archives may have been skipped.
        if (out.size() > 1) out.push_back(',');
        out += *(*l)->json;
    }
    out.push_back(']');
    return out;
}

Bytes encode_raw_listing(const std::vector<BloContents>& listings) {
    ByteWriter out;
    out.reserve(kRawListingReserve);
    // Holds the place of the archive count, which is known after the loop has skipped what has no
    // raw form.
    out.u32_le(0);
    uint32_t written = 0;
    for (const auto& c : listings) {
        std::optional<Bytes> raw = raw_listing_of(c);
        if (!raw) continue;  // a u16 length could not describe it
        out.append(ByteView(*raw));
        ++written;
    }
    out.patch_u32_le(0, written);
    return out.take();
}

Bytes read_all_blo_contents_binary(const std::vector<std::string>& paths) {
    auto listed = ordered_parallel_map(paths.size(), [&](size_t i) { return cached_listing(paths[i]); });
    // Starts with the 4 bytes of the count. Adding up the cached raw forms first lets the answer
    // be written into one reservation.
    size_t size = 4;
    for (auto& l : listed)
        if (l && (*l)->raw) size += (*l)->raw->size();
    ByteWriter out;
    out.reserve(size);
    out.u32_le(0);
    uint32_t written = 0;
    for (auto& l : listed) {
        if (!l || !(*l)->raw) continue;
        out.append(ByteView(*(*l)->raw));
        ++written;
    }
    out.patch_u32_le(0, written);
    return out.take();
}

// Reads the layout raw_listing_of writes, after the leading archive count. Any missing field,
// unknown kind or leftover byte refuses the whole input, so no partial list is returned.
Result<std::vector<BloContents>> decode_raw_listing(ByteView raw) {
    ByteReader in(raw);
    auto count = in.u32_le();
    if (!count) return make_error("raw listing: missing archive count");
    std::vector<BloContents> out;
    for (uint32_t a = 0; a < *count; ++a) {
        BloContents c;
        auto path_len = in.u16_le();
        // A missing length leaves the path empty as well, so the joint test below covers both.
        auto path = path_len ? in.text(*path_len) : std::nullopt;
        auto version = in.u32_le();
        auto entries = in.u32_le();
        if (!path || !version || !entries) return make_error("raw listing: archive " + std::to_string(a) + " is cut short");
        // Each entry takes at least 11 bytes: refuse counts the remaining bytes cannot hold.
        if (uint64_t(*entries) * 11 > in.remaining())
            return make_error("raw listing: entry count " + std::to_string(*entries) + " exceeds the data");
        c.path = std::move(*path);
        c.version = *version;
        // The reservation is bounded by the test above: with 110 bytes left, 10 entries pass and
        // 11 are refused.
        c.entries.reserve(*entries);
        for (uint32_t e = 0; e < *entries; ++e) {
            auto name_len = in.u16_le();
            auto name = name_len ? in.text(*name_len) : std::nullopt;
            auto offset = in.u32_le();
            auto size = in.u32_le();
            auto kind = in.u8();
            if (!name || !offset || !size || !kind) return make_error("raw listing: entry is cut short");
            // Refused here, because entry_kind_text would turn such a value into "unknown" without
            // complaint.
            if (*kind > 2) return make_error("raw listing: unknown kind " + std::to_string(*kind));
            c.entries.push_back(BloEntryInfo{std::move(*name), *offset, *size, entry_kind_text(EntryKind(*kind))});
        }
        out.push_back(std::move(c));
    }
    if (in.remaining() != 0) return make_error("raw listing: trailing bytes");
    return out;
}

Result<BloScanResult> scan_blo_directory(const std::string& path, const ScanLimits& limits) {
    struct stat st {};
    // Tested ahead of the walk so that a missing path and a path to a file get texts of their own.
    if (::stat(path.c_str(), &st) != 0) return make_error("Directory does not exist: " + path);
    if (!S_ISDIR(st.st_mode)) return make_error("Path is not a directory: " + path);
    BloScanResult out;
    out.directory = path;
    ScanState state;
    state.limits = limits;
    auto walked = scan_recursive(path, out.files, state);
    if (!walked) return std::move(walked).take_error();
    // A scan that hit the entry limit gives an error instead of the files found so far, so a
    // partial list is not mistaken for a complete one.
    if (state.cut_short)
        return make_error("Failed to read directory " + path + ": the scan stopped after " +
                          std::to_string(limits.max_entries) + " entries; choose a smaller folder");
    out.total_count = out.files.size();
    return out;
}

}  // namespace morvask::archive
