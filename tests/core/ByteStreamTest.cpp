/*
 * Tests CByteWriter and CByteReader together: a round trip of each integer and float width, C
 * strings and fixed-width strings in little-endian order, reads past the end that fail and stay
 * failed, size checks that cannot wrap, and patching fields already written.
 */
#include "core/ByteStream.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ByteStream, RoundTripsEveryWidthLittleEndian) {
    CByteWriter w;
    w.U8(0xAB);
    w.I16(-2);
    w.U32(0x11223344u);
    w.I32(std::numeric_limits<std::int32_t>::min());
    w.U64(0x0102030405060708ull);
    w.F32(1.5f);
    w.F64(-0.25);
    w.CString("boat.dds");
    w.FixedString("abc", 6);
    w.FixedString("toolong", 3);

    const auto& b = w.Buffer();
    // Byte order on the wire, independent of the host.
    EXPECT_EQ(b[3], 0x44);
    EXPECT_EQ(b[6], 0x11);

    CByteReader r(b.data(), b.size());
    EXPECT_EQ(r.U8(), 0xAB);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.U32(), 0x11223344u);
    EXPECT_EQ(r.I32(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.U64(), 0x0102030405060708ull);
    EXPECT_EQ(r.F32(), 1.5f);
    EXPECT_EQ(r.F64(), -0.25);
    EXPECT_EQ(r.CString(), "boat.dds");
    // The six-byte field gives back "abc"; the three-byte field written from "toolong" gives
    // "too".
    EXPECT_EQ(r.FixedString(6), "abc");
    EXPECT_EQ(r.FixedString(3), "too");
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteStream, ShortReadsFailAndStayFailed) {
    const std::uint8_t data[] = {1, 2, 3, 'a', 'b'};
    CByteReader r(data, sizeof data);
    // Bytes 1 and 2 in little-endian order make 0x0201.
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U32(), 0u);  // only three bytes left: nothing is read
    EXPECT_FALSE(r.Ok());
    // The failed read took no bytes.
    EXPECT_EQ(r.Tell(), 2u);
    EXPECT_EQ(r.U8(), 0);  // sticky even though a byte remains
    std::uint8_t out[2] = {9, 9};
    EXPECT_FALSE(r.Bytes(out, 2));
    // A failed Bytes call zeroes its output.
    EXPECT_EQ(out[0], 0);

    CByteReader unterminated(data + 3, 2);
    // A string with no terminator before the end reads as empty and fails the reader.
    EXPECT_EQ(unterminated.CString(), "");
    EXPECT_FALSE(unterminated.Ok());

    CByteReader empty(nullptr, 10);
    EXPECT_EQ(empty.Size(), 0u);
    EXPECT_EQ(empty.CString(), "");
    EXPECT_FALSE(empty.Ok());

    CByteReader seek(data, sizeof data);
    // Seeking to the end, 5, is allowed; one past it fails the reader.
    EXPECT_TRUE(seek.Seek(5));
    EXPECT_FALSE(seek.Seek(6));
    EXPECT_FALSE(seek.Ok());
}

TEST(ByteStream, ItemCountsFromFilesCannotOverflowTheCheck) {
    const std::uint8_t data[16] = {};
    CByteReader r(data, sizeof data);
    r.Skip(4);
    // After skipping 4, 12 bytes remain: 3 items of 4 fit and 4 of 4 do not; a count whose product
    // would wrap past 64 bits still answers false.
    EXPECT_TRUE(r.HasItems(3, 4));
    EXPECT_FALSE(r.HasItems(4, 4));
    EXPECT_FALSE(r.HasItems(std::numeric_limits<std::uint64_t>::max(), 8));
    EXPECT_FALSE(r.Has(std::numeric_limits<std::size_t>::max()));
    EXPECT_TRUE(r.Ok());  // asking does not fail the reader
}

TEST(ByteStream, PatchesFieldsWrittenEarlier) {
    CByteWriter w;
    w.I32(0);
    w.CString("x");
    w.PatchI32(0, -3);
    w.PatchU32(100, 1);  // outside the buffer: ignored
    CByteReader r(w.Buffer().data(), w.Size());
    EXPECT_EQ(r.I32(), -3);
    // The patch at offset 0 replaced the placeholder; the out-of-range patch left the size at 4 +
    // 2 = 6, the 2 being "x" and its terminator.
    EXPECT_EQ(w.Size(), 6u);
}

}  // namespace
