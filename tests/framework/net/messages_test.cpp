/*
 * Checks the binary message classes from both sides: reads from hand-written bytes, writes
 * compared with the exact bytes expected, and raw RSA blocks exchanged with the openssl command
 * line. The input cases start from inputOf, and refusals are compared as text through
 * thrownMessage. Both classes keep 8 bytes free for headers at the front of a 65536-byte buffer,
 * so 65528 is the largest payload and the limit cases sit right around it. The RSA cases share the
 * global g_crypt, which the fixture loads with a new key before each test.
 */
#include "support/net/nettesting.h"

#include "support/capture.h"
#include "support/tempdir.h"
#include "support/thrown.h"

#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/stdext/exception.h>
#include <framework/util/crypt.h>

#include <openssl/bn.h>

#include <fstream>
#include <random>

namespace {

InputMessagePtr inputOf(const std::string& bytes)
{
    InputMessagePtr message(new InputMessage);
    message->setBuffer(bytes);
    return message;
}

} // namespace

TEST(InputMessageTest, ReadsLittleEndianValuesAndStopsAtTheEnd)
{
    InputMessagePtr message = inputOf(std::string("\x01\x02\x03", 3));
    EXPECT_EQ(message->getReadSize(), 0);
    EXPECT_EQ(message->getUnreadSize(), 3);
    EXPECT_FALSE(message->eof());
    // Peeking leaves the read position alone: bytes 01 02 come back as 0x0201 twice, and the third
    // byte is still there for getU8.
    EXPECT_EQ(message->peekU16(), 0x0201);
    EXPECT_EQ(message->getU16(), 0x0201);
    EXPECT_EQ(message->getU8(), 3);
    EXPECT_TRUE(message->eof());
    EXPECT_EQ(thrownMessage([&] { message->getU8(); }), "InputMessage eof reached");

    // FF is 255 unsigned and -1 signed, FE FF FF FF is -2, and the last eight bytes form the
    // 64-bit value: 1 + 4 + 8 uses up all 13.
    message = inputOf(std::string("\xFF\xFE\xFF\xFF\xFF\x01\x02\x03\x04\x05\x06\x07\x08", 13));
    EXPECT_EQ(message->peekU8(), 255);
    EXPECT_EQ(message->getI8(), -1);
    EXPECT_EQ(message->getI32(), -2);
    EXPECT_EQ(message->peekU64(), 0x0807060504030201ull);
    EXPECT_EQ(message->getU64(), 0x0807060504030201ull);
}

TEST(InputMessageTest, ReadsDoublesStringsAndPoints)
{
    struct Case
    {
        uint8 precision;
        uint32 value;
        double expected;
    };
    // A double travels as a digit count and an integer shifted by 0x7FFFFFFF. A difference of 100
    // with precision 2 gives 100 / 10^2 = 1.0, and -25 with precision 1 gives -2.5.
    for (const Case& c : {Case{2, 0x7FFFFFFFu + 100, 1.0}, Case{0, 0x7FFFFFFF, 0.0}, Case{1, 0x7FFFFFFFu - 25, -2.5}}) {
        OutputMessagePtr out(new OutputMessage);
        out->addU8(c.precision);
        out->addU32(c.value);
        EXPECT_DOUBLE_EQ(inputOf(out->getBuffer())->getDouble(), c.expected) << int(c.precision);
    }

    // The length 11 is spelled out because the bytes hold zeros, where a plain C string would end.
    // The literal is split before "abc" because a, b and c are hex digits and would be taken into
    // the \x00 escape.
    InputMessagePtr message = inputOf(std::string("\x03\x00"
                                                  "abc"
                                                  "\x00\x00"
                                                  "\xFF\xFF\x02\x00",
                                                  11));
    EXPECT_EQ(message->getString(), "abc");
    EXPECT_EQ(message->getString(), "");
    EXPECT_EQ(message->getPoint(), Point(-1, 2));
}

TEST(InputMessageTest, RefusesEveryReadPastTheMessageOrTheBuffer)
{
    // Each part of a compound read is checked by itself: the length of a
    // string that is cut short has been consumed.
    InputMessagePtr message = inputOf(std::string("\x05\x00"
                                                  "ab",
                                                  4));
    EXPECT_EQ(thrownMessage([&] { message->getString(); }), "InputMessage eof reached");
    EXPECT_EQ(message->getReadSize(), 2);

    // The precision byte is consumed, then the 32-bit value finds 2 of its 4 bytes, hence a read
    // size of 1.
    message = inputOf(std::string("\x02"
                                  "\x01\x00",
                                  3));
    EXPECT_EQ(thrownMessage([&] { message->getDouble(); }), "InputMessage eof reached");
    EXPECT_EQ(message->getReadSize(), 1);

    // Positions set from outside are unchecked until the next read.
    message = inputOf(std::string(16, 'x'));
    message->skipBytes(20);
    EXPECT_EQ(thrownMessage([&] { message->getU8(); }), "InputMessage eof reached");
    // Four bytes from 65534 would end at 65538, past the 65536-byte buffer. Raising the message
    // size to 65535 below must not make that read valid.
    message->setReadPos(65534);
    EXPECT_EQ(thrownMessage([&] { message->getU32(); }), "InputMessage eof reached");
    message->setMessageSize(65535);
    EXPECT_EQ(thrownMessage([&] { message->getU32(); }), "InputMessage eof reached");
    EXPECT_EQ(message->getBuffer().size(), 65536u - 8);
    // A negative block size is refused like any read past the end.
    EXPECT_EQ(thrownMessage([&] { message->decryptRsa(-1); }), "InputMessage eof reached");
}

