/*
 * Reads ZIP members in order through libarchive and writes them below a destination or wherever a
 * callback points. ZipReader::open walks the headers once to count them, then opens a second
 * handle on the same descriptor for the real pass. next_entry moves to a member, and read hands
 * out its bytes until count comes back 0. extract_zip drives that loop: it checks the name,
 * applies the limits block by block, and commits a member's file once its data has ended without
 * failure.
 */
#include "platform/zip_reader.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/file_io.h"
#include "base/log.h"
#include "base/os_error.h"
#include "platform/archive_library.h"

namespace morvask::platform {

namespace {

constexpr size_t kReadBlock = 8192;
// Used for both the block next_entry reads ahead and the buffer of extract_zip, so the first read
// there empties the read-ahead block in one call.
constexpr size_t kCopyBuffer = 64 * 1024;

// Only once archive_library() has succeeded.
const ArchiveLibrary& zip() { return **archive_library(); }

struct ArchiveDeleter {
    void operator()(archive* handle) const { zip().read_free(handle); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// The library may have no message for a failure, so the fallback keeps the reported text from
// being empty.
std::string archive_text(archive* handle, const char* fallback) {
    const char* text = zip().error_string(handle);
    return text && *text ? text : fallback;
}

// libarchive converts member names into the calling thread's locale, which drops every
// non-ASCII name under the "C" locale. Around its calls the thread uses a UTF-8 locale, so
// the names come out as UTF-8 whatever the process's locale is.
class Utf8NamesScope {
public:
    // The locale object is made once and shared by later scopes. If the system has no "C.UTF-8",
    // utf8 is null, previous_ stays null and the scope changes nothing. uselocale affects the
    // calling thread alone, so other threads keep their locale.
    Utf8NamesScope() {
        static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8) previous_ = ::uselocale(utf8);
    }
    ~Utf8NamesScope() {
        if (previous_) ::uselocale(previous_);
    }
    Utf8NamesScope(const Utf8NamesScope&) = delete;
    Utf8NamesScope& operator=(const Utf8NamesScope&) = delete;

private:
    locale_t previous_ = nullptr;
};

// Opens a libarchive reader on a descriptor the caller keeps owning. On failure it returns null
// and puts the reason in error.
ArchivePtr new_reader(int fd, std::string_view passphrase, std::string& error) {
    if (Result<const ArchiveLibrary*> library = archive_library(); !library) {
        error = library.error();
        return nullptr;
    }
    ArchivePtr handle(zip().read_new());
    if (!handle) {
        error = "out of memory";
        return nullptr;
    }
    // The seekable reader works from the central directory at the end of the file, so the
    // descriptor must allow seeking. No other format is enabled, so a tar file, for example, is
    // refused.
    zip().read_support_format_zip_seekable(handle.get());
    // Names without the UTF-8 flag are code page 437, as the ZIP format says.
    zip().read_set_format_option(handle.get(), "zip", "hdrcharset", "CP437");
    if (!passphrase.empty()) zip().read_add_passphrase(handle.get(), std::string(passphrase).c_str());
    // Both passes share one descriptor and therefore one file offset. The counting pass leaves it
    // somewhere else, so it has to go back to the start.
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        error = os_error_text(errno);
        return nullptr;
    }
    if (zip().read_open_fd(handle.get(), fd, kReadBlock) != ARCHIVE_OK) {
        error = archive_text(handle.get(), "not a ZIP archive");
        return nullptr;
    }
    return handle;
}

// Makes a member name fit for one line of log or error text. A line feed (0x0a) becomes the four
// characters \x0a: the high half gives digit 0, the low half 10 gives "a". Bytes from 0x80 up pass
// through, so UTF-8 names stay readable.
std::string printable(std::string_view name) {
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            static const char* digits = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool is_drive_prefix(std::string_view component) {
    return component.size() >= 2 && component[1] == ':' &&
           ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
}

// An archive with no entries is only its end record, which the library does not
// recognise as a ZIP archive.
bool is_empty_zip(int fd, off_t size) {
    // The end record is 22 bytes plus a comment whose length is a 16-bit field. An empty archive
    // therefore has 22 to 65557 bytes, and a file outside that range is turned away before
    // anything is read.
    constexpr off_t kEndRecord = 22;
    if (size < kEndRecord || size > kEndRecord + 65535) return false;
    std::vector<unsigned char> tail(static_cast<size_t>(size));
    if (::pread(fd, tail.data(), tail.size(), 0) != static_cast<ssize_t>(tail.size())) return false;
    // Searches backwards, because a comment may follow the record. With a 5-byte comment the file
    // has 27 bytes and the search runs from offset 5 down to 0. The first signature found decides,
    // and it must sit at offset 0, as anything before it would be other content.
    for (off_t at = size - kEndRecord; at >= 0; --at) {
        const unsigned char* r = tail.data() + at;
        if (r[0] != 'P' || r[1] != 'K' || r[2] != 5 || r[3] != 6) continue;
        // The comment length is little-endian: bytes 5 and 1 give 5 + 256 = 261.
        size_t comment = r[20] | r[21] << 8;
        // These 16 bytes hold the disk numbers, entry counts, and directory size and offset, which
        // are all zero when there are no entries.
        bool all_zero = std::all_of(r + 4, r + 20, [](unsigned char c) { return c == 0; });
        return at == 0 && all_zero && static_cast<off_t>(kEndRecord + comment) == size;
    }
    return false;
}

// Bounds the list of texts in the statistics; the skipped counter goes on past it.
constexpr size_t kMaxSkippedListed = 100;

// A bomb's member inflates a few compressed bytes into a flood; a real file of that ratio
// is either small or very rare.
bool expands_too_far(uint64_t written, uint64_t consumed, const ZipLimits& limits) {
    // Small outputs pass whatever their ratio, and a ratio limit of 0 turns the check off.
    if (written <= limits.ratio_floor_bytes || limits.max_member_ratio == 0) return false;
    // Dividing avoids the overflow that consumed times ratio could cause. With a ratio limit of
    // 100 and 2,000,000 bytes written, 20,000 consumed bytes pass and 19,999 do not, provided the
    // floor is below 2,000,000.
    return written / limits.max_member_ratio > consumed;
}

}  // namespace

// What a reader keeps between calls. The fields from data_start to pending_data_failure describe
// the current entry and are renewed by next_entry; the others last as long as the reader.
struct ZipReader::State {
    int fd = -1;
    ArchivePtr handle;
    size_t next_index = 0;
    int64_t data_start = 0;  // the archive position where the current entry's data begins
    bool entry_has_data = false;
    // The entry's first block, read ahead by next_entry. read gives out the bytes from
    // peeked_offset on before it asks libarchive for more.
    std::vector<char> peeked;
    size_t peeked_offset = 0;
    // A failure met while reading ahead, kept until the first read so that it is reported as a
    // data failure.
    std::optional<std::string> pending_data_failure;
    // Set after ARCHIVE_FATAL, when the handle can no longer be used; next_entry then reports the
    // end.
    bool broken = false;

