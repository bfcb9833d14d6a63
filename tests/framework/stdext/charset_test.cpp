/*
 * Compares the framework's conversions between Latin-1, UTF-8 and UTF-16 with those of iconv, byte
 * by byte and on random text. UTF-16 is turned into little-endian bytes first, because iconv works
 * on bytes. Where the two differ on purpose, as with control characters and dropped characters,
 * tables give the expected result instead. The random generators have fixed seeds, so a failing
 * round can be repeated.
 */
#include <framework/stdext/string.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <optional>
#include <random>

namespace {

// glibc's iconv is the reference converter; nullopt when it rejects the input.
std::optional<std::string> iconv_convert(const char* to, const char* from, const std::string& input)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
    std::string in = input;
    // Four bytes of room for each input byte is more than any conversion used here needs, so a
    // return of -1 means refused input and not a full buffer.
    std::string out(input.size() * 4 + 16, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1))
        return std::nullopt;
    // iconv lowers outLeft as it writes, so the difference is the number of bytes produced.
    out.resize(out.size() - outLeft);
    return out;
}

// Low byte first, as in UTF-16LE: 0x20AC becomes AC 20. The shifts make this independent of the
// machine's own byte order.
std::string to_bytes(const std::u16string& s)
{
    std::string bytes;
    for (char16_t unit : s) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::u16string from_bytes(const std::string& bytes)
{
    std::u16string s;
    // The cast to uint8 keeps a byte such as 0xE9 from becoming negative and filling the high
    // bits. An odd byte at the end is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        s += static_cast<char16_t>(static_cast<uint8>(bytes[i]) | static_cast<uint8>(bytes[i + 1]) << 8);
    return s;
}

// Latin-1 bytes whose UTF-8 forms the conversion back to Latin-1 keeps.
bool kept_by_utf8_to_latin1(int b)
{
    // Tab, line feed, carriage return and 0x7F also survive the conversion but are not listed
    // here; the table in Utf8ToLatin1Drops covers them.
    return (b >= 0x20 && b <= 0x7E) || (b >= 0xA2 && b <= 0xBA) || b >= 0xC0;
}

std::string random_latin1(std::mt19937& rng, std::size_t length, bool (*accept)(int))
{
    std::string s;
    std::uniform_int_distribution<int> byte(0, 255);
    // Draws until enough bytes were accepted, so accept must admit at least one value or the loop
    // never ends.
    while (s.size() < length) {
        const int b = byte(rng);
        if (accept(b))
            s += static_cast<char>(b);
    }
    return s;
}

// Valid UTF-8 text drawn from every plane, surrogates excluded.
std::string random_utf8(std::mt19937& rng, std::size_t codePoints)
{
    std::u32string text;
    std::uniform_int_distribution<int> plane(0, 3);
    for (std::size_t i = 0; i < codePoints; ++i) {
        // The largest code points that fit in one, two, three and four UTF-8 bytes. Picking a
        // limit first gives short forms a fair share; a single draw up to 0x10FFFF would almost
        // always need four bytes.
        const uint32 limits[] = {0x7F, 0x7FF, 0xFFFF, 0x10FFFF};
        uint32 cp;
        do {
            // A surrogate is drawn again together with its limit, since iconv would refuse it and
            // the dereference below needs a result.
            cp = std::uniform_int_distribution<uint32>(0, limits[plane(rng)])(rng);
        } while (cp >= 0xD800 && cp <= 0xDFFF);
        text += static_cast<char32_t>(cp);
    }
    std::string utf32le;
    for (char32_t cp : text)
        for (int k = 0; k < 4; ++k)
            utf32le += static_cast<char>((cp >> (8 * k)) & 0xFF);
    return *iconv_convert("UTF-8", "UTF-32LE", utf32le);
}

} // namespace

TEST(Charset, Latin1ToUtf8AgreesWithIconv)
{
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20 || b == 0x7F)
            continue; // control characters: see the table below
        const std::string byte(1, static_cast<char>(b));
        // The right side is an optional: if iconv refused the byte, it would hold nothing and
        // compare unequal to any string.
        EXPECT_EQ(stdext::latin1_to_utf8(byte), iconv_convert("UTF-8", "ISO-8859-1", byte)) << b;
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        const std::string text = random_latin1(rng, 200, [](int b) { return b >= 0x20 && b != 0x7F; });
        EXPECT_EQ(stdext::latin1_to_utf8(text), iconv_convert("UTF-8", "ISO-8859-1", text));
    }
}

