/*
 * Runs one stream type through its two ways of working: cached, where reads and writes move a
 * position in a memory buffer, and direct, where they go to a PhysFS handle. The first group works
 * on buffers from memoryStream, whose errors name 'mem.bin' and which refuse flush. The second
 * group opens real files in a scratch folder through g_resources, and also switches such a stream
 * to cached midway. Most error checks compare the whole message and then the position, since a
 * failed call is expected to leave the position where it was.
 */
#include "support/core/resourcetesting.h"
#include "support/core/streamtesting.h"

#include <framework/core/binarytree.h>
#include <framework/core/filestream.h>

#include <gtest/gtest.h>
#include <support/thrown.h>
#include <support/capture.h>

#include <physfs.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds the stored form of a string by hand, so that the stream's own writer is not needed to
// check its reader: two length bytes, low byte first, then the fill. A length of 8191 (0x1FFF)
// gives FF 1F. Only 16 bits of the length are kept, so it must stay below 65536.
std::string lengthPrefixed(std::size_t length, char fill)
{
    std::string bytes{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    return bytes + std::string(length, fill);
}

// The system refuses file bytes past the limit while it lives, as a full
// disk would.
class FileSizeLimit
{
public:
    // By default SIGXFSZ ends the process when a write crosses the limit. Ignoring it turns that
    // into an ordinary write error, and the member initializer does so before the body lowers the
    // limit.
    explicit FileSizeLimit(rlim_t bytes) : m_previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back first and the signal handler second; the other way round, a write in
        // between could still end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    // A copy would put the old limit and handler back a second time, at a moment nobody chose.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int);
};

} // namespace

TEST(CachedFileStream, TypedValuesAreLittleEndian)
{
    // The length 19 is passed because the text holds zero bytes, at which a plain literal would
    // end. The literal is split before "abc" because a, b and c are hex digits and would be taken
    // into the \x00 escape.
    const std::string layout("\x01"
                             "\x02\x03"
                             "\x04\x05\x06\x07"
                             "\xff"
                             "\xfe\xff\xff\xff"
                             "\x03\x00"
                             "abc"
                             "\x00\x00",
                             19);
    FileStreamPtr in = memoryStream(layout);
    EXPECT_EQ(in->getU8(), 0x01);
    EXPECT_EQ(in->getU16(), 0x0302);
    EXPECT_EQ(in->getU32(), 0x07060504u);
    EXPECT_EQ(in->getI8(), -1);
    EXPECT_EQ(in->getI32(), -2);
    EXPECT_EQ(in->getString(), "abc");
    EXPECT_EQ(in->getString(), "");
    // The getters together used up all 19 bytes, so none took more or less than its width.
    EXPECT_EQ(in->tell(), in->size());

    FileStreamPtr out = memoryStream("");
    out->addU8(0x01);
    out->addU16(0x0302);
    out->addU32(0x07060504u);
    // There are no signed writers in use here: 0xff and the unsigned form of -2 give the same
    // bytes that getI8 and getI32 read as -1 and -2 above.
    out->addU8(0xff);
    out->addU32(static_cast<uint32>(-2));
    out->addString("abc");
    out->addString("");
    EXPECT_EQ(out->getData(), layout);
    // The adds above worked although the stream is not writeable: they change the buffer, and the
    // flag matters once flush wants to store it.
    EXPECT_FALSE(out->isWriteable());
}