TEST(InputMessageTest, TakesBuffersThatFitBehindTheHeaderRoom)
{
    InputMessagePtr message(new InputMessage);
    // 8 + 65529 is one byte more than the buffer holds, while 8 + 65528 fills it exactly.
    EXPECT_EQ(thrownMessage([&] { message->setBuffer(std::string(65529, 'a')); }),
              "InputMessage max buffer size reached");
    EXPECT_EQ(thrownMessage([&] { message->setBuffer(std::string(65528, 'a')); }), "no error");
    EXPECT_EQ(message->getMessageSize(), 65528);
    EXPECT_EQ(message->getBuffer(), std::string(65528, 'a'));

    // What the framing appends must fit too.
    message->setHeaderSize(2);
    // The body alone is smaller than the buffer, so it is refused only if the bytes in front of it
    // are counted too.
    const std::string body(65535, 'b');
    EXPECT_EQ(thrownMessage([&] { message->appendBytes(reinterpret_cast<const uint8*>(body.data()), body.size()); }),
              "InputMessage max buffer size reached");
}

TEST(OutputMessageTest, WritesLittleEndianValuesAndStrings)
{
    OutputMessagePtr message(new OutputMessage);
    message->addU8(1);
    message->addU16(0x0302);
    message->addU32(0x07060504);
    message->addU64(0x0F0E0D0C0B0A0908ull);
    message->addString("hi");
    message->addString("");
    message->addPaddingBytes(0, 'x');
    message->addPaddingBytes(-3, 'x');
    message->addPaddingBytes(2, 'z');
    // The integers take 1 + 2 + 4 + 8 bytes, "hi" 2 + 2, the empty string just its 2-byte length
    // and the last padding 2, 23 in all. Padding counts of 0 and -3 add nothing.
    EXPECT_EQ(message->getBuffer(), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                                "\x02\x00hi\x00\x00zz",
                                                23));
    // The write position counts from the start of the buffer, header room included, so reset takes
    // it back to 8 and not to 0.
    EXPECT_EQ(message->getWritePos(), 8 + 23);
    message->reset();
    EXPECT_EQ(message->getMessageSize(), 0);
    EXPECT_EQ(message->getWritePos(), 8);
}

TEST(OutputMessageTest, RefusesWritesPastTheBuffer)
{
    OutputMessagePtr message(new OutputMessage);
    message->addPaddingBytes(65528, 0);
    EXPECT_EQ(thrownMessage([&] { message->addU8(1); }), "OutputMessage max buffer size reached");
    message->reset();
    // One byte is left, so a two-byte write must fail as a whole.
    message->addPaddingBytes(65527, 0);
    EXPECT_EQ(thrownMessage([&] { message->addU16(1); }), "OutputMessage max buffer size reached");
    EXPECT_EQ(thrownMessage([&] { message->addPaddingBytes(2, 0); }), "OutputMessage max buffer size reached");
    message->reset();
    EXPECT_EQ(thrownMessage([&] { message->addString(std::string(65537, 'a')); }), "string length > 65536");
    // 65527 characters would fit alone, but the 2-byte length brings them to 65529. The size of 0
    // afterwards shows that the length is not written before the check fails.
    EXPECT_EQ(thrownMessage([&] { message->addString(std::string(65527, 'a')); }),
              "OutputMessage max buffer size reached");
    EXPECT_EQ(message->getMessageSize(), 0);

    // A size or position set from outside never reaches past the buffer.
    message->setMessageSize(65535);
    EXPECT_EQ(message->getBuffer().size(), 65536u - 8);
    message->setWritePos(65535);
    EXPECT_EQ(thrownMessage([&] { message->addU16(1); }), "OutputMessage max buffer size reached");
}