TEST(Charset, Latin1ToUtf8Controls)
{
    // Controls other than tab, line feed and carriage return move up by 0x80: 0x1F becomes U+009F,
    // in UTF-8 the bytes C2 9F. The zero byte needs the counted constructor, as a plain literal
    // would end before it.
    const std::pair<std::string, std::string> cases[] = {
        {"\xE9", "\xC3\xA9"}, {"\x01", "\xC2\x81"},         {std::string(1, '\0'), "\xC2\x80"},
        {"\x1F", "\xC2\x9F"}, {"\t\n\r\x7F", "\t\n\r\x7F"}, {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(stdext::latin1_to_utf8(in), out) << testing::PrintToString(in);
}

TEST(Charset, Utf8ToLatin1AgreesWithIconv)
{
    for (int b = 0; b < 256; ++b) {
        if (!kept_by_utf8_to_latin1(b))
            continue;
        const std::string utf8 = *iconv_convert("UTF-8", "ISO-8859-1", std::string(1, static_cast<char>(b)));
        EXPECT_EQ(stdext::utf8_to_latin1(utf8), iconv_convert("ISO-8859-1", "UTF-8", utf8)) << b;
    }
    std::mt19937 rng(11);
    for (int round = 0; round < 50; ++round) {
        const std::string latin1 = random_latin1(rng, 200, kept_by_utf8_to_latin1);
        const std::string utf8 = *iconv_convert("UTF-8", "ISO-8859-1", latin1);
        EXPECT_EQ(stdext::utf8_to_latin1(utf8), latin1);
    }
}

// Where the conversion and iconv part ways: characters outside the kept rows
// are dropped, as are characters Latin-1 lacks and malformed bytes.
TEST(Charset, Utf8ToLatin1Drops)
{
    // For a C3 pair the results equal the second byte plus 0x40: A9 gives E9, and the terminating
    // zero gives 40, which is the @ in the row for a text ending in C3.
    const std::pair<std::string, std::string> cases[] = {
        {"\xC3\xA9", "\xE9"},
        {"\xC2\xA0", ""},
        {"\xC2\xA1", ""},
        {"\xC2\xBB\xC2\xBF", ""},
        {"\xC2\x85", ""},
        {"\xE2\x82\xAC", ""},
        {"a\xF0\x9F\x98\x80z", "az"},
        {"\xC5\x93x", "x"},
        {"\x01\x1B\x80\xFF\xEE\xC1", ""},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {"\x7F", "\x7F"},
        // A lead byte at the end pairs with the terminating zero and reads no further.
        {"a\xC2", "a"},
        {"a\xC3", "a@"},
        {"a\xE2\x82", "a"},
        {"a\xF0", "a"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(stdext::utf8_to_latin1(in), out) << testing::PrintToString(in);
}

TEST(Charset, Utf16AgreesWithIconv)
{
    std::mt19937 rng(13);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 980 code points in steps of 20, so every fiftieth round tries the
        // empty text.
        const std::string utf8 = random_utf8(rng, static_cast<std::size_t>(round % 50 * 20));
        const std::u16string utf16 = stdext::utf8_to_utf16(utf8);
        EXPECT_EQ(to_bytes(utf16), iconv_convert("UTF-16LE", "UTF-8", utf8));
        // utf16_to_utf8 gives an empty string beyond this size, so longer texts could not be
        // compared with iconv.
        if (utf8.size() <= 4095) {
            EXPECT_EQ(stdext::utf16_to_utf8(utf16), iconv_convert("UTF-8", "UTF-16LE", to_bytes(utf16)));
        }
    }
    EXPECT_EQ(stdext::utf8_to_utf16(""), u"");
    EXPECT_EQ(stdext::utf16_to_utf8(u""), "");
    EXPECT_EQ(stdext::utf8_to_utf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// Text that does not decode gives an empty result, where iconv rejects it too.
TEST(Charset, Utf16RejectsMalformedText)
{
    // Covers stray continuation bytes, overlong forms, the surrogate D800, a value of 0x110000
    // just past the last code point, a five-byte form and cut-off sequences. One bad byte empties
    // the whole result, even after good text as in "ok". The literal before "A" is split because A
    // is a hex digit and would join the escape.
    const std::string badUtf8[] = {
        "\x80",
        "a\xC0\x80",
        "\xE0\x80\x80",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xE2\x82",
        "\xC3",
        "\xC3"
        "A",
        "\xFE",
        "ok\xFF",
    };
    for (const auto& text : badUtf8) {
        EXPECT_EQ(stdext::utf8_to_utf16(text), u"") << testing::PrintToString(text);
        EXPECT_EQ(iconv_convert("UTF-16LE", "UTF-8", text), std::nullopt) << testing::PrintToString(text);
    }
    // Surrogates without their partner: a high one alone, a low one after a letter, a high one
    // followed by x.
    const std::u16string badUtf16[] = {u"\xD800", std::u16string(u"a") + char16_t(0xDC00),
                                       u"\xD83D"
                                       u"x",
                                       std::u16string(1, char16_t(0xDBFF))};
    for (const auto& text : badUtf16) {
        EXPECT_EQ(stdext::utf16_to_utf8(text), "");
        EXPECT_EQ(iconv_convert("UTF-8", "UTF-16LE", to_bytes(text)), std::nullopt);
    }
}

TEST(Charset, Utf16ToUtf8FitsIn4095Bytes)
{
    struct Case
    {
        std::u16string text;
        std::size_t utf8Bytes;
    };
    // The limit counts UTF-8 bytes, not units: 1365 euro signs take 3 * 1365 = 4095 and fit, one
    // more does not, and 4094 letters plus a two-byte character make 4096. Text over the limit
    // gives nothing at all, not a shortened result.
    const Case cases[] = {
        {std::u16string(4095, u'a'), 4095},        {std::u16string(4096, u'a'), 0},
        {std::u16string(1365, u'\x20AC'), 4095},   {std::u16string(1366, u'\x20AC'), 0},
        {std::u16string(4094, u'a') + u"\xE9", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::utf16_to_utf8(c.text).size(), c.utf8Bytes) << c.text.size();
}

TEST(Charset, Latin1AndUtf16)
{
    std::mt19937 rng(17);
    // Limited to bytes that survive the way back, as the round trip must return the same text.
    const std::string latin1 = random_latin1(rng, 500, kept_by_utf8_to_latin1);
    const std::u16string utf16 = stdext::latin1_to_utf16(latin1);
    EXPECT_EQ(to_bytes(utf16), iconv_convert("UTF-16LE", "ISO-8859-1", latin1));
    EXPECT_EQ(stdext::utf16_to_latin1(utf16), latin1);
    // The euro sign has no place in Latin-1 and disappears, while the blank before it stays.
    EXPECT_EQ(stdext::utf16_to_latin1(u"caf\xE9 \x20AC"), "caf\xE9 ");
    // Checks the two test helpers against each other.
    EXPECT_EQ(from_bytes(to_bytes(utf16)), utf16);
}
