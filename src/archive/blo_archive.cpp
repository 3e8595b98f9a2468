/*
 * Opens BLO archives by reading the header and directory into memory, and fetches entry bytes
 * later with a fresh open and pread. open_blo_cached shares handles through a process-wide table
 * keyed by path text; a handle is reused when both the archive's write count and the file's stamp
 * still match, and read_at compares the stamp again before it reads. read_entry_to_decode joins
 * these steps: open, find the span, check its size, read. The remaining functions decode records
 * and name bytes leniently and answer questions about paths and times.
 */
#include "archive/blo_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archive/archive_writes.h"
#include "base/file_io.h"
#include "base/os_error.h"
#include "base/poisonable_mutex.h"
#include "base/unicode.h"

namespace morvask::archive {
namespace {

using BloTable = std::unordered_map<std::string, BloHandle>;

PoisonableSharedMutex<BloTable>& blo_table() {
    static PoisonableSharedMutex<BloTable> table;
    return table;
}

// Times are joined into whole nanoseconds: 2 s and 5 ns give 2,000,000,005. The change time is
// kept beside the modification time because a program can set the latter back, and doing so moves
// the former.
FileStamp stamp_of(const struct stat& st) {
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.mtime_ns = int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.ctime_ns = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

// Reads exactly `count` bytes at `offset`; false on an error or when the file ends first.
bool pread_exact(int fd, uint8_t* out, uint64_t count, uint64_t offset, int& error) {
    while (count > 0) {
        // One call asks for at most 1 GiB, so a 2.5 GiB read takes at least three rounds. A short
        // read is normal too: the three updates at the end of the loop move on by what really
        // arrived.
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, uint64_t(1) << 30));
        ssize_t got = ::pread(fd, out, chunk, static_cast<off_t>(offset));
        if (got < 0) {
            // A signal came before any byte was read, so nothing has advanced and the same request
            // is repeated.
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (got == 0) {
            // Error 0 tells the caller that the file ended early, as opposed to a failure with an
            // operating system code.
            error = 0;
            return false;
        }
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<uint64_t>(got);
    }
    return true;
}

struct OpenTexts {
    const char* open;
    const char* read;
};
constexpr OpenTexts kCachedTexts{"Failed to open BLO file: ", "Failed to memory-map BLO file: "};
constexpr OpenTexts kDirectTexts{"Failed to read BLO file: ", "Failed to read BLO file: "};

// Shared by the cached and the direct opening, which differ in their error texts and in the write
// count they record. Each return after the open closes the descriptor first.
Result<BloHandle> open_from_disk(const std::string& path, const OpenTexts& texts, uint64_t write_count = 0) {
    if (path_has_nul(path)) return make_error(texts.open + std::string(kNulPathText));
    // Opened without blocking and checked to be a regular file, so a FIFO or a device
    // named as an archive answers at once.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return make_error(with_os_error(texts.open, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved before the close, which may overwrite errno.
        int error = errno;
        ::close(fd);
        return make_error(with_os_error(texts.read, error));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return make_error(with_os_error(texts.read, EISDIR));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return make_error(std::string(texts.read) + "not a regular file");
    }
    FileStamp stamp = stamp_of(st);
    // The header takes 8 bytes. This test also keeps the subtraction of the header size below from
    // wrapping around.
    if (stamp.size <= 7) {
        ::close(fd);
        return make_error("BLO file too small");
    }
    uint8_t header[blo_layout::kHeaderSize];
    int error = 0;
    if (!pread_exact(fd, header, sizeof header, 0, error)) {
        ::close(fd);
        if (error == 0) return make_error("BLO file too small");  // shrank since fstat
        return make_error(with_os_error(texts.read, error));
    }
    uint32_t version = load_u32_le(header);
    if (version != 1 && version != 2) {
        ::close(fd);
        return make_error("Unsupported BLO version: " + std::to_string(version));
    }
    uint64_t count = load_u32_le(header + 4);
    uint64_t record = blo_layout::record_size(version);
    // The stored count is treated as an upper bound. A version 1 file of 100 bytes has room for
    // (100 - 8) / 22 = 4 whole records, so a stored count of 1000 gives 4, and the directory
    // buffer cannot grow past the file's real size.
    uint64_t fitting = (stamp.size - blo_layout::kHeaderSize) / record;
    uint64_t records = std::min(count, fitting);
    Bytes directory(static_cast<size_t>(blo_layout::kHeaderSize + records * record));
    std::copy(header, header + sizeof header, directory.begin());
    if (records > 0 && !pread_exact(fd, directory.data() + blo_layout::kHeaderSize, records * record,
                                    blo_layout::kHeaderSize, error)) {
        ::close(fd);
        if (error == 0) {
            // The file shrank between fstat and the read: keep the whole records that were there.
            return make_error(std::string(texts.read) + "file changed while it was read");
        }
        return make_error(with_os_error(texts.read, error));
    }
    // Keys are lower-cased, as find_entry does with the name it is asked for, so lookups ignore
    // case. Names that differ in case alone share one key, which is why entry_count can be lower
    // than the number of stored records.
    std::unordered_map<std::string, EntrySpan> entries;
    entries.reserve(static_cast<size_t>(records));
    for (const BloRecord& r : walk_blo_records(directory, version))
        entries[unicode_lowercase(r.name)] = EntrySpan{r.offset, r.size};  // later records win
    ::close(fd);
    return BloHandle(std::make_shared<MappedBloArchive>(path, stamp, version, std::move(directory), std::move(entries),
                                                         write_count));
}

// Appends U+FFFD.
void append_replacement(std::string& out) { out += "\xEF\xBF\xBD"; }

}  // namespace