TEST(CachedFileStream, ReadsPastTheEndFailAndMoveNothing)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::function<void(FileStream&)> read;
    };
    // The last case gives its prefix an explicit length of 2, since the string would otherwise end
    // at the zero byte and only one length byte would be there.
    const Case cases[] = {
        {"u8 of nothing", "", [](FileStream& s) { s.getU8(); }},
        {"u16 of one byte", "\x01", [](FileStream& s) { s.getU16(); }},
        {"u32 of three bytes", "\x01\x02\x03", [](FileStream& s) { s.getU32(); }},
        {"i32 of three bytes", "\x01\x02\x03", [](FileStream& s) { s.getI32(); }},
        {"string length of one byte", "\x05", [](FileStream& s) { s.getString(); }},
        {"string of 5 with 4 bytes", std::string("\x05\x00", 2) + "abcd", [](FileStream& s) { s.getString(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileStreamPtr s = memoryStream(c.bytes);
        EXPECT_EQ(thrownMessage([&] { c.read(*s); }), "in file 'mem.bin': read failed");
        // For the last case this means a step back: the two length bytes were there to be read,
        // yet the position must be 0 again and not 2 when the four bytes after them prove too few.
        EXPECT_EQ(s->tell(), 0u);
    }
}

TEST(CachedFileStream, StringsHoldAtMost8191Bytes)
{
    FileStreamPtr in = memoryStream(lengthPrefixed(8191, 'a') + lengthPrefixed(8192, 'b'));
    EXPECT_EQ(in->getString(), std::string(8191, 'a'));
    // This is 8193, the two length bytes and 8191 characters of the first string.
    const uint32 before = in->tell();
    EXPECT_EQ(thrownMessage([&] { in->getString(); }), "in file 'mem.bin': read failed because string is too big");
    // The refused string's length bytes count as unread, so the same call would fail in the same
    // way again.
    EXPECT_EQ(in->tell(), before);

    // Nothing is written that the reader would refuse.
    FileStreamPtr out = memoryStream("");
    out->addString(std::string(8191, 'a'));
    EXPECT_EQ(thrownMessage([&] { out->addString(std::string(8192, 'b')); }),
              "in file 'mem.bin': write failed because string is too big");
    // The buffer ends with the first string; not even the length bytes of the refused one were
    // added.
    EXPECT_EQ(out->getData(), lengthPrefixed(8191, 'a'));
}

// The return value counts elements, not bytes, and a trailing part of an element is neither copied
// nor skipped.
TEST(CachedFileStream, ReadCopiesWholeElements)
{
    struct Case
    {
        uint32 size, nmemb, left;
        uint32 count;
    };
    // In the first case 10 bytes are left and three elements of 4 are wanted: two fit, so 8 bytes
    // are copied, the position goes from 2 to 10 and the last two bytes stay unread. An element
    // size or a count of zero gives 0 and moves nothing.
    const Case cases[] = {{4, 3, 10, 2}, {4, 2, 10, 2}, {1, 5, 2, 2}, {3, 1, 2, 0}, {5, 0, 10, 0}, {0, 5, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " x " + std::to_string(c.nmemb));
        // Two bytes stand before the data so that each read starts at position 2; a read that
        // ignored the position would copy an "x".
        std::string bytes = "xx";
        for (uint32 i = 0; i < c.left; ++i)
            bytes += static_cast<char>('a' + i);
        FileStreamPtr s = memoryStream(bytes);
        s->seek(2);
        std::string buffer(64, '.');
        EXPECT_EQ(s->read(buffer.data(), c.size, c.nmemb), c.count);
        const uint32 copied = c.size * c.count;
        EXPECT_EQ(s->tell(), 2 + copied);
        // The dot after the copied bytes must still be there, which shows that nothing was written
        // past the last whole element.
        EXPECT_EQ(buffer.substr(0, copied + 1), bytes.substr(2, copied) + ".");
    }
}

TEST(CachedFileStream, SeekStaysInsideTheBuffer)
{
    FileStreamPtr s = memoryStream("0123456789");
    // The position just behind the last byte is allowed, as it is where appending goes on; 11 is
    // the first one refused.
    s->seek(10);
    EXPECT_EQ(s->tell(), 10u);
    EXPECT_EQ(thrownMessage([&] { s->seek(11); }), "in file 'mem.bin': seek failed");
    EXPECT_EQ(s->tell(), 10u);
    s->seek(0);
    EXPECT_EQ(s->getU8(), '0');
}

TEST(CachedFileStream, HeaderPatchedInPlace)
{
    // The savers write a placeholder, the data, then go back for the header.
    FileStreamPtr s = memoryStream("");
    // Stored low byte first, this value becomes the text QZMM expected at the end.
    s->addU32(0x4d4d5a51);
    s->addU32(0);
    s->addString("payload");
    // 4 + 4 + 2 + 7 = 17 bytes so far, which is the 0x11 in the expected header.
    const uint32 end = s->tell();
    // Writing in the middle replaces bytes and does not insert any: the patch covers positions 4
    // to 7. Without the seek back to the end, the last byte would overwrite the string's length.
    s->seek(4);
    s->addU32(end);
    s->seek(end);
    s->addU8(0xee);
    EXPECT_EQ(s->getData(), std::string("QZMM\x11\x00\x00\x00\x07\x00payload\xee", 18));
}

TEST(CachedFileStream, FlushNeedsAWriteableStream)
{
    FileStreamPtr s = memoryStream("abc");
    EXPECT_EQ(thrownMessage([&] { s->flush(); }), "in file 'mem.bin': filestream is not writeable");
}

TEST(CachedFileStream, BinaryTreeNeedsANodeStart)
{
    // The wrong marker is reported as 255, so the byte is taken as unsigned. An empty stream fails
    // earlier, in the read of the marker itself.
    EXPECT_EQ(thrownMessage([] { memoryStream("\xff")->getBinaryTree(); }),
              "failed to read node start (getBinaryTree): 255");
    EXPECT_EQ(thrownMessage([] { memoryStream("")->getBinaryTree(); }), "in file 'mem.bin': read failed");
    // 0xfe opens the node, 7 is its content and 0xff closes it.
    FileStreamPtr s = memoryStream("\xfe\x07\xff");
    EXPECT_EQ(s->getBinaryTree()->getU8(), 7);
}

TEST(CachedFileStream, WritingAfterCloseStartsAfresh)
{
    FileStreamPtr s = memoryStream("old content");
    // Closing a cached stream empties its buffer and sets the position to 0, yet the object stays
    // usable: the adds below grow a new buffer from nothing.
    s->close();
    EXPECT_EQ(s->size(), 0u);
    EXPECT_EQ(s->tell(), 0u);
    s->addU32(0x64636261);
    s->addString(std::string(3000, 'z'));
    EXPECT_EQ(s->size(), 4u + 2 + 3000);
    s->seek(0);
    EXPECT_EQ(s->getU32(), 0x64636261u);
    EXPECT_EQ(s->getString(), std::string(3000, 'z'));
}

TEST_F(ResourcesTest, DirectStreamReadsTheFile)
{
    // The 15 bytes are a u8, a u16, a u32, a string of 2 + 3 bytes and a tree node of 3, read back
    // below in that order.
    writeBytes(tmp.file("data/values.bin"), std::string("\x01\x02\x03\x04\x05\x06\x07\x03\x00xyz\xfe\x09\xff", 15));
    ASSERT_TRUE(g_resources.addSearchPath(tmp.file("data")));
    FileStreamPtr s = g_resources.openFile("/values.bin");
    EXPECT_FALSE(s->isCaching());
    EXPECT_EQ(s->name(), "/values.bin");
    EXPECT_EQ(s->size(), 15u);
    EXPECT_EQ(s->getU8(), 0x01);
    EXPECT_EQ(s->getU16(), 0x0302);
    EXPECT_EQ(s->getU32(), 0x07060504u);
    EXPECT_EQ(s->getString(), "xyz");
    EXPECT_EQ(s->getBinaryTree()->getU8(), 9);
    s->seek(1);
    char two[2];
    // Two elements of one byte, then one element of two: both move the position by 2, from 1 to 5,
    // but return 2 and 1.
    EXPECT_EQ(s->read(two, 1, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "\x02\x03");
    EXPECT_EQ(s->read(two, 2, 1), 1u);
    EXPECT_EQ(s->tell(), 5u);

    // Failures of PhysFS carry its text.
    s->seek(14);
    EXPECT_EQ(thrownMessage([&] { s->getU32(); }), "in file '/values.bin': read failed: past end of file");
    // A search with rfind from position 0 can match only at the start, so a result of 0 means
    // "begins with". The rest of the message is PhysFS's own text and is left open.
    EXPECT_EQ(thrownMessage([&] { s->addU8(1); }).rfind("in file '/values.bin': write failed: ", 0), 0u);
    EXPECT_EQ(thrownMessage([&] { s->flush(); }), "in file '/values.bin': filestream is not writeable");

    // A closed stream refuses everything instead of handing PhysFS no handle.
    s->close();
    EXPECT_EQ(thrownMessage([&] { s->getU8(); }), "in file '/values.bin': read failed: file is closed");
    EXPECT_EQ(thrownMessage([&] { s->addU8(1); }), "in file '/values.bin': write failed: file is closed");
    EXPECT_EQ(thrownMessage([&] { s->tell(); }), "in file '/values.bin': tell failed: file is closed");
}

TEST_F(ResourcesTest, CacheReadsTheWholeFileAndKeepsThePosition)
{
    // The bytes run through multiples of 7 modulo 256, so a shifted read shows. At position 1000
    // the value is 7000 modulo 256, which is 88.
    std::string content;
    for (int i = 0; i < 70000; ++i)
        content += static_cast<char>(i * 7);
    writeBytes(tmp.file("data/big.bin"), content);
    ASSERT_TRUE(g_resources.addSearchPath(tmp.file("data")));
    FileStreamPtr s = g_resources.openFile("/big.bin");
    // The seek comes before cache so that there is a position other than 0 to keep.
    s->seek(1000);
    s->cache();
    EXPECT_TRUE(s->isCaching());
    EXPECT_EQ(s->tell(), 1000u);
    EXPECT_EQ(s->size(), content.size());
    EXPECT_EQ(s->getData(), content);
    // The handle is gone: nothing holds the file open any more.
    EXPECT_TRUE(g_resources.removeSearchPath(tmp.file("data")));
    EXPECT_EQ(s->getU8(), static_cast<uint8>(1000 * 7));
    s->seek(static_cast<uint32>(content.size()));
    // Once cached, the error has no PhysFS text behind it, as the read no longer reaches PhysFS.
    EXPECT_EQ(thrownMessage([&] { s->getU8(); }), "in file '/big.bin': read failed");
}

TEST_F(ResourcesTest, WriteableStreams)
{
    ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));

    // Direct: every write goes to the file.
    FileStreamPtr direct = g_resources.createFile("/direct.bin");
    direct->addU16(0x0201);
    direct->addString("direct");
    // Raw write adds no length: the file gets 2 + 2 + 6 + 1 = 11 bytes.
    direct->write("!", 1);
    direct->close();
    EXPECT_EQ(fileContents(tmp.file("write/direct.bin")), std::string("\x01\x02\x06\x00"
                                                                      "direct!",
                                                                      11));

    // Cached: the writes collect in memory and flush writes them out at once.
    FileStreamPtr cached = g_resources.createFile("/cached.bin");
    cached->cache();
    cached->addU32(0);
    cached->addString("body");
    cached->seek(0);
    // The size is 4 + 2 + 4 = 10, and the patch replaces the zero written first, so the size stays
    // 10.
    cached->addU32(cached->size());
    EXPECT_EQ(fileContents(tmp.file("write/cached.bin")), "");
    // Reads of a cached writeable stream come from its buffer.
    cached->seek(4);
    EXPECT_EQ(cached->getString(), "body");
    cached->flush();
    cached->close();
    EXPECT_EQ(fileContents(tmp.file("write/cached.bin")), std::string("\x0a\x00\x00\x00\x04\x00"
                                                                      "body",
                                                                      10));
}

TEST_F(ResourcesTest, FailedWritesAndCloses)
{
    ASSERT_TRUE(g_resources.setWriteDir(tmp.file("write")));
    // Both files are filled up to the coming limit of 1000 bytes before it applies, so that not
    // one more byte can be added to them.
    writeBytes(tmp.file("write/closed.bin"), std::string(1000, 'o'));
    writeBytes(tmp.file("write/dropped.bin"), std::string(1000, 'o'));
    const std::string block(2000, 'b');
    // Declared outside the block because these handles are closed after the limit is gone.
    std::vector<PHYSFS_File*> unclosed;
    {
        // Declared first in the block and so destroyed last: the streams below are gone before the
        // limit is lifted.
        FileSizeLimit limit(1000);

        FileStreamPtr direct = g_resources.createFile("/direct.bin");
        EXPECT_EQ(
            thrownMessage([&] { direct->write(block.data(), 2000); }).rfind("in file '/direct.bin': write failed: ", 0),
            0u);

        FileStreamPtr cached = g_resources.createFile("/cached.bin");
        cached->cache();
        // This succeeds because it only fills memory; the limit is met in flush.
        cached->write(block.data(), 2000);
        EXPECT_EQ(thrownMessage([&] { cached->flush(); }).rfind("in file '/cached.bin': flush write failed: ", 0), 0u);

        // PhysFS writes a buffered handle out when it closes: there the
        // failure shows. An explicit close throws it; the destructor only logs
        // it. (The files stand at the limit already: PhysFS takes a short
        // write of its buffer for a whole one.)
        const auto buffered = [&](const char* name) {
            // The 64 bytes fit into the 4096 byte buffer, so write reports success and the file is
            // first touched on close.
            PHYSFS_File* handle = PHYSFS_openAppend(name);
            EXPECT_TRUE(handle && PHYSFS_setBuffer(handle, 4096));
            unclosed.push_back(handle);
            FileStreamPtr s(new FileStream(name, handle, true));
            s->write(block.data(), 64);
            return s;
        };
        FileStreamPtr closed = buffered("/closed.bin");
        const std::string closeError = thrownMessage([&] { closed->close(); });
        EXPECT_EQ(closeError.rfind("in file '/closed.bin': close failed: ", 0), 0u) << closeError;

        FileStreamPtr dropped = buffered("/dropped.bin");
        // Dropping the last reference runs the destructor inside the capture, so its log line can
        // be checked.
        const std::string out = stdoutOf([&] { dropped = nullptr; });
        EXPECT_EQ(out.rfind("ERROR: in file '/dropped.bin': close failed: ", 0), 0u) << out;
    }
    // PhysFS keeps a handle whose close failed, with its buffer; with room
    // on the disk again it closes.
    for (PHYSFS_File* handle : unclosed)
        EXPECT_NE(PHYSFS_close(handle), 0);
    // The 64 bytes that waited in the handle's buffer have now reached the file behind the old
    // 1000.
    EXPECT_EQ(fileContents(tmp.file("write/closed.bin")), std::string(1000, 'o') + block.substr(0, 64));
}
