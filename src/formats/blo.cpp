/*
 * Reads BLO archives and rebuilds them with one entry added or replaced. Parsing yields a
 * directory of names, offsets and sizes; an update turns each record into a name field plus a view
 * of its data, and pack lays these out with fresh offsets right after the directory. Entry data
 * stays in the caller's buffers until it is joined or written out. Saving to a path reads and
 * packs first, then writes through a ReplacingFile and commits it last.
 */
#include "formats/blo.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "base/file_io.h"
#include "base/unicode.h"
#include "formats/utf8_text.h"

namespace morvask::formats {
namespace {

constexpr std::string_view kZpkSuffix = ".zpk";
// The 32 bytes of a version-2 name field less one for the closing NUL.
constexpr size_t kMaxEntryNameBytes = 31;

// Only trailing NULs are dropped: a NUL inside the field stays in the name together with what
// follows it.
std::string decode_name_field(ByteView field) {
    std::string name = utf8_lossy(field);
    while (!name.empty() && name.back() == '\0') name.pop_back();
    return name;
}

// One entry on its way into the packed form: the W-byte name field and the data.
struct PackedEntry {
    // Must be exactly blo_name_width(version) bytes: pack appends it as it is, and another length
    // would shift the rest of the directory.
    Bytes name_field;
    ByteView data;
};

// The field starts as zeros and takes at most width - 1 bytes, so at least one NUL closes the
// name: 13 bytes of text in version 1, 31 in version 2. `width` must not be 0, or the subtraction
// wraps.
Bytes name_field_from(std::string_view name, uint64_t width) {
    Bytes field(static_cast<size_t>(width), 0);
    const std::string_view kept = utf8_prefix(name, static_cast<size_t>(width - 1));
    std::copy(kept.begin(), kept.end(), field.begin());
    return field;
}

std::string too_large_text(uint64_t packed_size) {
    return "BLO archive too large: " + std::to_string(packed_size) +
           " bytes packed, more than the 4 GiB that 32-bit offsets can address";
}

Result<PackedBlo> pack(uint32_t version, const std::vector<PackedEntry>& entries) {
    const uint64_t record_size = blo_record_size(version);
    uint64_t total = blo_layout::kHeaderSize + record_size * entries.size();
    for (const PackedEntry& entry : entries) total += entry.data.size();
    // Offsets, sizes and the entry count are all bounded by the total, so passing this check makes
    // the u32 casts below lossless. The sum is 64-bit so that it does not wrap before it is
    // tested.
    if (total > blo_layout::kMaxPackedSize) return make_error(too_large_text(total));

    PackedBlo packed;
    ByteWriter head;
    head.reserve(static_cast<size_t>(blo_layout::kHeaderSize + record_size * entries.size()));
    head.u32_le(version);
    head.u32_le(static_cast<uint32_t>(entries.size()));
    // Data begins where the directory ends: two version-2 entries give 8 + 2 * 40 = 88, and if the
    // first holds 100 bytes the second starts at 188.
    uint64_t offset = blo_layout::kHeaderSize + record_size * entries.size();
    packed.data.reserve(entries.size());
    for (const PackedEntry& entry : entries) {
        head.append(ByteView(entry.name_field));
        head.u32_le(static_cast<uint32_t>(offset));
        head.u32_le(static_cast<uint32_t>(entry.data.size()));
        offset += entry.data.size();
        packed.data.push_back(entry.data);
    }
    packed.head = head.take();
    return packed;
}

bool path_metadata_readable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

Result<BloDirectory> read_blo_directory(ByteView bytes) {
    const uint64_t length = bytes.size();
    if (length < 4) return make_error("BLO file too small");
    const uint32_t version = load_u32_le(bytes.data());
    // Four bytes are enough to judge the version, so a 6-byte file with version 9 is reported as
    // unsupported and not as a bad header.
    if (version != 1 && version != 2) return make_error("Unsupported BLO version: " + std::to_string(version));
    if (length < blo_layout::kHeaderSize) return make_error("Invalid BLO header");

    const uint32_t count = load_u32_le(bytes.data() + 4);
    const uint64_t width = blo_name_width(version);
    const uint64_t record_size = blo_record_size(version);
    BloDirectory directory;
    directory.version = version;
    // Records are read one by one; the count is never trusted for an allocation.
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t position = blo_layout::kHeaderSize + i * record_size;
        // The whole record must be present before its fields are loaded: a version-1 file with two
        // entries needs at least 8 + 2 * 22 = 52 bytes.
        if (length < position + record_size) return make_error("Invalid entry header");
        const uint8_t* record = bytes.data() + position;
        BloDirectoryEntry entry;
        entry.name = decode_name_field(ByteView(record, static_cast<size_t>(width)));
        entry.offset = load_u32_le(record + width);
        entry.size = load_u32_le(record + width + 4);
        // Widened before adding, because in 32 bits 0xFFFFFFFF + 2 would wrap to 1 and pass. An
        // empty entry may start exactly at the end of the file.
        if (uint64_t(entry.offset) + entry.size > length) return make_error("Invalid entry data");
        directory.entries.push_back(std::move(entry));
    }
    return directory;
}

// The result is a view, usable only as long as the storage behind `bytes`.
ByteView blo_entry_bytes(ByteView bytes, const BloDirectoryEntry& entry) {
    return bytes.subspan(entry.offset, entry.size);
}

Result<BloArchive> read_blo_bytes(ByteView bytes) {
    Result<BloDirectory> directory = read_blo_directory(bytes);
    if (!directory) return std::move(directory).take_error();
    // Summed before the first copy, so an archive over the limit is refused having cost no more
    // than its directory.
    uint64_t total = 0;
    for (const BloDirectoryEntry& entry : directory->entries) total += entry.size;
    if (total > blo_layout::kMaxPackedSize) return make_error(too_large_text(total));

    BloArchive archive;
    archive.version = directory->version;
    archive.entries.reserve(directory->entries.size());  // each record is backed by bytes read
    for (BloDirectoryEntry& record : directory->entries) {
        const ByteView data = blo_entry_bytes(bytes, record);
        archive.entries.push_back(BloEntry{std::move(record.name), Bytes(data.begin(), data.end()), record.offset,
                                           record.size});
    }
    return archive;
}

Result<BloArchive> read_blo_file(const std::string& path) {
    Result<Bytes> bytes = read_whole_file(path);
    if (!bytes) return std::move(bytes).take_error();
    return read_blo_bytes(*bytes);
}

uint64_t PackedBlo::size() const {
    uint64_t total = head.size();
    for (ByteView piece : data) total += piece.size();
    return total;
}

Bytes PackedBlo::bytes() const {
    Bytes out;
    out.reserve(static_cast<size_t>(size()));
    out.insert(out.end(), head.begin(), head.end());
    for (ByteView piece : data) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// Stops at the first failed piece and does not commit; the caller does that after success.
Result<void> PackedBlo::write_to(ReplacingFile& file) const {
    if (Result<void> written = file.write(head); !written) return written;
    for (ByteView piece : data)
        if (Result<void> written = file.write(piece); !written) return written;
    return {};
}

Result<Bytes> write_blo_bytes(const BloArchive& archive) {
    const uint64_t width = blo_name_width(archive.version);
    std::vector<PackedEntry> entries;
    entries.reserve(archive.entries.size());
    // Only name and data are used. The stored offset and size are ignored and worked out anew by
    // pack, so a caller may change the data without updating them. Entries keep their given order
    // here.
    for (const BloEntry& entry : archive.entries) entries.push_back({name_field_from(entry.name, width), entry.data});
    Result<PackedBlo> packed = pack(archive.version, entries);
    if (!packed) return std::move(packed).take_error();
    return packed->bytes();
}

// The suffix test is case-sensitive, so "hero.ZPK" becomes "hero.ZPK.zpk". The cut comes after the
// suffix is added: a 29-letter ASCII name grows to 33 bytes and keeps only ".z" of it.
std::string zpk_entry_name(std::string_view name) {
    std::string full(name);
    if (!full.ends_with(kZpkSuffix)) full += kZpkSuffix;
    return std::string(utf8_prefix(full, kMaxEntryNameBytes));
}

Result<std::optional<Bytes>> read_blo_for_update(const std::string& blo_path, uint64_t room) {
    // c_str() ends at the first NUL and would name a different path, so this test comes before the
    // system calls.
    if (path_has_nul(blo_path)) return make_error(std::string(kNulPathText));
    if (!path_metadata_readable(blo_path)) return std::optional<Bytes>();
    // An engaged optional with empty Bytes for the read to fill; a default-constructed one is the
    // answer for no archive.
    std::optional<Bytes> bytes(std::in_place);
    if (Result<void> read = read_whole_file_into(blo_path, *bytes, blo_layout::kMaxPackedSize, room); !read)
        return std::move(read).take_error();
    return bytes;
}

// The stored number is returned unchecked, so a value other than 1 or 2 can come back;
// read_blo_directory is what refuses it.
uint32_t blo_version_for_update(const std::optional<Bytes>& existing) {
    if (!existing || existing->size() < 4) return blo_layout::kNewArchiveVersion;
    return load_u32_le(existing->data());
}

Result<void> check_sprite_name(std::string_view zpk_name, uint32_t archive_version) {
    const std::string quoted = "'" + std::string(zpk_name) + "'";
    if (zpk_name.empty()) return make_error("Invalid sprite name: the name is empty");
    if (zpk_name.find_first_of("/\\") != std::string_view::npos || zpk_name.find("..") != std::string_view::npos)
        return make_error("Invalid sprite name " + quoted + ": it must not contain '/', '\\' or '..'");
    std::string stored(zpk_name);
    if (!stored.ends_with(kZpkSuffix)) stored += kZpkSuffix;
    // Version 1 leaves 14 - 1 = 13 bytes, nine of them for the name before ".zpk"; version 2
    // leaves 31, with 27 before it.
    const uint64_t room = blo_name_width(archive_version) - 1;
    if (stored.size() > room)
        return make_error("Invalid sprite name " + quoted + ": '" + stored + "' takes " + std::to_string(stored.size()) +
                          " bytes, the archive's name field holds at most " + std::to_string(room));
    return {};
}

Result<void> add_zpk_to_blo(const std::string& blo_path, std::string_view zpk_name, Bytes zpk_data) {
    Result<std::optional<Bytes>> existing = read_blo_for_update(blo_path);
    if (!existing) return std::move(existing).take_error();
    // `packed` holds views into `existing` and `zpk_data`, so both must stay alive and unchanged
    // until write_to is done.
    Result<PackedBlo> packed = pack_with_zpk(*existing, zpk_name, zpk_data);
    if (!packed) return std::move(packed).take_error();
    Result<ReplacingFile> file = ReplacingFile::open(blo_path);
    if (!file) return std::move(file).take_error();
    if (Result<void> written = packed->write_to(*file); !written) return written;
    return file->commit();
}

Result<Bytes> add_zpk_to_blo_bytes(const std::optional<Bytes>& existing, std::string_view zpk_name, ByteView zpk_data) {
    Result<PackedBlo> packed = pack_with_zpk(existing, zpk_name, zpk_data);
    if (!packed) return std::move(packed).take_error();
    return packed->bytes();
}

// Rebuilds the directory instead of patching the file, so bytes that no record refers to are
// dropped, and data shared by several records is written once for each.
Result<PackedBlo> pack_with_zpk(const std::optional<Bytes>& existing, std::string_view zpk_name, ByteView zpk_data) {
    // Gives `file` something to refer to when there is no archive; the directory is then empty, so
    // the loop takes no views from it.
    static const Bytes kNoFile;
    const Bytes& file = existing ? *existing : kNoFile;
    BloDirectory directory;
    if (existing) {
        Result<BloDirectory> parsed = read_blo_directory(file);
        if (!parsed) return std::move(parsed).take_error();
        directory = std::move(*parsed);
    }

    const uint64_t width = blo_name_width(directory.version);
    const uint64_t record_size = blo_record_size(directory.version);
    // Names are compared in the form the archive will store them, so that a version-1
    // archive (13-byte names) finds the entry an earlier add stored from the same name.
    auto stored_key = [&](std::string_view name) {
        // Cut first, lower-cased second: lower-casing can change a character's byte length and
        // would move the cut.
        return unicode_lowercase(utf8_prefix(name, static_cast<size_t>(width - 1)));
    };
    // Cut to 31 bytes, then to the field: in version 1 "longspritename" becomes
    // "longspritename.zpk" and is stored as "longspritenam".
    const std::string new_name(utf8_prefix(zpk_entry_name(zpk_name), static_cast<size_t>(width - 1)));
    const std::string new_key = stored_key(new_name);

    struct Pending {
        std::string key;
        PackedEntry entry;
    };
    std::vector<Pending> pending;
    pending.reserve(directory.entries.size() + 1);
    std::optional<size_t> match;
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const BloDirectoryEntry& record = directory.entries[i];
        const ByteView field(file.data() + blo_layout::kHeaderSize + i * record_size, static_cast<size_t>(width));
        // A terminated field is kept byte for byte, so names that are not valid UTF-8
        // survive the rewrite; an unterminated one is cut to fit.
        Bytes name_field = field.back() == 0 ? Bytes(field.begin(), field.end()) : name_field_from(record.name, width);
        std::string key = stored_key(record.name);
        // The first match wins, and later duplicates keep their old data. The test must precede
        // the push, which moves `key` away.
        if (!match && key == new_key) match = i;
        pending.push_back({std::move(key), {std::move(name_field), blo_entry_bytes(file, record)}});
    }

    if (match) {
        // The key is equal to the old one, so the entry keeps its place and no sort is needed.
        pending[*match].entry = {name_field_from(new_name, width), zpk_data};
    } else {
        pending.push_back({new_key, {name_field_from(new_name, width), zpk_data}});
        // Sorts the whole directory, so adding to an unsorted archive also moves its old records.
        std::stable_sort(pending.begin(), pending.end(),
                         [](const Pending& a, const Pending& b) { return a.key < b.key; });
    }

    std::vector<PackedEntry> entries;
    entries.reserve(pending.size());
    for (Pending& item : pending) entries.push_back(std::move(item.entry));
    // An existing archive keeps its version, and with it the width of its name fields.
    return pack(directory.version, entries);
}

}  // namespace morvask::formats
