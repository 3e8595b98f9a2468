#pragma once
// ZIP archives read with libarchive (stored, deflate, bzip2, zstd and encrypted entries
// given their password), one entry at a time in the archive's index order, and unpacked
// into a folder with every member name confined to it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvask::platform {

struct ZipLimits {
    uint64_t max_entries = 500'000;
    // Bytes written by one extraction, all entries together.
    uint64_t max_total_bytes = 32ull * 1024 * 1024 * 1024;
    // One member may expand to at most this many times the compressed bytes read for it,
    // once it is past `ratio_floor_bytes` (small, very regular files stay allowed).
    uint64_t max_member_ratio = 200;
    uint64_t ratio_floor_bytes = 16ull * 1024 * 1024;
};

struct ZipEntry {
    size_t index = 0;
    // UTF-8: decoded from UTF-8 when the entry's UTF-8 flag is set, else from code page
    // 437. Empty when the stored name cannot be decoded.
    std::string name;
    bool is_directory = false;  // the name ends with "/"
    bool is_symlink = false;
    bool is_executable = false;  // an execute bit in the stored Unix mode
    std::optional<uint64_t> size;
};

enum class ZipStage {
    Open,    // the file cannot be opened (the system's text)
    Read,    // it is not a ZIP archive that can be read
    Entry,   // an entry cannot be opened: damaged header, unsupported method, needs a password
    Data,    // an entry's data cannot be read to its end (decompression or CRC error)
    Create,  // a target file cannot be created (extraction)
    Write,   // a target file cannot be written (extraction)
    Limit,   // too many entries or too many bytes
};

struct ZipFailure {
    ZipStage stage;
    std::string message;
    std::filesystem::path path;  // the target, for Create and Write
};

class ZipReader {
public:
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive and counts its entries; `passphrase` opens encrypted entries.
    static std::unique_ptr<ZipReader> open(const std::filesystem::path& path, const ZipLimits& limits,
                                           std::optional<ZipFailure>& failure, std::string_view passphrase = {});

    size_t entry_count() const { return count_; }

    // Moves to the next entry; `entry` is empty after the last one.
    std::optional<ZipFailure> next_entry(std::optional<ZipEntry>& entry);

    // Reads the current entry's data; `count` is 0 at its end.
    std::optional<ZipFailure> read(char* buffer, size_t capacity, size_t& count);

    // Bytes of the archive consumed for the current entry's data so far.
    uint64_t entry_bytes_consumed() const;

private:
    struct State;
    explicit ZipReader(std::unique_ptr<State> state, size_t count);
    std::unique_ptr<State> state_;
    size_t count_ = 0;
};

// The member name as a path relative to the destination, or nothing when it must be
// refused: empty, a NUL, absolute or with a drive letter, or ".." climbing above the top
// ("/" and "\" both separate; "." is dropped, "a/../b" becomes "b").
std::optional<std::filesystem::path> confined_member_path(std::string_view name);

struct ZipExtractOptions {
    ZipLimits limits;
    std::string passphrase;
    // When false a failed copy (Data or Write) is passed over and the next entry follows.
    bool stop_on_copy_failure = true;
    // Where an accepted entry goes, given its confined relative path; nothing skips it.
    // Default: the destination joined with the relative path.
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& relative, const ZipEntry&)> target_for;
    // After each entry that was not skipped: its index and the archive's entry count.
    std::function<void(size_t index, size_t count)> on_entry;
    // After each file written whole, before on_entry.
    std::function<void(const std::filesystem::path& target)> on_file_written;
};

struct ZipExtractStats {
    size_t entry_count = 0;
    size_t files_written = 0;
    size_t skipped = 0;
    uint64_t bytes_written = 0;
    // What was skipped, one text per entry ("3: name cannot be decoded"), the first 100.
    std::vector<std::string> skipped_entries;
};

// Unpacks every entry of `zip_path` into `destination` (which must exist): folders for
// names ending in "/", files for the rest (parents created, existing files replaced, never
// through a link), symbolic links, refused names and names that cannot be decoded skipped
// with a diagnostic line each (and a count at the end), the execute bit kept. Nothing on
// success.
std::optional<ZipFailure> extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& destination,
                                      const ZipExtractOptions& options, ZipExtractStats* stats = nullptr);

}  // namespace morvask::platform
