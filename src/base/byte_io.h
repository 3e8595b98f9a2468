/*
 * Turns raw bytes into integers, floats and text and back, independent of the host's byte order
 * and alignment. The load and store functions work on bare pointers and trust the caller for the
 * length. ByteReader puts a bounds check and a moving position in front of the loads, so a parser
 * can read field after field and test each result. ByteWriter builds its wider values from single
 * appended bytes, and can go back to fill in a length once the payload is known.
 */
#pragma once
// Bounds-checked little- and big-endian reading and writing of byte records.
// Every read reports failure instead of touching bytes past the end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvask {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline uint16_t load_u16_le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t load_u32_le(const uint8_t* p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t load_u64_le(const uint8_t* p) { return uint64_t(load_u32_le(p)) | (uint64_t(load_u32_le(p + 4)) << 32); }
inline uint16_t load_u16_be(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t load_u32_be(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void store_u16_le(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void store_u32_le(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

// Reads values from a byte view; a read that would pass the end returns nothing and
// leaves the position where it was.
class ByteReader {
public:
    // Only the view is held, so the source bytes must outlive the reader and every view that
    // bytes() hands out.
    explicit ByteReader(ByteView bytes) : bytes_(bytes) {}

    size_t position() const { return pos_; }
    size_t size() const { return bytes_.size(); }
    // Cannot wrap, because each change of pos_ is checked first and keeps it at or below the size.
    size_t remaining() const { return bytes_.size() - pos_; }
    // Compares with what is left instead of adding to the position, so a huge 64-bit count taken
    // from a file cannot overflow the test.
    bool has(uint64_t count) const { return count <= remaining(); }
    // Seeking exactly to the end is allowed; after that only reads of zero bytes succeed.
    bool seek(uint64_t offset) {
        if (offset > bytes_.size()) return false;
        pos_ = static_cast<size_t>(offset);
        return true;
    }
    bool skip(uint64_t count) {
        if (!has(count)) return false;
        pos_ += static_cast<size_t>(count);
        return true;
    }

    std::optional<uint8_t> u8() { return take<uint8_t>(1, [](const uint8_t* p) { return *p; }); }
    std::optional<int8_t> i8() { return take<int8_t>(1, [](const uint8_t* p) { return int8_t(*p); }); }
    std::optional<uint16_t> u16_le() { return take<uint16_t>(2, load_u16_le); }
    std::optional<uint32_t> u32_le() { return take<uint32_t>(4, load_u32_le); }
    std::optional<uint64_t> u64_le() { return take<uint64_t>(8, load_u64_le); }
    // The unsigned bits are reinterpreted as two's complement, so FF FF reads as -1.
    std::optional<int16_t> i16_le() { return take<int16_t>(2, [](const uint8_t* p) { return int16_t(load_u16_le(p)); }); }
    std::optional<int32_t> i32_le() { return take<int32_t>(4, [](const uint8_t* p) { return int32_t(load_u32_le(p)); }); }
    std::optional<uint16_t> u16_be() { return take<uint16_t>(2, load_u16_be); }
    std::optional<uint32_t> u32_be() { return take<uint32_t>(4, load_u32_be); }
    std::optional<int16_t> i16_be() { return take<int16_t>(2, [](const uint8_t* p) { return int16_t(load_u16_be(p)); }); }
    std::optional<int32_t> i32_be() { return take<int32_t>(4, [](const uint8_t* p) { return int32_t(load_u32_be(p)); }); }
    std::optional<float> f32_le() {
        return take<float>(4, [](const uint8_t* p) {
            uint32_t bits = load_u32_le(p);
            float value;
            // Copies the bit pattern; a cast would convert the number instead, and a pointer cast
            // would break the aliasing rules.
            std::memcpy(&value, &bits, 4);
            return value;
        });
    }

    // The next `count` bytes as a view into the source.
    std::optional<ByteView> bytes(uint64_t count) {
        if (!has(count)) return std::nullopt;
        ByteView view = bytes_.subspan(pos_, static_cast<size_t>(count));
        pos_ += static_cast<size_t>(count);
        return view;
    }
    // Makes an owned copy of exactly `count` bytes, with any NULs among them kept.
    std::optional<std::string> text(uint64_t count) {
        auto view = bytes(count);
        if (!view) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(view->data()), view->size());
    }

private:
    // The one path behind the fixed-size reads: check, load, then advance. `count` must equal the
    // number of bytes `load` touches, since the check covers only that many.
    template <class T, class Load>
    std::optional<T> take(size_t count, Load load) {
        if (!has(count)) return std::nullopt;
        T value = static_cast<T>(load(bytes_.data() + pos_));
        pos_ += count;
        return value;
    }

    ByteView bytes_;
    size_t pos_ = 0;
};

// Appends values to a growing byte buffer.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(Bytes initial) : out_(std::move(initial)) {}

    void reserve(size_t count) { out_.reserve(count); }
    size_t size() const { return out_.size(); }
    Bytes& bytes() { return out_; }
    // Moves the buffer out without copying, so call it last, when the writer is finished.
    Bytes take() { return std::move(out_); }

    void u8(uint8_t v) { out_.push_back(v); }
    void u16_le(uint16_t v) { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
    // Built from the narrower writes, low half first: 0x12345678 is stored as 78 56 34 12.
    void u32_le(uint32_t v) { u16_le(uint16_t(v)); u16_le(uint16_t(v >> 16)); }
    void u64_le(uint64_t v) { u32_le(uint32_t(v)); u32_le(uint32_t(v >> 32)); }
    void i16_le(int16_t v) { u16_le(uint16_t(v)); }
    void i32_le(int32_t v) { u32_le(uint32_t(v)); }
    void u16_be(uint16_t v) { u8(uint8_t(v >> 8)); u8(uint8_t(v)); }
    void u32_be(uint32_t v) { u16_be(uint16_t(v >> 16)); u16_be(uint16_t(v)); }
    void f32_le(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32_le(bits);
    }
    // The data must not be a view into this writer's own buffer, because growing it may move the
    // bytes being copied.
    void append(ByteView data) { out_.insert(out_.end(), data.begin(), data.end()); }
    void append(std::string_view text) { out_.insert(out_.end(), text.begin(), text.end()); }
    void zeros(size_t count) { out_.insert(out_.end(), count, 0); }
    // Overwrites a u32 written earlier (length fields filled in after their payload).
    void patch_u32_le(size_t offset, uint32_t v) { store_u32_le(out_.data() + offset, v); }

private:
    Bytes out_;
};

}  // namespace morvask
