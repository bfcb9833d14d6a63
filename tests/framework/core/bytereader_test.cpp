/*
 * Checks that ByteReader decodes little-endian numbers and length-prefixed strings from bytes in
 * memory, and fails with the same messages as a FileStream over the same bytes. Reads advance the
 * position that tell() reports; a failing read throws and leaves it where it was.
 * ByteReader::readStream gives a callback a reader placed at the stream's position and moves the
 * stream on afterwards, even when the callback throws. The last test works on a real file through
 * the global g_resources.
 */
#include "support/core/resourcetesting.h"
#include "support/core/streamtesting.h"

#include <framework/core/bytereader.h>
#include <framework/stdext/exception.h>

#include <gtest/gtest.h>
#include <support/thrown.h>

#include <functional>
#include <string>

TEST(ByteReader, ReadsLittleEndianValuesAndStrings)
{
    const std::string name = "mem.bin";
    // The explicit length keeps the embedded zero bytes, which would otherwise end the string
    // early. The literal is split before abc because those letters would be read as further digits
    // of the hex escape.
    const std::string bytes = std::string("\x01\x02\x03\x04\x05\x06\x07\xff\xfe\xff\xff\xff\x03\x00"
                                          "abc\x00\x00",
                                          19);
    ByteReader in(name, bytes);
    EXPECT_EQ(in.getU8(), 0x01);
    EXPECT_EQ(in.getU16(), 0x0302);
    EXPECT_EQ(in.getU32(), 0x07060504u);
    EXPECT_EQ(in.getI8(), -1);
    EXPECT_EQ(in.getI32(), -2);
    EXPECT_EQ(in.getString(), "abc");
    EXPECT_EQ(in.getString(), "");
    EXPECT_EQ(in.tell(), bytes.size());
    EXPECT_EQ(in.left(), 0u);
}

// Every failure says what a stream over the same bytes says, and moves nothing.
TEST(ByteReader, FailuresMatchTheStreamsAndLeaveThePosition)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::function<void(ByteReader&)> read;
        std::function<void(FileStream&)> streamRead;
        const char* message;
    };
    // Low byte first: 5 gives 05 00 and 8192 gives 00 20. In the 8192 case all the bytes are
    // present, so the failure comes from the length itself and not from a shortage.
    const auto lengthOf = [](int n) { return std::string{char(n & 0xFF), char(n >> 8)}; };
    const Case cases[] = {
        {"u8 of nothing", "", [](ByteReader& r) { r.getU8(); }, [](FileStream& s) { s.getU8(); }, "read failed"},
        {"u16 of one byte", "\x01", [](ByteReader& r) { r.getU16(); }, [](FileStream& s) { s.getU16(); },
         "read failed"},
        {"u32 of three bytes", "\x01\x02\x03", [](ByteReader& r) { r.getU32(); }, [](FileStream& s) { s.getU32(); },
         "read failed"},
        {"string of 5 with 4 bytes", lengthOf(5) + "abcd", [](ByteReader& r) { r.getString(); },
         [](FileStream& s) { s.getString(); }, "read failed"},
        {"string of 8192", lengthOf(8192) + std::string(8192, 'x'), [](ByteReader& r) { r.getString(); },
         [](FileStream& s) { s.getString(); }, "read failed because string is too big"},
        {"8 bytes of 7", "1234567", [](ByteReader& r) { r.take(8); }, [](FileStream& s) { s.getU32(), s.getU32(); },
         "read failed"},
    };
    const std::string name = "mem.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra leading byte makes each failing read start at 1, so a reader that fell back to
        // 0, or stayed behind a string's length, would be noticed.
        const std::string bytes = "\x09" + c.bytes;
        ByteReader in(name, bytes);
        in.getU8();
        EXPECT_EQ(thrownMessage([&] { c.read(in); }), std::string("in file 'mem.bin': ") + c.message);
        EXPECT_EQ(in.tell(), 1u);

        FileStreamPtr stream = memoryStream(bytes);
        stream->getU8();
        EXPECT_EQ(thrownMessage([&] { c.streamRead(*stream); }), std::string("in file 'mem.bin': ") + c.message);
    }
}

TEST(ByteReader, AStreamMovesPastWhatWasReadWhetherTheReadEndsOrThrows)
{
    FileStreamPtr stream = memoryStream(std::string("\x01\x02\x03\x04\x05", 5));
    stream->getU8();
    ByteReader::readStream(*stream, [](ByteReader& in) {
        EXPECT_EQ(in.tell(), 1u);
        EXPECT_EQ(in.getU16(), 0x0302);
    });
    EXPECT_EQ(stream->tell(), 3u);
    // The 04 is read, then getU16 finds a single byte left. The stream ends at 4: past the read
    // that worked, not past the one that failed.
    EXPECT_THROW(ByteReader::readStream(*stream,
                                        [](ByteReader& in) {
                                            in.getU8();
                                            in.getU16();
                                        }),
                 stdext::exception);
    EXPECT_EQ(stream->tell(), 4u);
}

TEST_F(ResourcesTest, AByteReaderCachesADirectStream)
{
    writeBytes(tmp.file("data/values.bin"), std::string("\x01\x02\x03\x04", 4));
    ASSERT_TRUE(g_resources.addSearchPath(tmp.file("data")));
    FileStreamPtr stream = g_resources.openFile("/values.bin");
    stream->getU8();
    // Without this the later isCaching() check would prove nothing about readStream.
    ASSERT_FALSE(stream->isCaching());
    ByteReader::readStream(*stream, [](ByteReader& in) { EXPECT_EQ(in.getU16(), 0x0302); });
    EXPECT_TRUE(stream->isCaching());
    EXPECT_EQ(stream->tell(), 3u);
    EXPECT_EQ(stream->getU8(), 0x04);
}
