/*
 * Turns descriptions of entries into archives with exactly those properties, odd names and damage
 * included. `make_zip_bytes` checksums and compresses each item and writes its local record, while
 * the matching central record grows in a second string that goes after all the data, followed by
 * the end record. `make_zip` puts those bytes in a file. `make_aes_zip` is a separate path that
 * leaves the layout to libarchive and writes straight to the file.
 */
#pragma once
// ZIP archives made in a test: stored, deflate, bzip2 and zstd entries written by hand
// (any name, Unix modes, a damaged byte on request), and AES-encrypted ones through
// libarchive's writer.

#include <archive.h>
#include <archive_entry.h>
#include <bzlib.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvask::testing {

// The values are the ZIP format's own method numbers and are written into the headers as they
// stand.
enum class ZipMethod : uint16_t { Store = 0, Deflate = 8, Bzip2 = 12, Zstd = 93 };

struct ZipItem {
    std::string name;
    std::string data;
    ZipMethod method = ZipMethod::Deflate;
    uint32_t unix_mode = 0;   // e.g. 0100755 for an executable file, 0120777 for a link; 0: none
    // An entry whose stored data is empty stays as it is.
    bool damage_data = false;  // flip one byte of the stored data (CRC or decoder error)
    bool utf8_name = true;     // the UTF-8 flag; without it the name's bytes are code page 437
};

namespace zip_detail {

// ZIP numbers are little-endian whatever the host is: 0x0800 becomes the bytes 00 08.
inline void put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}
// Low half first, so 0x04034b50 becomes 50 4b 03 04, the familiar "PK" and two type bytes.
inline void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

inline std::string compress(const std::string& data, ZipMethod method) {
    switch (method) {
        case ZipMethod::Store:
            return data;
        case ZipMethod::Deflate: {
            z_stream stream{};
            // The negative window size asks for a raw deflate stream; ZIP entries carry no zlib
            // header or trailer.
            deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
            // deflateBound gives room for the worst case, so the one Z_FINISH call below can take
            // the whole input. The string is then cut to what was written.
            std::string out(deflateBound(&stream, data.size()) + 16, '\0');
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            stream.avail_in = static_cast<uInt>(data.size());
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, Z_FINISH);
            out.resize(stream.total_out);
            deflateEnd(&stream);
            return out;
        }
        case ZipMethod::Bzip2: {
            // bzip2 can make small or random data larger, and asks for 1% plus 600 bytes of room;
            // this is a little more. `size` goes in as the capacity and comes back as the length
            // used.
            unsigned int size = static_cast<unsigned int>(data.size() * 1.02 + 700);
            std::string out(size, '\0');
            BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                                     static_cast<unsigned int>(data.size()), 9, 0, 0);
            out.resize(size);
            return out;
        }
        case ZipMethod::Zstd: {
            // The bound covers data that does not shrink, so the single call has room enough.
            std::string out(ZSTD_compressBound(data.size()), '\0');
            size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
            out.resize(size);
            return out;
        }
    }
    return data;
}

}  // namespace zip_detail

// The archive's bytes.
inline std::string make_zip_bytes(const std::vector<ZipItem>& items) {
    using namespace zip_detail;
    // `central` is built in the same pass because it repeats the values of the local header and
    // needs its offset. These records hold 32-bit sizes and offsets and a 16-bit count, so an
    // archive must stay within those.
    std::string out, central;
    for (const ZipItem& item : items) {
        // Taken over the plain data, not the packed bytes, as the format wants, and before any
        // damage, so that a reader can notice the change.
        uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), static_cast<uInt>(item.data.size())));
        std::string packed = compress(item.data, item.method);
        // XOR with a value other than zero surely changes the byte, while the length stays right
        // in the headers. Of 10 packed bytes it is the one at index 5.
        if (item.damage_data && !packed.empty()) packed[packed.size() / 2] ^= 0x5a;
        // The format version a reader needs, times ten: 6.3 for zstd, 4.6 for bzip2 and 2.0 for
        // the rest.
        uint16_t needed = item.method == ZipMethod::Zstd ? 63 : item.method == ZipMethod::Bzip2 ? 46 : 20;
        // Taken before the header is appended, as the central record must point at the header's
        // first byte.
        uint32_t offset = static_cast<uint32_t>(out.size());
        put32(out, 0x04034b50);
        // Bit 11 marks the name as UTF-8. Both headers get the same flags.
        const uint16_t flags = item.utf8_name ? 0x0800 : 0;
        put16(out, needed);
        put16(out, flags);
        put16(out, static_cast<uint16_t>(item.method));
        // Time 0 and date 0x21 are midnight on 1 January 1980, day 1 and month 1 in DOS form, so
        // the clock does not enter the bytes.
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, static_cast<uint32_t>(packed.size()));
        put32(out, static_cast<uint32_t>(item.data.size()));
        put16(out, static_cast<uint16_t>(item.name.size()));
        put16(out, 0);
        out += item.name;
        out += packed;

        put32(central, 0x02014b50);
        // The high byte 3 names Unix as the maker, which tells a reader to look for the mode in
        // the external attributes. Without a mode it stays 0.
        put16(central, item.unix_mode ? static_cast<uint16_t>((3 << 8) | 63) : 63);
        put16(central, needed);
        put16(central, flags);
        put16(central, static_cast<uint16_t>(item.method));
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, static_cast<uint32_t>(packed.size()));
        put32(central, static_cast<uint32_t>(item.data.size()));
        put16(central, static_cast<uint16_t>(item.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode sits in the upper half: 0100755 is 0x81ed and becomes 0x81ed0000.
        uint32_t external = item.unix_mode << 16;
        // The DOS folder bit, for names that end in a slash; it is set with or without a Unix
        // mode.
        if (!item.name.empty() && item.name.back() == '/') external |= 0x10;
        put32(central, external);
        put32(central, offset);
        central += item.name;
    }
    // Must be read before `central` is appended, while `out` still ends where the directory will
    // start.
    uint32_t central_offset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entries on this disk and entries in total, which are the same in an archive of one piece.
    put16(out, static_cast<uint16_t>(items.size()));
    put16(out, static_cast<uint16_t>(items.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one check covers both steps.
    if (!file) throw std::runtime_error("cannot write " + path);
}

inline void make_zip(const std::string& path, const std::vector<ZipItem>& items) { write_bytes(path, make_zip_bytes(items)); }

// Files encrypted with WinZip AES-256 under `passphrase`.
inline void make_aes_zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& passphrase) {
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // The option is addressed to the zip writer, so the format has to be set first, and both it
    // and the passphrase before any entry is written.
    archive_write_set_options(writer, "zip:encryption=aes256");
    archive_write_set_passphrase(writer, passphrase.c_str());
    if (archive_write_open_filename(writer, path.c_str()) != ARCHIVE_OK) throw std::runtime_error("cannot write " + path);
    for (const auto& [name, data] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size is declared in the header before the data follows, so the two must agree.
        archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
        archive_write_header(writer, entry);
        archive_write_data(writer, data.data(), data.size());
        archive_entry_free(entry);
    }
    // Closing writes the central directory; without it the file would be no complete archive.
    archive_write_close(writer);
    archive_write_free(writer);
}

}  // namespace morvask::testing