MappedBloArchive::MappedBloArchive(std::string path, FileStamp stamp, uint32_t version, Bytes directory,
                                   std::unordered_map<std::string, EntrySpan> entries, uint64_t write_count)
    : path_(std::move(path)),
      stamp_(stamp),
      version_(version),
      directory_(std::move(directory)),
      entries_(std::move(entries)),
      write_count_(write_count) {}

std::optional<EntrySpan> MappedBloArchive::find_entry(std::string_view name) const {
    auto it = entries_.find(unicode_lowercase(name));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::optional<Bytes> MappedBloArchive::entry_bytes(uint64_t offset, uint64_t size) const {
    if (offset + size > stamp_.size) return std::nullopt;  // both widened from u32: no overflow
    Bytes out(static_cast<size_t>(size));
    if (size > 0 && !read_at(offset, out.data(), size)) return std::nullopt;
    return out;
}

bool MappedBloArchive::read_at(uint64_t offset, uint8_t* out, uint64_t count) const {
    if (offset + count > stamp_.size) return false;
    // The path may name something else by now, so the open must not block on a FIFO here either.
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    int error = 0;
    // The stamp comes from the open descriptor, not from the path, so the file checked is the file
    // read even when another is renamed over the path in between. The directory's offsets have a
    // meaning for that one file state alone.
    bool ok = ::fstat(fd, &st) == 0 && stamp_of(st) == stamp_ && pread_exact(fd, out, count, offset, error);
    ::close(fd);
    return ok;
}

std::optional<FileStamp> stat_file_stamp(const std::string& path) {
    if (path_has_nul(path)) return std::nullopt;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stamp_of(st);
}

Result<BloHandle> open_blo_cached(const std::string& path) {
    auto& table = blo_table();
    BloHandle known;
    {
        auto guard = table.write();
        // Without a usable guard the table is skipped and the file is read from disk, so the open
        // can still succeed.
        if (guard) {
            auto it = (*guard)->find(path);
            if (it != (*guard)->end()) known = it->second;
        }
    }
    // Counted before the file is read: a write finishing meanwhile makes this handle stale.
    const uint64_t writes = archive_write_count(path);
    // The lock is not held while the disk is touched.
    if (known && known->write_count() == writes) {
        // The write count catches writes made by this process, the stamp those of other programs.
        // When the stat fails, control goes on to open_from_disk, which produces the error text.
        auto now = stat_file_stamp(path);
        if (now && *now == known->stamp()) return known;
    }
    auto opened = open_from_disk(path, kCachedTexts, writes);
    if (!opened) return opened;
    auto guard = table.write();
    // Two callers that miss at the same time both read the file, and the later one's handle stays
    // in the table. The other handle remains usable by its holder.
    if (guard) (**guard)[path] = *opened;
    return opened;
}

// The handle gets the default write count of 0 and is not put in the table, so open_blo_cached
// does not hand it out.
Result<BloHandle> open_blo_direct(const std::string& path) { return open_from_disk(path, kDirectTexts); }

Result<Bytes> read_entry_to_decode(const std::string& path, const std::string& name) {
    auto archive = open_blo_cached(path);
    if (!archive) return std::move(archive).take_error();
    auto span = (*archive)->find_entry(name);
    if (!span) return make_error("Entry '" + name + "' not found in '" + path + "'");
    // Checked before entry_bytes, which makes a buffer as large as the span says.
    if (span->size > kMaxEntrySize) return make_error("Entry '" + name + "' is too large to decode (2 GiB or more)");
    auto bytes = (*archive)->entry_bytes(span->offset, span->size);
    if (!bytes) return make_error("Entry data extends beyond file bounds");
    return std::move(*bytes);
}

void clear_blo_cache() {
    auto guard = blo_table().write();
    if (guard) (*guard)->clear();
}

size_t blo_cache_size() {
    auto guard = blo_table().write();
    return guard ? (*guard)->size() : 0;
}

// The caller must have checked the version, because the layout functions treat anything other than
// 1 as version 2. Spans are passed on as stored: a record pointing past the end of the file is
// still listed, and fails when entry_bytes is asked for it.
std::vector<BloRecord> walk_blo_records(ByteView file, uint32_t version) {
    std::vector<BloRecord> out;
    if (file.size() < blo_layout::kHeaderSize) return out;
    uint64_t count = load_u32_le(file.data() + 4);
    uint64_t record = blo_layout::record_size(version);
    uint64_t name_size = blo_layout::name_size(version);
    uint64_t fitting = (file.size() - blo_layout::kHeaderSize) / record;
    uint64_t records = std::min(count, fitting);
    out.reserve(static_cast<size_t>(records));
    for (uint64_t i = 0; i < records; ++i) {
        // Version 1 records start at 8, 30, 52 and so on. In the one at 30 the name fills bytes 30
        // to 43, the offset starts at 44 and the size at 48.
        const uint8_t* p = file.data() + blo_layout::kHeaderSize + i * record;
        BloRecord r;
        r.name = decode_name_field(ByteView(p, static_cast<size_t>(name_size)));
        r.offset = load_u32_le(p + name_size);
        r.size = load_u32_le(p + name_size + 4);
        out.push_back(std::move(r));
    }
    return out;
}

Result<std::pair<uint32_t, std::vector<BloRecord>>> parse_blo_directory(ByteView file) {
    if (file.size() <= 7) return make_error("BLO file too small");
    uint32_t version = load_u32_le(file.data());
    if (version != 1 && version != 2) return make_error("Unsupported BLO version: " + std::to_string(version));
    return std::pair{version, walk_blo_records(file, version)};
}

std::string trim_entry_name(std::string_view name) {
    size_t nul = name.find('\0');
    return std::string(nul == std::string_view::npos ? name : name.substr(0, nul));
}

// Judged by the end of the name, not by the data: "A.ZPK" is zpk, while "a.zpk.bak" is unknown.
EntryKind entry_kind(std::string_view name) {
    std::string lower = unicode_lowercase(name);
    auto ends_with = [&](std::string_view suffix) { return std::string_view(lower).ends_with(suffix); };
    if (ends_with(".zpk")) return EntryKind::zpk;
    if (ends_with(".wav")) return EntryKind::wav;
    return EntryKind::unknown;
}

const char* entry_kind_text(EntryKind kind) {
    switch (kind) {
        case EntryKind::zpk: return "zpk";
        case EntryKind::wav: return "wav";
        default: return "unknown";
    }
}

std::string decode_utf8_lossy(ByteView bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0, n = bytes.size();
    while (i < n) {
        uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // The number of continuation bytes that must follow the lead byte.
        size_t need;
        // Four lead bytes narrow this range: E0 and F0 to shut out overlong forms, ED to shut out
        // surrogates, and F4 to stay at or below U+10FFFF.
        uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            // A stray continuation byte, C0, C1, or F5 and above cannot start a sequence, so it is
            // replaced on its own.
            append_replacement(out);
            ++i;
            continue;
        }
        // Take the longest well-formed prefix; a broken sequence becomes one U+FFFD.
        size_t j = 1;
        for (; j <= need; ++j) {
            if (i + j >= n) break;
            uint8_t c = bytes[i + j];
            uint8_t l = j == 1 ? lo : 0x80, h = j == 1 ? hi : 0xBF;
            if (c < l || c > h) break;
        }
        // j is now one more than the number of good continuation bytes. For E2 82 41, need is 2
        // and the loop stops at j = 2 on the 41. One U+FFFD is written and i moves by 2, so the 41
        // is still decoded as "A".
        if (j == need + 1) {
            out.append(reinterpret_cast<const char*>(bytes.data() + i), need + 1);
            i += need + 1;
        } else {
            append_replacement(out);
            i += j;
        }
    }
    return out;
}

