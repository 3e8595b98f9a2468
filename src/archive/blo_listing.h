#pragma once
// Listing the entries of archives (JSON records and the raw listing) and scanning a
// folder tree for archive files.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/byte_io.h"
#include "base/json.h"
#include "base/result.h"

namespace morvask::archive {

struct BloEntryInfo {
    std::string name;
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string file_type;
    static constexpr auto json_fields = std::tuple{field("name", &BloEntryInfo::name), field("offset", &BloEntryInfo::offset),
                                                   field("size", &BloEntryInfo::size),
                                                   field("file_type", &BloEntryInfo::file_type)};
};

struct BloContents {
    std::string path;
    uint32_t version = 0;
    std::vector<BloEntryInfo> entries;
    static constexpr auto json_fields = std::tuple{field("path", &BloContents::path), field("version", &BloContents::version),
                                                   field("entries", &BloContents::entries)};
};

struct BloFileInfo {
    std::string name;
    std::string path;
    uint64_t size = 0;
    uint32_t entry_count = 0;
    uint32_t version = 0;
    static constexpr auto json_fields =
        std::tuple{field("name", &BloFileInfo::name), field("path", &BloFileInfo::path), field("size", &BloFileInfo::size),
                   field("entry_count", &BloFileInfo::entry_count), field("version", &BloFileInfo::version)};
};

struct BloScanResult {
    std::string directory;
    std::vector<BloFileInfo> files;
    uint64_t total_count = 0;
    static constexpr auto json_fields = std::tuple{field("directory", &BloScanResult::directory),
                                                   field("files", &BloScanResult::files),
                                                   field("total_count", &BloScanResult::total_count)};
};

// One archive's directory records in stored order ("BLO file does not exist: {}" and the
// open texts of open_blo_cached). Listings are kept per archive state: while the
// open-archive table keeps its handle (the file's identity, size and times unchanged) a
// listing is answered without walking the directory again.
Result<BloContents> read_blo_contents(const std::string& path);
// The same listing as the JSON text of BloContents, written directly (same bytes as
// encoding the record).
Result<std::shared_ptr<const std::string>> read_blo_contents_json(const std::string& path);
std::string blo_contents_json(const BloContents& contents);
// The same, or nothing for any failure.
std::optional<BloContents> scan_blo_entries(const std::string& path);
// Listings of every path that opens, on the worker pool, in the order of `paths`.
std::vector<BloContents> read_all_blo_contents(const std::vector<std::string>& paths);
// The same as a JSON list, from the kept listings' texts.
std::string read_all_blo_contents_json(const std::vector<std::string>& paths);

// The raw listing: u32 archive count; per archive u16 path length, path, u32 version,
// u32 entry count; per entry u16 name length, name, u32 offset, u32 size, u8 kind.
// An archive whose path or a name does not fit a u16 length is left out.
Bytes encode_raw_listing(const std::vector<BloContents>& listings);
Bytes read_all_blo_contents_binary(const std::vector<std::string>& paths);
// Reads a raw listing back; an error text when the bytes do not hold one exactly.
Result<std::vector<BloContents>> decode_raw_listing(ByteView raw);

// Bounds of the folder scan, so a scan of "/" or of a huge tree ends quickly: folders deeper
// than `max_depth` below the start are skipped with a warning, and a scan that meets more
// than `max_entries` entries fails with a text.
struct ScanLimits {
    uint32_t max_depth = 32;
    uint64_t max_entries = 200'000;
};

// Walks `path` and its subfolders for files with the extension blo or lvb (any case).
Result<BloScanResult> scan_blo_directory(const std::string& path, const ScanLimits& limits = {});

}  // namespace morvask::archive
