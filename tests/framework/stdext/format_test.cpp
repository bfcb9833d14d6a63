/*
 * Compares the output of stdext::format with what the C formatter makes of the same arguments. The
 * macro passes one argument list to both sides, first for hand-picked directives and then for 3000
 * random ones. Long texts are checked against plain concatenation instead, because the reference
 * writes into a buffer of fixed size. The last test expects a formatting error to end the process.
 */
#include <framework/stdext/format.h>
#include <framework/stdext/types.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// The C formatter is the reference for every output of stdext::format.
template<typename... Args> std::string reference(const char* fmt, const Args&... args)
{
    // Room for 65535 characters and the terminator. The returned length is used as it is, so a
    // text compared through this function must fit.
    std::vector<char> buffer(1 << 16);
    const int n = stdext::detail::snprintf_args(buffer.data(), buffer.size(), fmt, args...);
    EXPECT_GE(n, 0) << fmt;
    // EXPECT_GE does not stop the function, and a negative n cast to size_t would ask for an
    // enormous string.
    return std::string(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
}

// The arguments are expanded twice, so they must have no side effects. The open stream at the end
// lets a caller append its own message.
#define EXPECT_FORMAT_LIKE_SNPRINTF(...) EXPECT_EQ(stdext::format(__VA_ARGS__), reference(__VA_ARGS__)) << #__VA_ARGS__

enum class Color : uint8 { Red = 3 };

} // namespace

TEST(Format, AgreesWithSnprintf)
{
    const std::string name = "Knight";
    EXPECT_FORMAT_LIKE_SNPRINTF("plain text");
    EXPECT_FORMAT_LIKE_SNPRINTF("");
    EXPECT_FORMAT_LIKE_SNPRINTF("100%%");
    EXPECT_FORMAT_LIKE_SNPRINTF("%s", name);
    EXPECT_FORMAT_LIKE_SNPRINTF("%s has %d hp and %d mp", name, 1234, -56);
    EXPECT_FORMAT_LIKE_SNPRINTF("%s:%s", "host", name);
    // The narrow types arrive promoted to int, and INT_MIN has no positive counterpart in int, so
    // its digits cannot come from simply negating it.
    EXPECT_FORMAT_LIKE_SNPRINTF("%d %d %d %d", uint16(65535), uint8(255), INT_MIN, INT_MAX);
    EXPECT_FORMAT_LIKE_SNPRINTF("%u %x %X %i", 4000000000u, 0xBEEFu, 0xBEEFu, -1);
    EXPECT_FORMAT_LIKE_SNPRINTF("%u", -1) << "bits of an int read as unsigned";
    EXPECT_FORMAT_LIKE_SNPRINTF("%ld %lu %lld %llu %zu", LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX, std::size_t(7));
    // Gives [   42|42   |00042|42   |-0042]: the minus flag overrides the zero flag, and a sign
    // counts towards the width and stands before the zeros.
    EXPECT_FORMAT_LIKE_SNPRINTF("[%5d|%-5d|%05d|%-05d|%05d]", 42, 42, 42, 42, -42);
    EXPECT_FORMAT_LIKE_SNPRINTF("[%08x|%2x|%0d]", 0xABCu, 0x12345u, 0);
    // The precision cuts before the width pads, so %8.3s turns "abcdef" into five spaces and
    // "abc". A dot without a number means precision zero.
    EXPECT_FORMAT_LIKE_SNPRINTF("[%8s|%-8s|%.2s|%8.3s|%.0s|%.s]", "abc", "abc", "abc", "abcdef", "abc", "abc");
    EXPECT_FORMAT_LIKE_SNPRINTF("[%c|%3c|%-3c]", 'x', 'y', 'z');
    EXPECT_FORMAT_LIKE_SNPRINTF("%d %s", Color::Red, "enum");
    EXPECT_FORMAT_LIKE_SNPRINTF("%d", true);
    // Everything else goes to the C formatter itself.
    EXPECT_FORMAT_LIKE_SNPRINTF("%.3f %g %e %5.1f", 3.14159, 0.0001, 12345.678, -2.25);
    EXPECT_FORMAT_LIKE_SNPRINTF("%+d % d %#x %#o %o", 5, 5, 255u, 8u, 8u);
    // The length modifiers narrow the value first: 300 becomes 300 - 256 = 44 and 70000 becomes
    // 70000 - 65536 = 4464. The star takes 6 as the width of 42.
    EXPECT_FORMAT_LIKE_SNPRINTF("%hhu %hd %.3d %*d", 300, 70000, 7, 6, 42);
    EXPECT_FORMAT_LIKE_SNPRINTF("%p", static_cast<const void*>(&name));
    EXPECT_FORMAT_LIKE_SNPRINTF("%2$s %1$s", "world", "hello");
    const char* volatile null = nullptr; // hidden from the compiler's format checks
    EXPECT_FORMAT_LIKE_SNPRINTF("%s", static_cast<const char*>(null));
    // The result is a string of length one holding a zero byte, so its length must come from the
    // count and not from a search for the terminator.
    EXPECT_FORMAT_LIKE_SNPRINTF("%c", 0);
}