    ~State() {
        // The handle is freed while its descriptor is still open. Left to the member destructors,
        // it would go after the close below.
        handle.reset();
        if (fd >= 0) ::close(fd);
    }
};

ZipReader::ZipReader(std::unique_ptr<State> state, size_t count) : state_(std::move(state)), count_(count) {}
// Defined here because destroying the unique_ptr needs the complete State type.
ZipReader::~ZipReader() = default;

// Returns null exactly when failure is set. The entry limit is applied while counting, so an
// archive with too many entries is refused before a caller sees its first one.
std::unique_ptr<ZipReader> ZipReader::open(const std::filesystem::path& path, const ZipLimits& limits,
                                           std::optional<ZipFailure>& failure, std::string_view passphrase) {
    failure.reset();
    auto state = std::make_unique<State>();
    // Without blocking: a FIFO in the archive's place would otherwise wait for a writer.
    state->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (state->fd < 0) {
        failure = ZipFailure{ZipStage::Open, os_error_text(errno), {}};
        return nullptr;
    }
    struct stat info{};
    // Checks the opened descriptor and not the path, so the file examined is the file that is
    // read.
    if (::fstat(state->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        failure = ZipFailure{ZipStage::Open, "not a regular file", {}};
        return nullptr;
    }
    Utf8NamesScope utf8_names;

    // The count first, so callers can report "n of N" from the first entry on.
    if (is_empty_zip(state->fd, info.st_size)) return std::unique_ptr<ZipReader>(new ZipReader(std::move(state), 0));
    std::string error;
    ArchivePtr counter = new_reader(state->fd, passphrase, error);
    if (!counter) {
        failure = ZipFailure{ZipStage::Read, error, {}};
        return nullptr;
    }
    size_t count = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        int status = zip().read_next_header(counter.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // Only a fatal status stops the count. Entries with damaged headers are counted too, since
        // next_entry gives them an index as well.
        if (status == ARCHIVE_FATAL) {
            failure = ZipFailure{ZipStage::Read, archive_text(counter.get(), "damaged archive"), {}};
            return nullptr;
        }
        if (++count > limits.max_entries) {
            failure = ZipFailure{ZipStage::Limit, "archive has more than " + std::to_string(limits.max_entries) + " entries", {}};
            return nullptr;
        }
    }
    // The counting handle is finished before the second one moves the shared file offset.
    counter.reset();

    state->handle = new_reader(state->fd, passphrase, error);
    if (!state->handle) {
        failure = ZipFailure{ZipStage::Read, error, {}};
        return nullptr;
    }
    return std::unique_ptr<ZipReader>(new ZipReader(std::move(state), count));
}

// An empty result without a failure means the end. After a failure the caller may call again for
// the following entry, because the index has already moved on. Data the caller left unread is
// skipped by libarchive when it looks for the next header.
std::optional<ZipFailure> ZipReader::next_entry(std::optional<ZipEntry>& result) {
    result.reset();
    State& s = *state_;
    s.entry_has_data = false;
    s.peeked.clear();
    s.peeked_offset = 0;
    s.pending_data_failure.reset();
    // For an empty archive count_ is 0, so this returns before the null handle is touched.
    if (s.broken || s.next_index >= count_) return std::nullopt;

    Utf8NamesScope utf8_names;
    archive_entry* entry = nullptr;
    int status = zip().read_next_header(s.handle.get(), &entry);
    if (status == ARCHIVE_EOF) return std::nullopt;
    // libarchive's codes fall with severity: ARCHIVE_WARN is -20, ARCHIVE_FAILED -25 and
    // ARCHIVE_FATAL -30. An entry with a mere warning is still usable and goes on below.
    if (status < ARCHIVE_WARN) {
        if (status == ARCHIVE_FATAL) s.broken = true;
        ++s.next_index;
        return ZipFailure{ZipStage::Entry, archive_text(s.handle.get(), "damaged entry"), {}};
    }
    ZipEntry info;
    info.index = s.next_index++;
    // A name that could not be decoded is null; it stays empty and the entry is refused.
    const char* name = zip().entry_pathname_utf8(entry);
    info.name = name ? name : "";
    // Taken before the read-ahead below, so that entry_bytes_consumed includes what that block
    // used up.
    s.data_start = zip().filter_bytes(s.handle.get(), 0);
    // The trailing slash in the name decides, not the stored file type.
    info.is_directory = !info.name.empty() && info.name.back() == '/';
    info.is_symlink = zip().entry_filetype(entry) == AE_IFLNK;
    info.is_executable = (zip().entry_perm(entry) & 0111) != 0 && !info.is_directory;
    // The size may be absent from the header; info.size then keeps its default.
    if (zip().entry_size_is_set(entry) && zip().entry_size(entry) >= 0)
        info.size = static_cast<uint64_t>(zip().entry_size(entry));

    if (!info.is_directory && !info.is_symlink) {
        // The first block is read here, so an entry that cannot be decoded at all (an
        // unsupported method, a missing or wrong password) fails as an entry, not as data.
        s.peeked.resize(kCopyBuffer);
        la_ssize_t got = zip().read_data(s.handle.get(), s.peeked.data(), s.peeked.size());
        if (got < 0) {
            s.peeked.clear();
            std::string text = archive_text(s.handle.get(), "unreadable entry");
            // Leaving out the first letter matches both "Unsupported" and "unsupported".
            if (zip().entry_is_encrypted(entry) || text.find("nsupported") != std::string::npos)
                return ZipFailure{ZipStage::Entry, text, {}};
            // A damaged stream or CRC mismatch in a short entry: a data failure, reported on read.
            s.pending_data_failure = text;
            // The entry is still returned as normal, with an empty block. entry_has_data becomes
            // true below, so the next read gets as far as the pending failure.
            got = 0;
        }
        s.peeked.resize(static_cast<size_t>(got));
        s.entry_has_data = true;
    }
    result = std::move(info);
    return std::nullopt;
}

// A count of 0 without a failure means the data has ended, the entry is a folder or link, or
// capacity was 0. A count below capacity does not mean the end.
std::optional<ZipFailure> ZipReader::read(char* buffer, size_t capacity, size_t& count) {
    count = 0;
    State& s = *state_;
    if (!s.entry_has_data || capacity == 0) return std::nullopt;
    if (s.pending_data_failure) {
        s.entry_has_data = false;
        std::string text = std::move(*s.pending_data_failure);
        s.pending_data_failure.reset();
        return ZipFailure{ZipStage::Data, text, {}};
    }
    if (s.peeked_offset < s.peeked.size()) {
        // With 65536 bytes read ahead and a capacity of 50000, two calls give 50000 and 15536
        // bytes; the third goes to libarchive.
        count = std::min(capacity, s.peeked.size() - s.peeked_offset);
        std::copy_n(s.peeked.data() + s.peeked_offset, count, buffer);
        s.peeked_offset += count;
        return std::nullopt;
    }
    la_ssize_t got = zip().read_data(s.handle.get(), buffer, capacity);
    if (got < 0) {
        // Later reads of this entry then report the end, not the same failure again.
        s.entry_has_data = false;
        return ZipFailure{ZipStage::Data, archive_text(s.handle.get(), "damaged entry data"), {}};
    }
    if (got == 0) s.entry_has_data = false;
    count = static_cast<size_t>(got);
    return std::nullopt;
}

uint64_t ZipReader::entry_bytes_consumed() const {
    if (!state_->handle) return 0;
    int64_t now = zip().filter_bytes(state_->handle.get(), 0);
    // Gives 0 when the position is not past the start, where the cast of a negative difference
    // would yield a huge number.
    return now > state_->data_start ? static_cast<uint64_t>(now - state_->data_start) : 0;
}

// Turns a member name into a relative path without looking at the disk, or returns nothing when
// the name must be refused. Both slashes separate parts: "a\b" gives "a/b" and "a/../b" gives "b".
// "a/../../b", "/a", "C:\a" and "C:a" are refused, and so is a name such as "./" that leaves no
// parts.
std::optional<std::filesystem::path> confined_member_path(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    if (name.front() == '/' || name.front() == '\\') return std::nullopt;
    std::vector<std::string_view> parts;
    size_t start = 0;
    bool first = true;
    // A trailing slash yields one last empty part, which is dropped, so "docs/" becomes "docs".
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view part = name.substr(start, end - start);
        if (first && is_drive_prefix(part)) return std::nullopt;
        first = false;
        if (part == "..") {
            // With nothing left to remove, ".." would climb above the destination.
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (end == name.size()) break;
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    std::filesystem::path relative;
    // Appending an absolute path would replace what was built so far, but no part contains a
    // slash, so each one extends it.
    for (std::string_view part : parts) relative /= std::string(part);
    return relative;
}

// Returns nothing on success. After a failure, files already committed stay in place and stats
// shows the progress made up to then. Failures to open the archive, reach an entry or create a
// file, and exceeded limits, end the run whatever stop_on_copy_failure says.
std::optional<ZipFailure> extract_zip(const std::filesystem::path& zip_path, const std::filesystem::path& destination,
                                      const ZipExtractOptions& options, ZipExtractStats* stats) {
    ZipExtractStats local;
    ZipExtractStats& counters = stats ? *stats : local;
    counters = {};
    std::optional<ZipFailure> failure;
    std::unique_ptr<ZipReader> reader = ZipReader::open(zip_path, options.limits, failure, options.passphrase);
    if (!reader) return failure;
    const size_t count = reader->entry_count();
    counters.entry_count = count;
    std::vector<char> buffer(kCopyBuffer);

    for (;;) {
        std::optional<ZipEntry> entry;
        if (std::optional<ZipFailure> bad = reader->next_entry(entry)) return bad;
        if (!entry) break;

        std::optional<std::filesystem::path> relative = confined_member_path(entry->name);
        if (!relative || entry->is_symlink) {
            std::string what = entry->name.empty()         ? "name cannot be decoded"
                               : entry->is_symlink         ? "link entry: " + printable(entry->name)
                                                           : "unsafe entry name: " + printable(entry->name);
            log_line("[ZIP] ", "skipped entry " + std::to_string(entry->index) + ", " + what);
            ++counters.skipped;
            if (counters.skipped_entries.size() < kMaxSkippedListed)
                counters.skipped_entries.push_back(std::to_string(entry->index) + ": " + what);
            continue;
        }
        std::optional<std::filesystem::path> target =
            options.target_for ? options.target_for(*relative, *entry) : std::optional(destination / *relative);
        // The callback declined this entry. It counts as skipped but is neither logged by name nor
        // listed.
        if (!target) {
            ++counters.skipped;
            continue;
        }

        std::error_code ignored;
        if (entry->is_directory) {
            std::filesystem::create_directories(*target, ignored);
        } else {
            if (target->has_parent_path()) std::filesystem::create_directories(target->parent_path(), ignored);
            // Each member replaces its file whole (unique temporary file, rename), so a failed
            // or interrupted extraction never leaves a truncated file behind. One sweep of
            // leftovers per folder would cost a listing per member, so none is done here.
            AtomicWriteOptions write_options;
            if (entry->is_executable) write_options.exact_mode = 0755;
            write_options.sync = false;
            write_options.remove_leftovers = false;
            // A link in the member's place is refused, as opening it without following would be.
            if (std::filesystem::is_symlink(std::filesystem::symlink_status(*target, ignored)))
                return ZipFailure{ZipStage::Create, os_error_text(ELOOP), *target};
            Result<ReplacingFile> file = ReplacingFile::open(target->string(), write_options);
            if (!file) return ZipFailure{ZipStage::Create, file.error(), *target};
            std::optional<ZipFailure> copy_failure;
            uint64_t member_bytes = 0;
            for (;;) {
                size_t got = 0;
                if (std::optional<ZipFailure> bad = reader->read(buffer.data(), buffer.size(), got)) {
                    copy_failure = std::move(bad);
                    break;
                }
                if (got == 0) break;
                // Checked before the block is written. With a limit of 100 and 90 bytes written, a
                // block of 10 passes and one of 11 fails. Blocks of a member that fails later stay
                // in the total.
                if (counters.bytes_written + got > options.limits.max_total_bytes) {
                    return ZipFailure{ZipStage::Limit,
                                      "archive expands to more than " + std::to_string(options.limits.max_total_bytes) + " bytes",
                                      *target};
                }
                member_bytes += got;
                if (expands_too_far(member_bytes, reader->entry_bytes_consumed(), options.limits)) {
                    return ZipFailure{ZipStage::Limit,
                                      "entry " + printable(entry->name) + " expands to more than " +
                                          std::to_string(options.limits.max_member_ratio) + " times its compressed size",
                                      *target};
                }
                if (Result<void> written = file->write(ByteView(reinterpret_cast<const uint8_t*>(buffer.data()), got)); !written) {
                    copy_failure = ZipFailure{ZipStage::Write, written.error(), *target};
                    break;
                }
                counters.bytes_written += got;
            }
            if (!copy_failure) {
                if (Result<void> committed = file->commit(); !committed)
                    copy_failure = ZipFailure{ZipStage::Write, committed.error(), *target};
            }
            if (copy_failure) {
                // read does not know the target path, so its failures get it here.
                if (copy_failure->path.empty()) copy_failure->path = *target;
                // With the option off, the failed member is left out of files_written and the loop
                // moves on to the next entry.
                if (options.stop_on_copy_failure) return copy_failure;
            } else {
                ++counters.files_written;
                if (options.on_file_written) options.on_file_written(*target);
            }
        }
        // Entries skipped above do not get here, so the indexes passed on can have gaps.
        if (options.on_entry) options.on_entry(entry->index, count);
    }
    if (counters.skipped > 0)
        log_line("[ZIP] ", "skipped " + std::to_string(counters.skipped) + " of " + std::to_string(count) + " entries");
    return std::nullopt;
}

}  // namespace morvask::platform
