#pragma once
// Whole-file reads and replacing writes.
//
// A read accepts only a regular file (checked on the opened descriptor, which is opened
// without blocking, so a FIFO or a device never stalls or floods the reader) up to a size
// cap. A replacing write goes to a new file beside the target, created exclusively and
// never through a link, with the target's mode; it is flushed and renamed over the target,
// so readers see the old file or the new one. Temporary files that an interrupted write
// left behind are removed by the next write to the same target.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask {

// Largest file a whole-file read takes by default.
inline constexpr uint64_t kMaxWholeFileBytes = uint64_t(1) << 30;

// A path text holding a NUL cannot name a file: the system would cut it at the NUL.
bool path_has_nul(std::string_view path);
inline constexpr std::string_view kNulPathText = "path contains a NUL character";

// The file's bytes. Errors: the system's text, e.g. "No such file or directory (os error 2)"
// (a folder gives the system's "Is a directory" text), "not a regular file", or the size
// cap's text.
Result<Bytes> read_whole_file(const std::string& path, uint64_t max_bytes = kMaxWholeFileBytes);

// The same into `bytes` (replacing what it held), whose storage is reused; `room` more bytes
// of capacity are kept for later use of the buffer.
Result<void> read_whole_file_into(const std::string& path, Bytes& bytes, uint64_t max_bytes = kMaxWholeFileBytes,
                                  uint64_t room = 0);

// The size of a regular file, under the same checks as read_whole_file but without reading.
Result<uint64_t> regular_file_size(const std::string& path);

struct AtomicWriteOptions {
    // Mode of a new file (the umask applies). An existing regular file's own mode is kept
    // unless `exact_mode` is set, which is applied as given.
    mode_t create_mode = 0666;
    std::optional<mode_t> exact_mode;
    // Flushed to disk before the rename, so a crash cannot leave the target empty.
    bool sync = true;
    // Removes what interrupted writes to the same target left behind (a folder listing);
    // writers of many files into one folder sweep once with remove_stale_temp_files.
    bool remove_leftovers = true;
    // Put before the system's text: one for the creation of the temporary file, one for
    // every later step.
    std::string_view create_error_prefix;
    std::string_view write_error_prefix;
};

// A replacing write in progress: bytes go to the temporary file, commit() renames it over
// the target; dropping it uncommitted removes the temporary file.
class ReplacingFile {
public:
    static Result<ReplacingFile> open(const std::string& target, const AtomicWriteOptions& options = {});

    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&&) = delete;
    ReplacingFile(const ReplacingFile&) = delete;
    ~ReplacingFile();

    Result<void> write(ByteView bytes);
    // The temporary file's path, for checks of what was written before it replaces the target.
    const std::string& temp_path() const { return temp_; }
    // Starts writing what was written so far to disk without waiting for it, so a later
    // sync or commit finds less to do; it promises nothing by itself.
    void start_flush();
    // Flushes what was written to disk now (commit then does not flush again); may run on
    // another thread while this one reads the temporary file back.
    Result<void> sync();
    // Flushes (when asked and not done yet), closes and renames over the target.
    Result<void> commit();

private:
    ReplacingFile(std::string target, std::string temp, int fd, const AtomicWriteOptions& options);
    Result<void> fail(int error);
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool sync_ = true;
    bool synced_ = false;
    std::string write_error_prefix_;
};

// Creates or replaces `path` with `bytes` through a temporary file and a rename; the error
// is the system's text after the matching prefix.
Result<void> write_file_atomically(const std::string& path, ByteView bytes, const AtomicWriteOptions& options = {});

// Removes the temporary files of interrupted writes in `folder` (all targets, or only
// those of the file named `target_name`). Files of writes still in progress stay.
void remove_stale_temp_files(const std::string& folder, std::string_view target_name = {});

// Creates `path` and its missing parents with mode 0700, then sets `path` itself to 0700.
Result<void> create_private_folder(const std::string& path);

}  // namespace morvask