// Random conversions of the kinds the program uses, with random flags and
// widths and text around them.
TEST(Format, AgreesWithSnprintfOnRandomConversions)
{
    // The fixed seed repeats the same directives on each run, so a failure can be reproduced.
    std::mt19937 rng(20240601);
    const char* const conversions[] = {"d", "i", "u", "x", "X", "c", "s", "ld", "lu", "lld", "llx", "zu", "f", "g"};
    const char* const flags[] = {"", "", "-", "0", "-0", "+", " ", "#"};
    std::uniform_int_distribution<int> pick(0, 1000);
    for (int round = 0; round < 3000; ++round) {
        const std::string conversion = conversions[pick(rng) % std::size(conversions)];
        std::string directive = std::string("<%") + flags[pick(rng) % std::size(flags)];
        if (pick(rng) % 2)
            directive += std::to_string(pick(rng) % 30);
        if (conversion == "s" && pick(rng) % 2)
            directive += "." + std::to_string(pick(rng) % 10);
        directive += conversion + ">";
        const char* fmt = directive.c_str();
        // The shift of 0 to 32 spreads the values from 32 up to 64 bits, and the xor flips about
        // half of them: 5 becomes ~5, which is -6 when read as signed.
        const auto bits = (static_cast<unsigned long long>(rng()) << (pick(rng) % 33)) ^ (pick(rng) % 2 ? ~0ULL : 0ULL);
        const auto number = static_cast<long long>(bits);
        // The casts matter for the reference, where a variadic argument of another width than the
        // directive reads would be undefined.
        if (conversion == "d" || conversion == "i" || conversion == "c")
            EXPECT_FORMAT_LIKE_SNPRINTF(fmt, static_cast<int>(number));
        else if (conversion == "u" || conversion == "x" || conversion == "X")
            EXPECT_FORMAT_LIKE_SNPRINTF(fmt, static_cast<unsigned int>(number));
        else if (conversion == "ld" || conversion == "lld")
            EXPECT_FORMAT_LIKE_SNPRINTF(fmt, number);
        else if (conversion == "lu" || conversion == "llx")
            EXPECT_FORMAT_LIKE_SNPRINTF(fmt, static_cast<unsigned long long>(number));
        else if (conversion == "zu")
            EXPECT_FORMAT_LIKE_SNPRINTF(fmt, static_cast<std::size_t>(number));
        else if (conversion == "s")
            EXPECT_FORMAT_LIKE_SNPRINTF(fmt, std::string(bits % 20, static_cast<char>('a' + round % 26)));
        else
            EXPECT_FORMAT_LIKE_SNPRINTF(fmt, static_cast<double>(number) / 1000.0);
    }
}

TEST(Format, LongTextsComeOutWhole)
{
    // With the two brackets added, 1022 characters already make 1024, so the totals fall on both
    // sides of that size.
    for (const std::size_t length : {1022u, 1023u, 1024u, 1025u, 5000u, 100000u}) {
        const std::string text(length, 'k');
        EXPECT_EQ(stdext::format("%s", text), text) << length;
        EXPECT_EQ(stdext::format("<%s>", text), "<" + text + ">") << length;
        EXPECT_EQ(stdext::format("%d:%s", 7, text), "7:" + text) << length;
        EXPECT_EQ(stdext::format("%.1f %s", 1.0, text), "1.0 " + text) << length;
    }
    // Here the width alone makes the output long, while the argument is a single digit.
    EXPECT_EQ(stdext::format("%5000d", 1).size(), 5000u);
}

TEST(Format, StringFormatText)
{
    EXPECT_EQ(stdext::format(std::string("%s=%d"), std::string("hp"), 10), "hp=10");
}

TEST(FormatDeathTest, FormattingErrorIsAProgrammingError)
{
    // A wide character the C locale cannot encode makes the C formatter report -1.
    const wchar_t wide[] = {0x20AC, 0};
    // The statement runs in a child process, so the abort does not end the test program.
    EXPECT_DEATH(stdext::format("%ls", static_cast<const wchar_t*>(wide)), "assertion failed: n != -1");
}
