/*
 * Tests the byte streams: typed writes and reads through the memory stream, and the memory
 * stream's growth, seeking and borrowed buffers. It also covers the guarded length and string
 * reads used when loading stored data, and the file stream's end-of-file and binary mode. Typed
 * values are laid out least significant byte first, and strings end with a zero byte.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/fstream.h"
#include "foundation/mstream.h"
#include "support/test_support.h"

using testing_support::Bytes;
using testing_support::errorText;

namespace {

// Copies only the size bytes written, not the spare capacity, so comparisons ignore zeroed room.
Bytes contents(ko::TMStream& stream) {
    return Bytes(stream.data(), stream.data() + stream.size());
}

TEST(StreamTest, TypedWritesAreLittleEndianAndStringsEndWithZero) {
    struct Case {
        const char* what;
        std::function<void(ko::TStream&)> write;
        Bytes bytes;
    };
    // -2 is 0xFFFFFFFE in two's complement, stored low byte first. 1.0 is 0x3FF0000000000000 as a
    // double and 0x3F800000 as a float. print adds no zero byte.
    const Case cases[] = {
        {"string", [](ko::TStream& s) { s.writeString("abc"); }, {0x61, 0x62, 0x63, 0x00}},
        {"empty string", [](ko::TStream& s) { s.writeString(""); }, {0x00}},
        {"int 1", [](ko::TStream& s) { s.writeInt(1); }, {1, 0, 0, 0}},
        {"int -2", [](ko::TStream& s) { s.writeInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"double 1.0", [](ko::TStream& s) { s.writeDouble(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"float 1.0", [](ko::TStream& s) { s.writeFloat(1.0f); }, {0, 0, 0x80, 0x3F}},
        {"print", [](ko::TStream& s) { s.print("%d\t%s", 12, "ab"); }, {'1', '2', '\t', 'a', 'b'}},
    };
    for (const auto& c : cases) {
        ko::TMStream stream;
        c.write(stream);
        EXPECT_EQ(contents(stream), c.bytes) << c.what;
    }
}

TEST(StreamTest, TypedReadsReadBackWhatWasWritten) {
    ko::TMStream stream;
    stream.writeInt(-123456);
    stream.writeUInt(0xDEADBEEF);
    stream.writeDouble(-2.5e-7);
    stream.writeFloat(3.25f);
    stream.writeString("Verdimet");
    stream.writeByte(0xAB);
    stream.seek(0, 0);
    EXPECT_EQ(stream.readInt(), -123456);
    EXPECT_EQ(stream.readUInt(), 0xDEADBEEFu);
    EXPECT_EQ(stream.readDouble(), -2.5e-7);
    EXPECT_EQ(stream.readFloat(), 3.25f);
    EXPECT_EQ(stream.readString(), "Verdimet");
    EXPECT_EQ(stream.readByte(), 0xAB);
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.readInt(), 0);  // past the end: zeros, no crash
}

TEST(StreamTest, AStringWithoutItsZeroByteEndsAtTheEndOfTheStream) {
    ko::TMStream stream;
    stream.write("ab", 2);
    stream.seek(0, 0);
    EXPECT_EQ(stream.readString(), "ab");
    EXPECT_TRUE(stream.eof());
}

TEST(MemoryStreamTest, GrowsByTheCountPlus64KiB) {
    ko::TMStream stream(16);
    Bytes twenty(20, 7);
    stream.write(twenty.data(), 20);
    // Writing 20 bytes over the 16 present grows capacity to 16 + 20 + 65535 = 65571, while size
    // becomes the 20 written.
    EXPECT_EQ(stream.capacity(), 16 + 20 + 65535);
    EXPECT_EQ(stream.size(), 20);
    EXPECT_EQ(stream.data()[stream.capacity() - 1], 0);  // the new bytes are zero-filled
}

TEST(MemoryStreamTest, SeekAndReadLimits) {
    ko::TMStream ten(10);
    // Origin 2 counts from the end (10 − 4 = 6) and origin 1 from the current position (6 − 20 =
    // −14, clamped to 0).
    EXPECT_EQ(ten.seek(4, 2), 6);
    EXPECT_EQ(ten.seek(-20, 1), 0);  // a negative result becomes 0

    ko::TMStream twelve(12);
    twelve.seek(8, 0);
    uint8_t buffer[10];
    // From position 8 of 12 only 4 bytes remain, so a read of 10 returns 4.
    EXPECT_EQ(twelve.read(buffer, 10), 4);

    ko::TMStream grown(2);
    EXPECT_EQ(grown.seek(100, 0), 100);  // seeking past the end extends with zeros
    EXPECT_EQ(grown.size(), 100);
    EXPECT_EQ(grown.data()[99], 0);
}

TEST(MemoryStreamTest, ABorrowedBufferIsCopiedWhenTheStreamGrows) {
    uint8_t borrowed[4] = {1, 2, 3, 4};
    // The stream starts over the caller's array. Growing past it moves the bytes into the stream's
    // own storage and leaves the array untouched.
    ko::TMStream stream(borrowed, 4, 0);
    stream.seek(0, 2);
    stream.writeInt(5);
    EXPECT_EQ(stream.size(), 8);
    EXPECT_EQ(stream.data()[0], 1);
    EXPECT_EQ(borrowed[3], 4);
}

TEST(StreamTest, AStoredLengthBeyondTheBytesLeftIsAnErrorNotAnAllocation) {
    ko::TMStream stream;
    stream.writeInt(0x7FFFFFF0);
    stream.writeInt(1);
    stream.seek(0, 0);
    // 0x7FFFFFF0 is 2147483632, far more than the 4 bytes of the int that follows, so the read
    // raises.
    EXPECT_EQ(errorText([&] { stream.readLength("TThing::load"); }),
              "TThing::load -> stored length 2147483632 exceeds the 4 bytes left");

    ko::TMStream negative;
    negative.writeInt(-1);
    negative.seek(0, 0);
    // A negative length fails the same check, here with nothing left after it.
    EXPECT_EQ(errorText([&] { negative.readLength("TThing::load"); }),
              "TThing::load -> stored length -1 exceeds the 0 bytes left");

    ko::TMStream fits;
    fits.writeInt(2);
    fits.writeInt(0);
    fits.writeInt(0);
    fits.seek(0, 0);
    EXPECT_EQ(fits.readLength("TThing::load", 4), 2);

    // Missing bytes would read as 0, a count of nothing: a length that is not all there is an
    // error of its own.
    for (int present = 0; present < 4; ++present) {
        SCOPED_TRACE(present);
        ko::TMStream cut;
        // Gives the stream 0 to 3 zero bytes, fewer than the 4 a length takes.
        cut.write("\0\0\0", present);
        cut.seek(0, 0);
        EXPECT_EQ(errorText([&] { cut.readLength("TThing::load"); }),
                  "TThing::load -> stored length missing");
    }
}

TEST(StreamTest, AStoredStringMustEndWithItsZeroByte) {
    ko::TMStream stream;
    stream.write("ab\0\0cd", 6);
    stream.seek(0, 0);
    // The first read takes "ab" and its zero, and the second takes the lone zero as an empty
    // string. "cd" has no zero, so both later reads raise.
    EXPECT_EQ(stream.readStoredString("TThing::load"), "ab");
    EXPECT_EQ(stream.readStoredString("TThing::load"), "");
    EXPECT_EQ(errorText([&] { stream.readStoredString("TThing::load"); }),
              "TThing::load -> stored text ends without its zero byte");
    EXPECT_EQ(errorText([&] { stream.readStoredString("TThing::load"); }),
              "TThing::load -> stored text ends without its zero byte");
}

TEST(FileStreamTest, EofBeforeTheLastByteKeepsThePosition) {
    testing_support::TempDir dir;
    testing_support::writeFile("three", "xyz");
    ko::TFStream file("three", "r");
    EXPECT_EQ(file.size(), 3);
    file.seek(2, 0);
    // At position 2 of a 3-byte file one byte remains, so eof is false and the position stays 2.
    // Reading 'z' reaches the end.
    EXPECT_FALSE(file.eof());
    EXPECT_EQ(file.position(), 2);
    EXPECT_EQ(file.readChar(), 'z');
    EXPECT_TRUE(file.eof());
}

TEST(FileStreamTest, NoLineEndTranslationAndAClearOpenError) {
    testing_support::TempDir dir;
    {
        ko::TFStream out("lines", "w");
        // Reading the file back byte for byte shows neither the \r\n nor the \n was changed.
        out.write("a\r\nb\n", 5);
    }
    EXPECT_EQ(testing_support::readFile("lines"), "a\r\nb\n");
    EXPECT_EQ(errorText([] { ko::TFStream("missing/file", "r"); }),
              "TFStream::open -> Cannot open file 'missing/file'");
}

}  // namespace