// Decoding before the cut is harmless: a NUL breaks off an unfinished sequence and is then kept as
// a character of its own, so the name still ends there and leftover bytes after it are dropped.
std::string decode_name_field(ByteView field) { return trim_entry_name(decode_utf8_lossy(field)); }

bool path_exists(const std::string& path) {
    // The C string would end at the NUL, and stat would then test a different, shorter path.
    if (path_has_nul(path)) return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

Result<uint64_t> get_blo_mtime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return make_error("BLO file does not exist: " + path);
    // The answer is unsigned, so a time before 1970 has no valid form and is refused.
    if (st.st_mtim.tv_sec < 0) return make_error("Time conversion error: second time provided was later than self");
    // The fraction is cut, not rounded: 3 s and 250,999,999 ns give 3250.
    return uint64_t(st.st_mtim.tv_sec) * 1000 + uint64_t(st.st_mtim.tv_nsec) / 1'000'000;
}

// A path that fails keeps its place with no time, so results line up with the input by index,
// repeated paths included.
std::vector<std::pair<std::string, std::optional<uint64_t>>> get_blo_mtimes(const std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, std::optional<uint64_t>>> out;
    out.reserve(paths.size());
    for (const auto& path : paths) {
        auto t = get_blo_mtime(path);
        out.emplace_back(path, t ? std::optional<uint64_t>(*t) : std::nullopt);
    }
    return out;
}

}  // namespace morvask::archive
