/*
 * Lints an archive that has just been written, without repeating the work already done on its old
 * entries. Those are linted from memory while the file is being flushed; the file's directory and
 * its new entry are then read back and judged. The saved findings are matched to entries by
 * position, so they are used only when the directory read back equals the packed one byte for
 * byte. Otherwise the whole file is read and linted.
 */
#include "tools/zpk_convert/recheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_io.h"
#include "base/os_error.h"

namespace morvask::tools::zpk_convert {
namespace {

class ReadOnlyFile {
public:
    // A symbolic link as the last path component is refused, so the file opened is the one at that
    // name itself.
    explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool is_open() const { return fd_ >= 0; }

    Result<uint64_t> size() const {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) return make_error(os_error_text(errno));
        if (!S_ISREG(info.st_mode)) return make_error("not a regular file");
        return uint64_t(info.st_size);
    }

    // The bytes [offset, offset + length); fewer when the file ends first.
    Result<Bytes> read_at(uint64_t offset, uint64_t length) const {
        Bytes out(static_cast<size_t>(length));
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, off_t(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return make_error(os_error_text(errno));
            // End of file: the unfilled tail is cut off below. Offset 90 and length 20 in a
            // 100-byte file give 10 bytes.
            if (got == 0) break;
            done += size_t(got);
        }
        out.resize(done);
        return out;
    }

private:
    int fd_;
};

Result<formats::BloLintReport> lint_whole_file(const std::string& path, uint32_t authored_flags) {
    Result<Bytes> bytes = read_whole_file(path, formats::blo_layout::kMaxPackedSize);
    if (!bytes) return std::move(bytes).take_error();
    return formats::lint_blo(*bytes, true, authored_flags);
}

}  // namespace

// Compares addresses, not contents, because an old entry may hold the very same bytes as the new
// one.
std::optional<size_t> new_entry_position(const formats::PackedBlo& packed, ByteView sprite) {
    for (size_t i = 0; i < packed.data.size(); ++i)
        if (packed.data[i].data() == sprite.data() && packed.data[i].size() == sprite.size()) return i;
    return std::nullopt;
}

EntryFindings lint_old_entries(const formats::PackedBlo& packed, std::optional<size_t> new_entry, uint32_t authored_flags) {
    EntryFindings findings(packed.data.size());
    // Every entry has a slot so that positions line up, and the new entry's stays empty. An empty
    // new_entry equals no index, and then all are linted.
    for (size_t i = 0; i < packed.data.size(); ++i)
        if (i != new_entry) findings[i] = formats::lint_zpk(packed.data[i], true, authored_flags);
    return findings;
}

Result<formats::BloLintReport> recheck_written_archive(const std::string& path, const formats::PackedBlo& packed,
                                                       std::optional<size_t> new_entry,
                                                       const EntryFindings& old_findings, uint32_t authored_flags) {
    const ReadOnlyFile file(path);
    if (!file.is_open()) return make_error(os_error_text(errno));
    Result<uint64_t> length = file.size();
    if (!length) return std::move(length).take_error();
    Result<Bytes> head = file.read_at(0, packed.head.size());
    if (!head) return std::move(head).take_error();
    // Positions in a directory other than the packed one would not name the packed entries.
    if (*head != packed.head || old_findings.size() != packed.data.size()) return lint_whole_file(path, authored_flags);

    std::optional<std::string> read_error;
    formats::BloLintReport report =
        formats::lint_blo_directory(*head, *length, [&](uint64_t index, uint32_t offset, uint32_t size) {
            // Findings saved from memory are used as they are; the new entry has none and is read
            // back from the file.
            if (index != new_entry && old_findings[index]) return *old_findings[index];
            Result<Bytes> entry = file.read_at(offset, size);
            if (!entry) {
                read_error = entry.error();
                return std::vector<formats::Finding>{};
            }
            return formats::lint_zpk(*entry, true, authored_flags);
        });
    // The callback can return only findings, so its read error arrives here. Without this test an
    // unreadable entry would count as one with no findings.
    if (read_error) return make_error(*read_error);
    return report;
}

}  // namespace morvask::tools::zpk_convert