// The raw block operations of the login packets, against openssl's own.
class RsaBlockTest : public ::testing::Test
{
protected:
    // Turns the hex that openssl prints into the decimal text g_crypt takes. BN_hex2bn allocates
    // the number because the pointer starts as null, and the text is copied before both
    // allocations are freed.
    static std::string decimal(const std::string& hex)
    {
        BIGNUM* number = nullptr;
        BN_hex2bn(&number, hex.c_str());
        char* text = BN_bn2dec(number);
        std::string result(text);
        OPENSSL_free(text);
        BN_free(number);
        return result;
    }
    // Picks one value out of openssl's text dump of the key: the indented, colon-separated hex
    // lines under its name, joined into one run of digits.
    static std::string field(const std::string& name, const std::string& pem)
    {
        std::string out = commandOutput("openssl rsa -in " + pem +
                                        " -noout -text 2>/dev/null | python3 -c \""
                                        "import sys,re; t=sys.stdin.read();"
                                        "m=re.search(r'^" +
                                        name +
                                        ":\\s*\\n((?:\\s+[0-9a-f:]+\\n)+)', t, re.M);"
                                        "print(re.sub(r'[^0-9a-f]', '', m.group(1)))\"");
        return out.substr(0, out.find('\n'));
    }
    void SetUp() override
    {
        m_pem = m_dir.file("key.pem");
        // 1024 bits make the 128-byte block that the tests count on. genrsa's default public
        // exponent is 65537, the one passed below.
        commandOutput("openssl genrsa -out " + m_pem + " 1024 2>/dev/null");
        g_crypt.rsaSetPublicKey(decimal(field("modulus", m_pem)), "65537");
        g_crypt.rsaSetPrivateKey(decimal(field("prime1", m_pem)), decimal(field("prime2", m_pem)),
                                 decimal(field("privateExponent", m_pem)));
        ASSERT_EQ(g_crypt.rsaGetSize(), 128);
    }
    std::string openssl(const std::string& options, const std::string& input)
    {
        const std::string in = m_dir.file("in"), out = m_dir.file("out");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before openssl reads it.
        std::ofstream(in, std::ios::binary) << input;
        commandOutput("openssl pkeyutl " + options + " -inkey " + m_pem + " -pkeyopt rsa_padding_mode:none -in " + in +
                      " -out " + out);
        return fileContents(out);
    }
    // With no padding the block must be a number below the modulus. The zero first byte ensures
    // that, and the fixed seed gives the same bytes on every run.
    static std::string block()
    {
        std::mt19937 random(7);
        std::string bytes(128, '\0');
        for (std::size_t i = 1; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(random());
        return bytes;
    }

    TempDir m_dir;
    std::string m_pem;
};

TEST_F(RsaBlockTest, EnciphersTheLastBlockAsOpensslDeciphersIt)
{
    const std::string plain = block();
    OutputMessagePtr message(new OutputMessage);
    message->addString("head");
    message->addBytes(reinterpret_cast<const uint8*>(plain.data()), plain.size());
    // The message is 2 + 4 + 128 bytes long; the last 128 are enciphered in place and the first 6
    // stay readable.
    message->encryptRsa();
    const std::string framed = message->getBuffer();
    EXPECT_EQ(framed.substr(0, 6), std::string("\x04\x00head", 6));
    EXPECT_EQ(openssl("-decrypt", framed.substr(6)), plain);

    OutputMessagePtr shortMessage(new OutputMessage);
    shortMessage->addPaddingBytes(127, 0);
    EXPECT_EQ(thrownMessage([&] { shortMessage->encryptRsa(); }), "insufficient bytes in buffer to encrypt");
}

TEST_F(RsaBlockTest, DeciphersWhatOpensslEnciphered)
{
    const std::string plain = block();
    const std::string cipher = openssl("-encrypt", plain);
    ASSERT_EQ(cipher.size(), 128u);

    InputMessagePtr message = inputOf(cipher + "tail");
    // Success also consumes the leading zero byte, so the loop below starts at index 1.
    EXPECT_TRUE(message->decryptRsa(128));
    // Reading goes on inside the deciphered block.
    for (std::size_t i = 1; i < plain.size(); ++i)
        ASSERT_EQ(message->getU8(), static_cast<uint8>(plain[i])) << i;
    // "tail" is 74 61 69 6C, read little-endian: what follows the block is left untouched.
    EXPECT_EQ(message->getU32(), 0x6C696174u);

    // A block whose first byte is not 0 after deciphering is refused, and so
    // is one of another size than the key's.
    std::string wrong = plain;
    // 1 still keeps the number below the modulus, so openssl accepts the block and the refusal
    // comes from decryptRsa.
    wrong[0] = 1;
    EXPECT_FALSE(inputOf(openssl("-encrypt", wrong))->decryptRsa(128));
    // Zero raised to any positive power is zero, so these bytes would pass the first-byte check;
    // it is the size of 64 that has them refused.
    EXPECT_FALSE(inputOf(std::string(64, '\0'))->decryptRsa(64));
}
