/*
 * Checks that values are read and written in the stated byte order and that a read past the end
 * fails without moving the position.
 */
#include <gtest/gtest.h>

#include "base/byte_io.h"

using namespace morvask;

TEST(ByteReader, ReadsLittleAndBigEndianValues) {
    const Bytes data = {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE};
    ByteReader r(data);
    EXPECT_EQ(r.u16_le(), 0x0201);
    EXPECT_EQ(r.u16_be(), 0x0304);
    // The bytes FF FE form 0xFEFF, which is -257 as a signed value.
    EXPECT_EQ(r.i16_le(), int16_t(0xFEFF));
    EXPECT_EQ(r.remaining(), 0u);

    ByteReader be(data);
    EXPECT_EQ(be.u32_be(), 0x01020304u);
    ByteReader le(data);
    EXPECT_EQ(le.u32_le(), 0x04030201u);
}

TEST(ByteReader, ReadPastEndFailsWithoutMoving) {
    const Bytes data = {1, 2, 3};
    ByteReader r(data);
    EXPECT_FALSE(r.u32_le());
    EXPECT_EQ(r.position(), 0u);
    EXPECT_FALSE(r.bytes(4));
    // Adding this count to the position would wrap around.
    EXPECT_FALSE(r.skip(UINT64_MAX));
    EXPECT_FALSE(r.seek(4));
    // The end itself is a valid position, where only empty reads succeed.
    EXPECT_TRUE(r.seek(3));
    EXPECT_FALSE(r.u8());
    EXPECT_TRUE(r.bytes(0));
}

TEST(ByteWriter, RoundTripsThroughReader) {
    ByteWriter w;
    w.u8(7);
    w.u16_le(0xBEEF);
    w.u32_be(0xCAFEBABE);
    w.i32_le(-5);
    w.f32_le(1.5f);
    w.u32_le(0);
    // Overwrites the last four bytes without changing the size.
    w.patch_u32_le(w.size() - 4, 42);
    Bytes out = w.take();
    ByteReader r(out);
    EXPECT_EQ(r.u8(), 7);
    EXPECT_EQ(r.u16_le(), 0xBEEF);
    EXPECT_EQ(r.u32_be(), 0xCAFEBABEu);
    EXPECT_EQ(r.i32_le(), -5);
    EXPECT_EQ(r.f32_le(), 1.5f);
    EXPECT_EQ(r.u32_le(), 42u);
}
